#include "view3d/key_mapping_dialog.h"

#include "widgets/plain_label.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace korvane {

KeyMappingDialog::KeyMappingDialog(const std::string& key, const KeyMapEditTarget& target,
                                   const std::string& normal, const std::string& shifted, QWidget* parent)
    : QDialog(parent), _key(key), _target(target) {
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

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

std::string KeyMappingDialog::normal_text() const { return _normal->text().toStdString(); }
std::string KeyMappingDialog::shift_text() const { return _shift->text().toStdString(); }

}  // namespace korvane
