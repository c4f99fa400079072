// The lobby's connection group: the login and its looks, registering on a connection of
// its own, the stealth toggle, the display name, the password, deleting the account and
// the administrator badge.
#include "online/lobby_connection_panel.h"


#include "core/console.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/login_request.h"
#include "online/online_widget_helpers.h"
#include "online/server_reason_text.h"
#include "protocol/online_codes.h"
#include "protocol/online_payloads.h"
#include "widgets/prompts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {

const QString RED = QStringLiteral("#FF5555");
const QString ORANGE = QStringLiteral("#FFAA00");
const QString GREEN = QStringLiteral("#55FF55");
const QString ERROR_TITLE = QStringLiteral("Error");
const QString SUCCESS_TITLE = QStringLiteral("Success");

QString utf8(const std::string& text) { return QString::fromStdString(text); }
// A translated field label: the text and a colon.
QString field_label(std::string_view key) { return korvane::tr(key) + QLatin1Char(':'); }

}  // namespace

LobbyConnectionPanel::LobbyConnectionPanel(OnlineNetworkManager* network, QWidget* parent)
    : QGroupBox(korvane::tr("online_connect"), parent), _network(network), _settings(SettingsManager::instance()) {
    setObjectName(QStringLiteral("connect_group"));
    _is_stealth = _settings.online_stealth_mode;
    _login_timer = new QTimer(this);
    _login_timer->setSingleShot(true);
    connect(_login_timer, &QTimer::timeout, this, &LobbyConnectionPanel::_on_login_timeout);
    _build();
    _connect_network();
    // The start is the logged-out look, the same as after a disconnect.
    _reset_to_logged_out();
}

void LobbyConnectionPanel::_connect_network() {
    connect(_network, &OnlineNetworkManager::connected, this, &LobbyConnectionPanel::_on_connected);
    connect(_network, &OnlineNetworkManager::disconnected, this, &LobbyConnectionPanel::_reset_to_logged_out);
    connect(_network, &OnlineNetworkManager::connection_failed, this, &LobbyConnectionPanel::_on_connection_failed);
    connect(_network, &OnlineNetworkManager::login_ok, this, &LobbyConnectionPanel::_on_login_ok);
    connect(_network, &OnlineNetworkManager::login_failed, this, &LobbyConnectionPanel::_on_login_failed);
    connect(_btn_register, &QPushButton::clicked, this, &LobbyConnectionPanel::_on_register_clicked);
    connect(_btn_stealth, &QPushButton::clicked, this, &LobbyConnectionPanel::_on_stealth_clicked);
    connect(_btn_change_name, &QPushButton::clicked, this, &LobbyConnectionPanel::_on_change_name_clicked);
    connect(_btn_change_password, &QPushButton::clicked, this, &LobbyConnectionPanel::_on_change_password_clicked);
    connect(_btn_delete_account, &QPushButton::clicked, this, &LobbyConnectionPanel::_on_delete_account_clicked);

    connect(_network, &OnlineNetworkManager::admin_status_received, this,
            &LobbyConnectionPanel::_on_admin_status_received);
    connect(_network, &OnlineNetworkManager::register_ok, this, &LobbyConnectionPanel::_on_register_ok);
    connect(_network, &OnlineNetworkManager::register_failed, this, &LobbyConnectionPanel::_on_register_failed);
    connect(_network, &OnlineNetworkManager::update_profile_ok, this, &LobbyConnectionPanel::_on_update_profile_ok);
    connect(_network, &OnlineNetworkManager::stealth_status, this, &LobbyConnectionPanel::_on_stealth_status);
    connect(_network, &OnlineNetworkManager::change_password_ok, this, &LobbyConnectionPanel::_on_change_password_ok);
    connect(_network, &OnlineNetworkManager::delete_account_ok, this, &LobbyConnectionPanel::_on_delete_account_ok);
}

void LobbyConnectionPanel::_build() {
    QGroupBox* group = this;
    auto* rows = new QVBoxLayout(group);

    auto* row1 = new QHBoxLayout();
    _txt_host = new QLineEdit(group);
    _txt_host->setObjectName(QStringLiteral("txt_host"));
    _txt_host->setFixedWidth(150);
    _spin_port = new QSpinBox(group);
    _spin_port->setObjectName(QStringLiteral("spin_port"));
    _spin_port->setRange(1024, 65535);
    _txt_server_password = new QLineEdit(group);
    _txt_server_password->setObjectName(QStringLiteral("txt_server_password"));
    _txt_server_password->setEchoMode(QLineEdit::Password);
    _txt_server_password->setFixedWidth(120);
    _txt_server_password->setPlaceholderText(korvane::tr("online_optional"));
    _txt_server_password->setToolTip(QString::fromUtf8("サーバーにパスワードが設定されている場合に入力してください"));
    row1->addWidget(plain_label(field_label("online_server_host"), group));
    row1->addWidget(_txt_host);
    row1->addWidget(plain_label(field_label("online_server_port"), group));
    row1->addWidget(_spin_port);
    row1->addWidget(plain_label(field_label("online_server_password"), group));
    row1->addWidget(_txt_server_password);
    row1->addStretch();
    rows->addLayout(row1);

    auto* row2 = new QHBoxLayout();
    _txt_user_id = new QLineEdit(group);
    _txt_user_id->setObjectName(QStringLiteral("txt_user_id"));
    _txt_user_id->setFixedWidth(120);
    _txt_user_id->setMaxLength(20);
    _txt_user_id->setPlaceholderText(korvane::tr("online_user_id"));
    _txt_password = new QLineEdit(group);
    _txt_password->setObjectName(QStringLiteral("txt_password"));
    _txt_password->setEchoMode(QLineEdit::Password);
    _txt_password->setFixedWidth(100);
    _txt_password->setPlaceholderText(korvane::tr("online_password"));
    _txt_display_name = new QLineEdit(group);
    _txt_display_name->setObjectName(QStringLiteral("txt_display_name"));
    _txt_display_name->setFixedWidth(120);
    _txt_display_name->setMaxLength(20);
    _txt_display_name->setPlaceholderText(korvane::tr("online_display_name"));
    _chk_stealth = new QCheckBox(korvane::tr("online_stealth_mode"), group);
    _chk_stealth->setObjectName(QStringLiteral("chk_stealth"));
    _chk_stealth->setChecked(_settings.online_stealth_mode);
    row2->addWidget(plain_label(field_label("online_user_id"), group));
    row2->addWidget(_txt_user_id);
    row2->addWidget(plain_label(field_label("online_password"), group));
    row2->addWidget(_txt_password);
    row2->addWidget(plain_label(field_label("online_display_name"), group));
    row2->addWidget(_txt_display_name);
    row2->addWidget(_chk_stealth);
    row2->addStretch();
    rows->addLayout(row2);

    auto* row3 = new QHBoxLayout();
    _btn_login = new QPushButton(korvane::tr("online_login"), group);
    _btn_login->setObjectName(QStringLiteral("btn_login"));
    _btn_cancel_login = new QPushButton(korvane::tr("cancel"), group);
    _btn_cancel_login->setObjectName(QStringLiteral("btn_cancel_login"));
    _btn_register = new QPushButton(korvane::tr("online_register"), group);
    _btn_register->setObjectName(QStringLiteral("btn_register"));
    _lbl_status = new QLabel(group);
    _lbl_status->setObjectName(QStringLiteral("lbl_connection_status"));
    _lbl_status->setTextFormat(Qt::PlainText);
    _lbl_admin_badge = plain_label(QString::fromUtf8("🛡️ Admin"), group);
    _lbl_admin_badge->setObjectName(QStringLiteral("lbl_admin_badge"));
    _lbl_admin_badge->setStyleSheet(
        QStringLiteral("font-weight: bold; font-size: 12px; color: #FFD700; padding: 0px 4px;"));
    _btn_stealth = new QPushButton(korvane::tr("online_stealth_off"), group);
    _btn_stealth->setObjectName(QStringLiteral("btn_stealth"));
    _btn_change_name = new QPushButton(korvane::tr("online_change_display_name"), group);
    _btn_change_name->setObjectName(QStringLiteral("btn_change_name"));
    _btn_change_password = new QPushButton(korvane::tr("online_change_password"), group);
    _btn_change_password->setObjectName(QStringLiteral("btn_change_password"));
    _btn_delete_account = new QPushButton(korvane::tr("online_delete_account"), group);
    _btn_delete_account->setObjectName(QStringLiteral("btn_delete_account"));
    _btn_delete_account->setStyleSheet(QStringLiteral("color: #FF5555;"));
    for (QWidget* w : {static_cast<QWidget*>(_lbl_admin_badge), static_cast<QWidget*>(_btn_stealth),
                       static_cast<QWidget*>(_btn_change_name), static_cast<QWidget*>(_btn_change_password),
                       static_cast<QWidget*>(_btn_delete_account)})
        w->hide();
    row3->addWidget(_btn_login);
    row3->addWidget(_btn_cancel_login);
    row3->addWidget(_btn_register);
    row3->addWidget(_lbl_status);
    row3->addStretch();
    row3->addWidget(_lbl_admin_badge);
    row3->addWidget(_btn_stealth);
    row3->addWidget(_btn_change_name);
    row3->addWidget(_btn_change_password);
    row3->addWidget(_btn_delete_account);
    rows->addLayout(row3);

    _fill_fields_from_settings(true);
    _settings.read_passwords();
    _txt_password->setText(utf8(_settings.online_password));
    _txt_server_password->setText(utf8(_settings.online_server_password));

    connect(_btn_login, &QPushButton::clicked, this, &LobbyConnectionPanel::_on_login_clicked);
    connect(_btn_cancel_login, &QPushButton::clicked, this, &LobbyConnectionPanel::_on_cancel_login_clicked);
}

void LobbyConnectionPanel::_fill_fields_from_settings(bool with_user_id) {
    _txt_host->setText(utf8(_settings.online_server_host));
    _spin_port->setValue(_settings.online_server_port);
    _txt_display_name->setText(utf8(_settings.online_player_name));
    if (with_user_id) {
        _txt_user_id->setText(utf8(_settings.online_user_id));
        _user_id_setting_shown = _settings.online_user_id;
    }
}

void LobbyConnectionPanel::refresh_from_settings() {
    _fill_fields_from_settings(false);
    _take_changed_user_id_setting();
}

void LobbyConnectionPanel::_take_changed_user_id_setting() {
    if (_look == Look::LOGGED_IN || _look == Look::CONNECTING) return;
    if (_settings.online_user_id != _user_id_setting_shown) _fill_fields_from_settings(true);
}

void LobbyConnectionPanel::_set_status(const QString& text, const QString& color) {
    _lbl_status->setText(text);
    _lbl_status->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(color));
}

void LobbyConnectionPanel::_set_look(Look look) {
    _look = look;
    switch (look) {
    case Look::LOGGED_OUT:
        _set_status(korvane::tr("online_disconnected"), RED);
        break;
    case Look::CONNECTING:
        _set_status(korvane::tr("online_connecting"), ORANGE);
        break;
    case Look::FAILED:
        _set_status(korvane::tr("online_connection_failed"), RED);
        break;
    case Look::LOGGED_IN:
        _set_status(korvane::tr("online_connected"), GREEN);
        break;
    }
    _btn_login->setText(korvane::tr(look == Look::LOGGED_IN ? "online_disconnect" : "online_login"));
    _btn_login->setEnabled(look != Look::CONNECTING);
    _btn_register->setEnabled(look != Look::CONNECTING);
    _btn_register->setVisible(look != Look::LOGGED_IN);
    _btn_cancel_login->setVisible(look == Look::CONNECTING);
}

void LobbyConnectionPanel::_reset_to_logged_out() {
    _login_timer->stop();
    _link_announced = false;
    _set_look(Look::LOGGED_OUT);

    _lbl_admin_badge->hide();
    for (QWidget* w : {_btn_stealth, _btn_change_name, _btn_change_password, _btn_delete_account}) w->hide();

    _txt_user_id->setEnabled(true);
    _txt_password->setEnabled(true);
    _chk_stealth->show();
    // The password fields and the typed User ID keep what they hold.
    _fill_fields_from_settings(false);
    _take_changed_user_id_setting();
    Q_EMIT logged_out();
}

void LobbyConnectionPanel::_end_login_attempt() {
    _login_timer->stop();
    // Like the User ID, the display name typed for this attempt serves the next one.
    const QString typed_name = _txt_display_name->text();
    if (_link_announced) {
        // LOGOUT, then disconnected() resets the lobby before this returns.
        _network->disconnect_from_server();
    } else {
        _network->abort_connect();
    }
    if (_look != Look::LOGGED_OUT) _reset_to_logged_out();
    _txt_display_name->setText(typed_name);
}

void LobbyConnectionPanel::_on_login_clicked() {
    if (!_btn_login->isEnabled()) return;
    if (_look == Look::LOGGED_IN) {
        _btn_login->setEnabled(false);
        // disconnected() resets the lobby; when a failure ended the connection first, its
        // own disconnected() is on the way and does the same.
        _network->disconnect_from_server();
        return;
    }
    if (_look == Look::CONNECTING) return;

    LoginFields fields;
    fields.host = _txt_host->text();
    fields.port = _spin_port->value();
    fields.user_id = _txt_user_id->text();
    fields.password = _txt_password->text();
    fields.display_name = _txt_display_name->text();
    fields.stealth = _chk_stealth->isChecked();
    fields.server_password = _txt_server_password->text();
    const LoginCheck check = check_login_fields(fields);
    if (check.error) {
        prompts().warning(this, QStringLiteral("Error"),
                          korvane::tr(*check.error == LoginFieldError::EMPTY_USER_ID ? "online_user_id_required"
                                                                                      : "online_password_required"));
        return;
    }
    const LoginRequest& r = *check.request;
    _login_user_id = utf8(r.user_id);
    _set_look(Look::CONNECTING);
    _is_stealth = r.stealth;
    _link_announced = false;
    _login_timer->start(_login_timeout_ms);
    _network->connect_to_server(r.host, r.port, r.display_name, r.user_id, r.password, r.stealth,
                                r.server_password);
}

void LobbyConnectionPanel::_on_cancel_login_clicked() {
    if (_look != Look::CONNECTING) return;
    _end_login_attempt();
}

void LobbyConnectionPanel::_on_login_timeout() {
    if (_look != Look::CONNECTING) return;
    console_line(QStringLiteral("[Online] The server did not answer the login within %1 s")
                     .arg(_login_timeout_ms / 1000.0, 0, 'g', 3));
    _end_login_attempt();
    _set_look(Look::FAILED);
}

void LobbyConnectionPanel::_on_connected() {
    // The look stays "Connecting..." until the server answers the login.
    if (_look == Look::CONNECTING) _link_announced = true;
}

void LobbyConnectionPanel::_on_connection_failed(const QString&) {
    // The lobby shows its own text; the failure's text (the system's) is not shown.
    _login_timer->stop();
    _link_announced = false;
    _set_look(Look::FAILED);
}

void LobbyConnectionPanel::_on_login_ok(const OnlinePayload& payload) {
    _login_timer->stop();
    const LoginOk ok = LoginOk::from_payload(payload);
    _set_look(Look::LOGGED_IN);
    _txt_user_id->setEnabled(false);
    _txt_password->setEnabled(false);
    _chk_stealth->hide();

    _is_stealth = ok.is_stealth;
    _btn_stealth->setText(korvane::tr(_is_stealth ? "online_stealth_on" : "online_stealth_off"));
    for (QWidget* w : {_btn_stealth, _btn_change_name, _btn_change_password, _btn_delete_account}) w->show();

    // The User ID that logged in becomes the one the next start offers.
    _settings.online_user_id = _login_user_id;
    _user_id_setting_shown = _login_user_id;
    if (!ok.display_name.empty()) {
        _txt_display_name->setText(utf8(ok.display_name));
        _settings.online_player_name = ok.display_name;
    }
    _settings.save_settings();
    Q_EMIT logged_in();
}

void LobbyConnectionPanel::_on_login_failed(const QString& reason) {
    _login_timer->stop();
    _set_look(Look::LOGGED_OUT);
    const QString typed_name = _txt_display_name->text();
    // LOGOUT; disconnected() resets the lobby before the box shows.
    _network->disconnect_from_server();
    // Like the User ID, the display name typed for the refused login serves the next one.
    _txt_display_name->setText(typed_name);
    prompts().warning(this, QStringLiteral("Login Failed"), reason);
}

// ---- registration

void LobbyConnectionPanel::_on_register_clicked() {
    if (_network->is_connected() || _registering || !_btn_register->isEnabled()) return;
    if (_look == Look::CONNECTING || _look == Look::LOGGED_IN) return;

    RegistrationFields fields;
    fields.host = _txt_host->text();
    fields.port = _spin_port->value();
    fields.user_id = _txt_user_id->text();
    fields.password = _txt_password->text();
    fields.display_name = _txt_display_name->text();
    const RegistrationCheck check = check_registration_fields(fields);
    if (check.error) {
        prompts().warning(this, ERROR_TITLE,
                          *check.error == RegistrationFieldError::SHORT_USER_ID
                              ? QStringLiteral("User ID must be at least 3 characters")
                              : QStringLiteral("Password must be at least 4 characters"));
        return;
    }
    const RegistrationRequest& r = *check.request;

    _set_look(Look::CONNECTING);
    // The registration's wait is bounded on its own; the cancel of a login does not apply.
    _btn_cancel_login->hide();
    _registering = true;

    // Built here, so the password itself never reaches the registration thread.
    std::string bytes = OnlinePacket::build_register(utf8(r.user_id), utf8(r.password), utf8(r.display_name));
    // The previous attempt has delivered its answer; its thread is done or about to be.
    _registration.reset();
    _registration = std::make_unique<OnlineRegistration>(this, _registration_timings);
    const std::uint64_t serial = ++_registration_serial;
    _registration->start(utf8(r.host), r.port, std::move(bytes), [this, serial](const RegistrationOutcome& outcome) {
        _on_registration_answered(serial, outcome);
    });
}

void LobbyConnectionPanel::_on_registration_answered(std::uint64_t serial, const RegistrationOutcome& outcome) {
    if (serial != _registration_serial) return;
    // Raised as the network client's own signals, the same that a REGISTER_OK or
    // REGISTER_FAIL on the main connection raises.
    if (outcome.ok) {
        Q_EMIT _network->register_ok(outcome.payload);
    } else {
        Q_EMIT _network->register_failed(localised_server_reason(outcome.reason));
    }
}

void LobbyConnectionPanel::_end_registration() {
    if (!_registering) return;
    _registering = false;
    _set_look(Look::LOGGED_OUT);
}

void LobbyConnectionPanel::_on_register_ok(const OnlinePayload&) {
    _end_registration();
    prompts().information(this, SUCCESS_TITLE, korvane::tr("online_register_success"));
}

void LobbyConnectionPanel::_on_register_failed(const QString& reason) {
    _end_registration();
    prompts().warning(this, QStringLiteral("Registration Failed"),
                      korvane::tr("online_register_fail").replace(QStringLiteral("{reason}"), reason));
}

// ---- stealth

void LobbyConnectionPanel::_on_stealth_clicked() {
    // The button changes only when the server says what is in force.
    _network->send_stealth_toggle(!_is_stealth);
}

void LobbyConnectionPanel::_on_stealth_status(const OnlinePayload& payload) {
    _is_stealth = StealthStatus::from_payload(payload).stealth;
    _btn_stealth->setText(korvane::tr(_is_stealth ? "online_stealth_on" : "online_stealth_off"));
}

// ---- display name

void LobbyConnectionPanel::_on_change_name_clicked() {
    const std::optional<QString> name = prompts().get_text(this, korvane::tr("online_change_display_name"),
                                                           field_label("online_display_name"),
                                                           _txt_display_name->text());
    if (!name || name->trimmed().isEmpty()) return;
    _network->send_update_profile(name->trimmed());
}

void LobbyConnectionPanel::_on_update_profile_ok(const OnlinePayload& payload) {
    const QString name = qtext(UpdateProfileOk::from_payload(payload).display_name);
    if (name.isEmpty()) return;
    _txt_display_name->setText(name);
    // The stored display name follows at the next login, from the server's answer.
    const QString text = korvane::tr("online_profile_updated")
                             .toHtmlEscaped()
                             .replace(QStringLiteral("{name}"), name.toHtmlEscaped());
    Q_EMIT notice(QStringLiteral("<span style=\"color: #55FF55; font-size: %1px;\">")
                      .arg(_settings.online_chat_font_size) +
                  QString::fromUtf8("✅ ") + text + QStringLiteral("</span>"));
}

// ---- password

void LobbyConnectionPanel::_on_change_password_clicked() {
    const std::optional<QStringList> texts = prompts().get_secret_texts(
        this, korvane::tr("online_change_password"),
        {field_label("online_old_password"), field_label("online_new_password")}, 300);
    if (!texts || texts->size() != 2) return;
    const QString& old_password = texts->at(0);
    const QString& new_password = texts->at(1);
    if (const auto error = check_password_change(old_password, new_password)) {
        prompts().warning(this, ERROR_TITLE,
                          *error == PasswordChangeError::EMPTY_FIELD
                              ? QStringLiteral("Both fields are required")
                              : QStringLiteral("New password must be at least 4 characters"));
        return;
    }
    // Both leave as digests; the stored password setting stays as it is.
    _network->send_change_password(old_password, new_password);
}

void LobbyConnectionPanel::_on_change_password_ok(const OnlinePayload&) {
    prompts().information(this, SUCCESS_TITLE, korvane::tr("online_password_changed"));
}

// ---- deleting the account

void LobbyConnectionPanel::_on_delete_account_clicked() {
    const QString title = korvane::tr("online_delete_account");
    const QString confirm = korvane::tr("online_delete_account_confirm");
    const std::optional<QString> password = prompts().get_secret_text(this, title, confirm);
    if (!password || password->isEmpty()) return;
    // The password is in hand: the last question asks only Yes or No, so it does not ask
    // for a password it has no field for.
    if (prompts().warning_question(this, title, korvane::tr("online_delete_account_final"),
                                   Prompts::Buttons(QMessageBox::Yes | QMessageBox::No),
                                   QMessageBox::No) != QMessageBox::Yes)
        return;
    // The client neither disconnects nor forgets the stored account on its own.
    _network->send_delete_account(*password);
}

void LobbyConnectionPanel::_on_delete_account_ok(const OnlinePayload&) {
    // The account is gone: its User ID, display name and password are not offered again,
    // neither when the server now ends the connection nor at the next start.
    if (_settings.online_user_id == _login_user_id) {
        _settings.online_user_id.clear();
        _settings.online_player_name.clear();
        _settings.read_passwords();
        _settings.online_password.clear();
        _settings.save_settings();
    }
    _user_id_setting_shown = _settings.online_user_id;
    for (QLineEdit* field : {_txt_user_id, _txt_display_name, _txt_password}) field->clear();
    prompts().information(this, QStringLiteral("Info"), korvane::tr("online_account_deleted"));
}

// ---- administrator badge

void LobbyConnectionPanel::_on_admin_status_received(const OnlinePayload& payload) {
    _lbl_admin_badge->setVisible(AdminStatus::from_payload(payload).is_admin);
}

}  // namespace korvane
