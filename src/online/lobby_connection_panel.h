#pragma once

#include "online/account_registration.h"
#include "online/online_network_manager.h"
#include "protocol/online_payloads.h"

#include <QGroupBox>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace korvane {

class SettingsManager;

// The lobby's connection group: the server and account fields, the login and its
// bounded wait, registering, and the account functions of a logged-in user (stealth,
// display name, password, deleting the account) with the administrator badge.
//
// It keeps no copy of what is typed: the fields start from the settings and serve the
// next login only. The one exception is the display name that the server returns at
// login, which becomes the stored display name.
//
// It shows one of four looks, told apart by the status label: logged out
// ("Disconnected"), connecting ("Connecting..."), failed ("Connection Failed") and logged
// in ("Connected"). Running out of time, like a failed connect, ends in the failed look;
// the user may cancel the wait at any time.
class LobbyConnectionPanel : public QGroupBox {
    Q_OBJECT
public:
    static constexpr int LOGIN_ANSWER_TIMEOUT_MS = 15000;

    explicit LobbyConnectionPanel(OnlineNetworkManager* network, QWidget* parent = nullptr);

    // Copies the server host, port and display name from the settings into their fields,
    // and the User ID when its setting changed since the field last took it (a typed one
    // stays otherwise); while logged in that waits for the next logout.
    void refresh_from_settings();
    void set_login_timeout_ms(int timeout_ms) { _login_timeout_ms = timeout_ms; }
    void set_registration_timings(RegistrationTimings timings) { _registration_timings = timings; }
    // Whether the account is logged in hidden from the other users.
    bool is_stealth() const { return _is_stealth; }

signals:
    // The server accepted the login.
    void logged_in();
    // Back to the logged-out look after a connection or an attempt ended (also once at
    // the start), with every trace of it cleared.
    void logged_out();
    // A line of rich text for the chat view (its outside parts escaped).
    void notice(const QString& html);

private:
    enum class Look { LOGGED_OUT, CONNECTING, FAILED, LOGGED_IN };

    void _build();
    void _connect_network();
    void _set_look(Look look);
    void _set_status(const QString& text, const QString& color);
    void _reset_to_logged_out();
    // Ends the login attempt in progress: a connection the client announced is closed with
    // a LOGOUT (its disconnected() resets the lobby); an attempt not yet announced is
    // abandoned, and the panel resets itself.
    void _end_login_attempt();
    void _fill_fields_from_settings(bool with_user_id);
    void _take_changed_user_id_setting();

    void _on_login_clicked();
    void _on_cancel_login_clicked();
    void _on_login_timeout();
    void _on_connected();
    void _on_connection_failed(const QString& text);
    void _on_login_ok(const OnlinePayload& payload);
    void _on_login_failed(const QString& reason);

    void _on_register_clicked();
    void _on_registration_answered(std::uint64_t serial, const RegistrationOutcome& outcome);
    void _on_register_ok(const OnlinePayload& payload);
    void _on_register_failed(const QString& reason);
    // The look after a registration answer: logged out when the answer ends an attempt of
    // this panel; an answer on the main connection leaves the look alone.
    void _end_registration();
    void _on_stealth_clicked();
    void _on_stealth_status(const OnlinePayload& payload);
    void _on_change_name_clicked();
    void _on_update_profile_ok(const OnlinePayload& payload);
    void _on_change_password_clicked();
    void _on_change_password_ok(const OnlinePayload& payload);
    void _on_delete_account_clicked();
    void _on_delete_account_ok(const OnlinePayload& payload);
    void _on_admin_status_received(const OnlinePayload& payload);

    OnlineNetworkManager* _network;
    SettingsManager& _settings;
    bool _is_stealth = false;
    // The setting online_user_id as the field last took it, and the id of the login in progress.
    std::string _user_id_setting_shown;
    std::string _login_user_id;
    Look _look = Look::LOGGED_OUT;
    // The client raised connected() for the login attempt in progress.
    bool _link_announced = false;
    int _login_timeout_ms = LOGIN_ANSWER_TIMEOUT_MS;
    QTimer* _login_timer = nullptr;

    RegistrationTimings _registration_timings;
    std::unique_ptr<OnlineRegistration> _registration;
    std::uint64_t _registration_serial = 0;
    bool _registering = false;

    QLineEdit* _txt_host = nullptr;
    QSpinBox* _spin_port = nullptr;
    QLineEdit* _txt_server_password = nullptr;
    QLineEdit* _txt_user_id = nullptr;
    QLineEdit* _txt_password = nullptr;
    QLineEdit* _txt_display_name = nullptr;
    QCheckBox* _chk_stealth = nullptr;
    QPushButton* _btn_login = nullptr;
    QPushButton* _btn_cancel_login = nullptr;
    QPushButton* _btn_register = nullptr;
    QLabel* _lbl_status = nullptr;
    QLabel* _lbl_admin_badge = nullptr;
    QPushButton* _btn_stealth = nullptr;
    QPushButton* _btn_change_name = nullptr;
    QPushButton* _btn_change_password = nullptr;
    QPushButton* _btn_delete_account = nullptr;
};

}  // namespace korvane
