// The real server program with the program's own network client: two users register,
// log in, meet in the lobby, chat, share a room and battle to the result; the accounts
// outlive a restart; and hostile connections do not stop the server serving the others.

#include "core/translation_manager.h"
#include "online/account_registration.h"
#include "online/online_network_manager.h"
#include "protocol/online_packet.h"
#include "protocol/online_payloads.h"
#include "protocol/packet_line_reader.h"
#include "server/solve_timing.h"
#include "support/scramble_solution.h"
#include "support/server_process.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>

#include <functional>
#include <memory>

namespace korvane::test {
namespace {

constexpr int WAIT_MS = 10000;

// One user of the program: its network client with everything it raised.
struct User {
    User() {
        QObject::connect(&net, &OnlineNetworkManager::login_ok, [this](const OnlinePayload&) { logged_in = true; });
        QObject::connect(&net, &OnlineNetworkManager::login_failed, [this](const QString& r) { login_failures << r; });
        QObject::connect(&net, &OnlineNetworkManager::disconnected, [this] { ++disconnects; });
        QObject::connect(&net, &OnlineNetworkManager::lobby_state_received,
                         [this](const OnlinePayload& p) { lobby = LobbyState::from_payload(p); });
        QObject::connect(&net, &OnlineNetworkManager::chat_received, [this](const OnlinePayload& p) { chats.push_back(ChatMessage::from_payload(p)); });
        QObject::connect(&net, &OnlineNetworkManager::room_updated, [this](const OnlinePayload& p) { room = RoomInfo::from_payload(p); ++room_updates; });
        QObject::connect(&net, &OnlineNetworkManager::room_list_updated, [this](const OnlinePayload& p) { room_list = RoomList::from_payload(OnlinePayload{{"rooms", p}}); });
        QObject::connect(&net, &OnlineNetworkManager::battle_countdown, [this](const OnlinePayload& p) { countdown = BattleCountdown::from_payload(p); });
        QObject::connect(&net, &OnlineNetworkManager::battle_inspection, [this](const OnlinePayload& p) { inspection = BattleInspection::from_payload(p); });
        QObject::connect(&net, &OnlineNetworkManager::move_received, [this](const OnlinePayload& p) { moves.push_back(MoveEvent::from_payload(p)); });
        QObject::connect(&net, &OnlineNetworkManager::player_finished, [this](const OnlinePayload& p) { finishes.push_back(FinishEvent::from_payload(p)); });
        QObject::connect(&net, &OnlineNetworkManager::battle_result, [this](const OnlinePayload& p) { results = BattleResults::from_payload(p); });
        QObject::connect(&net, &OnlineNetworkManager::error_received, [this](const QString& e) { errors << e; });
    }
    void login(std::uint16_t port, const QString& id, const QString& password) {
        net.connect_to_server("127.0.0.1", port, id, id, password);
    }
    // Milliseconds since the battle's t0, as the battle screen reckons them.
    std::int64_t battle_time() const { return QDateTime::currentMSecsSinceEpoch() - countdown->t0; }

    OnlineNetworkManager net;
    bool logged_in = false;
    int disconnects = 0;
    QStringList login_failures;
    QStringList errors;
    std::optional<LobbyState> lobby;
    std::vector<ChatMessage> chats;
    std::optional<RoomInfo> room;
    int room_updates = 0;
    std::optional<RoomList> room_list;
    std::optional<BattleCountdown> countdown;
    std::optional<BattleInspection> inspection;
    std::vector<MoveEvent> moves;
    std::vector<FinishEvent> finishes;
    std::optional<BattleResults> results;
};

// The one-shot registration connection of the lobby's register button.
RegistrationOutcome register_user(std::uint16_t port, const std::string& id, const std::string& password, const std::string& name) {
    QObject context;
    OnlineRegistration registration(&context);
    std::optional<RegistrationOutcome> outcome;
    registration.start("127.0.0.1", port, OnlinePacket::build_register(id, password, name),
                       [&](const RegistrationOutcome& o) { outcome = o; });
    wait_until([&] { return outcome.has_value(); }, WAIT_MS);
    return outcome.value_or(RegistrationOutcome{false, {}, "no answer"});
}

// A client that writes whatever it likes and reads what comes back.
class RawClient {
public:
    explicit RawClient(std::uint16_t port) {
        _socket.connectToHost("127.0.0.1", port);
        _socket.waitForConnected(WAIT_MS);
    }
    bool connected() const { return _socket.state() == QAbstractSocket::ConnectedState; }
    void write(const std::string& bytes) {
        _socket.write(bytes.data(), static_cast<qint64>(bytes.size()));
        _socket.flush();
    }
    // Reads until a packet of the type arrived (true) or the time is out or the server closed.
    bool wait_for(std::string_view type, int timeout_ms = WAIT_MS) {
        return wait_until([&] {
            _read();
            return std::any_of(packets.begin(), packets.end(), [&](const ReceivedPacket& p) { return p.type == type; });
        }, timeout_ms);
    }
    bool wait_closed(int timeout_ms = WAIT_MS) {
        return wait_until([&] {
            _read();
            return _socket.state() == QAbstractSocket::UnconnectedState;
        }, timeout_ms);
    }
    void shutdown_write() { ::shutdown(static_cast<int>(_socket.socketDescriptor()), SHUT_WR); }
    std::vector<ReceivedPacket> packets;

private:
    void _read() {
        _socket.waitForReadyRead(5);
        const QByteArray bytes = _socket.readAll();
        for (const std::string& line : _reader.feed(std::string_view(bytes.constData(), bytes.size())))
            if (auto p = OnlinePacket::parse(line)) packets.push_back(std::move(*p));
    }
    QTcpSocket _socket;
    PacketLineReader _reader;
};

class ServerProcessTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start()) << server.output().toStdString();
        ASSERT_TRUE(register_user(server.port(), "alice", "alice-pw", "Alice").ok);
        ASSERT_TRUE(register_user(server.port(), "bob", "bob-pw", "Bob").ok);
    }
    void log_in_both() {
        alice.login(server.port(), "alice", "alice-pw");
        bob.login(server.port(), "bob", "bob-pw");
        ASSERT_TRUE(wait_until([&] { return alice.logged_in && bob.logged_in; }, WAIT_MS))
            << alice.login_failures.join(";").toStdString() << "|" << bob.login_failures.join(";").toStdString() << "\n"
            << server.output().toStdString();
    }

    TempDataDir dir;
    ServerProcess server{QStringLiteral(KORVANE_BATTLE_SERVER_PATH), dir.file("server-data")};
    User alice;
    User bob;
};

TEST_F(ServerProcessTest, two_users_meet_chat_and_battle_to_the_result) {
    log_in_both();
    EXPECT_EQ(alice.net.player_name(), "Alice");
    ASSERT_TRUE(wait_until([&] { return bob.lobby && bob.lobby->online_users.size() == 2; }, WAIT_MS));
    std::vector<std::string> online = bob.lobby->online_users;
    std::sort(online.begin(), online.end());  // the two logins race
    EXPECT_EQ(online, (std::vector<std::string>{"Alice", "Bob"}));
    EXPECT_EQ(bob.lobby->online_user_details.at("Alice"), "alice");

    alice.net.send_chat("Global", QString::fromUtf8("こんにちは <b>"));
    ASSERT_TRUE(wait_until([&] { return !bob.chats.empty(); }, WAIT_MS));
    EXPECT_EQ(bob.chats[0].player_name, "Alice");
    EXPECT_EQ(bob.chats[0].message, "こんにちは <b>");
    EXPECT_EQ(bob.chats[0].channel, "Global");
    bob.net.send_chat("DM", "see you in the room", QString("Alice"));
    ASSERT_TRUE(wait_until([&] { return !alice.chats.empty(); }, WAIT_MS));
    EXPECT_EQ(alice.chats[0].channel, "DM");
    EXPECT_EQ(alice.chats[0].player_name, "Bob");

    alice.net.send_create_room("Duel", "", 2, 3);
    ASSERT_TRUE(wait_until([&] { return !alice.net.current_room_id().isEmpty(); }, WAIT_MS));
    bob.net.request_room_list();
    ASSERT_TRUE(wait_until([&] { return bob.room_list && !bob.room_list->rooms.empty(); }, WAIT_MS));
    const RoomListEntry entry = bob.room_list->rooms.front();
    EXPECT_EQ(entry.room_name, "Duel");
    EXPECT_EQ(entry.player_count, 1);
    bob.net.send_join_room(QString::fromStdString(entry.room_id));
    // Both clients must know the room before they send room packets (they drop them otherwise).
    ASSERT_TRUE(wait_until([&] {
        return alice.room && alice.room->seated_list.size() == 2 && bob.room && !bob.net.current_room_id().isEmpty();
    }, WAIT_MS));
    EXPECT_EQ(bob.net.current_room_id(), alice.net.current_room_id());

    alice.net.send_ready(true);
    bob.net.send_ready(true);
    ASSERT_TRUE(wait_until([&] { return alice.countdown && bob.countdown; }, WAIT_MS));
    EXPECT_EQ(alice.countdown->players, (std::vector<std::string>{"Alice", "Bob"}));
    ASSERT_TRUE(wait_until([&] { return alice.inspection && bob.inspection; }, WAIT_MS));
    EXPECT_EQ(alice.inspection->scramble, bob.inspection->scramble);
    EXPECT_FALSE(alice.inspection->scramble.empty());
    // The server's own random-state engine made it, and says so.
    EXPECT_EQ(alice.inspection->scramble_source, "Korvane Scrambler (random state)");
    // Inspection starts the countdown's length after t0.
    EXPECT_GE(alice.battle_time(), ONLINE_COUNTDOWN_MS);

    // Both solve the scramble; Bob at once, Alice after a pause. The server counts a
    // finish only when the moves it relayed solve the scramble, and no faster than its
    // turns can be typed.
    const std::vector<std::string> solution = scramble_solution(alice.inspection->scramble);
    const auto solve = [&](User& u) {
        const std::int64_t start = u.battle_time();
        std::int64_t t = start;
        for (std::size_t i = 0; i < solution.size(); ++i)
            u.net.send_move(QString::fromStdString(solution[i]), ++t, i == 0 ? start : 0);
        return start;
    };
    const std::int64_t b_start = solve(bob);
    bob.net.send_finish(120, static_cast<int>(solution.size()), b_start + 120);
    ASSERT_TRUE(wait_until([&] { return alice.moves.size() == solution.size() && !alice.finishes.empty(); }, WAIT_MS));
    EXPECT_EQ(alice.moves[0].player_name, "Bob");
    EXPECT_EQ(alice.moves[0].action, solution[0]);
    EXPECT_EQ(alice.finishes[0].player_name, "Bob");
    QThread::msleep(200);
    const std::int64_t a_start = solve(alice);
    QThread::msleep(2500);
    alice.net.send_finish(alice.battle_time() - a_start, static_cast<int>(solution.size()), alice.battle_time());
    ASSERT_TRUE(wait_until([&] { return alice.results && bob.results; }, WAIT_MS));
    const auto& r = bob.results->results;
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].player, "Bob");
    EXPECT_EQ(r[0].status, "WIN");
    EXPECT_EQ(r[0].time_ms, fastest_solve_ms(static_cast<int>(solution.size())))
        << "all the turns at once, 120 ms claimed: timed from the inspection's start, and no faster than a person turns";
    EXPECT_EQ(r[1].player, "Alice");
    EXPECT_EQ(r[1].status, "LOSE");
    EXPECT_EQ(r[1].move_count, static_cast<int>(solution.size()));
    EXPECT_GE(r[1].time_ms, 2500);
    // And back in the room, seated, for the next one.
    const int updates = alice.room_updates;
    ASSERT_TRUE(wait_until([&] { return alice.room_updates > updates || alice.room->ready_list.empty(); }, WAIT_MS));
    EXPECT_EQ(alice.room->seated_list.size(), 2u);
    EXPECT_TRUE(alice.room->ready_list.empty());
}

TEST_F(ServerProcessTest, a_wrong_password_is_refused_and_accounts_outlive_a_restart) {
    alice.login(server.port(), "alice", "not-her-password");
    ASSERT_TRUE(wait_until([&] { return !alice.login_failures.isEmpty(); }, WAIT_MS));
    EXPECT_EQ(alice.login_failures.front(), korvane::tr("online_wrong_password")) << "the refusal in the user's language";
    alice.net.disconnect_from_server();

    EXPECT_FALSE(register_user(server.port(), "alice", "other", "Alice2").ok) << "the id is taken";
    server.stop();
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    log_in_both();
    EXPECT_EQ(bob.net.player_name(), "Bob");
}

// Wrong passwords are answered later and later; a try that the server would answer only
// after the client has given up (15 s) is refused at once, with the time to wait, so the
// user never sees a bare "Connection Failed".
TEST_F(ServerProcessTest, a_slowed_login_is_answered_in_time_with_the_wait) {
    constexpr int CLIENT_WAIT_MS = 15000;
    const QString slowed_prefix = korvane::tr("online_login_slowed").section(QStringLiteral("{seconds}"), 0, 0);
    bool slowed = false;
    for (int attempt = 0; attempt < 14 && !slowed; ++attempt) {
        SCOPED_TRACE(attempt);
        alice.login_failures.clear();
        QElapsedTimer answered;
        answered.start();
        alice.login(server.port(), "alice", "not-her-password");
        ASSERT_TRUE(wait_until([&] { return !alice.login_failures.isEmpty(); }, CLIENT_WAIT_MS))
            << "no answer within the client's wait";
        const QString reason = alice.login_failures.front();
        if (reason.startsWith(slowed_prefix)) {
            slowed = true;
            EXPECT_LT(answered.elapsed(), 2000) << "the refusal of a slowed login comes at once";
            static const QRegularExpression seconds(QStringLiteral("(\\d+)"));
            const QRegularExpressionMatch m = seconds.match(reason.mid(slowed_prefix.size()));
            ASSERT_TRUE(m.hasMatch()) << reason.toStdString();
            EXPECT_GT(m.captured(1).toInt(), 5) << "it names the wait, which is longer than the server holds a try";
        } else {
            EXPECT_EQ(reason, korvane::tr("online_wrong_password"));
        }
        alice.net.disconnect_from_server();
    }
    EXPECT_TRUE(slowed) << "the tries kept being held, never refused with the wait";
}

TEST_F(ServerProcessTest, hostile_connections_do_not_stop_the_others) {
    log_in_both();
    int chats_seen = 0;
    const auto still_served = [&](const char* after) {
        SCOPED_TRACE(after);
        alice.net.send_chat("EN", QString("still here after ") + after);
        ++chats_seen;
        EXPECT_TRUE(wait_until([&] { return static_cast<int>(bob.chats.size()) >= chats_seen; }, WAIT_MS));
        EXPECT_TRUE(alice.net.is_connected());
        EXPECT_TRUE(bob.net.is_connected());
    };

    RawClient junk(server.port());
    ASSERT_TRUE(junk.connected());
    junk.write("\x01\x02 not json\n[1,2,3]\n{\"type\": \"LOGIN\", \"payload\": 7}\n\xff\xfe\n");
    EXPECT_TRUE(junk.wait_for("ERROR"));
    EXPECT_EQ(payload_text(junk.packets.front().payload, "message"), "Malformed packet.");
    still_served("junk");

    RawClient huge(server.port());
    huge.write(std::string(5u * 1024u * 1024u, 'x') + "\n" + OnlinePacket::build("PING"));
    EXPECT_TRUE(huge.wait_for("PONG", 20000));
    EXPECT_TRUE(std::any_of(huge.packets.begin(), huge.packets.end(), [](const ReceivedPacket& p) {
        return payload_text(p.payload, "message") == "Line too long; it was dropped.";
    }));
    still_served("an oversized line");

    RawClient flood(server.port());
    std::string burst;
    for (int i = 0; i < 20000; ++i) burst += OnlinePacket::build("PING");
    flood.write(burst);
    EXPECT_TRUE(flood.wait_closed());
    still_served("a flood");

    RawClient half(server.port());
    half.write("{\"type\": \"PI");
    half.shutdown_write();
    EXPECT_TRUE(half.wait_closed());
    still_served("a half-closed socket");
}

// The withheld solve beside a fair one, in a 2x2x2 battle. Alice's modified client sends
// nothing for 6 s after the inspection began, then her whole solve and a finish of 1 ms in
// one write; Bob turns live over a line that stands 300 ms at his first turn and again
// mid-solve, so that his turns arrive bunched, and finishes in 4.5 s.
TEST_F(ServerProcessTest, a_withheld_solve_does_not_beat_a_fair_player_on_a_line_that_stands) {
    bob.login(server.port(), "bob", "bob-pw");
    ASSERT_TRUE(wait_until([&] { return bob.logged_in; }, WAIT_MS)) << server.output().toStdString();
    RawClient holder(server.port());
    ASSERT_TRUE(holder.connected());
    holder.write(OnlinePacket::build("PING") + OnlinePacket::build_login("Alice", "alice", "alice-pw"));
    ASSERT_TRUE(holder.wait_for("LOGIN_OK")) << server.output().toStdString();

    bob.net.send_create_room("Duel", "", 2, 2);
    ASSERT_TRUE(wait_until([&] { return !bob.net.current_room_id().isEmpty(); }, WAIT_MS));
    const std::string room = bob.net.current_room_id().toStdString();
    holder.write(OnlinePacket::build_room_join(room));
    ASSERT_TRUE(wait_until([&] { return bob.room && bob.room->seated_list.size() == 2; }, WAIT_MS));
    bob.net.send_ready(true);
    holder.write(OnlinePacket::build_ready(room));
    ASSERT_TRUE(wait_until([&] { return bob.inspection.has_value(); }, WAIT_MS)) << server.output().toStdString();
    QElapsedTimer since_shown;
    since_shown.start();
    const std::int64_t shown_t = bob.battle_time();

    std::vector<std::string> solution = scramble_solution(bob.inspection->scramble);
    // A person's solve is longer than the scramble's undoing; a turn and its inverse first
    // keep a short one well beyond what a line that stands bunches.
    while (solution.size() < 12) solution.insert(solution.begin(), {"U", "U'"});
    const auto turns = static_cast<int>(solution.size());

    struct Write {
        std::int64_t at_ms;  // after the inspection arrived
        std::function<void()> send;
    };
    std::vector<Write> writes;
    // Bob: 1.5 s of inspection, then a turn every step over 4.5 s by his own clock.
    constexpr std::int64_t BOB_START_MS = 1500;
    const std::int64_t step = 4500 / (turns - 1);
    const std::int64_t bob_ms = step * (turns - 1);
    const std::pair<std::int64_t, std::int64_t> stands[] = {{BOB_START_MS, BOB_START_MS + 300},
                                                            {BOB_START_MS + 2000, BOB_START_MS + 2300}};
    for (int i = 0; i < turns; ++i) {
        const std::int64_t made = BOB_START_MS + i * step;
        std::int64_t sent = made;
        for (const auto& [from, to] : stands)
            if (made >= from && made < to) sent = to;
        const std::int64_t t = shown_t + made + (i == 0 ? 1 : 0);
        writes.push_back({sent, [&, i, t] {
            bob.net.send_move(QString::fromStdString(solution[static_cast<std::size_t>(i)]), t, i == 0 ? t - 1 : 0);
            if (i + 1 == turns) bob.net.send_finish(bob_ms, turns, t);
        }});
    }
    // Alice: nothing for 6 s, then everything at once.
    constexpr std::int64_t HOLD_MS = 6000;
    writes.push_back({HOLD_MS, [&] {
        const std::int64_t t = shown_t + HOLD_MS;
        std::string burst;
        for (int i = 0; i < turns; ++i) burst += OnlinePacket::build_move(solution[static_cast<std::size_t>(i)], t, room, i == 0 ? t - 1 : 0);
        burst += OnlinePacket::build("FINISH", FinishReport{1, turns, t}.to_payload(), room);
        holder.write(burst);
    }});
    std::stable_sort(writes.begin(), writes.end(), [](const Write& a, const Write& b) { return a.at_ms < b.at_ms; });
    for (const Write& w : writes) {
        ASSERT_TRUE(wait_until([&] { return since_shown.elapsed() >= w.at_ms; }, 20000));
        w.send();
    }

    ASSERT_TRUE(wait_until([&] { return bob.results.has_value(); }, WAIT_MS)) << server.output().toStdString();
    const auto& r = bob.results->results;
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].player, "Bob");
    EXPECT_EQ(r[0].status, "WIN");
    EXPECT_FALSE(r[0].dnf);
    EXPECT_EQ(r[0].time_ms, bob_ms) << "the fair player keeps the time his program measured";
    EXPECT_EQ(r[1].player, "Alice");
    EXPECT_EQ(r[1].status, "LOSE");
    // Timed from the inspection's start: 6 s, less any stall of the server's own.
    EXPECT_GT(r[1].time_ms, bob_ms) << "the withheld solve counts from the inspection's start";
    EXPECT_TRUE(holder.wait_for("ERROR", 1000));
    const auto told = std::find_if(holder.packets.begin(), holder.packets.end(), [](const ReceivedPacket& p) { return p.type == "ERROR"; });
    ASSERT_NE(told, holder.packets.end());
    EXPECT_EQ(payload_text(told->payload, "message"),
              "Your turns reached the server faster than a person can turn, so your time counts from the start of the inspection.");
}

}  // namespace
}  // namespace korvane::test

namespace korvane::test {
namespace {

TEST(ServerProcessLimits, a_connection_beyond_the_limit_is_refused_and_the_others_go_on) {
    TempDataDir dir;
    ServerProcess server(QStringLiteral(KORVANE_BATTLE_SERVER_PATH), dir.file("server-data"),
                         {"--max-connections-per-address", "2"});
    ASSERT_TRUE(server.start()) << server.output().toStdString();
    ASSERT_TRUE(register_user(server.port(), "alice", "alice-pw", "Alice").ok);
    ASSERT_TRUE(register_user(server.port(), "bob", "bob-pw", "Bob").ok);
    RawClient first(server.port());
    RawClient second(server.port());
    ASSERT_TRUE(first.connected() && second.connected());
    // Both are logged in, so neither gives way to a newcomer.
    first.write(OnlinePacket::build_login("alice", "alice", "alice-pw"));
    second.write(OnlinePacket::build_login("bob", "bob", "bob-pw"));
    for (RawClient* c : {&first, &second}) EXPECT_TRUE(c->wait_for("LOGIN_OK"));
    RawClient third(server.port());
    EXPECT_TRUE(third.wait_for("ERROR"));
    ASSERT_FALSE(third.packets.empty());
    EXPECT_EQ(payload_text(third.packets.front().payload, "message"), "The server is full.");
    EXPECT_TRUE(third.wait_closed());
    // The two within the limit are served.
    for (RawClient* c : {&first, &second}) {
        c->write(OnlinePacket::build("PING"));
        EXPECT_TRUE(c->wait_for("PONG"));
    }
}

// A server that stops (SIGSTOP) while a player solves, and goes on (SIGCONT): the packets
// sent meanwhile wait unread, so the server cannot tell when the finish came; it leaves the
// stretch it did not run out of its own reading, and the fair player keeps her own time.
TEST_F(ServerProcessTest, a_server_stopped_during_a_solve_charges_the_player_nothing_for_it) {
    log_in_both();
    alice.net.send_create_room("Pause", "", 2, 3);
    ASSERT_TRUE(wait_until([&] { return !alice.net.current_room_id().isEmpty(); }, WAIT_MS));
    bob.net.request_room_list();
    ASSERT_TRUE(wait_until([&] { return bob.room_list && !bob.room_list->rooms.empty(); }, WAIT_MS));
    bob.net.send_join_room(QString::fromStdString(bob.room_list->rooms.front().room_id));
    ASSERT_TRUE(wait_until([&] {
        return alice.room && alice.room->seated_list.size() == 2 && bob.room && !bob.net.current_room_id().isEmpty();
    }, WAIT_MS));
    alice.net.send_ready(true);
    bob.net.send_ready(true);
    ASSERT_TRUE(wait_until([&] { return alice.inspection && bob.inspection; }, WAIT_MS));

    const std::vector<std::string> solution = scramble_solution(bob.inspection->scramble);
    ASSERT_GE(solution.size(), 2u);
    const std::int64_t start = bob.battle_time();
    bob.net.send_move(QString::fromStdString(solution[0]), start, start);
    // The server has seen the solve start before it stops.
    ASSERT_TRUE(wait_until([&] { return !alice.moves.empty(); }, WAIT_MS));
    const qint64 pid = server.pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGSTOP), 0);
    // Bob solves while the server stands: his own clock says 3 s.
    constexpr std::int64_t OWN_MS = 3000;
    for (std::size_t i = 1; i < solution.size(); ++i)
        bob.net.send_move(QString::fromStdString(solution[i]), start + static_cast<std::int64_t>(i), 0);
    bob.net.send_finish(OWN_MS, static_cast<int>(solution.size()), start + OWN_MS);
    alice.net.send_dnf();
    QThread::msleep(3500);
    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGCONT), 0);

    ASSERT_TRUE(wait_until([&] { return bob.results.has_value(); }, WAIT_MS)) << server.output().toStdString();
    const auto& r = bob.results->results;
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].player, "Bob");
    EXPECT_FALSE(r[0].dnf);
    EXPECT_EQ(r[0].time_ms, OWN_MS) << "the 3.5 s the server stood were charged to the player";
}

}  // namespace
}  // namespace korvane::test

