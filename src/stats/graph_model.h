#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace korvane {

// What the performance graph draws. The Stats sub-tabs map their options page 0 to TIME_SERIES
// and every other page to HISTOGRAM (graph_mode_for_page).
enum class GraphMode : int { TIME_SERIES = 0, HISTOGRAM = 1 };

GraphMode graph_mode_for_page(int page_index);

// One input row of the graph: a solve's id, raw time in ms and Penalty code (0 none, 1 +2, 2 DNF).
struct GraphRow {
    std::int64_t id = 0;
    std::int64_t time_ms = 0;
    int penalty = 0;
    friend bool operator==(const GraphRow&, const GraphRow&) = default;
};

// Rows from any record with the same three fields, such as the storage's SolveGraphRow, so the
// graph never depends on where its rows come from.
template <class Range>
std::vector<GraphRow> to_graph_rows(const Range& records) {
    std::vector<GraphRow> rows;
    rows.reserve(std::size(records));
    for (const auto& r : records) rows.push_back(GraphRow{r.id, r.time_ms, r.penalty});
    return rows;
}

// How many non-DNF solves of a filter have each final time: ascending by final time, one entry
// a distinct time. The histogram counts every solve from these while the time series keeps its
// sample; a million solves of a timer's hundredths make a few thousand entries.
struct TimeCount {
    std::int64_t final_ms = 0;
    std::int64_t count = 0;
    friend bool operator==(const TimeCount&, const TimeCount&) = default;
};
using TimeCounts = std::vector<TimeCount>;
using TimeCountsPtr = std::shared_ptr<const TimeCounts>;

// The counts of plain final times, in any order.
TimeCounts time_counts_of_finals(std::vector<std::int64_t> finals);
// Both sets of counts as one.
TimeCounts merged_time_counts(const TimeCounts& a, const TimeCounts& b);
// The counts of rows with (time_ms, penalty) fields in the Penalty code set; DNFs are left out.
template <class Range>
TimeCounts time_counts_of(const Range& records) {
    std::vector<std::int64_t> finals;
    finals.reserve(std::size(records));
    for (const auto& r : records) {
        if (r.penalty == 2) continue;
        finals.push_back(r.time_ms + (r.penalty == 1 ? 2000 : 0));
    }
    return time_counts_of_finals(std::move(finals));
}

struct GraphPoint {
    double x = 0.0;  // solve number
    double y = 0.0;  // seconds
    friend bool operator==(const GraphPoint&, const GraphPoint&) = default;
};

// A histogram over [min_x, max_x + step): bin i starts at min_x + i * step.
struct HistogramData {
    double min_x = 0.0;  // first bin start, seconds
    double max_x = 0.0;  // last bin start, seconds
    double step = 0.0;   // bin width actually used, seconds
    std::vector<int> counts;
    int max_count = 0;
};

// A subset of the display options; absent fields leave theirs as they are. The short names are
// the ones the Stats tabs send (min_val, max_val, outlier, bin_width, auto_bin).
struct GraphSettings {
    std::optional<GraphMode> mode = std::nullopt;
    std::optional<double> sigma_factor = std::nullopt;
    std::optional<bool> outlier = std::nullopt;  // enable_outlier_filter
    std::optional<bool> auto_range = std::nullopt;
    std::optional<double> min_val = std::nullopt;  // manual_min_val
    std::optional<double> max_val = std::nullopt;  // manual_max_val
    std::optional<double> bin_width = std::nullopt;  // hist_bin_width
    std::optional<bool> auto_bin = std::nullopt;  // auto_bin_width
    std::optional<bool> show_ao5 = std::nullopt;
    std::optional<bool> show_ao12 = std::nullopt;
    std::optional<bool> show_mean = std::nullopt;
};

struct NiceTicks {
    std::vector<double> ticks;
    double step = 0.0;
};

// Everything the performance graph shows, computed from plain rows without any widget: DNFs
// dropped, optional outliers left out, Ao5/Ao12 lines, LTTB reduction to at most 500 points a
// series and the histogram bins. Computing happens only when rows or options change; a repaint
// reads the derived state.
//
// Inputs it cannot compute with (a non-finite mean, sigma factor or manual range, a bin width that
// is not a positive finite number) give an empty graph instead of a hang or a huge allocation.
class GraphModel {
public:
    static constexpr std::size_t MAX_SERIES_POINTS = 500;
    // A typed bin width of 0.001 s over a 30 s range would ask for 30,001 bars; past this many
    // bins the width grows until they fit.
    static constexpr std::size_t MAX_HIST_BINS = 1000;

    // Display options.
    GraphMode mode = GraphMode::TIME_SERIES;
    double sigma_factor = 3.0;          // outlier limit in population standard deviations
    bool enable_outlier_filter = true;  // leave points beyond the limit out of plot and histogram
    bool auto_range = true;             // value axis from the data; false uses the manual range
    double manual_min_val = 0.0;        // seconds
    double manual_max_val = 30.0;       // seconds
    double hist_bin_width = 1.0;        // seconds; the computed width when auto_bin_width is set
    bool auto_bin_width = true;
    bool show_ao5 = false;
    bool show_ao12 = false;
    bool show_mean = false;

    // Holds the rows (oldest first) and the filter's solve count, sets the mode and recomputes,
    // with mean_ms as the mean when given. total_count 0 means "the number of rows".
    // With `counts` (every non-DNF solve of the filter when the rows are its sample), the
    // histogram, the deviation and the outlier limits come from those, not from the rows.
    void set_lightweight_data(std::vector<GraphRow> rows, GraphMode new_mode,
                              std::optional<double> mean_ms = std::nullopt, std::int64_t total_count = 0,
                              TimeCountsPtr counts = nullptr);
    // The counts of every solve behind the held rows (read after them), and a recompute with
    // the mean that came with the rows.
    void set_time_counts(TimeCountsPtr counts);
    // Applies the given options and recomputes from the held rows with the held mean.
    void set_graph_settings(const GraphSettings& settings);
    // Recomputes every derived field from the held rows. A caller that changes `mode` directly
    // calls this afterwards (the histogram is only built in HISTOGRAM mode).
    void _recalc_lightweight_data(std::optional<double> mean_override_ms);

    const std::vector<GraphRow>& lightweight_data() const { return _lightweight_data; }
    const TimeCountsPtr& time_counts() const { return _time_counts; }
    std::int64_t total_data_count() const { return _total_data_count; }
    double mean_val() const { return _mean_val; }
    const std::vector<GraphPoint>& points() const { return _points; }
    const std::vector<GraphPoint>& ao5_line() const { return _ao5_line; }
    const std::vector<GraphPoint>& ao12_line() const { return _ao12_line; }
    const std::optional<HistogramData>& hist_data() const { return _hist_data; }

    // Largest-Triangle-Three-Buckets: `threshold` points keeping first and last, or the input
    // unchanged when it has at most `threshold` points or the threshold is below 3.
    static std::vector<GraphPoint> _lttb_downsample(const std::vector<GraphPoint>& points, std::size_t threshold);
    // Trimmed mean of a full window of n values (+infinity for a DNF): 1 trimmed per side from 5
    // on, n / 20 from 24 on. Absent with more DNFs than trimmed or a window that is not n long.
    static std::optional<double> _calc_ao_deque(std::span<const double> window, std::size_t n);
    // Ticks at multiples of a 1-2-5 step of about (max - min) / count, from min up to max. Equal
    // ends give the single tick min; non-finite ends give no ticks.
    static NiceTicks _get_nice_ticks(double min, double max, int count);
    // 1, 2 or 5 times the power of ten below raw: below 1.5, below 3.5, else.
    static double nice_step(double raw);

private:
    bool _inputs_usable(std::optional<double> mean_override_ms) const;
    // values: (seconds, how many solves) pairs.
    void _build_histogram(const std::vector<std::pair<double, std::int64_t>>& values);

    std::vector<GraphRow> _lightweight_data;
    TimeCountsPtr _time_counts;
    std::optional<double> _given_mean_ms;
    std::int64_t _given_count = 0;
    std::int64_t _total_data_count = 0;
    double _mean_val = 0.0;
    std::vector<GraphPoint> _points;
    std::vector<GraphPoint> _ao5_line;
    std::vector<GraphPoint> _ao12_line;
    std::optional<HistogramData> _hist_data;
    // Scratch of the last recompute, kept for its capacity: each row's value and the series
    // before reduction.
    std::vector<double> _row_values;
    std::vector<GraphPoint> _full_points;
    std::vector<GraphPoint> _full_ao5;
    std::vector<GraphPoint> _full_ao12;
};

}  // namespace korvane
