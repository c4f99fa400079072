/*
 * Runs a modal form with one field for the plain key and one for Shift + key, and keeps it open
 * until both texts pass the puzzle's rules. The constructor fills the fields and remembers their
 * starting texts; accept() skips a text that still equals its starting one, puts any other to
 * is_key_mapping_accepted, and stops at the first refusal. Nothing is stored here: the caller
 * reads normal_text() and shift_text() once the dialog has closed.
 */
#include "view3d/key_mapping_dialog.h"

#include "core/translation_manager.h"
#include "widgets/fitted_text.h"
#include "widgets/plain_label.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvane {

// The remembered texts are trimmed because accept() compares them with trimmed field text. The
// fields themselves get the untrimmed strings, so an untouched " R " still counts as unchanged.
KeyMappingDialog::KeyMappingDialog(const std::string& key, const KeyMapEditTarget& target,
                                   const std::string& normal, const std::string& shifted, QWidget* parent)
    : QDialog(parent),
      _key(key),
      _target(target),
      _normal_before(QString::fromStdString(normal).trimmed()),
      _shift_before(QString::fromStdString(shifted).trimmed()) {
    const QString name = QString::fromStdString(key);
    setObjectName(QStringLiteral("key_mapping_dialog"));
    setWindowTitle(QStringLiteral("Edit Key Mapping: ") + name);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plain_label(QStringLiteral("Puzzle: ") + QString::fromStdString(target.puzzle_label), this));
    layout->addWidget(plain_label(QStringLiteral("Key: ") + name, this));

    layout->addWidget(plain_label(QStringLiteral("Normal mapping:"), this));
    _normal = new QLineEdit(QString::fromStdString(normal), this);
    _normal->setObjectName(QStringLiteral("normal_mapping"));
    _normal->setPlaceholderText(QString::fromStdString(target.normal_placeholder));
    layout->addWidget(_normal);

    layout->addWidget(plain_label(QStringLiteral("Shift + key mapping:"), this));
    _shift = new QLineEdit(QString::fromStdString(shifted), this);
    _shift->setObjectName(QStringLiteral("shift_mapping"));
    _shift->setPlaceholderText(QString::fromStdString(target.shift_placeholder));
    layout->addWidget(_shift);

    // Wide enough for each field to show its whole hint.
    for (QLineEdit* field : {_normal, _shift}) widen_to_fit_placeholder(*field);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // QDialog::accept is virtual, so OK runs the override below and its checks, not the base
    // version.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void KeyMappingDialog::accept() {
    // The normal field goes first. If both texts are bad, the Shift one is reported only at a
    // later OK.
    for (QLineEdit* field : {_normal, _shift}) {
        const QString text = field->text().trimmed();
        // What the map held when the dialog opened stays as it is, whatever it is.
        if (text == (field == _normal ? _normal_before : _shift_before)) continue;
        if (is_key_mapping_accepted(_target, text.toStdString())) continue;
        // The field as its label above names it.
        const QString which = field == _normal ? QStringLiteral("Normal mapping") : QStringLiteral("Shift + key mapping");
        if (!_refusal) {
            // Made at the first refusal, above the buttons.
            _refusal = plain_label(QString(), this);
            _refusal->setObjectName(QStringLiteral("lbl_mapping_refusal"));
            _refusal->setStyleSheet(QStringLiteral("color: #d04040;"));
            // The cast relies on the constructor's QVBoxLayout, and the index on the button box
            // being its last item: with 7 items the label goes in at 6 and the buttons move to 7.
            auto* box = static_cast<QVBoxLayout*>(layout());
            box->insertWidget(box->count() - 1, _refusal);
        }
        // Up to 24 characters are shown whole; 25 or more become the first 23 and an ellipsis.
        const QString shown = text.size() > 24 ? text.left(23) + QChar(0x2026) : text;
        // The typed text goes in last, so that braces in it are never taken for a placeholder.
        _refusal->setText(korvane::tr("key_map_refused")
                              .replace(QStringLiteral("{field}"), which)
                              .replace(QStringLiteral("{puzzle}"), QString::fromStdString(_target.puzzle_label))
                              .replace(QStringLiteral("{text}"), shown));
        // The dialog grows to the message.
        layout()->activate();
        adjustSize();
        field->setFocus();
        field->selectAll();
        return;
    }
    // Reached only when neither field was refused; the base call is what closes the dialog.
    QDialog::accept();
}

std::string KeyMappingDialog::normal_text() const { return _normal->text().toStdString(); }
std::string KeyMappingDialog::shift_text() const { return _shift->text().toStdString(); }

}  // namespace korvane
