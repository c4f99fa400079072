#include "online/admin_command_watch.h"

#include "core/translation_manager.h"
#include "online/online_network_manager.h"
#include "online/visible_server_text.h"
#include "protocol/online_payloads.h"

namespace korvane {

AdminCommandWatch::AdminCommandWatch(OnlineNetworkManager* network, QObject* parent)
    : QObject(parent), _network(network) {
    connect(_network, &OnlineNetworkManager::caught_up, this, &AdminCommandWatch::_on_caught_up);
    // Replies come in the order of the requests, but an ERROR names no request: it
    // withholds the confirmation of every command still waiting.
    connect(_network, &OnlineNetworkManager::error_received, this, [this] {
        for (Pending& p : _pending) p.refused = true;
    });
    connect(_network, &OnlineNetworkManager::announcement_received, this, [this](const OnlinePayload& payload) {
        const QString text = QString::fromStdString(Announcement::from_payload(payload).message);
        for (Pending& p : _pending)
            if (p.kind == Kind::ANNOUNCE && p.argument == text) p.answered = true;
    });
    connect(_network, &OnlineNetworkManager::admin_status_received, this, [this](const OnlinePayload& payload) {
        if (AdminStatus::from_payload(payload).is_admin) return;
        for (Pending& p : _pending)
            if (p.kind == Kind::LOGOUT) p.answered = true;
    });
    // The markers count per connection.
    connect(_network, &OnlineNetworkManager::disconnected, this, [this] { _pending.clear(); });
}

void AdminCommandWatch::sent(const QString& line) {
    if (!line.startsWith(QLatin1Char('/'))) return;
    // Read as the server reads a command: the word up to the first blank, in any case,
    // and the trimmed rest.
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    const QString word = line.left(blank).toLower();
    const QString rest = blank < 0 ? QString() : line.mid(blank + 1).trimmed();
    Kind kind;
    if (word == QLatin1String("/kick")) {
        kind = Kind::KICK;
    } else if (word == QLatin1String("/announce")) {
        kind = Kind::ANNOUNCE;
    } else if (word == QLatin1String("/logout")) {
        kind = Kind::LOGOUT;
    } else {
        return;
    }
    const std::optional<std::uint64_t> marker = _network->send_marker();
    if (!marker) return;
    _pending.push_back({kind, rest, *marker});
}

void AdminCommandWatch::_on_caught_up(std::uint64_t marker) {
    std::vector<Pending> done;
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (it->marker <= marker) {
            done.push_back(*it);
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    for (const Pending& p : done) {
        if (p.refused) continue;
        switch (p.kind) {
        case Kind::KICK:
            Q_EMIT confirmed(korvane::tr("online_admin_kick_done")
                                 .replace(QStringLiteral("{name}"), visible_server_text(p.argument)));
            break;
        case Kind::ANNOUNCE:
            if (p.answered)
                Q_EMIT confirmed(korvane::tr(p.argument.isEmpty() ? "online_admin_announce_cleared"
                                                                  : "online_admin_announce_done"));
            break;
        case Kind::LOGOUT:
            if (p.answered) Q_EMIT confirmed(korvane::tr("online_admin_logout_done"));
            break;
        }
    }
}

}  // namespace korvane
