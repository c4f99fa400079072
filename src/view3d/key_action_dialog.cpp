#include "view3d/key_action_dialog.h"

#include "widgets/plain_label.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvane {

KeyActionDialog::KeyActionDialog(const std::string& special_key, const std::string& current, QWidget* parent)
    : QDialog(parent) {
    const bool enter = key_name(special_key) == "ENTER";
    setObjectName(QStringLiteral("key_action_dialog"));
    setWindowTitle(enter ? QStringLiteral("Enter Key Action") : QStringLiteral("Space Key Action"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(plain_label(enter ? QStringLiteral("Select action for Enter key:")
                                        : QStringLiteral("Select action for Space key:"),
                                  this));
    layout->addWidget(plain_label(QStringLiteral("(Choose preset or enter custom move)"), this));

    layout->addWidget(plain_label(QStringLiteral("Preset:"), this));
    _preset = new QComboBox(this);
    _preset->setObjectName(QStringLiteral("preset"));
    for (const auto& preset : action_presets(special_key)) _preset->addItem(QString::fromStdString(preset));
    layout->addWidget(_preset);

    layout->addWidget(plain_label(QStringLiteral("Custom move (if preset is 'none'):"), this));
    _custom_move = new QLineEdit(this);
    _custom_move->setObjectName(QStringLiteral("custom_move"));
    _custom_move->setPlaceholderText(QStringLiteral("e.g. R, U', M2, or leave empty"));
    layout->addWidget(_custom_move);

    const ActionChoice start = choice_for_action(current);
    _preset->setCurrentText(QString::fromStdString(start.preset));
    _custom_move->setText(QString::fromStdString(start.custom_move));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

std::string KeyActionDialog::action() const {
    return action_for_choice({_preset->currentText().toStdString(), _custom_move->text().toStdString()});
}

}  // namespace korvane
