#include "stats/graph_model.h"

#include "core/codes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace korvane {

namespace {

constexpr double DNF_VALUE = std::numeric_limits<double>::infinity();

bool is_dnf(const GraphRow& row) { return penalty_from_int(row.penalty) == Penalty::DNF; }

// Final time in seconds; unknown penalty codes count as none, as everywhere else.
double final_seconds(const GraphRow& row) {
    const double plus = penalty_from_int(row.penalty) == Penalty::PLUS_2 ? 2000.0 : 0.0;
    return (static_cast<double>(row.time_ms) + plus) / 1000.0;
}

// The last N values pushed; order inside does not matter, the average sorts a copy.
template <std::size_t N>
struct LastValues {
    std::array<double, N> values{};
    std::size_t pushed = 0;
    void push(double v) { values[pushed++ % N] = v; }
    bool full() const { return pushed >= N; }
};

}  // namespace

TimeCounts time_counts_of_finals(std::vector<std::int64_t> finals) {
    TimeCounts out;
    if (finals.empty()) return out;
    // A user's times lie mostly within a minute or two of each other: a tally over their
    // span takes one pass where sorting a million of them takes tens of milliseconds. A
    // span much wider than the count (an hour-long solve among a few) is sorted instead,
    // so the tally never holds more than a few entries a solve.
    const auto [low, high] = std::minmax_element(finals.begin(), finals.end());
    const std::uint64_t span = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
    if (span < 4 * static_cast<std::uint64_t>(finals.size()) + 65536 &&
        finals.size() < std::numeric_limits<std::uint32_t>::max()) {
        const std::int64_t first = *low;
        std::vector<std::uint32_t> tally(static_cast<std::size_t>(span) + 1);
        for (std::int64_t f : finals) ++tally[static_cast<std::uint64_t>(f) - static_cast<std::uint64_t>(first)];
        for (std::size_t i = 0; i < tally.size(); ++i)
            if (tally[i] != 0) out.push_back({first + static_cast<std::int64_t>(i), tally[i]});
        return out;
    }
    std::sort(finals.begin(), finals.end());
    for (std::int64_t f : finals) {
        if (!out.empty() && out.back().final_ms == f)
            ++out.back().count;
        else
            out.push_back({f, 1});
    }
    return out;
}

TimeCounts merged_time_counts(const TimeCounts& a, const TimeCounts& b) {
    TimeCounts out;
    out.reserve(a.size() + b.size());
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        if (j == b.size() || (i < a.size() && a[i].final_ms < b[j].final_ms)) {
            out.push_back(a[i++]);
        } else if (i == a.size() || b[j].final_ms < a[i].final_ms) {
            out.push_back(b[j++]);
        } else {
            out.push_back({a[i].final_ms, a[i].count + b[j].count});
            ++i;
            ++j;
        }
    }
    return out;
}

GraphMode graph_mode_for_page(int page_index) {
    return page_index == 0 ? GraphMode::TIME_SERIES : GraphMode::HISTOGRAM;
}

void GraphModel::set_lightweight_data(std::vector<GraphRow> rows, GraphMode new_mode, std::optional<double> mean_ms,
                                      std::int64_t total_count, TimeCountsPtr counts) {
    _lightweight_data = std::move(rows);
    _time_counts = std::move(counts);
    _given_mean_ms = mean_ms;
    _given_count = total_count;
    mode = new_mode;
    _recalc_lightweight_data(mean_ms);
}

void GraphModel::set_time_counts(TimeCountsPtr counts) {
    _time_counts = std::move(counts);
    _recalc_lightweight_data(_given_mean_ms);
}

void GraphModel::set_graph_settings(const GraphSettings& s) {
    if (s.mode) mode = *s.mode;
    if (s.sigma_factor) sigma_factor = *s.sigma_factor;
    if (s.outlier) enable_outlier_filter = *s.outlier;
    if (s.auto_range) auto_range = *s.auto_range;
    if (s.min_val) manual_min_val = *s.min_val;
    if (s.max_val) manual_max_val = *s.max_val;
    if (s.bin_width) hist_bin_width = *s.bin_width;
    if (s.auto_bin) auto_bin_width = *s.auto_bin;
    if (s.show_ao5) show_ao5 = *s.show_ao5;
    if (s.show_ao12) show_ao12 = *s.show_ao12;
    if (s.show_mean) show_mean = *s.show_mean;
    _recalc_lightweight_data(_mean_val != 0.0 ? std::optional<double>(_mean_val * 1000.0) : std::nullopt);
}

bool GraphModel::_inputs_usable(std::optional<double> mean_override_ms) const {
    if (mean_override_ms && !std::isfinite(*mean_override_ms)) return false;
    if (!std::isfinite(sigma_factor)) return false;
    if (mode == GraphMode::HISTOGRAM) {
        if (!auto_range && !(std::isfinite(manual_min_val) && std::isfinite(manual_max_val))) return false;
        if (!auto_bin_width && !(std::isfinite(hist_bin_width) && hist_bin_width > 0.0)) return false;
    }
    return true;
}

void GraphModel::_recalc_lightweight_data(std::optional<double> mean_override_ms) {
    _points.clear();
    _ao5_line.clear();
    _ao12_line.clear();
    _hist_data.reset();
    _total_data_count = 0;
    _mean_val = 0.0;
    if (_lightweight_data.empty()) return;

    const auto rows = static_cast<std::int64_t>(_lightweight_data.size());
    _total_data_count = _given_count > 0 ? _given_count : rows;
    if (!_inputs_usable(mean_override_ms)) return;

    // One value a row (+infinity for a DNF), then the statistics of the valid ones.
    _row_values.resize(_lightweight_data.size());
    std::size_t valid = 0;
    double sum = 0.0;
    for (std::size_t i = 0; i < _lightweight_data.size(); ++i) {
        const GraphRow& row = _lightweight_data[i];
        if (is_dnf(row)) {
            _row_values[i] = DNF_VALUE;
            continue;
        }
        const double v = final_seconds(row);
        _row_values[i] = v;
        sum += v;
        ++valid;
    }
    if (valid == 0) return;

    double own_mean = sum / static_cast<double>(valid);
    double deviation = 0.0;
    // Counts of every solve describe the filter better than its sample: its deviation sets the
    // outlier limits of both the points and the bars.
    std::int64_t counted = 0;
    if (_time_counts) {
        long double counted_sum = 0;
        for (const TimeCount& c : *_time_counts) {
            counted += c.count;
            counted_sum += static_cast<long double>(c.final_ms) / 1000.0L * c.count;
        }
        if (counted > 0) own_mean = static_cast<double>(counted_sum / counted);
    }
    if (counted >= 2) {
        long double squares = 0;
        for (const TimeCount& c : *_time_counts) {
            const long double d = static_cast<long double>(c.final_ms) / 1000.0L - own_mean;
            squares += d * d * c.count;
        }
        deviation = static_cast<double>(std::sqrt(squares / counted));
    } else if (!_time_counts && valid >= 2) {
        double squares = 0.0;
        for (double v : _row_values)
            if (v != DNF_VALUE) squares += (v - own_mean) * (v - own_mean);
        deviation = std::sqrt(squares / static_cast<double>(valid));
    }
    const double mean = mean_override_ms ? *mean_override_ms / 1000.0 : own_mean;
    const double upper = mean + sigma_factor * deviation;
    const double lower = std::max(0.0, mean - sigma_factor * deviation);
    _mean_val = mean;
    const bool filter = enable_outlier_filter && deviation > 0.0;

    // Sampled rows spread over the whole solve count: row k sits at k * extent / rows.
    const bool spread = _total_data_count > rows;
    auto solve_number = [&](std::int64_t k) -> double {
        if (!spread) return static_cast<double>(k);
        return static_cast<double>(static_cast<__int128>(k) * _total_data_count / rows);
    };

    // The full series go to buffers kept between recomputes: at 100,000 rows, fresh ones cost
    // more in page faults than all the arithmetic.
    _full_points.clear();
    _full_ao5.clear();
    _full_ao12.clear();
    LastValues<5> last5;
    LastValues<12> last12;
    std::int64_t k = 0;
    for (double value : _row_values) {
        ++k;
        const double x = solve_number(k);
        last5.push(value);
        last12.push(value);
        if (show_ao5 && last5.full())
            if (const auto ao = _calc_ao_deque(last5.values, 5)) _full_ao5.push_back({x, *ao});
        if (show_ao12 && last12.full())
            if (const auto ao = _calc_ao_deque(last12.values, 12)) _full_ao12.push_back({x, *ao});
        if (value == DNF_VALUE) continue;
        if (filter && (value > upper || value < lower)) continue;
        _full_points.push_back({x, value});
    }

    auto reduce = [](const std::vector<GraphPoint>& full, std::vector<GraphPoint>& out) {
        if (full.size() > MAX_SERIES_POINTS)
            out = _lttb_downsample(full, MAX_SERIES_POINTS);
        else
            out.assign(full.begin(), full.end());
    };
    reduce(_full_ao5, _ao5_line);
    reduce(_full_ao12, _ao12_line);
    reduce(_full_points, _points);

    if (mode != GraphMode::HISTOGRAM) return;
    // The histogram counts every kept solve: those of the counts when given (the rows are then a
    // sample), else every kept row, not only the reduced points.
    std::vector<std::pair<double, std::int64_t>> values;
    if (_time_counts) {
        values.reserve(_time_counts->size());
        for (const TimeCount& c : *_time_counts) {
            const double v = static_cast<double>(c.final_ms) / 1000.0;
            if (c.count <= 0 || (filter && (v > upper || v < lower))) continue;
            values.emplace_back(v, c.count);
        }
    } else {
        values.reserve(_full_points.size());
        for (const GraphPoint& p : _full_points) values.emplace_back(p.y, 1);
    }
    if (!values.empty()) _build_histogram(values);
}

void GraphModel::_build_histogram(const std::vector<std::pair<double, std::int64_t>>& values) {
    double start = values.front().first;
    double end = start;
    for (const auto& p : values) {
        start = std::min(start, p.first);
        end = std::max(end, p.first);
    }
    if (!auto_range) {
        start = std::max(0.0, manual_min_val);
        end = std::max(start + 0.1, manual_max_val);
    }

    double width = hist_bin_width;
    if (auto_bin_width) {
        const double range = end - start;
        width = nice_step(range == 0.0 ? 1.0 / 30.0 : range / 30.0);
        if (!(std::isfinite(width) && width > 0.0)) return;
        hist_bin_width = width;
    }

    // Widening by bins / (MAX - 2) brings the count under the cap in one step in exact
    // arithmetic; the few extra rounds absorb rounding at the ends.
    double first = 0.0;
    double last = 0.0;
    std::size_t bins = 0;
    for (int round = 0;; ++round) {
        first = std::floor(start / width) * width;
        last = std::ceil(end / width) * width;
        const double spans = std::round((last - first) / width);
        if (!std::isfinite(first) || !std::isfinite(last) || !std::isfinite(spans) || spans < 0.0) return;
        if (spans + 1.0 <= static_cast<double>(MAX_HIST_BINS)) {
            bins = static_cast<std::size_t>(spans) + 1;
            break;
        }
        if (round == 8) return;
        width *= (spans + 1.0) / static_cast<double>(MAX_HIST_BINS - 2);
    }

    HistogramData hist;
    hist.min_x = first;
    hist.max_x = last;
    hist.step = width;
    hist.counts.assign(bins, 0);
    const double top = last + width;
    constexpr std::int64_t COUNT_CAP = std::numeric_limits<int>::max();
    for (const auto& [v, n] : values) {
        if (v < first || v > top) continue;
        const double index = std::trunc((v - first) / width);
        if (index < 0.0 || index >= static_cast<double>(bins)) continue;
        int& bin = hist.counts[static_cast<std::size_t>(index)];
        bin = static_cast<int>(std::min<std::int64_t>(COUNT_CAP, bin + n));
    }
    hist.max_count = *std::max_element(hist.counts.begin(), hist.counts.end());
    _hist_data = std::move(hist);
}

std::vector<GraphPoint> GraphModel::_lttb_downsample(const std::vector<GraphPoint>& points, std::size_t threshold) {
    const std::size_t count = points.size();
    if (count < threshold + 1 || threshold < 3) return points;

    std::vector<GraphPoint> kept;
    kept.reserve(threshold);
    kept.push_back(points.front());
    const double size = static_cast<double>(count - 2) / static_cast<double>(threshold - 2);
    auto position = [&](std::size_t i) { return static_cast<std::size_t>(1.0 + static_cast<double>(i) * size); };

    std::size_t chosen = 0;
    for (std::size_t i = 0; i + 2 < threshold; ++i) {
        const std::size_t begin = position(i);
        const std::size_t end = std::min(position(i + 1), count - 1);
        const std::size_t next_begin = position(i + 1);
        const std::size_t next_end = std::min(position(i + 2), count);

        GraphPoint average = points.back();
        if (next_begin < next_end) {
            double sx = 0.0;
            double sy = 0.0;
            for (std::size_t j = next_begin; j < next_end; ++j) {
                sx += points[j].x;
                sy += points[j].y;
            }
            const auto n = static_cast<double>(next_end - next_begin);
            average = {sx / n, sy / n};
        }

        const GraphPoint& a = points[chosen];
        std::size_t best = begin;
        double best_area = -1.0;
        for (std::size_t j = begin; j < end; ++j) {
            const GraphPoint& p = points[j];
            const double area = std::abs((a.x - average.x) * (p.y - a.y) - (a.x - p.x) * (average.y - a.y)) * 0.5;
            if (area > best_area) {
                best_area = area;
                best = j;
            }
        }
        kept.push_back(points[best]);
        chosen = best;
    }
    kept.push_back(points.back());
    return kept;
}

std::optional<double> GraphModel::_calc_ao_deque(std::span<const double> window, std::size_t n) {
    if (n == 0 || window.size() != n) return std::nullopt;
    std::size_t trim = n >= 5 ? 1 : 0;
    if (n >= 24) trim = static_cast<std::size_t>(static_cast<double>(n) * 0.05);
    if (2 * trim >= n) return std::nullopt;

    // Trimming one a side (every n from 5 to 39, so Ao5 and Ao12 on each row of the walk) needs
    // only the sum, the fastest and the slowest; a DNF is the slowest and goes with the trim.
    if (trim == 1) {
        double sum = 0.0;
        double fastest = DNF_VALUE;
        double slowest = -DNF_VALUE;
        std::size_t dnfs = 0;
        for (double v : window) {
            if (v == DNF_VALUE) {
                ++dnfs;
                continue;
            }
            sum += v;
            fastest = std::min(fastest, v);
            slowest = std::max(slowest, v);
        }
        if (dnfs > 1) return std::nullopt;
        sum -= fastest;
        if (dnfs == 0) sum -= slowest;
        return sum / static_cast<double>(n - 2);
    }

    const auto dnfs = static_cast<std::size_t>(std::count(window.begin(), window.end(), DNF_VALUE));
    if (dnfs > trim) return std::nullopt;

    std::array<double, 64> small{};
    std::vector<double> large;
    double* sorted = small.data();
    if (n > small.size()) {
        large.assign(window.begin(), window.end());
        sorted = large.data();
    } else {
        std::copy(window.begin(), window.end(), sorted);
    }
    std::sort(sorted, sorted + n);
    double sum = 0.0;
    for (std::size_t i = trim; i < n - trim; ++i) sum += sorted[i];
    return sum / static_cast<double>(n - 2 * trim);
}

double GraphModel::nice_step(double raw) {
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / mag;
    if (norm < 1.5) return mag;
    if (norm < 3.5) return 2.0 * mag;
    return 5.0 * mag;
}

NiceTicks GraphModel::_get_nice_ticks(double min, double max, int count) {
    if (!std::isfinite(min) || !std::isfinite(max) || count < 1) return {};
    if (!(min < max)) return {{min}, 1.0};
    const double step = nice_step((max - min) / count);
    if (!std::isfinite(step) || step <= 0.0) return {};

    // Ticks by index rather than by adding the step: at magnitudes where the step falls below
    // the precision of min, repeated additions would never pass max. The cap is above the
    // 1.5 * count + 1 ticks that the 1-2-5 rule can give.
    NiceTicks out;
    out.step = step;
    const double first = std::ceil(min / step) * step;
    const double limit = max + step * 0.001;
    const int cap = 2 * count + 2;
    for (int i = 0; i < cap; ++i) {
        const double tick = first + i * step;
        if (tick > limit) break;
        out.ticks.push_back(tick + 0.0);  // + 0.0 turns -0.0 into 0.0 for the labels
    }
    return out;
}

}  // namespace korvane
