// The lobby's account functions and the server's announcements: registering on a
// connection of its own, the stealth toggle, the display name, the password, deleting the
// account, the administrator badge and the scrolling announcement bar.
#include "online/online_lobby_widget.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/announcement_marquee.h"
#include "protocol/online_codes.h"
#include "protocol/online_payloads.h"
#include "widgets/prompts.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBrowser>

namespace korvane {

namespace {

QString qtext(const std::string& text) { return QString::fromStdString(text); }
std::string utf8(const QString& text) { return text.toStdString(); }
QString field_label(std::string_view key) { return korvane::tr(key) + QLatin1Char(':'); }

const QString ERROR_TITLE = QStringLiteral("Error");
const QString SUCCESS_TITLE = QStringLiteral("Success");

}  // namespace

void OnlineLobbyWidget::_init_accounts() {
    set_marquee_timer(std::make_unique<QtIntervalTimer>());
    // The bar takes the width the lobby gives it: the text and the moving indent would
    // otherwise widen its minimum, and with it the window, at every step.
    _lbl_announcement->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);

    connect(_btn_register, &QPushButton::clicked, this, &OnlineLobbyWidget::_on_register_clicked);
    connect(_btn_stealth, &QPushButton::clicked, this, &OnlineLobbyWidget::_on_stealth_clicked);
    connect(_btn_change_name, &QPushButton::clicked, this, &OnlineLobbyWidget::_on_change_name_clicked);
    connect(_btn_change_password, &QPushButton::clicked, this, &OnlineLobbyWidget::_on_change_password_clicked);
    connect(_btn_delete_account, &QPushButton::clicked, this, &OnlineLobbyWidget::_on_delete_account_clicked);

    connect(_network, &OnlineNetworkManager::announcement_received, this,
            &OnlineLobbyWidget::_on_announcement_received);
    connect(_network, &OnlineNetworkManager::admin_status_received, this,
            &OnlineLobbyWidget::_on_admin_status_received);
    connect(_network, &OnlineNetworkManager::register_ok, this, &OnlineLobbyWidget::_on_register_ok);
    connect(_network, &OnlineNetworkManager::register_failed, this, &OnlineLobbyWidget::_on_register_failed);
    connect(_network, &OnlineNetworkManager::update_profile_ok, this, &OnlineLobbyWidget::_on_update_profile_ok);
    connect(_network, &OnlineNetworkManager::stealth_status, this, &OnlineLobbyWidget::_on_stealth_status);
    connect(_network, &OnlineNetworkManager::change_password_ok, this, &OnlineLobbyWidget::_on_change_password_ok);
    connect(_network, &OnlineNetworkManager::delete_account_ok, this, &OnlineLobbyWidget::_on_delete_account_ok);
}

// ---- registration

void OnlineLobbyWidget::_on_register_clicked() {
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

void OnlineLobbyWidget::_on_registration_answered(std::uint64_t serial, const RegistrationOutcome& outcome) {
    if (serial != _registration_serial) return;
    // Raised as the network client's own signals, the same that a REGISTER_OK or
    // REGISTER_FAIL on the main connection raises.
    if (outcome.ok) {
        Q_EMIT _network->register_ok(outcome.payload);
    } else {
        Q_EMIT _network->register_failed(qtext(outcome.reason));
    }
}

void OnlineLobbyWidget::_end_registration() {
    if (!_registering) return;
    _registering = false;
    _set_look(Look::LOGGED_OUT);
}

void OnlineLobbyWidget::_on_register_ok(const OnlinePayload&) {
    _end_registration();
    prompts().information(this, SUCCESS_TITLE, korvane::tr("online_register_success"));
}

void OnlineLobbyWidget::_on_register_failed(const QString& reason) {
    _end_registration();
    prompts().warning(this, QStringLiteral("Registration Failed"),
                      korvane::tr("online_register_fail").replace(QStringLiteral("{reason}"), reason));
}

// ---- stealth

void OnlineLobbyWidget::_on_stealth_clicked() {
    // The button changes only when the server says what is in force.
    _network->send_stealth_toggle(!_is_stealth);
}

void OnlineLobbyWidget::_on_stealth_status(const OnlinePayload& payload) {
    _is_stealth = StealthStatus::from_payload(payload).stealth;
    _btn_stealth->setText(korvane::tr(_is_stealth ? "online_stealth_on" : "online_stealth_off"));
}

// ---- display name

void OnlineLobbyWidget::_on_change_name_clicked() {
    const std::optional<QString> name = prompts().get_text(this, korvane::tr("online_change_display_name"),
                                                           field_label("online_display_name"),
                                                           _txt_display_name->text());
    if (!name || name->trimmed().isEmpty()) return;
    _network->send_update_profile(name->trimmed());
}

void OnlineLobbyWidget::_on_update_profile_ok(const OnlinePayload& payload) {
    const QString name = qtext(UpdateProfileOk::from_payload(payload).display_name);
    if (name.isEmpty()) return;
    _txt_display_name->setText(name);
    // The stored display name follows at the next login, from the server's answer.
    const QString text = korvane::tr("online_profile_updated")
                             .toHtmlEscaped()
                             .replace(QStringLiteral("{name}"), name.toHtmlEscaped());
    _chat_display->append(QStringLiteral("<span style=\"color: #55FF55; font-size: %1px;\">")
                              .arg(_settings.online_chat_font_size) +
                          QString::fromUtf8("✅ ") + text + QStringLiteral("</span>"));
}

// ---- password

void OnlineLobbyWidget::_on_change_password_clicked() {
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

void OnlineLobbyWidget::_on_change_password_ok(const OnlinePayload&) {
    prompts().information(this, SUCCESS_TITLE, korvane::tr("online_password_changed"));
}

// ---- deleting the account

void OnlineLobbyWidget::_on_delete_account_clicked() {
    const QString title = korvane::tr("online_delete_account");
    const QString confirm = korvane::tr("online_delete_account_confirm");
    const std::optional<QString> password = prompts().get_secret_text(this, title, confirm);
    if (!password || password->isEmpty()) return;
    if (prompts().warning_question(this, title, confirm, Prompts::Buttons(QMessageBox::Yes | QMessageBox::No),
                                   QMessageBox::No) != QMessageBox::Yes)
        return;
    // The client neither disconnects nor forgets the stored account on its own.
    _network->send_delete_account(*password);
}

void OnlineLobbyWidget::_on_delete_account_ok(const OnlinePayload&) {
    prompts().information(this, QStringLiteral("Info"), korvane::tr("online_account_deleted"));
}

// ---- administrator badge

void OnlineLobbyWidget::_on_admin_status_received(const OnlinePayload& payload) {
    _lbl_admin_badge->setVisible(AdminStatus::from_payload(payload).is_admin);
}

// ---- announcements

void OnlineLobbyWidget::set_marquee_timer(std::unique_ptr<IntervalTimer> timer) {
    const bool was_active = _marquee_timer && _marquee_timer->is_active();
    if (_marquee_timer) _marquee_timer->stop();
    _marquee_timer = std::move(timer);
    _marquee_timer->set_callback([this] { _on_marquee_tick(); });
    if (was_active) _marquee_timer->start(MARQUEE_PERIOD_MS);
}

void OnlineLobbyWidget::_on_announcement_received(const OnlinePayload& payload) {
    const QString message = qtext(Announcement::from_payload(payload).message);
    if (message.isEmpty()) {
        _stop_marquee();
        return;
    }
    _marquee_text = marquee_text(message);
    _marquee_offset = 0;
    _lbl_announcement->setText(_marquee_text);
    if (_lbl_announcement->isHidden()) {
        _lbl_announcement->show();
        // A bar that was hidden has no width of its own yet; lay it out now.
        if (layout()) layout()->activate();
    }
    // A new text, also one replacing another mid-scroll, enters at the right edge.
    _lbl_announcement->setIndent(_lbl_announcement->width());
    if (!_marquee_timer->is_active()) _marquee_timer->start(MARQUEE_PERIOD_MS);
}

void OnlineLobbyWidget::_on_marquee_tick() {
    if (_marquee_text.isEmpty()) {
        _marquee_timer->stop();
        return;
    }
    _lbl_announcement->ensurePolished();
    const int text_width = QFontMetrics(_lbl_announcement->font()).horizontalAdvance(_marquee_text);
    const MarqueeStep step = marquee_step(_marquee_offset, text_width, _lbl_announcement->width());
    _marquee_offset = step.offset;
    // A negative indent is the label's default, which for this frameless bar is none: the
    // text then rests at the left edge until the offset wraps.
    _lbl_announcement->setIndent(step.indent);
    _lbl_announcement->setText(_marquee_text);
}

void OnlineLobbyWidget::_stop_marquee() {
    if (_marquee_timer) _marquee_timer->stop();
    _marquee_text.clear();
    _marquee_offset = 0;
    _lbl_announcement->clear();
    _lbl_announcement->hide();
}

}  // namespace korvane
