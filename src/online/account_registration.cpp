/*
 * Checks the input for a new account or a changed password, and carries one registration exchange
 * over TCP on a separate thread. The thread looks up the host, connects, sends the prepared bytes,
 * reads one reply line and turns it into an outcome, which is queued to a Qt object. Owner and
 * thread share a State held by shared_ptr, so it outlives whichever ends first. A pipe in that
 * State wakes the thread from its waits when the owner is destroyed. Each object is meant for one
 * start.
 */
#include "online/account_registration.h"

#include "protocol/online_codes.h"
#include "protocol/online_payloads.h"
#include "protocol/packet_line_reader.h"

#include <QMetaObject>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

namespace korvane {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Counts characters as Unicode code points, because QString stores those above U+FFFF as two
// units. The letters "ab" plus one emoji have size 4 but count as 3. A surrogate without its
// partner counts as one.
qsizetype code_points(const QString& text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
        ++n;
    }
    return n;
}

std::string os_message(int error) { return std::system_category().message(error); }

int remaining_ms(SteadyClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    // The result never falls below 0, because poll takes a negative timeout as a wait without end.
    // A deadline 5 ms in the past gives 0, so poll looks once and returns.
    return left <= 0 ? 0 : static_cast<int>(left);
}

// Closes a descriptor at the end of its scope.
class FdGuard {
public:
    explicit FdGuard(int fd = -1) : _fd(fd) {}
    ~FdGuard() {
        if (_fd >= 0) ::close(_fd);
    }
    // Copying is forbidden because two guards with the same descriptor would both close it.
    FdGuard(const FdGuard&) = delete;
    FdGuard& operator=(const FdGuard&) = delete;
    int get() const { return _fd; }
    // Hands the descriptor to the caller, who must close it from then on; the guard keeps -1 and
    // closes nothing.
    int release() {
        const int fd = _fd;
        _fd = -1;
        return fd;
    }
    void reset(int fd) {
        if (_fd >= 0) ::close(_fd);
        _fd = fd;
    }

private:
    int _fd;
};

enum class Wait { READY, TIMED_OUT, CANCELLED, FAILED };

// Waits for the events on fd until the deadline, or until the cancel pipe turns readable.
Wait wait_for(int fd, short events, int cancel_fd, SteadyClock::time_point deadline, int& error) {
    // Without a cancel pipe its descriptor is -1, and only the first entry is given to poll.
    pollfd p[2] = {{fd, events, 0}, {cancel_fd, POLLIN, 0}};
    for (;;) {
        // The remaining time is worked out anew on each round, so a signal that interrupts poll
        // does not lengthen the wait.
        const int r = ::poll(p, cancel_fd >= 0 ? 2 : 1, remaining_ms(deadline));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            error = errno;
            return Wait::FAILED;
        }
        if (r == 0) return Wait::TIMED_OUT;
        // Cancellation is looked at first and wins when both descriptors are ready.
        if (cancel_fd >= 0 && p[1].revents) return Wait::CANCELLED;
        // READY also covers an error or hang-up on fd, since poll reports those unasked. The
        // caller's next socket call then brings out the actual error.
        return Wait::READY;
    }
}

}  // namespace

// Reports the first rule that fails, user id before password, and fills in the request only when
// both pass. Surrounding blanks are cut from the id, host and display name, but the password is
// kept exactly as typed and its blanks count towards the length.
RegistrationCheck check_registration_fields(const RegistrationFields& fields) {
    RegistrationCheck check;
    const QString user_id = fields.user_id.trimmed();
    if (code_points(user_id) < MIN_USER_ID_LENGTH) {
        check.error = RegistrationFieldError::SHORT_USER_ID;
        return check;
    }
    if (code_points(fields.password) < MIN_PASSWORD_LENGTH) {
        check.error = RegistrationFieldError::SHORT_PASSWORD;
        return check;
    }
    RegistrationRequest r;
    r.host = fields.host.trimmed();
    r.port = fields.port;
    r.user_id = user_id;
    r.password = fields.password;
    r.display_name = fields.display_name.trimmed();
    // A display name of nothing but blanks is empty after trimming, and the user id takes its
    // place.
    if (r.display_name.isEmpty()) r.display_name = r.user_id;
    check.request = r;
    return check;
}

std::optional<PasswordChangeError> check_password_change(const QString& old_password, const QString& new_password) {
    // The old password only has to be present. The minimum length applies to the new one alone, so
    // an old password shorter than the present limit can still be changed.
    if (old_password.isEmpty() || new_password.isEmpty()) return PasswordChangeError::EMPTY_FIELD;
    if (code_points(new_password) < MIN_PASSWORD_LENGTH) return PasswordChangeError::SHORT_NEW_PASSWORD;
    return std::nullopt;
}

// Expects the line without its newline. Text that does not parse and a valid packet of another
// type get different reasons, and ok becomes true only for REGISTER_OK.
RegistrationOutcome registration_outcome(std::string_view first_line) {
    RegistrationOutcome outcome;
    const std::optional<ReceivedPacket> packet = OnlinePacket::parse(first_line, OnlinePacket::MAX_VALUES);
    if (!packet) {
        outcome.reason = REGISTRATION_INVALID_RESPONSE;
    } else if (packet->type == OnlineMsgType::REGISTER_OK) {
        outcome.ok = true;
        outcome.payload = packet->payload;
    } else if (packet->type == OnlineMsgType::REGISTER_FAIL) {
        outcome.reason = RegisterFail::from_payload(packet->payload).reason;
    } else {
        outcome.reason = REGISTRATION_UNEXPECTED_RESPONSE;
    }
    return outcome;
}

// ---- the registration thread

struct OnlineRegistration::State {
    explicit State(QObject* c, RegistrationTimings t) : timings(t), context(c) {
        // The write end must not block, since cancel runs in the owner's destructor. If the pipe
        // cannot be made, both ends are -1 and registration still works, but a cancel then no
        // longer interrupts a wait.
        if (::pipe2(cancel_pipe, O_CLOEXEC | O_NONBLOCK) != 0) cancel_pipe[0] = cancel_pipe[1] = -1;
    }
    ~State() {
        for (const int p : cancel_pipe)
            if (p >= 0) ::close(p);
    }

    const RegistrationTimings timings;
    int cancel_pipe[2] = {-1, -1};
    Answer on_answer;

    // The context is cleared by the owner's destructor; delivering happens under the
    // mutex, so the context cannot go away halfway through a delivery.
    std::mutex mutex;
    QObject* context;
    // Guarded by the mutex and set once, as the thread's last act; the destructor waits for it.
    bool done = false;
    std::condition_variable done_changed;

    void deliver(RegistrationOutcome outcome) {
        std::lock_guard lock(mutex);
        if (!context) return;
        // The answer runs later in the event loop of the context's thread, not on the registration
        // thread. Once queued, the call is tied to the life of the context and no longer to that
        // of the OnlineRegistration.
        QMetaObject::invokeMethod(
            context, [answer = on_answer, outcome = std::move(outcome)] { answer(outcome); }, Qt::QueuedConnection);
    }
    void cancel() {
        {
            std::lock_guard lock(mutex);
            // The context is cleared before the thread is woken, so an outcome that is ready at
            // the same moment is dropped.
            context = nullptr;
        }
        if (cancel_pipe[1] >= 0) {
            const char b = 1;
            // The byte is never read back, so the pipe stays readable and every later wait sees
            // the cancellation as well.
            [[maybe_unused]] const auto n = ::write(cancel_pipe[1], &b, 1);
        }
    }
    void finish() {
        {
            std::lock_guard lock(mutex);
            // Setting the flag under the lock keeps the destructor from missing the notification
            // between its test and its sleep.
            done = true;
        }
        done_changed.notify_all();
    }
};

OnlineRegistration::OnlineRegistration(QObject* context, RegistrationTimings timings)
    : _state(std::make_shared<State>(context, timings)) {}

OnlineRegistration::~OnlineRegistration() {
    _state->cancel();
    // Without a start there is no thread to wait for.
    if (!_thread.joinable()) return;
    bool done = false;
    {
        std::unique_lock lock(_state->mutex);
        // The wait has a limit so that the destructor cannot hang on a slow lookup. The flag is
        // tested first, so a thread already finished costs no waiting.
        done = _state->done_changed.wait_for(lock, std::chrono::milliseconds(_state->timings.join_wait_ms),
                                             [&] { return _state->done; });
    }
    if (done) {
        _thread.join();
    } else {
        // Only a name lookup that does not return keeps it; it holds nothing but its state.
        _thread.detach();
    }
}

void OnlineRegistration::start(const std::string& host, int port, std::string register_bytes, Answer on_answer) {
    // The answer is stored before the thread exists, so the thread can read it without a lock. A
    // second start on the same object is not allowed: assigning to a thread that is still joinable
    // ends the program.
    _state->on_answer = std::move(on_answer);
    auto state = _state;
    _thread = std::thread([state, host, port, bytes = std::move(register_bytes)]() mutable {
        _main(state, std::move(host), port, std::move(bytes));
    });
}

bool OnlineRegistration::finished() const {
    std::lock_guard lock(_state->mutex);
    return _state->done;
}

void OnlineRegistration::_main(const std::shared_ptr<State>& state, std::string host, int port, std::string bytes) {
    // Nothing may leave the thread; every way out delivers at most one outcome.
    const auto run = [&]() -> std::optional<RegistrationOutcome> {
        const auto failure = [](std::string reason) {
            RegistrationOutcome o;
            o.reason = std::move(reason);
            return std::optional<RegistrationOutcome>(std::move(o));
        };
        const int cancel_fd = state->cancel_pipe[0];

        addrinfo hints{};
        // Only IPv4 addresses are asked for, to be used with TCP.
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(port);
        // This call has no deadline of its own and does not watch the cancel pipe, which is why
        // the destructor may have to detach the thread.
        const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
        // For EAI_SYSTEM the real cause is in errno; the other codes have their own texts.
        if (rc != 0) return failure(rc == EAI_SYSTEM ? os_message(errno) : std::string(::gai_strerror(rc)));
        std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);

        // Connect, trying each address until the one deadline.
        const auto connect_deadline = SteadyClock::now() + std::chrono::milliseconds(state->timings.connect_timeout_ms);
        FdGuard socket_fd;
        std::string why = os_message(ETIMEDOUT);
        for (addrinfo* a = addresses.get(); a && socket_fd.get() < 0; a = a->ai_next) {
            // On a non-blocking socket connect returns at once with EINPROGRESS, and the waiting
            // is done in wait_for, where the deadline and the cancel pipe apply.
            FdGuard s(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
            if (s.get() < 0) {
                why = os_message(errno);
                continue;
            }
            int error = 0;
            if (::connect(s.get(), a->ai_addr, a->ai_addrlen) != 0) {
                error = errno;
                if (error == EINPROGRESS) {
                    error = 0;
                    switch (wait_for(s.get(), POLLOUT, cancel_fd, connect_deadline, error)) {
                    case Wait::CANCELLED:
                        return std::nullopt;
                    case Wait::TIMED_OUT:
                        error = ETIMEDOUT;
                        break;
                    case Wait::FAILED:
                        break;
                    case Wait::READY: {
                        socklen_t len = sizeof error;
                        // A writable socket only means that the attempt has ended. SO_ERROR tells
                        // how: 0 for connected, otherwise the error code.
                        if (::getsockopt(s.get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
                        break;
                    }
                    }
                }
            }
            if (error == 0) {
                // Ownership moves to the outer guard; otherwise s would close the connected socket
                // at the end of this round.
                socket_fd.reset(s.release());
            } else {
                why = os_message(error);
                // A timeout ends the search even if addresses are left, as they all share one
                // deadline. Any other error, such as a refused connection, goes on to the next
                // address.
                if (error == ETIMEDOUT) break;
            }
        }
        if (socket_fd.get() < 0) return failure(why);
        const int fd = socket_fd.get();

        // The REGISTER packet, and nothing else.
        const auto send_deadline = SteadyClock::now() + std::chrono::milliseconds(state->timings.send_timeout_ms);
        std::size_t written = 0;
        while (written < bytes.size()) {
            // The kernel may take only part of the bytes: after 120 of 300 the next call starts at
            // offset 120. MSG_NOSIGNAL turns a closed connection into an error code instead of a
            // SIGPIPE that would end the program.
            const ssize_t n = ::send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
            if (n > 0) {
                written += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                int error = 0;
                switch (wait_for(fd, POLLOUT, cancel_fd, send_deadline, error)) {
                case Wait::CANCELLED:
                    return std::nullopt;
                case Wait::TIMED_OUT:
                    return failure(os_message(ETIMEDOUT));
                case Wait::FAILED:
                    return failure(os_message(error));
                case Wait::READY:
                    // Leaves the switch and goes on with the sending loop, which tries the
                    // remaining bytes again.
                    continue;
                }
            }
            return failure(os_message(errno));
        }

        // The first line of the reply, within the bounded wait.
        const auto reply_deadline = SteadyClock::now() + std::chrono::milliseconds(state->timings.reply_timeout_ms);
        std::string received;
        std::array<char, 65536> chunk{};
        for (;;) {
            int error = 0;
            switch (wait_for(fd, POLLIN, cancel_fd, reply_deadline, error)) {
            case Wait::CANCELLED:
                return std::nullopt;
            case Wait::TIMED_OUT:
                return failure(REGISTRATION_REPLY_TIMED_OUT);
            case Wait::FAILED:
                return failure(os_message(error));
            case Wait::READY:
                break;
            }
            const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
            // Readiness can prove false, so these errors lead back to the wait, still under the
            // same reply deadline.
            if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n < 0) return failure(os_message(errno));
            // The peer closed before a full line arrived. A partial line already received is not
            // evaluated.
            if (n == 0) return failure(REGISTRATION_CONNECTION_CLOSED);
            const std::size_t searched = received.size();
            received.append(chunk.data(), static_cast<std::size_t>(n));
            // Only the new bytes are searched, since the earlier ones held no newline. With 100
            // bytes stored and 40 added, the search starts at 100.
            const std::size_t newline = received.find('\n', searched);
            if (newline != std::string::npos) return registration_outcome(std::string_view(received).substr(0, newline));
            // A reply line no packet could fill: the server is not speaking the protocol.
            if (received.size() > PacketLineReader::MAX_LINE_BYTES) return failure(REGISTRATION_INVALID_RESPONSE);
        }
    };

    try {
        // An empty result means cancelled, and then nothing is delivered. An exception, for
        // instance from failed memory allocation, becomes a failed outcome below, because one that
        // left the thread function would end the program.
        if (std::optional<RegistrationOutcome> outcome = run()) state->deliver(std::move(*outcome));
    } catch (const std::exception& e) {
        RegistrationOutcome o;
        o.reason = e.what();
        state->deliver(std::move(o));
    } catch (...) {
        RegistrationOutcome o;
        o.reason = "Unknown error";
        state->deliver(std::move(o));
    }
    // Comes after the delivery, so once the flag is set the thread has almost nothing left to do
    // and the destructor's join returns quickly.
    state->finish();
}

}  // namespace korvane
