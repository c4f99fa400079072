#pragma once

#include "protocol/online_packet.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace korvane {

// ---- Checks of what the user typed, before anything is sent. Lengths count characters
// (code points), not UTF-16 units.

inline constexpr int MIN_USER_ID_LENGTH = 3;
inline constexpr int MIN_PASSWORD_LENGTH = 4;

// What the connection group holds when the user presses Register, as typed.
struct RegistrationFields {
    QString host;
    int port = 0;
    QString user_id;
    QString password;
    QString display_name;
};

enum class RegistrationFieldError { SHORT_USER_ID, SHORT_PASSWORD };

struct RegistrationRequest {
    QString host;
    int port = 0;
    QString user_id;
    QString password;
    QString display_name;

    friend bool operator==(const RegistrationRequest&, const RegistrationRequest&) = default;
};

struct RegistrationCheck {
    std::optional<RegistrationRequest> request;
    std::optional<RegistrationFieldError> error;
};

// The host, user id and display name lose their surrounding blanks; the password stays as
// typed. A user id under 3 or a password under 4 characters stops the registration; an
// empty display name becomes the user id.
RegistrationCheck check_registration_fields(const RegistrationFields& fields);

enum class PasswordChangeError { EMPTY_FIELD, SHORT_NEW_PASSWORD };

// Nothing when the change may be sent: both fields filled, the new password at least 4
// characters. Both stay as typed.
std::optional<PasswordChangeError> check_password_change(const QString& old_password,
                                                         const QString& new_password);

// ---- The one-shot registration connection.

// How a registration ended: accepted with the server's payload, or refused with a reason
// (the server's, or the client's own for a bad reply or a failed connection).
struct RegistrationOutcome {
    bool ok = false;
    OnlinePayload payload = OnlinePayload::object();
    std::string reason;
};

inline constexpr const char* REGISTRATION_UNEXPECTED_RESPONSE = "Unexpected response";
inline constexpr const char* REGISTRATION_INVALID_RESPONSE = "Invalid response";
inline constexpr const char* REGISTRATION_CONNECTION_CLOSED = "Connection closed";
inline constexpr const char* REGISTRATION_REPLY_TIMED_OUT = "No reply from the server in time";

// The outcome that the first line of the server's reply gives (without its newline).
RegistrationOutcome registration_outcome(std::string_view first_line);

// The waits of one registration. The defaults are the program's; tests shorten them.
struct RegistrationTimings {
    int connect_timeout_ms = 5000;
    int send_timeout_ms = 5000;
    // From the REGISTER written to the end of the first reply line.
    int reply_timeout_ms = 10000;
    // How long the destructor waits for the thread before letting it go.
    int join_wait_ms = 2000;
};

// One registration on a connection of its own: connect (IPv4), write the REGISTER packet
// and nothing else, read up to the first newline or the server's close, close. It runs on a
// thread of its own and hands its one outcome to the context object's thread, queued.
//
// Destroying it cancels what is still under way (no outcome is delivered then) and waits
// a bounded time; a thread still caught in a name lookup is let go and ends on its own, as
// it holds only its own state.
class OnlineRegistration {
public:
    using Answer = std::function<void(const RegistrationOutcome&)>;

    explicit OnlineRegistration(QObject* context, RegistrationTimings timings = {});
    ~OnlineRegistration();
    OnlineRegistration(const OnlineRegistration&) = delete;
    OnlineRegistration& operator=(const OnlineRegistration&) = delete;

    // Call once. register_bytes is the built REGISTER packet, so the password itself never
    // reaches the thread. on_answer runs on the context's thread.
    void start(const std::string& host, int port, std::string register_bytes, Answer on_answer);
    // The thread has delivered its outcome (or was cancelled) and ended.
    bool finished() const;

private:
    struct State;
    static void _main(const std::shared_ptr<State>& state, std::string host, int port, std::string bytes);

    std::shared_ptr<State> _state;
    std::thread _thread;
};

}  // namespace korvane
