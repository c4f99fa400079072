#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

namespace korvane {

class OnlineNetworkManager;

// Follows the administrator's /kick, /announce and /logout typed in one chat to what the
// server made of them. The server answers /kick with nothing at all when it worked, so
// every such command is followed by a marker PING: once its PONG is back, the server has
// handled the command. A command that drew an ERROR meanwhile is not confirmed (the chat
// shows the refusal), nor an /announce whose ANNOUNCEMENT or a /logout whose
// ADMIN_STATUS did not come; any other is, once, by confirmed().
class AdminCommandWatch : public QObject {
    Q_OBJECT
public:
    explicit AdminCommandWatch(OnlineNetworkManager* network, QObject* parent = nullptr);

    // A chat line (trimmed) that went out to the server.
    void sent(const QString& line);

signals:
    // The chat's confirmation line, in the current language (plain text).
    void confirmed(const QString& text);

private:
    enum class Kind { KICK, ANNOUNCE, LOGOUT };
    struct Pending {
        Kind kind;
        QString argument;  // the name of a /kick, the text of an /announce
        std::uint64_t marker = 0;
        bool refused = false;
        bool answered = false;  // the ANNOUNCEMENT or ADMIN_STATUS it asks for arrived
    };
    void _on_caught_up(std::uint64_t marker);

    OnlineNetworkManager* _network;
    std::vector<Pending> _pending;
};

}  // namespace korvane
