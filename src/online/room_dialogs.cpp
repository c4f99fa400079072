#include "online/room_dialogs.h"

#include "core/translation_manager.h"
#include "core/online_constants.h"
#include "online/room_create_rules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace korvane {

namespace {

QString room_field_label(std::string_view key) { return korvane::tr(key) + QLatin1Char(':'); }

QDialogButtonBox* ok_cancel(QDialog* dialog) {
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    box->setObjectName(QStringLiteral("buttons"));
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

}  // namespace

QComboBox* make_room_cube_size_combo(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("cmb_cube_size"));
    for (int n = 2; n <= 7; ++n) combo->addItem(QStringLiteral("%1x%1").arg(n), n);
    combo->addItem(QStringLiteral("Square-1"), -1);
    combo->addItem(QStringLiteral("Skewb"), -2);
    combo->addItem(QStringLiteral("Pyraminx"), -3);
    combo->setCurrentIndex(combo->findData(3));
    return combo;
}

CreateRoomDialog::CreateRoomDialog(const QString& own_name, QWidget* parent)
    : QDialog(parent), _default_name(own_name + QStringLiteral("'s Room")) {
    setObjectName(QStringLiteral("create_room_dialog"));
    setWindowTitle(korvane::tr("online_create_room"));
    setMinimumWidth(350);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    _txt_name = new QLineEdit(this);
    _txt_name->setObjectName(QStringLiteral("txt_room_name"));
    _txt_name->setPlaceholderText(_default_name);
    _txt_password = new QLineEdit(this);
    _txt_password->setObjectName(QStringLiteral("txt_room_password"));
    _txt_password->setEchoMode(QLineEdit::Password);
    _txt_comment = new QLineEdit(this);
    _txt_comment->setObjectName(QStringLiteral("txt_room_comment"));
    _txt_comment->setPlaceholderText(korvane::tr("online_room_comment_placeholder"));
    _txt_comment->setMaxLength(100);
    _cmb_cube_size = make_room_cube_size_combo(this);
    _spin_max_players = new QSpinBox(this);
    _spin_max_players->setObjectName(QStringLiteral("spin_max_players"));
    _spin_max_players->setRange(2, ONLINE_MAX_ROOM_PLAYERS);
    _spin_max_players->setValue(2);
    _chk_spectators = new QCheckBox(korvane::tr("online_allow_spectators"), this);
    _chk_spectators->setObjectName(QStringLiteral("chk_allow_spectators"));
    _chk_spectators->setChecked(true);

    form->addRow(room_field_label("online_room_name"), _txt_name);
    form->addRow(room_field_label("online_room_password"), _txt_password);
    form->addRow(room_field_label("online_room_comment"), _txt_comment);
    form->addRow(room_field_label("online_cube_size"), _cmb_cube_size);
    form->addRow(room_field_label("online_max_players"), _spin_max_players);
    form->addRow(_chk_spectators);
    layout->addLayout(form);

    _lbl_error = new QLabel(this);
    _lbl_error->setObjectName(QStringLiteral("lbl_room_error"));
    _lbl_error->setTextFormat(Qt::PlainText);
    _lbl_error->setWordWrap(true);
    _lbl_error->setStyleSheet(QStringLiteral("color: #FF5555; font-weight: bold;"));
    _lbl_error->hide();
    layout->addWidget(_lbl_error);
    QDialogButtonBox* buttons = ok_cancel(this);
    _btn_ok = buttons->button(QDialogButtonBox::Ok);
    layout->addWidget(buttons);

    for (QLineEdit* field : {_txt_name, _txt_comment, _txt_password})
        connect(field, &QLineEdit::textChanged, this, [this] { _check_values(); });
}

std::optional<RoomCreateError> CreateRoomDialog::_check_values() {
    const std::optional<RoomCreateError> error = check_room_create(room_name(), comment(), password());
    if (error) _lbl_error->setText(room_create_error_text(*error, room_name(), comment()));
    _lbl_error->setVisible(error.has_value());
    _btn_ok->setEnabled(!error);
    return error;
}

void CreateRoomDialog::accept() {
    const std::optional<RoomCreateError> error = _check_values();
    if (!error) {
        QDialog::accept();
        return;
    }
    // The field to mend takes the focus.
    switch (*error) {
    case RoomCreateError::NAME_TOO_LONG:
    case RoomCreateError::NAME_HIDDEN_CHARACTER: _txt_name->setFocus(); break;
    case RoomCreateError::COMMENT_TOO_LONG:
    case RoomCreateError::COMMENT_HIDDEN_CHARACTER: _txt_comment->setFocus(); break;
    case RoomCreateError::PASSWORD_TOO_LONG: _txt_password->setFocus(); break;
    }
}

QString CreateRoomDialog::room_name() const {
    const QString name = _txt_name->text().trimmed();
    return name.isEmpty() ? _default_name : name;
}
QString CreateRoomDialog::password() const { return _txt_password->text(); }
QString CreateRoomDialog::comment() const { return _txt_comment->text().trimmed(); }
int CreateRoomDialog::cube_size() const { return _cmb_cube_size->currentData().toInt(); }
int CreateRoomDialog::max_players() const { return _spin_max_players->value(); }
bool CreateRoomDialog::allow_spectators() const { return _chk_spectators->isChecked(); }

RandomMatchDialog::RandomMatchDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("random_match_dialog"));
    setWindowTitle(korvane::tr("online_random_match"));
    setMinimumWidth(300);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    _cmb_cube_size = make_room_cube_size_combo(this);
    form->addRow(room_field_label("online_cube_size"), _cmb_cube_size);
    layout->addLayout(form);
    layout->addWidget(ok_cancel(this));
}

int RandomMatchDialog::cube_size() const { return _cmb_cube_size->currentData().toInt(); }

}  // namespace korvane
