// Screenshots of the battle screen for a person to look at, at 1200x800: the Online tab
// logged in to the tests' stand-in battle server, a two-player 3x3x3 room against an
// opponent whose name carries an ampersand, quotes and angle brackets. One during the
// countdown, one during the inspection (both time frames counting), one during the solve
// (after the inspection ran past 15 s, so the time carries +2), the result dialog of a
// battle that nobody finished, and the screen after the server went away in the middle of
// the next solve. The countdown, inspection and turns run on a stepped clock, so the
// pictures are the same at every run. Writes <stem>-countdown.png, <stem>-inspection.png,
// <stem>-solving.png, <stem>-result-all-dnf.png and <stem>-lost.png.
// Usage: battle_flow_screenshots <file stem>
//
// The server is the tests' stand-in battle server, compiled into this program.
#include "online/loopback_battle_server.cpp"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/battle_result_dialog.h"
#include "online/battle_widget.h"
#include "online/online_tab.h"
#include "online/stepped_timer_group.h"
#include "protocol/online_codes.h"
#include "protocol/online_payloads.h"
#include "support/test_clock.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

using namespace korvane;

namespace {

constexpr const char* ROOM_ID = "room-9";
constexpr const char* ME = "Ayaka";
constexpr const char* OPPONENT = "Alice <&> \"Q\"";

class Screen {
public:
    explicit Screen(const QString& settings_file) {
        TranslationManager::set_language("en");
        SettingsManager::reset_instance_for_tests(settings_file);
        server.answer_login();
        tab = std::make_unique<OnlineTab>(nullptr);
        tab->resize(1200, 800);
        tab->battle()->set_flow_timing(clock, timers.make(), timers.make(), timers.make());
        using Signal = void (OnlineNetworkManager::*)(const OnlinePayload&);
        for (Signal s : {&OnlineNetworkManager::room_updated, &OnlineNetworkManager::battle_countdown,
                         &OnlineNetworkManager::battle_inspection, &OnlineNetworkManager::solve_started,
                         &OnlineNetworkManager::move_received, &OnlineNetworkManager::battle_result})
            QObject::connect(tab->network(), s, [this](const OnlinePayload&) { ++delivered; });
    }
    ~Screen() {
        tab.reset();
        SettingsManager::clear_instance_for_tests();
    }

    bool log_in() {
        bool in = false;
        QObject::connect(tab->network(), &OnlineNetworkManager::login_ok, [&in](const OnlinePayload&) { in = true; });
        tab->network()->connect_to_server(QString::fromLatin1(test::LoopbackBattleServer::HOST), server.port(),
                                          QString::fromLatin1(ME));
        return test::wait_until([&] { return in; });
    }
    // Sends a packet from the server and waits until the screen has handled it.
    bool deliver(std::string_view type, const nlohmann::ordered_json& payload) {
        const int before = delivered;
        server.send(OnlinePacket::build(type, payload, std::optional<std::string>(ROOM_ID)));
        return test::wait_until([&] { return delivered > before; });
    }
    void key(char letter) {
        const auto code = static_cast<Qt::Key>(Qt::Key_A + (letter - 'a'));
        const QString text(QChar::fromLatin1(letter));
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(tab->battle(), &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(tab->battle(), &release);
    }
    bool save(const QString& path) {
        QCoreApplication::processEvents();
        return tab->grab().save(path);
    }
    BattleResultDialog* result_dialog() const {
        for (auto* d : tab->battle()->findChildren<BattleResultDialog*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    // The countdown's three seconds, then the inspection of the scramble.
    bool start_battle(const std::string& scramble) {
        // The server's time zero lies 40 ms before the countdown reaches the user.
        BattleCountdown countdown;
        countdown.t0 = static_cast<std::int64_t>(clock.wall_seconds() * 1000.0) - 40;
        countdown.players = {ME, OPPONENT};
        if (!deliver(OnlineMsgType::BATTLE_COUNTDOWN, countdown.to_payload())) return false;
        timers.advance(3000);
        BattleInspection inspection;
        inspection.scramble = scramble;
        inspection.scramble_source = "Random State";
        return deliver(OnlineMsgType::BATTLE_INSPECTION, inspection.to_payload());
    }

    test::LoopbackBattleServer server;
    test::TestClock clock;
    test::SteppedTimerGroup timers{clock};
    std::unique_ptr<OnlineTab> tab;
    int delivered = 0;
};

int run(const QString& stem, const QString& settings_file) {
    Screen screen(settings_file);
    if (!screen.log_in()) {
        std::fprintf(stderr, "no login\n");
        return 1;
    }
    screen.tab->show();
    RoomInfo room;
    room.room_name = "Battle <room>";
    room.cube_size = 3;
    room.players = {ME, OPPONENT};
    room.seated_list = {ME, OPPONENT};
    room.host_name = ME;
    if (!screen.deliver(OnlineMsgType::ROOM_UPDATE, room.to_payload()) ||
        screen.tab->stack()->currentWidget() != screen.tab->battle()) {
        std::fprintf(stderr, "no battle screen\n");
        return 1;
    }
    // The server's time zero lies 40 ms before the countdown reaches the user.
    BattleCountdown countdown;
    countdown.t0 = static_cast<std::int64_t>(screen.clock.wall_seconds() * 1000.0) - 40;
    countdown.players = {ME, OPPONENT};
    if (!screen.deliver(OnlineMsgType::BATTLE_COUNTDOWN, countdown.to_payload())) return 1;
    screen.timers.advance(1000);
    bool ok = screen.save(stem + QStringLiteral("-countdown.png"));

    screen.timers.advance(2000);
    BattleInspection inspection;
    inspection.scramble = "R U R' F2 D";
    inspection.scramble_source = "Random State";
    if (!screen.deliver(OnlineMsgType::BATTLE_INSPECTION, inspection.to_payload())) return 1;
    screen.timers.advance(3000);
    ok = screen.save(stem + QStringLiteral("-inspection.png")) && ok;
    screen.timers.advance(12'200);
    screen.key('t');
    if (!screen.deliver(OnlineMsgType::SOLVE_START, PlayerTimeEvent{OPPONENT, 5000}.to_payload()) ||
        !screen.deliver(OnlineMsgType::MOVE, MoveEvent{OPPONENT, "D'", 5200}.to_payload()))
        return 1;
    screen.key('s');
    screen.timers.advance(700);
    screen.key('l');
    screen.timers.advance(2000);
    ok = screen.save(stem + QStringLiteral("-solving.png")) && ok;

    // Nobody finishes: both give up. The server lists DNFs without a place of their own.
    BattleResults all_dnf;
    for (const char* name : {ME, OPPONENT}) {
        BattleResult r;
        r.rank = 99;
        r.player = name;
        r.status = "DNF";
        r.dnf = true;
        all_dnf.results.push_back(r);
    }
    if (!screen.deliver(OnlineMsgType::BATTLE_RESULT, all_dnf.to_payload())) return 1;
    BattleResultDialog* dialog = screen.result_dialog();
    if (!dialog) {
        std::fprintf(stderr, "no result dialog\n");
        return 1;
    }
    QCoreApplication::processEvents();
    ok = dialog->grab().save(stem + QStringLiteral("-result-all-dnf.png")) && ok;
    dialog->accept();

    // The next battle: the server goes away while the user solves.
    if (!screen.start_battle("R U")) return 1;
    screen.timers.advance(2000);
    screen.key('s');  // a face turn: the solve starts
    screen.timers.advance(1500);
    screen.server.close();
    auto* phase = screen.tab->battle()->findChild<QLabel*>(QStringLiteral("battle_phase"));
    if (!phase || !test::wait_until([&] { return phase->text() == korvane::tr("online_disconnected"); }, 3000)) {
        std::fprintf(stderr, "the screen did not see the server go\n");
        return 1;
    }
    screen.timers.advance(5000);  // the clock stays where it stopped
    ok = screen.save(stem + QStringLiteral("-lost.png")) && ok;
    if (!ok) std::fprintf(stderr, "could not write the screenshots\n");
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: battle_flow_screenshots <file stem>\n");
        return 2;
    }
    QTemporaryDir dir;
    return run(QString::fromLocal8Bit(argv[1]), dir.filePath(QStringLiteral("app_settings.json")));
}
