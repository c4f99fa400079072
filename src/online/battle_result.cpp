// The end of a battle on the battle screen: the screen back at rest, the user's solve and
// the battle's record stored, the result dialog, and the seat given up after a DNF.
#include "online/battle_widget.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/battle_result_dialog.h"
#include "online/battle_result_rules.h"
#include "storage/database_manager.h"

#include <QLabel>
#include <QPushButton>

#include <utility>

namespace korvane {

namespace {

constexpr int SEAT_LEAVE_DELAY_MS = 6000;
const QString RESULT_PHASE_COLOR = QStringLiteral("#55AAFF");

nlohmann::ordered_json results_list(const std::vector<BattleResult>& results) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const BattleResult& result : results) list.push_back(result.to_payload());
    return list;
}

}  // namespace

void BattleWidget::set_seat_leave_timer(std::unique_ptr<IntervalTimer> timer) {
    if (_seat_leave_timer) _seat_leave_timer->stop();
    _seat_leave_timer = std::move(timer);
    _seat_leave_timer->set_callback([this] {
        _seat_leave_timer->stop();  // once
        _auto_leave_seat_after_dnf();
    });
}

void BattleWidget::_rest_after_result() {
    _return_to_idle(korvane::tr("online_battle_result"), RESULT_PHASE_COLOR);
    if (_spectate_blocked_label) _spectate_blocked_label->setText(korvane::tr("online_no_spectators"));
}

void BattleWidget::_on_battle_result(const OnlinePayload& payload) {
    const BattleResults results = BattleResults::from_payload(payload);
    _rest_after_result();

    // Everything of this battle is taken now: a countdown while the dialog is open
    // begins the next battle and its own recording.
    std::optional<BattleReplayData> recording = std::exchange(_battle_replay, std::nullopt);
    const std::string scramble = _current_scramble;
    const bool seated = _seated();
    const bool allow_spectators = _room_info.allow_spectators;
    const int cube_size = _room_info.cube_size;
    const bool gave_up = std::exchange(_auto_leave_seat_after_result, false);
    // The server may send the result of one battle more than once; only the first stores.
    const bool repeated = std::exchange(_battle_result_taken, true);

    // Stored before the dialog shows, so closing the program during the dialog loses
    // nothing. With the manual choice the dialog offers the replay instead.
    std::optional<BattleReplayData> offered_replay;
    if (_db_replay && !repeated) {
        if (seated) {
            if (const auto solve = own_battle_solve(results.results, _my_name))
                _db_replay->add_graphic_solve(solve->time_ms, scramble, cube_size, "online", solve->penalty);
        }
        // A room that forbids watching keeps its battles from its spectators.
        if (seated || allow_spectators) {
            std::optional<BattleReplayData> replay = replay_to_store(results, recording);
            if (replay && _settings.online_replay_auto_save) {
                store_battle_replay(*_db_replay, *replay, results_list(results.results));
                Q_EMIT replay_saved();
            } else if (replay) {
                offered_replay = std::move(replay);
            }
        }
    }
    recording.reset();

    auto* dialog = new BattleResultDialog(results.results, _my_name, this);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    if (offered_replay) {
        dialog->offer_replay_save(
            [this, replay = std::move(*offered_replay), list = results_list(results.results)] {
                const std::int64_t id = _db_replay ? store_battle_replay(*_db_replay, replay, list) : -1;
                Q_EMIT replay_saved();
                return id >= 0;
            });
    }
    if (gave_up) connect(dialog, &QDialog::finished, this, [this] { _seat_leave_timer->start(SEAT_LEAVE_DELAY_MS); });
    dialog->open();
}

}  // namespace korvane
