/*
 * Turns edited stage times of one solve into new splits and move times, all in milliseconds.
 * StageTimeEditorModel breaks the cumulative splits into laps, and the apply functions change and
 * lock those laps or set a new total. The info line, the table texts and save() share one set of
 * sums, so what is shown and what is refused follow the same arithmetic. save() works on copies
 * and turns laps back into cumulative times. The quick lap functions near the end need no model:
 * they move one split between its neighbours and stretch the moves to match.
 */
#include "graphic/stage_time_editor_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numeric>

namespace korvane {
namespace {

// The result is a view into the caller's text, so that text must outlive it. Blank input gives an
// empty view.
std::string_view trimmed_field(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Lets a cell's own display be parsed again: "12.34s (+2.00)" becomes "12.34 (+2.00)". Callers
// keep the returned string in a local variable because they go on to take views into it.
std::string without_s(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != 's') out += c;
    return out;
}

// The part before "(" (the cell's own display carries its lap or move count there).
std::string_view before_paren(std::string_view text) {
    const auto at = text.find('(');
    return trimmed_field(at == std::string_view::npos ? text : text.substr(0, at));
}

std::string fixed2(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", value);
    return buf;
}

// The first character decides, so "x'" and "y2" count as rotations as well as a bare "x". The
// empty test must come first, before move[0] is read.
bool is_rotation_or_empty(const std::string& move) {
    return move.empty() || move[0] == 'x' || move[0] == 'y' || move[0] == 'z';
}

// Floor division and a non-negative remainder, for sharing a signed difference.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // C++ division cuts toward zero: -7 / 3 gives -2, which is lowered here to -3, leaving a
    // remainder of 2 instead of -1.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

}  // namespace

// The whole trimmed text has to be a number. The fixed format stops at an exponent, so "1e3" fails
// the end check just as "12x" does, and the finite check turns away "inf" and "nan". A leading
// minus is accepted, so callers test the sign themselves; a leading plus is not, so
// apply_time_text strips it first.
std::optional<double> parse_editor_number(std::string_view text) {
    text = trimmed_field(text);
    if (text.empty()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Rounds instead of cutting, so a product that lands a hair below a whole millisecond does not
// lose one.
std::int64_t editor_seconds_to_ms(double seconds) { return static_cast<std::int64_t>(std::llround(seconds * 1000.0)); }

std::vector<StageSplit> splits_in_time_order(const std::vector<StageSplit>& splits) {
    std::vector<StageSplit> sorted = splits;
    // The sort is stable so that rows with equal times, such as "F2L #4" and "F2L All", keep their
    // given order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const StageSplit& a, const StageSplit& b) { return a.time < b.time; });
    return sorted;
}

StageTimeEditorModel::StageTimeEditorModel(std::vector<StageSplit> splits, std::vector<ReplayMove> moves,
                                           std::int64_t stored_total)
    : _splits(std::move(splits)), _moves(std::move(moves)), _stored_total(stored_total) {
    std::int64_t previous = 0;
    for (const StageSplit& split : splits_in_time_order(_splits)) {
        if (split.stage == STAGE_F2L_ALL) continue;  // derived from "F2L #4", never edited
        StageEditEntry entry;
        entry.stage = split.stage;
        // Splits are cumulative, laps are the gaps between them: ends at 3000, 8000 and 10000 give
        // laps of 3000, 5000 and 2000. The skipped "F2L All" row leaves `previous` alone, so it
        // takes nothing from the stage after it.
        entry.duration = split.time - previous;
        entry.original_time = split.time;
        previous = split.time;
        _entries.push_back(std::move(entry));
    }
    // Must run after the loop, as it looks up moves by the finished entries' original end times.
    _assign_moves();
}

void StageTimeEditorModel::_assign_moves() {
    if (_entries.empty()) return;
    for (std::size_t i = 0; i < _moves.size(); ++i) {
        const std::int64_t t = _moves[i].time;
        if (t < 0) continue;  // inspection belongs to no stage
        std::size_t target = _entries.size() - 1;  // later than the last stage
        std::int64_t start = 0;
        for (std::size_t e = 0; e < _entries.size(); ++e) {
            const std::int64_t end = _entries[e].original_time;
            // A stage owns the times after its start up to and including its end. With ends at
            // 3000 and 8000, a move at 3000 belongs to the first stage and one at 3001 to the
            // second. A start of 0 is included, or a move at time 0 would fall through to the last
            // stage.
            const bool inside = (start == 0 ? t >= start : t > start) && t <= end;
            if (inside) {
                target = e;
                break;
            }
            start = end;
        }
        // Indices are added in rising order, which save() relies on when it spreads times over
        // them. Rotations are listed here too, since they need a time, but stay out of the move
        // count used for TPS.
        _entries[target].move_indices.push_back(i);
        if (!is_rotation_or_empty(_moves[i].move)) ++_entries[target].move_count;
    }
}

// The index counts entries, not table rows. "F2L All" has no entry, so asking for it gives
// nullopt.
std::optional<std::size_t> StageTimeEditorModel::entry_index(std::string_view stage) const {
    for (std::size_t i = 0; i < _entries.size(); ++i)
        if (_entries[i].stage == stage) return i;
    return std::nullopt;
}

std::int64_t StageTimeEditorModel::_duration_before(std::size_t index) const {
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < index; ++i) sum += _entries[i].duration;
    return sum;
}

// Takes two forms: "+2.50" is the lap itself, while "12.00" is the cumulative time at which the
// stage ends. Refused text returns false and leaves the entry as it was.
bool StageTimeEditorModel::apply_time_text(std::size_t index, std::string_view text) {
    if (index >= _entries.size()) return false;
    const std::string cleaned = without_s(text);
    std::string_view value = before_paren(cleaned);
    StageEditEntry& entry = _entries[index];
    if (!value.empty() && value.front() == '+') {
        const auto seconds = parse_editor_number(trimmed_field(value.substr(1)));
        // A negative lap has no meaning; such a text is not taken.
        if (!seconds || *seconds < 0) return false;
        entry.duration = editor_seconds_to_ms(*seconds);
        entry.is_relative = true;
    } else {
        const auto seconds = parse_editor_number(value);
        if (!seconds) return false;
        // The typed end is reduced by the current laps before it: 12.00 after laps adding up to
        // 9000 gives a lap of 3000. An end earlier than those laps gives 0, not a negative lap.
        entry.duration = std::max<std::int64_t>(0, editor_seconds_to_ms(*seconds) - _duration_before(index));
        entry.is_relative = false;
    }
    // The lock is what preserves the typed value, because save() replaces the duration of every
    // unlocked lap with a share of the free time.
    entry.locked = true;
    _edited = true;
    return true;
}

bool StageTimeEditorModel::apply_tps_text(std::size_t index, std::string_view text) {
    if (index >= _entries.size()) return false;
    const std::string_view value = before_paren(trimmed_field(text));
    const auto tps = parse_editor_number(value);
    StageEditEntry& entry = _entries[index];
    // A zero speed would divide by zero, and a stage without counted moves has no speed to derive
    // a lap from.
    if (!tps || *tps <= 0 || entry.move_count <= 0) return false;
    // 12 moves at 4 TPS take 3 seconds, so the lap becomes 3000.
    entry.duration = editor_seconds_to_ms(entry.move_count / *tps);
    entry.is_relative = false;
    entry.locked = true;
    _edited = true;
    return true;
}

// Accepts plain seconds or minutes and seconds: "1:02.50" becomes 62500. The work data changes
// once the text has passed its checks, so refused text leaves the old target in place.
bool StageTimeEditorModel::apply_total_text(std::string_view text) {
    const std::string cleaned = without_s(text);
    const std::string_view value = before_paren(trimmed_field(cleaned));
    double seconds = 0;
    if (const auto colon = value.find(':'); colon != std::string_view::npos) {
        const std::string_view minutes_text = trimmed_field(value.substr(0, colon));
        long long minutes = 0;
        const auto [end, ec] =
            std::from_chars(minutes_text.data(), minutes_text.data() + minutes_text.size(), minutes);
        if (minutes_text.empty() || ec != std::errc{} || end != minutes_text.data() + minutes_text.size() ||
            minutes < 0)
            return false;
        const auto rest = parse_editor_number(value.substr(colon + 1));
        if (!rest || *rest < 0) return false;
        // The seconds part has no upper limit of 60, so "1:75" is read as 135 seconds.
        seconds = static_cast<double>(minutes) * 60.0 + *rest;
    } else {
        const auto parsed = parse_editor_number(value);
        if (!parsed) return false;
        seconds = *parsed;
    }
    const std::int64_t total = editor_seconds_to_ms(seconds);
    // Tested after rounding, so a positive entry that rounds to 0 ms is refused as well.
    if (total <= 0) return false;
    _total_override = total;
    _edited = true;
    const Sums sums = _sums();
    const std::int64_t locked = sums.absolute + sums.relative;
    std::int64_t unlocked = 0;
    for (const auto& e : _entries)
        if (!e.locked) unlocked += e.duration;
    if (total - locked <= 0) return true;  // the target is kept; Save judges it
    // Unlocked laps keep their proportions. With a total of 20000 and 8000 locked, unlocked laps
    // of 4000 and 2000 are doubled to 8000 and 4000.
    if (unlocked > 0) {
        for (auto& e : _entries)
            if (!e.locked)
                e.duration = static_cast<std::int64_t>(static_cast<double>(e.duration) *
                                                       static_cast<double>(total - locked) / unlocked);
    } else if (!_entries.empty()) {
        // There is no unlocked time to scale, so the last stage takes the difference even if it is
        // locked. Locked laps of 8000 and 2000 with a new total of 12000 leave the last one at
        // 4000, and the laps add up to the target again.
        _entries.back().duration += total - (locked + unlocked);
    }
    return true;
}

void StageTimeEditorModel::set_locked(std::size_t index, bool locked) {
    // Setting a box to the state it already has is not an edit, so it does not make save() report
    // a change.
    if (index >= _entries.size() || _entries[index].locked == locked) return;
    _entries[index].locked = locked;
    _edited = true;
}

// Leaves the edited flag alone, so this call by itself gives save() nothing to write.
void StageTimeEditorModel::lock_all() {
    for (auto& e : _entries) e.locked = true;
}

StageTimeEditorModel::Sums StageTimeEditorModel::_sums() const {
    Sums s;
    for (const auto& e : _entries) {
        // Durations of locked laps alone enter the two sums. Unlocked laps are just counted, since
        // their times are worked out from what the locked ones leave over.
        if (e.locked && !e.is_relative) s.absolute += e.duration;
        if (e.locked && e.is_relative) s.relative += e.duration;
        if (!e.locked) ++s.unlocked;
        if (e.is_relative) ++s.relative_count;
    }
    return s;
}

StageEditInfoLine StageTimeEditorModel::info_line() const {
    if (_entries.empty()) return {};
    const Sums s = _sums();
    const std::int64_t t = target();
    // With a target of 20000, 8000 absolute and 2000 relative, 10000 remains; two free stages then
    // show "~5.00s each".
    const std::int64_t remaining = t - s.absolute - s.relative;
    std::string text = "Target: " + fixed2(t / 1000.0) + "s";
    if (s.absolute > 0) text += " | Abs: " + fixed2(s.absolute / 1000.0) + "s";
    if (s.relative_count > 0)
        text += " | Rel(" + std::to_string(s.relative_count) + "): +" + fixed2(s.relative / 1000.0) + "s";
    if (s.unlocked > 0)
        text += " | Free(" + std::to_string(s.unlocked) + "): ~" +
                fixed2(static_cast<double>(remaining) / s.unlocked / 1000.0) + "s each";
    std::string style = "color: #888; font-size: 10px;";
    // The colours foretell the two refusals in save(): red when locked laps exceed the target,
    // orange when absolute laps alone miss it by more than 1 ms.
    if (remaining < 0)
        style = "color: red; font-size: 10px;";
    else if (s.unlocked == 0 && s.relative_count == 0 && std::llabs(t - s.absolute) > 1)
        style = "color: orange; font-size: 10px;";
    return {text, style};
}

StageEditTableTexts StageTimeEditorModel::table_texts() const {
    StageEditTableTexts out;
    const Sums s = _sums();
    const std::int64_t t = target();
    const std::int64_t free = t - s.absolute - s.relative;
    // Overdrawn locked time gives a share of 0, so free rows do not show negative laps.
    const double share = (s.unlocked > 0 && free > 0) ? static_cast<double>(free) / s.unlocked : 0.0;
    double cumulative = 0;
    double f2l_4_cumulative = 0;
    double cross_cumulative = 0;
    int total_moves = 0;
    for (const auto& e : _entries) {
        const double lap = e.locked ? static_cast<double>(e.duration) : share;
        cumulative += lap;
        // These two marks give the "F2L All" text: a cross ending at 2000 and "F2L #4" ending at
        // 10000 show "10.00s (+8.00)". The cross is found by part of its name, so "XXXX Cross"
        // matches too.
        if (e.stage == STAGE_F2L_4) f2l_4_cumulative = cumulative;
        if (e.stage.find("Cross") != std::string::npos) cross_cumulative = cumulative;
        total_moves += e.move_count;
        StageEditRowTexts row;
        row.stage = e.stage;
        // "+" marks a locked lap and "~" a calculated share. The TPS text falls back to "-" for a
        // lap without time, which would otherwise divide by zero.
        row.time_text =
            fixed2(cumulative / 1000.0) + "s (" + (e.locked ? "+" : "~") + fixed2(lap / 1000.0) + ")";
        row.tps_text = (lap > 0 && e.move_count > 0)
                           ? fixed2(e.move_count / (lap / 1000.0)) + "(" + std::to_string(e.move_count) + ")"
                           : "-(" + std::to_string(e.move_count) + ")";
        out.rows.push_back(std::move(row));
    }
    if (f2l_4_cumulative > 0)
        out.f2l_all_time_text = fixed2(f2l_4_cumulative / 1000.0) + "s (+" +
                                fixed2((f2l_4_cumulative - cross_cumulative) / 1000.0) + ")";
    out.all_time_text = fixed2(t / 1000.0) + "s";
    const double all_tps = t != 0 ? total_moves / (t / 1000.0) : 0.0;
    out.all_tps_text = fixed2(all_tps) + "(" + std::to_string(total_moves) + ")";
    return out;
}

// The model itself stays unchanged, so after a refusal the user's entries are still there to
// correct. With move_edit set, the given move times are kept apart from the last solve move, which
// is put on the final time.
StageEditSaveResult StageTimeEditorModel::save(const std::vector<ReplayMove>& moves, bool move_edit) const {
    StageEditSaveResult result;
    result.ok = true;
    result.splits = _splits;
    result.moves = moves;
    // Times changed by hand in the move list do not set the edited flag, so they are detected by
    // comparing with the moves the model was built from.
    result.changed = _edited || moves != _moves;
    if (!result.changed) return result;

    // Without stages there is nothing to share time among, so a new total scales the moves
    // directly.
    if (_entries.empty()) {
        result.final_time = _total_override.value_or(_stored_total);
        if (_total_override) scale_moves_to_total(result.moves, _stored_total, *_total_override);
        set_last_solve_move_time(result.moves, result.final_time);
        return result;
    }

    const Sums s = _sums();
    const std::int64_t t = target();
    const std::int64_t free = t - s.absolute - s.relative;
    if (free < 0) {
        result.ok = false;
        result.error = "Locked time (" + fixed2((s.absolute + s.relative) / 1000.0) + "s) exceeds target (" +
                       fixed2(t / 1000.0) + "s).\nReduce locked stage times.";
        return result;
    }
    // A difference of 1 ms is tolerated. A relative lap lifts this check, and the final time then
    // follows the sum of the laps instead of the target.
    if (s.unlocked == 0 && s.relative_count == 0 && std::llabs(t - s.absolute) > 1) {
        result.ok = false;
        result.error = "All stages are absolute locked but total (" + fixed2(s.absolute / 1000.0) +
                       "s) doesn't match target (" + fixed2(t / 1000.0) + "s).";
        return result;
    }

    std::vector<StageEditEntry> entries = _entries;
    if (s.unlocked > 0) {
        // The remainder is handed out one millisecond at a time so the laps add up to the target
        // exactly: 10001 over three laps gives 3334, 3334 and 3333.
        const std::int64_t each = free / s.unlocked;
        std::int64_t extra = free % s.unlocked;
        for (auto& e : entries) {
            if (e.locked) continue;
            e.duration = each + (extra > 0 ? 1 : 0);
            if (extra > 0) --extra;
        }
    }
    std::int64_t cumulative = 0;
    for (const auto& e : entries) {
        cumulative += e.duration;
        // The splits keep their own order, which may differ from the time order of the entries, so
        // rows are matched by name. Stage names therefore have to be unique.
        for (auto& split : result.splits)
            if (split.stage == e.stage) {
                split.time = cumulative;
                break;
            }
    }
    // "F2L All" follows "F2L #4". A cross built with all four pairs ("XXXX Cross")
    // leaves no "F2L #4": then it follows the stage it was recorded with, the last
    // one that ended no later than it, or it would keep its old time and land
    // among the later stages.
    const auto f2l_4 = std::find_if(result.splits.begin(), result.splits.end(),
                                    [](const StageSplit& sp) { return sp.stage == STAGE_F2L_4; });
    const auto f2l_all = std::find_if(result.splits.begin(), result.splits.end(),
                                      [](const StageSplit& sp) { return sp.stage == STAGE_F2L_ALL; });
    if (f2l_all != result.splits.end()) {
        if (f2l_4 != result.splits.end()) {
            f2l_all->time = f2l_4->time;
        } else {
            const std::int64_t recorded = f2l_all->time;
            std::optional<std::int64_t> with;
            std::int64_t running = 0;
            for (const auto& e : entries) {
                running += e.duration;
                // Entries are in order of original time, so the last match wins. If a cross and
                // "F2L All" were both recorded at 9000 and the cross now ends at 7000, "F2L All"
                // moves to 7000 with it.
                if (e.original_time <= recorded) with = running;
            }
            if (with) f2l_all->time = *with;
        }
    }

    if (!move_edit && !result.moves.empty()) {
        // A stage left without time hands its moves to the nearest later stage
        // with time (else the nearest earlier one), so no move goes backwards.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].duration > 0 || entries[i].move_indices.empty()) continue;
            std::optional<std::size_t> to;
            for (std::size_t j = i + 1; j < entries.size() && !to; ++j)
                if (entries[j].duration > 0) to = j;
            // Counts down from the stage just before i; the test comes before the decrement, so
            // the unsigned index does not wrap at 0.
            for (std::size_t j = i; j-- > 0 && !to;)
                if (entries[j].duration > 0) to = j;
            if (!to) continue;
            auto& dst = entries[*to].move_indices;
            dst.insert(dst.end(), entries[i].move_indices.begin(), entries[i].move_indices.end());
            // The joined indices must be in order again, because the loop below gives out rising
            // times by position in this list.
            std::sort(dst.begin(), dst.end());
            entries[*to].move_count += entries[i].move_count;
            entries[i].move_indices.clear();
            entries[i].move_count = 0;
        }
        std::int64_t start = 0;
        for (const auto& e : entries) {
            const std::int64_t end = start + e.duration;
            const auto n = static_cast<std::int64_t>(e.move_indices.size());
            if (n > 0 && e.duration > 0) {
                for (std::int64_t j = 0; j < n; ++j) {
                    const std::size_t at = e.move_indices[static_cast<std::size_t>(j)];
                    // Moves are spaced evenly over the lap and the last one lands on its end: four
                    // moves in a lap of 2000 starting at 3000 get 3500, 4000, 4500 and 5000. The
                    // index check covers a move list shorter than the one the model was built
                    // from.
                    if (at < result.moves.size()) result.moves[at].time = start + e.duration * (j + 1) / n;
                }
            }
            start = end;
        }
    }

    result.final_time = 0;
    for (const auto& split : result.splits) result.final_time = std::max(result.final_time, split.time);
    set_last_solve_move_time(result.moves, result.final_time);
    return result;
}

// Searches from the back and passes over negative times, which are inspection moves. A list
// without solve moves is left unchanged.
void set_last_solve_move_time(std::vector<ReplayMove>& moves, std::int64_t final_time) {
    for (auto it = moves.rbegin(); it != moves.rend(); ++it)
        if (it->time >= 0) {
            it->time = final_time;
            return;
        }
}

// Going from 10000 to 8000 puts a move at 5000 on 4000. Fractions are cut, so the last solve move
// is then set to the new total exactly. Inspection times stay, and a total of zero or less on
// either side changes nothing.
void scale_moves_to_total(std::vector<ReplayMove>& moves, std::int64_t old_total, std::int64_t new_total) {
    if (moves.empty() || old_total <= 0 || new_total <= 0) return;
    for (auto& m : moves)
        if (m.time >= 0)
            m.time = static_cast<std::int64_t>(static_cast<double>(m.time) * (static_cast<double>(new_total) /
                                                                            static_cast<double>(old_total)));
    set_last_solve_move_time(moves, new_total);
}

namespace {

// Positions in `splits` of the time-ordered rows.
std::vector<std::size_t> time_order_positions(const std::vector<StageSplit>& splits) {
    // Sorts positions instead of rows, so results can be written back to the given order: times
    // 5000, 2000 and 9000 give 1, 0, 2.
    std::vector<std::size_t> order(splits.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return splits[a].time < splits[b].time; });
    return order;
}

// Upper limit for the last stage, which has no later split to bound it: 9999.99 seconds.
constexpr std::int64_t QUICK_LAP_MAX_MS = 9'999'990;

// The stages a quick edit works on: the time-ordered rows without "F2L All",
// which only follows "F2L #4" (it would otherwise pin "F2L #4" to its old time).
struct QuickLapStages {
    std::vector<std::size_t> positions;  // in `splits`
    std::vector<std::size_t> rows;       // in the time-ordered table
    std::optional<std::size_t> place;    // of the edited row among them
};

QuickLapStages quick_lap_stages(const std::vector<StageSplit>& splits, std::size_t row) {
    QuickLapStages out;
    const auto order = time_order_positions(splits);
    for (std::size_t r = 0; r < order.size(); ++r) {
        if (splits[order[r]].stage == STAGE_F2L_ALL) continue;
        // `row` counts the "F2L All" row and `place` does not: with Cross, F2L #4, F2L All and
        // OLL, row 3 has place 2. `place` stays empty for the "F2L All" row or a row past the end,
        // and such an edit is refused.
        if (r == row) out.place = out.positions.size();
        out.positions.push_back(order[r]);
        out.rows.push_back(r);
    }
    return out;
}

}  // namespace

std::optional<QuickLapBounds> quick_lap_bounds(const std::vector<StageSplit>& splits, std::size_t row) {
    const QuickLapStages stages = quick_lap_stages(splits, row);
    if (!stages.place) return std::nullopt;
    const std::size_t at = *stages.place;
    QuickLapBounds b;
    // The neighbouring splits are the limits, so stages cannot change order. With ends at 3000,
    // 8000 and 10000, the middle one may move from 3000 to 10000.
    b.min_ms = at > 0 ? splits[stages.positions[at - 1]].time : 0;
    b.max_ms = at + 1 < stages.positions.size() ? splits[stages.positions[at + 1]].time : QUICK_LAP_MAX_MS;
    return b;
}

std::optional<QuickLapResult> apply_quick_lap_edit(const std::vector<StageSplit>& splits,
                                                   const std::vector<ReplayMove>& moves, std::size_t row,
                                                   std::int64_t new_ms, std::int64_t stored_total,
                                                   const std::vector<bool>& unlocked_rows) {
    const auto bounds = quick_lap_bounds(splits, row);
    if (!bounds) return std::nullopt;
    // A time outside the limits is moved to the nearest one, not refused.
    new_ms = std::clamp(new_ms, bounds->min_ms, bounds->max_ms);
    const QuickLapStages stages = quick_lap_stages(splits, row);
    const std::vector<std::size_t>& order = stages.positions;
    const std::size_t n = order.size();
    // From here on `row` is the place among the stages, no longer the table row.
    row = *stages.place;

    std::vector<std::int64_t> old_cum(n), new_cum(n);
    for (std::size_t i = 0; i < n; ++i) old_cum[i] = new_cum[i] = splits[order[i]].time;
    new_cum[row] = new_ms;

    // The rest of the stored total is taken up by the unlocked laps after the
    // edited one, so the typed time stays and the solve still ends at the total.
    // Without such laps (or when one would turn negative) the total follows the
    // last split.
    if (stored_total > 0) {
        // Later splits have not moved yet, so the lap after the edited one already absorbs the
        // change. What is left here is the gap between the last split and the stored total.
        const std::int64_t d = stored_total - new_cum[n - 1];
        std::vector<std::size_t> takers;
        // The lock list is indexed by table row, hence the lookup through `rows`. Rows beyond its
        // end count as unlocked.
        for (std::size_t i = row + 1; i < n; ++i)
            if (stages.rows[i] >= unlocked_rows.size() || unlocked_rows[stages.rows[i]]) takers.push_back(i);
        if (d != 0 && !takers.empty()) {
            std::vector<std::int64_t> laps(n);
            for (std::size_t i = 0; i < n; ++i) laps[i] = new_cum[i] - (i > 0 ? new_cum[i - 1] : 0);
            const auto k = static_cast<std::int64_t>(takers.size());
            // Floor division leaves a remainder from 0 to k - 1 even when time is taken away: -5
            // over two laps gives -3 each with 1 left over, so the laps change by -2 and -3.
            const std::int64_t each = floor_div(d, k);
            const std::int64_t rest = d - each * k;
            bool fits = true;
            for (std::size_t i = 0; i < takers.size(); ++i) {
                laps[takers[i]] += each + (static_cast<std::int64_t>(i) < rest ? 1 : 0);
                fits = fits && laps[takers[i]] >= 0;
            }
            // All or nothing: if one lap would turn negative, no lap is adjusted. The rebuild
            // starts after the edited row, so the typed time stays put.
            if (fits)
                for (std::size_t i = row + 1; i < n; ++i) new_cum[i] = new_cum[i - 1] + laps[i];
        }
    }

    QuickLapResult result;
    result.splits = splits;
    for (std::size_t i = 0; i < n; ++i) result.splits[order[i]].time = new_cum[i];
    const auto f2l_4 = std::find_if(result.splits.begin(), result.splits.end(),
                                    [](const StageSplit& sp) { return sp.stage == STAGE_F2L_4; });
    const auto f2l_all = std::find_if(result.splits.begin(), result.splits.end(),
                                      [](const StageSplit& sp) { return sp.stage == STAGE_F2L_ALL; });
    if (f2l_4 != result.splits.end() && f2l_all != result.splits.end()) f2l_all->time = f2l_4->time;
    result.moves = moves;
    // Each stage's moves are stretched from its old span onto its new one, so
    // every move stays in its stage and in its order.
    for (auto& m : result.moves) {
        const std::int64_t t = m.time;
        if (t < 0) continue;
        std::int64_t start_old = 0, start_new = 0;
        bool placed = false;
        for (std::size_t i = 0; i < n && !placed; ++i) {
            const bool inside = (i == 0 ? t >= 0 : t > start_old) && t <= old_cum[i];
            if (inside) {
                const std::int64_t old_len = old_cum[i] - start_old;
                const std::int64_t new_len = new_cum[i] - start_new;
                // If a stage from 3000 to 8000 now ends at 7000, a move at 5500 goes to 3000 +
                // 2500 * 4000 / 5000 = 5000. Multiplying first keeps the integer division from
                // losing the ratio. An old span of zero length has no ratio, so its moves go to
                // the new end.
                m.time = old_len > 0 ? start_new + (t - start_old) * new_len / old_len : new_cum[i];
                placed = true;
            }
            start_old = old_cum[i];
            start_new = new_cum[i];
        }
        if (!placed) m.time = t - old_cum[n - 1] + new_cum[n - 1];  // after the last stage
    }
    // The total is taken from the last split, and the last solve move is set to it so that moves
    // and splits end together.
    result.final_time = new_cum[n - 1];
    set_last_solve_move_time(result.moves, result.final_time);
    return result;
}

}  // namespace korvane
