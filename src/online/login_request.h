#pragma once

#include <QString>

#include <optional>

namespace korvane {

// What the connection group holds when the user presses Login, as typed.
struct LoginFields {
    QString host;
    int port = 0;
    QString user_id;
    QString password;
    QString display_name;
    bool stealth = false;
    QString server_password;
};

// Why a login is not started; the lobby names the field in its warning.
enum class LoginFieldError { EMPTY_USER_ID, EMPTY_PASSWORD };

// A login ready for the network client.
struct LoginRequest {
    QString host;
    int port = 0;
    QString user_id;
    QString password;
    QString display_name;
    bool stealth = false;
    QString server_password;

    friend bool operator==(const LoginRequest&, const LoginRequest&) = default;
};

struct LoginCheck {
    std::optional<LoginRequest> request;
    std::optional<LoginFieldError> error;
};

// The host, user id and display name lose their surrounding blanks; both passwords stay as
// typed, since a blank may be part of them. An empty user id or password stops the login;
// an empty display name becomes the user id.
LoginCheck check_login_fields(const LoginFields& fields);

}  // namespace korvane
