/*
 * Turns a list of graphic-mode solves, oldest first, into the statistics text, the values in it
 * and the row ids behind those values. calculate_graphic_stats takes whole-set figures from one
 * pass over all rows, current windows from the newest rows, and best windows from a search over
 * the full series. Labels tie the results together: the same key addresses a value and its
 * highlighted ids. Penalties pass through penalty_from_graphic, so all paths agree on what counts
 * as +2 or DNF.
 */
#include "stats/graphic_solve_stats.h"

#include "stats/stats_texts.h"
#include "stats/window_search.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>

namespace korvane {

namespace {

// The best windows of the normal tab's statistics run, in the order it fills them.
struct WindowDef {
    // The mean flag chooses the search: a plain mean over n solves, or an average that first trims
    // the fastest and slowest.
    const char* label;
    std::size_t n;
    bool mean;
};
constexpr WindowDef GRAPHIC_BEST_WINDOWS[] = {
    {"Best Mo3", 3, true},     {"Best Ao5", 5, false},    {"Best Ao12", 12, false},
    {"Best Ao50", 50, false},  {"Best Ao100", 100, false}, {"Best Ao1000", 1000, false},
};

using stats_texts::NO_VALUE;

// The newest rows the current values and the custom items look at: the largest
// fixed window, or a longer current window that a custom item asks for.
std::size_t needed_recent(const std::vector<CustomStatsItem>& items) {
    std::size_t m = 1000;
    for (const CustomStatsItem& item : items) {
        // Best items and those without a positive length do not widen the range. A current "ao"
        // item of 2000 raises it from 1000 to 2000, while one of 50 leaves it at 1000.
        if ((item.type != "mo" && item.type != "ao") || item.best() || item.n_or_zero() <= 0) continue;
        m = std::max(m, static_cast<std::size_t>(std::min<long long>(item.n_or_zero(), INT_MAX)));
    }
    return m;
}

// Whole-set figures over the rows, as the timer store's aggregate read gives them.
struct WholeSet {
    // Counts DNF rows too, whereas finals holds just the solves with a time; the median needs both
    // numbers.
    std::size_t total = 0;
    std::vector<std::int64_t> finals;
    std::optional<std::int64_t> best, worst;
    std::optional<std::int64_t> best_id, worst_id;
    std::optional<double> mean;
    std::optional<std::int64_t> median;
    std::optional<double> stddev;
};

// A single pass gathers the times, their sum and both extremes. If every row is a DNF, only total
// is set and the optional figures stay empty.
WholeSet whole_set(const std::vector<GraphicSolveRow>& rows) {
    WholeSet w;
    w.total = rows.size();
    w.finals.reserve(rows.size());
    long double sum = 0;
    for (const GraphicSolveRow& r : rows) {
        const auto final_ms = graphic_final_time_ms(r);
        if (!final_ms) continue;
        w.finals.push_back(*final_ms);
        sum += *final_ms;
        // Among equal times the oldest row (lowest id) is the one behind the value.
        if (!w.best || *final_ms < *w.best || (*final_ms == *w.best && r.id < *w.best_id)) {
            w.best = *final_ms;
            w.best_id = r.id;
        }
        if (!w.worst || *final_ms > *w.worst || (*final_ms == *w.worst && r.id < *w.worst_id)) {
            w.worst = *final_ms;
            w.worst_id = r.id;
        }
    }
    if (w.finals.empty()) return w;
    const long double mean = sum / static_cast<long double>(w.finals.size());
    w.mean = static_cast<double>(mean);
    // Population deviation, dividing by the number of timed solves: 10000 and 12000 ms have mean
    // 11000, variance 1000000 and deviation 1000. Equal times have zero variance and give no
    // value.
    if (w.total > 1 && *w.mean != 0.0) {
        long double squares = 0;
        for (const std::int64_t f : w.finals) squares += (f - mean) * (f - mean);
        const long double variance = squares / static_cast<long double>(w.finals.size());
        if (variance > 0) w.stddev = static_cast<double>(std::sqrt(variance));
    }
    // The value at position total / 2 with DNFs ranked slowest: none when that is a DNF.
    const std::size_t m = w.total / 2;
    // With five rows of which two are DNF, position 2 is the slowest of the three times. With four
    // rows and two DNFs, position 2 lies past the two times and there is no median.
    if (m < w.finals.size()) {
        std::vector<std::int64_t> sorted = w.finals;
        std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(m), sorted.end());
        w.median = sorted[m];
    }
    return w;
}

// Keeps one entry per row, DNFs included with a placeholder time of 0 and their flag set, so a
// window's start in the series is also its start in the rows.
window_search::Series series_of(const std::vector<GraphicSolveRow>& rows) {
    window_search::Series series;
    series.ms.resize(rows.size());
    series.dnf.resize(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto final_ms = graphic_final_time_ms(rows[i]);
        series.dnf[i] = final_ms ? 0 : 1;
        series.ms[i] = final_ms.value_or(0);
    }
    return series;
}

std::vector<std::int64_t> ids_of(std::span<const GraphicSolveRow> rows) {
    std::vector<std::int64_t> ids;
    ids.reserve(rows.size());
    for (const GraphicSolveRow& r : rows) ids.push_back(r.id);
    return ids;
}

}  // namespace

// Any code other than +2 and DNF counts as no penalty.
Penalty penalty_from_graphic(int code) {
    if (code == static_cast<int>(GraphicPenalty::PLUS_2)) return Penalty::PLUS_2;
    if (code == static_cast<int>(GraphicPenalty::DNF)) return Penalty::DNF;
    return Penalty::NONE;
}

// time_ms is stored without the penalty, so +2 is added here: 9500 becomes 11500. A DNF has no
// final time.
std::optional<std::int64_t> graphic_final_time_ms(const GraphicSolveRow& row) {
    switch (penalty_from_graphic(row.penalty)) {
    case Penalty::DNF:
        return std::nullopt;
    case Penalty::PLUS_2:
        return row.time_ms + 2000;
    case Penalty::NONE:
        break;
    }
    return row.time_ms;
}

// Time and penalty are handed over separately. Adding the two seconds here as well would mix a
// final time with a penalty that still says +2.
SolveData graphic_row_as_solve(const GraphicSolveRow& row) {
    SolveData s;
    s.id = row.id;
    s.timestamp = row.timestamp;
    s.time_ms = row.time_ms;
    s.scramble = row.scramble;
    s.penalty = penalty_from_graphic(row.penalty);
    s.session_name = row.session_name;
    s.cube_size = row.cube_size;
    return s;
}

std::vector<GraphRow> graphic_graph_rows(const std::vector<GraphicSolveRow>& rows) {
    std::vector<GraphRow> out;
    out.reserve(rows.size());
    for (const GraphicSolveRow& r : rows)
        out.push_back(GraphRow{r.id, r.time_ms, static_cast<int>(penalty_from_graphic(r.penalty))});
    return out;
}

GraphicStats calculate_graphic_stats(const std::vector<GraphicSolveRow>& rows, const StatsHtmlOptions& options) {
    GraphicStats out;
    const WholeSet whole = whole_set(rows);
    // No timed solve, whether the list is empty or all DNF, gives the fixed text and leaves values
    // and highlights empty.
    if (whole.finals.empty()) {
        out.html = QString::fromLatin1(NO_GRAPHIC_SOLVES_HTML);
        return out;
    }
    auto& values = out.values;
    auto& highlights = out.highlights;

    stats_texts::put_whole_set(values, whole.mean, whole.median, whole.best, whole.worst, whole.stddev);
    // Links a value to its one row; a missing or zero time gets no highlight entry.
    auto single = [&](const char* label, std::optional<std::int64_t> ms, std::optional<std::int64_t> id) {
        if (!ms || *ms == 0 || !id) return;
        highlights[label] = std::vector<std::int64_t>{*id};
    };
    single("Best", whole.best, whole.best_id);
    single("Worst", whole.worst, whole.worst_id);

    // Current values from the newest rows; only those are turned into solves.
    const std::span<const GraphicSolveRow> all(rows);
    const std::size_t recent_count = std::min(rows.size(), needed_recent(options.custom_stats_items));
    // Rows are oldest first, so the newest are at the end. recent is built from this same span, so
    // the last n entries of both are the same solves.
    const std::span<const GraphicSolveRow> recent_rows = all.last(recent_count);
    std::vector<SolveData> recent;
    recent.reserve(recent_count);
    for (const GraphicSolveRow& r : recent_rows) recent.push_back(graphic_row_as_solve(r));
    const std::span<const SolveData> recent_span(recent);
    for (const stats_texts::CurrentWindow& def : stats_texts::CURRENT_WINDOWS) {
        values[def.label] = stats_texts::current_window_text(recent_span, def);
        // The size check is also the precondition of last(n), which must not ask for more rows
        // than there are.
        if (recent.size() >= def.n) highlights[def.label] = ids_of(recent_rows.last(def.n));
    }
    // Labels already filled by the fixed values are kept, so a custom item with the same label
    // does not replace them. A count item reports all rows, not just the recent ones.
    for (const CustomStatsItem& item : options.custom_stats_items) {
        if (item.type == "separator") continue;
        const std::string label = item.label.value_or("");
        if (values.count(label)) continue;
        values[label] = item.type == "count" ? std::to_string(rows.size())
                                             : StatsCalculator::calculate_custom_item(recent_span, item);
    }

    // Best windows over every row.
    const window_search::Series series = series_of(rows);
    // Each label is first set to the no-value text without ids, which then stands when there are
    // too few rows or no valid window. With 12 rows, the windows of 3, 5 and 12 are searched and
    // the longer ones are skipped.
    for (const WindowDef& def : GRAPHIC_BEST_WINDOWS) {
        values[def.label] = NO_VALUE;
        highlights[def.label] = std::nullopt;
        if (rows.size() < def.n) continue;
        const window_search::Result found =
            def.mean ? window_search::best_mean(series, def.n, false)
                     : window_search::best_trimmed_average(series, def.n, StatsCalculator::trim(def.n));
        if (!found.found) continue;
        values[def.label] = StatsCalculator::format_time(found.value_ms);
        highlights[def.label] = ids_of(all.subspan(found.start, def.n));
    }

    out.html = StatsCalculator::generate_stats_html_from_calculated(static_cast<long long>(rows.size()), values,
                                                                     recent_span, options);
    return out;
}

}  // namespace korvane
