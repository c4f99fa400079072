#pragma once

#include "core/custom_stats_item.h"
#include "core/solve_data.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QUrl;

namespace korvane {

// What the statistics HTML needs from the settings; the caller copies them on its own thread.
struct StatsHtmlOptions {
    bool dark_mode = false;
    std::vector<CustomStatsItem> custom_stats_items = default_custom_stats_items();
};

// The best window of a long history: its mean in whole ms (truncated) and the index of its first
// solve. Both absent when no window qualifies, the list is too short, or the search was aborted.
struct BestWindow {
    std::optional<std::int64_t> value_ms;
    std::optional<std::size_t> start;

    friend bool operator==(const BestWindow&, const BestWindow&) = default;
};

// One best window to search for in a long history: a mean of n (only windows without a DNF
// qualify, as calculate_best_mo_sliding) or a trimmed average of n (as calculate_best_ao_sliding).
struct BestWindowQuery {
    long long n = 0;
    bool mean = false;
};

// Statistics texts of timer solves. Stateless; every operation may run on any thread.
// Solve lists are oldest first. The value of a solve is its final time; a DNF has none.
// "-" means too few solves (or no qualifying window).
class StatsCalculator {
public:
    StatsCalculator() = delete;

    using Solves = std::span<const SolveData>;
    // Label -> display text of one statistics run.
    using CalculatedStats = std::map<std::string, std::string>;
    // Returns true to stop a sliding search; polled every 100 windows.
    using AbortCheck = std::function<bool()>;

    // Solves scanned by a "best" mo/ao item.
    static constexpr std::size_t CUSTOM_BEST_SCAN_LIMIT = 10000;

    // A mean or an average: "DNF" when absent; else seconds rounded half up to
    // hundredths ("9.87"), m:ss.hh from one minute on (core/time_text.h).
    static std::string format_time(std::optional<std::int64_t> ms);
    // A single solve (Best, Worst, a recorded time): the same, truncated to hundredths.
    static std::string format_single(std::optional<std::int64_t> ms);

    static std::string calculate_mean(Solves solves);
    static std::string calculate_median(Solves solves);
    // Population standard deviation in seconds, two decimals, no unit.
    static std::string calculate_std_dev(Solves solves);
    static std::string get_best(Solves solves);
    // DNFs are not worse than a time here; "DNF" only when there is no valid value but a DNF.
    static std::string get_worst(Solves solves);

    // Trimmed per side in an average of n: 0 below 5, 1 up to 23, then n / 20.
    static std::size_t trim(std::size_t n);

    static std::string calculate_mo(Solves solves, long long n, bool exclude_dnf = false);
    static std::string calculate_best_mo(Solves solves, long long n, bool exclude_dnf = false);
    static std::string calculate_ao(Solves solves, long long n);
    static std::string calculate_best_ao(Solves solves, long long n);

    // Trimmed average of a window of exactly n solves; "DNF" when it has none.
    static std::string _calculate_ao_subset(Solves window, long long n);
    // Mean in ms of elements trim .. n-trim-1 of the sorted window (DNF slowest); absent with more
    // than trim DNFs, an empty kept part, or a window that does not hold n solves.
    static std::optional<double> _calculate_ao_val(Solves window, long long n, long long trim);

    static std::string calculate_custom_item(Solves solves, const CustomStatsItem& item);

    static BestWindow calculate_best_ao_sliding(Solves solves, long long n, const AbortCheck& abort = {});
    // Only windows without a DNF qualify.
    static BestWindow calculate_best_mo_sliding(Solves solves, long long n, const AbortCheck& abort = {});
    // Several sliding searches over one history, sharing its compact values and their ranking
    // instead of building them per statistic. One result per query, in order; all absent when the
    // abort check stopped any search.
    static std::vector<BestWindow> calculate_best_windows(Solves solves, std::span<const BestWindowQuery> queries,
                                                          const AbortCheck& abort = {});

    static QString generate_stats_html_from_calculated(long long count, const CalculatedStats& calculated_stats,
                                                       std::optional<Solves> solves = std::nullopt,
                                                       const StatsHtmlOptions& options = {});

    // The link target of an item's value in the HTML: the label, percent-encoded so that any text
    // survives as an href; label_from_stat_link gives the label back.
    static QString stat_link_target(std::string_view label);
    // One separator row of a two-column statistics table: a thin bar in the given colour.
    // Rich text ignores a div's height, so the bar is a one-cell table in a tiny font.
    static QString separator_row_html(const QString& colour);
    static std::string label_from_stat_link(const QString& target);
    static std::string label_from_stat_link(const QUrl& target);
};

}  // namespace korvane
