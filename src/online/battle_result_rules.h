#pragma once

#include "online/battle_replay_data.h"
#include "protocol/online_payloads.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// What the result of a battle shows and stores, without a widget: places, the colours of
// the result cards, status and time texts, and the user's own solve.

// The English ordinal of a place: 1st, 2nd, 3rd, 4th, 11th, 12th, 13th, 21st, 101st, 111th.
QString ordinal_text(int n);
// The medal of places 1, 2 and 3; empty for any other place.
QString place_medal(int rank);

// The place column of a result card: the ordinal, or "-" for a result without a place
// (a DNF, see fair_battle_results).
QString place_text(int rank);

// The results as the dialog shows them and the replay store keeps them, whatever order and
// ranks the server sent: every finisher ahead of every DNF, finishers in the server's order,
// each placed after the finishers before it (an equal time shares the place), the first
// place "WIN" alone or "DRAW" shared and the others "LOSE". A DNF (the flag or the status)
// has no place (rank 0), hence no medal, and the status "DNF", so a battle that nobody
// finished has no winner. An unknown status is left as it came.
std::vector<BattleResult> fair_battle_results(const std::vector<BattleResult>& results);

// The colours of the result dialog for dark_mode on or off.
struct ResultDialogTheme {
    QString background;
    QString text;  // label text and the title
    QString button_background;
    QString button_text;
    QString button_border;
    QString button_hover;
    QString dim_text;  // other players' cards
    QString dim_background;
    QString dim_border;
};
ResultDialogTheme result_dialog_theme(bool dark);

// The colours of one card: the own card by its place (gold, silver, bronze, blue),
// the others dim.
struct ResultCardColors {
    QString accent;
    QString background;
    QString border;
    friend bool operator==(const ResultCardColors&, const ResultCardColors&) = default;
};
ResultCardColors result_card_colors(int rank, bool own, bool dark);

// The status line under a name, or nothing for a status it does not know.
struct ResultStatusLine {
    QString text;
    QString color;
    friend bool operator==(const ResultStatusLine&, const ResultStatusLine&) = default;
};
std::optional<ResultStatusLine> result_status_line(const std::string& status, bool own, bool dark);

// "DNF", or the time in seconds with three decimals and "s" (12.345s).
QString result_time_text(const BattleResult& result);

// The first result of the user's name; null when the user has none.
const BattleResult* find_own_result(const std::vector<BattleResult>& results, const std::string& my_name);

// The name of each result card, in the results' order, as plain text. The own card shows
// the user's name. Without hidden_numbers every other card shows its player's name; with
// them (names hidden on the battle screen, each competitor under its number there) every
// other card shows "Player {n}" with the player's number, and a player the screen gave no
// number takes the next number after the highest, so that no name shows.
std::vector<QString> result_card_names(const std::vector<BattleResult>& results, const std::string& my_name,
                                       const std::map<std::string, int>* hidden_numbers);

// The longest time a solve can take; the server's word alone does not make a day-long solve.
inline constexpr std::int64_t MAX_BATTLE_SOLVE_MS = 86'400'000;
// Above 0 and at most MAX_BATTLE_SOLVE_MS.
bool is_possible_solve_time(std::int64_t time_ms);

// The solve the user's own result stores among the graphic-mode solves: its time when it
// is a possible solve time, penalty -1 for a DNF and 0 otherwise (a +2 is already inside
// the time). Any other time stores nothing; a console line says so, except for the DNF
// without a time that servers send for a player who gave up.
struct OwnBattleSolve {
    std::int64_t time_ms = 0;
    int penalty = 0;
    friend bool operator==(const OwnBattleSolve&, const OwnBattleSolve&) = default;
};
std::optional<OwnBattleSolve> own_battle_solve(const std::vector<BattleResult>& results, const std::string& my_name);

// The record a result stores: the server's when it sent a non-empty one, else the
// battle's own recording. The server's record is read with the defaults of missing keys;
// one that cannot be read (wrong types) is no record, and the own recording stands in.
// The events come out sorted by time.
std::optional<BattleReplayData> replay_to_store(const BattleResults& results,
                                                const std::optional<BattleReplayData>& recording);

}  // namespace korvane
