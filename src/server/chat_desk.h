#pragma once

#include "protocol/online_packet.h"
#include "server/server_config.h"
#include "server/token_bucket.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korvane {

using ConnectionId = std::uint64_t;

// Chat and the commands typed into it: the global, room and direct channels, the message
// rate of each connection, the administrator's login and rights (/announce, /kick) and the
// announcement that every login is shown. Who is online and in which room stays with the
// server; the desk asks its host. One thread only.
class ChatDesk {
public:
    // A logged-in user as chat sees it.
    struct Speaker {
        ConnectionId id = 0;
        std::string user_id;
        std::string name;
        bool stealth = false;
        bool in_room = false;
        std::string room_id;  // of the room it is in; empty when there is none
    };
    enum class SecretCheck { PENDING, THROTTLED, WRONG, MATCHED };

    class Host {
    public:
        virtual ~Host() = default;
        virtual void chat_send(ConnectionId id, const std::string& bytes) = 0;
        virtual void chat_refuse(ConnectionId id, const std::string& message) = 0;
        // To every logged-in connection but `except` (0: nobody left out).
        virtual void chat_send_to_all(const std::string& bytes, ConnectionId except) = 0;
        // To the others in the room of `member`.
        virtual void chat_send_to_room(ConnectionId member, const std::string& bytes) = 0;
        // The logged-in user of this display name.
        virtual std::optional<Speaker> chat_online(std::string_view display_name) = 0;
        virtual void chat_remove_from_room(ConnectionId id) = 0;
        // Checks the administrator's password as a guessed secret, counted and slowed as
        // others are. `done` hears PENDING (another check runs) or THROTTLED at once, the
        // verdict later; it is not called when the connection has gone meanwhile.
        virtual void chat_check_admin_password(ConnectionId id, std::string given, std::function<void(SecretCheck)> done) = 0;
    };

    // `admin_login`: whether the server has an administrator password.
    ChatDesk(const ServerLimits& limits, bool admin_login, Host& host);

    // A CHAT packet of a logged-in user; `now_ms` on the monotonic clock, `wall_ms` the
    // message's timestamp.
    void handle(const Speaker& from, const OnlinePayload& p, std::int64_t now_ms, std::int64_t wall_ms);
    // The last announcement; empty for none.
    const std::string& announcement() const { return _announcement; }
    // The connection has gone.
    void forget(ConnectionId id) { _speakers.erase(id); }

private:
    struct Rights {
        TokenBucket messages;
        int admin_attempts = 0;
        bool admin = false;
    };

    void _command(const Speaker& from, const std::string& message, std::int64_t wall_ms);
    void _admin_status(ConnectionId id, bool admin);

    const ServerLimits& _limits;
    bool _admin_login;
    Host& _host;
    std::unordered_map<ConnectionId, Rights> _speakers;
    std::string _announcement;
};

}  // namespace korvane
