/*
 * Takes a battle's result through storage and then display. It first writes the user's solve and
 * the replay, or keeps the replay back for the dialog, then opens the dialog without waiting for
 * it to close. What happens later, a manual save or the report of a battle given up, runs from the
 * dialog's callbacks, which therefore own copies of the data they need.
 */
#include "online/battle_result_handler.h"

#include "core/settings_manager.h"
#include "online/battle_result_dialog.h"
#include "online/battle_result_rules.h"
#include "storage/database_manager.h"

#include <QWidget>

#include <utility>

namespace korvane {

namespace {

// Starts from an explicit array so that no results give [] and not null.
nlohmann::ordered_json results_list(const std::vector<BattleResult>& results) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const BattleResult& result : results) list.push_back(result.to_payload());
    return list;
}

}  // namespace

BattleResultHandler::BattleResultHandler(DatabaseManager* db_replay, QWidget* dialog_parent)
    : QObject(dialog_parent), _db_replay(db_replay), _dialog_parent(dialog_parent),
      _settings(SettingsManager::instance()) {}

void BattleResultHandler::handle(const BattleResults& results, BattleFlow::Result taken, const std::string& my_name,
                                 bool seated, const RoomInfo& room, const std::map<std::string, int>* hidden_numbers) {
    // With the manual choice the dialog offers the replay instead. The server may send
    // the result of one battle more than once; only the first stores.
    std::optional<BattleReplayData> offered_replay;
    // A repeated result skips the whole block, so it opens a dialog but neither stores nor offers
    // anything.
    if (_db_replay && !taken.repeated) {
        if (seated) {
            if (const auto solve = own_battle_solve(results.results, my_name))
                _db_replay->add_graphic_solve(solve->time_ms, taken.scramble, room.cube_size, "online", solve->penalty);
        }
        // A room that forbids watching keeps its battles from its spectators.
        if (seated || room.allow_spectators) {
            // Empty when neither the server nor the own recording supplies a record; then nothing
            // is saved or offered.
            std::optional<BattleReplayData> replay = replay_to_store(results, taken.recording);
            if (replay && _settings.online_replay_auto_save) {
                store_battle_replay(*_db_replay, *replay, results_list(results.results));
                Q_EMIT replay_saved();
            } else if (replay) {
                offered_replay = std::move(replay);
            }
        }
    }
    taken.recording.reset();

    auto* dialog = new BattleResultDialog(results.results, my_name, _dialog_parent, hidden_numbers);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    if (offered_replay) {
        // The function outlives this call, so it holds the replay and the results list itself. A
        // negative id reports failure, which keeps the dialog's button usable.
        dialog->offer_replay_save(
            [this, replay = std::move(*offered_replay), list = results_list(results.results)] {
                const std::int64_t id = _db_replay ? store_battle_replay(*_db_replay, replay, list) : -1;
                Q_EMIT replay_saved();
                return id >= 0;
            });
    }
    // finished comes for OK and for a dismissed dialog alike, so either way of closing reports it.
    if (taken.gave_up) connect(dialog, &QDialog::finished, this, &BattleResultHandler::closed_after_giving_up);
    dialog->open();
}

}  // namespace korvane
