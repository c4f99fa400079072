/*
 * Holds the decisions behind a battle's result as plain functions: which place, text and colour
 * each result gets, and what of it is worth storing. The display side turns ranks and statuses
 * into card contents; the storage side picks the user's solve and the replay, and filters what the
 * server sent. Both sides find the user through find_own_result, so the card marked as the user's
 * and the stored solve come from the same entry. The functions keep no state between calls and
 * leave their arguments unchanged, apart from the local helper that edits a replay in place.
 */
#include "online/battle_result_rules.h"

#include "core/console.h"
#include "online/battle_flow_rules.h"
#include "online/battle_room.h"
#include "online/move_token_rules.h"
#include "online/visible_server_text.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace korvane {

// The remainder is taken before abs because it keeps the sign of n.
QString ordinal_text(int n) {
    const int last_two = std::abs(n % 100);
    const int last = std::abs(n % 10);
    const char* suffix = "th";
    // 11, 12 and 13 keep "th" in every hundred: 112 has the last two digits 12 and stays "112th",
    // while 22 passes and becomes "22nd".
    if (last_two < 11 || last_two > 13) {
        if (last == 1) suffix = "st";
        if (last == 2) suffix = "nd";
        if (last == 3) suffix = "rd";
    }
    return QString::number(n) + QString::fromLatin1(suffix);
}

QString place_medal(int rank) {
    switch (rank) {
    case 1: return QString::fromUtf8("🥇");
    case 2: return QString::fromUtf8("🥈");
    case 3: return QString::fromUtf8("🥉");
    default: return {};
    }
}

QString place_text(int rank) { return rank > 0 ? ordinal_text(rank) : QStringLiteral("-"); }

// Splits the results into finishers and DNFs, keeping the given order within each, then ranks the
// finishers and appends the DNFs. Times of 10000, 10000 and 12000 ms and one DNF come out with
// ranks 1, 1, 3 and 0 and the statuses DRAW, DRAW, LOSE and DNF.
std::vector<BattleResult> fair_battle_results(const std::vector<BattleResult>& results) {
    const auto is_dnf = [](const BattleResult& r) { return r.dnf || r.status == "DNF"; };
    // An empty status counts as known, so it is filled in below; only a word outside this list
    // survives.
    const auto known = [](const std::string& status) {
        return status.empty() || status == "WIN" || status == "LOSE" || status == "DRAW" || status == "DNF";
    };
    std::vector<BattleResult> finishers;
    std::vector<BattleResult> dnfs;
    for (const BattleResult& r : results) (is_dnf(r) ? dnfs : finishers).push_back(r);

    std::size_t first_ties = 0;
    for (const BattleResult& f : finishers)
        if (f.time_ms == finishers.front().time_ms) ++first_ties;
    std::vector<BattleResult> fair;
    for (std::size_t i = 0; i < finishers.size(); ++i) {
        BattleResult r = finishers[i];
        // fair holds only finishers at this point, so its last entry is the previous finisher with
        // its new rank. After a shared place the count goes on from the index: the third finisher
        // behind two firsts is 3, not 2.
        r.rank = i > 0 && r.time_ms == finishers[i - 1].time_ms ? fair.back().rank : static_cast<int>(i) + 1;
        if (known(r.status)) r.status = r.rank != 1 ? "LOSE" : (first_ties > 1 ? "DRAW" : "WIN");
        fair.push_back(std::move(r));
    }
    for (BattleResult r : dnfs) {
        r.rank = 0;
        // Set even when only the status said DNF, since result_time_text looks at the flag alone.
        r.dnf = true;
        if (known(r.status)) r.status = "DNF";
        fair.push_back(std::move(r));
    }
    return fair;
}

ResultDialogTheme result_dialog_theme(bool dark) {
    if (dark)
        return {"#1a1a2e", "#e0e0e0", "#45475a", "#e0e0e0", "#585b70", "#585b70", "#666680", "#22223a", "#333350"};
    return {"#f0f2f5", "#333", "#e0e0e0", "#333", "#ccc", "#d0d0d0", "#999", "#e8e8e8", "#d0d0d0"};
}

// Ownership is tested before the rank, so another player's first place stays dim. Rank 0 and
// places from 4 on share the blue default.
ResultCardColors result_card_colors(int rank, bool own, bool dark) {
    if (!own) {
        const ResultDialogTheme theme = result_dialog_theme(dark);
        return {theme.dim_text, theme.dim_background, theme.dim_border};
    }
    switch (rank) {
    case 1: return dark ? ResultCardColors{"#FFD700", "#3d3520", "#FFD700"} : ResultCardColors{"#B8860B", "#FFFDE7", "#FFD700"};
    case 2: return dark ? ResultCardColors{"#C0C0C0", "#30303a", "#C0C0C0"} : ResultCardColors{"#757575", "#F5F5F5", "#C0C0C0"};
    case 3: return dark ? ResultCardColors{"#CD7F32", "#352a20", "#CD7F32"} : ResultCardColors{"#8D6E34", "#FFF3E0", "#CD7F32"};
    default: return dark ? ResultCardColors{"#55AAFF", "#1a2a40", "#55AAFF"} : ResultCardColors{"#2266CC", "#E3F2FD", "#2266CC"};
    }
}

std::optional<ResultStatusLine> result_status_line(const std::string& status, bool own, bool dark) {
    struct Row {
        const char* status;
        const char* own_text;
        const char* own_color;
    };
    static const Row rows[] = {
        {"WIN", "🏆 WINNER!", "#FFD700"},
        {"LOSE", "LOSE", "#FF5555"},
        {"DRAW", "🤝 DRAW", "#55AAFF"},
        {"DNF", "❌ DNF", "#FF5555"},
    };
    for (const Row& row : rows) {
        if (status != row.status) continue;
        if (own) return ResultStatusLine{QString::fromUtf8(row.own_text), QString::fromLatin1(row.own_color)};
        // Other cards show the bare status word, without the symbol and colour of the own text.
        return ResultStatusLine{QString::fromLatin1(row.status), result_dialog_theme(dark).dim_text};
    }
    return std::nullopt;
}

QString result_time_text(const BattleResult& result) {
    // Tested first because a DNF may carry a time as well, which must not be shown as a finish.
    if (result.dnf) return QStringLiteral("DNF");
    return battle_seconds_text(result.time_ms) + QLatin1Char('s');
}

// The pointer leads into the caller's vector and holds only as long as that vector is unchanged;
// callers compare it with the addresses of elements to recognise the own card.
const BattleResult* find_own_result(const std::vector<BattleResult>& results, const std::string& my_name) {
    for (const BattleResult& result : results)
        if (result.player == my_name) return &result;
    return nullptr;
}

std::vector<QString> result_card_names(const std::vector<BattleResult>& results, const std::string& my_name,
                                       const std::map<std::string, int>* hidden_numbers) {
    const BattleResult* own = find_own_result(results, my_name);
    std::map<std::string, int> numbers;
    int highest = 0;
    if (hidden_numbers) {
        // A copy, so numbers given out below never reach the caller's map.
        numbers = *hidden_numbers;
        for (const auto& [name, number] : numbers) highest = std::max(highest, number);
    }
    std::vector<QString> names;
    names.reserve(results.size());
    for (const BattleResult& result : results) {
        if (&result == own || !hidden_numbers) {
            names.push_back(visible_server_text(result.player));
            continue;
        }
        // With hidden numbers 1 and 2, an unlisted player gets 3 and the next unlisted one 4. The
        // entry stays in the map, so a second result of the same player repeats its number.
        const auto [it, added] = numbers.try_emplace(result.player, highest + 1);
        if (added) ++highest;
        names.push_back(hidden_player_name(it->second));
    }
    return names;
}

namespace {

// The server's record is held to what the live battle was held to: a move that is no move of
// the puzzle is not stored (and so never exported).
void drop_foreign_moves(BattleReplayData& replay) {
    const auto before = replay.events.size();
    std::erase_if(replay.events, [&](const BattleReplayEvent& e) {
        // A MOVE without a value is dropped as well; events of other types stay whatever they
        // hold.
        return e.type == "MOVE" && (!e.val || !is_puzzle_move_token(replay.cube_size, *e.val));
    });
    const auto dropped = before - replay.events.size();
    if (dropped > 0)
        console_line("[Online] " + std::to_string(dropped) +
                     " moves of the server's battle record dropped: not moves of this puzzle");
}

}  // namespace

bool is_possible_solve_time(std::int64_t time_ms) { return time_ms > 0 && time_ms <= MAX_BATTLE_SOLVE_MS; }

std::optional<OwnBattleSolve> own_battle_solve(const std::vector<BattleResult>& results,
                                               const std::string& my_name) {
    const BattleResult* own = find_own_result(results, my_name);
    // A DNF with a time goes on: 65000 ms is stored with penalty -1. A finisher with 0 ms also
    // goes on, but fails the range check and is reported.
    if (!own || (own->dnf && own->time_ms == 0)) return std::nullopt;
    if (!is_possible_solve_time(own->time_ms)) {
        console_line("[Online] The result's time of " + std::to_string(own->time_ms) +
                     " ms is not a solve's time; it is not stored");
        return std::nullopt;
    }
    return OwnBattleSolve{own->time_ms, own->dnf ? -1 : 0};
}

std::optional<BattleReplayData> replay_to_store(const BattleResults& results,
                                                const std::optional<BattleReplayData>& recording) {
    std::optional<BattleReplayData> replay;
    if (results.replay_data && !results.replay_data->empty()) {
        try {
            // When reading throws, replay is still empty and the fallback below takes over. A
            // record that reads well is kept even if the filter removes all of its moves; the own
            // recording does not replace it then.
            replay = BattleReplayData::from_dict(nlohmann::ordered_json(*results.replay_data));
            drop_foreign_moves(*replay);
        } catch (const BattleReplayError& e) {
            console_line(std::string("[Online] The server's battle record cannot be read: ") + e.what());
        }
    }
    // Copies the recording, so the sort below does not reorder the caller's events.
    if (!replay) replay = recording;
    if (replay) replay->sort_events();
    return replay;
}

}  // namespace korvane
