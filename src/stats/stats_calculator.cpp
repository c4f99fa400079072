/*
 * Turns lists of solves into display texts: means, a median, a deviation, trimmed averages, best
 * windows and the HTML table that shows them. DNFs are filtered out first, and the number of times
 * left decides between a time, "DNF" and "-". The current mean and average are computed here from
 * the last n solves, while the search for a best window goes to window_search with the size and
 * trim worked out here. calculate_custom_item picks the calculation for one panel item, and the
 * HTML builder falls back on it for labels that have no calculated text yet.
 */
#include "stats/stats_calculator.h"

#include "core/time_text.h"
#include "stats/window_search.h"

#include <QUrl>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvane {

namespace {

using Wide = __int128;

// Keeps the list's order and leaves the DNFs out, so a result shorter than the input tells a
// caller how many there were.
std::vector<std::int64_t> valid_values(StatsCalculator::Solves solves) {
    std::vector<std::int64_t> values;
    values.reserve(solves.size());
    for (const auto& s : solves)
        if (const auto v = s.final_time_ms()) values.push_back(*v);
    return values;
}

// The mean of whole-ms values, truncated toward zero.
std::int64_t truncated_mean(Wide sum, std::int64_t count) {
    // The count must not be 0; callers return before this on an empty list. The narrowing loses
    // nothing, since a mean lies between the smallest and the largest value.
    return static_cast<std::int64_t>(sum / count);
}

// Window size from an item or caller; nothing below 1 is a window.
std::optional<std::size_t> window_size(long long n, std::size_t available) {
    if (n < 1) return std::nullopt;
    // Unsigned only after the check above: a negative n would otherwise turn into a huge size.
    const auto size = static_cast<unsigned long long>(n);
    if (size > available) return std::nullopt;
    return static_cast<std::size_t>(size);
}

// Kept-part sum and size of a trimmed window; absent as _calculate_ao_val describes.
struct KeptPart {
    // 128 bits wide, so that adding up many 64-bit times cannot overflow before the division.
    Wide sum = 0;
    std::int64_t count = 0;
};

// Sorts the times and adds up those left after dropping trim solves at each end. With n 5, trim 1
// and the solves 12000, DNF, 10000, 11000, 13000, the DNF is the slowest one dropped and 10000 the
// fastest, so the sum is 36000 and the count 3.
std::optional<KeptPart> trimmed_part(StatsCalculator::Solves window, long long n, long long trim) {
    if (n < 1 || trim < 0 || window.size() != static_cast<unsigned long long>(n)) return std::nullopt;
    const auto t = static_cast<std::size_t>(trim);
    std::vector<std::int64_t> values = valid_values(window);
    const std::size_t dnfs = window.size() - values.size();
    // A DNF beyond the trim would land in the kept part, and the loop below would read past the
    // end of the times.
    if (dnfs > t) return std::nullopt;
    // Nothing would be kept. This also holds off the unsigned subtractions below, which would wrap
    // for a trim larger than the window.
    if (2 * t >= window.size()) return std::nullopt;
    // DNFs sort after every time; with at most t of them, the kept part holds times only.
    std::sort(values.begin(), values.end());
    KeptPart part;
    for (std::size_t i = t; i < window.size() - t; ++i) part.sum += values[i];
    part.count = static_cast<std::int64_t>(window.size() - 2 * t);
    return part;
}

// Filled by position in generate_stats_html_from_calculated. All members have the same type, so a
// changed order here swaps colours without a compile error.
struct HtmlColours {
    const char* link;
    const char* label;
    const char* value;
    const char* heading;
    const char* heading_line;
};

}  // namespace

std::string StatsCalculator::format_time(std::optional<std::int64_t> ms) {
    if (!ms) return "DNF";
    return average_time_text(*ms);
}

std::string StatsCalculator::format_single(std::optional<std::int64_t> ms) {
    if (!ms) return "DNF";
    return single_time_text(*ms);
}

// DNFs are skipped and do not turn the mean into "DNF"; a list of nothing but DNFs gives "-", like
// an empty one.
std::string StatsCalculator::calculate_mean(Solves solves) {
    const auto values = valid_values(solves);
    if (values.empty()) return "-";
    Wide sum = 0;
    for (auto v : values) sum += v;
    return format_time(truncated_mean(sum, static_cast<std::int64_t>(values.size())));
}

// Needs only the middle, so it partitions instead of sorting. For 12000, 9000, 11001, 10000 the
// upper middle is 11001 and the lower 10000, and their mean is 10500 ms after truncation.
std::string StatsCalculator::calculate_median(Solves solves) {
    auto values = valid_values(solves);
    if (values.empty()) return "-";
    const std::size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid), values.end());
    const std::int64_t upper = values[mid];
    if (values.size() % 2 == 1) return format_time(upper);
    // nth_element left nothing larger than the upper middle in front of it, so the largest value
    // there is the lower middle.
    const std::int64_t lower = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(mid));
    return format_time(truncated_mean(static_cast<Wide>(lower) + upper, 2));
}

// Works in seconds and divides by the number of times, not by one less: 9000 and 11000 ms have the
// mean 10, squares adding up to 2, and give "1.00".
std::string StatsCalculator::calculate_std_dev(Solves solves) {
    const auto values = valid_values(solves);
    if (values.size() < 2) return "-";
    double mean = 0.0;
    for (auto v : values) mean += static_cast<double>(v) / 1000.0;
    mean /= static_cast<double>(values.size());
    double squares = 0.0;
    for (auto v : values) {
        const double d = static_cast<double>(v) / 1000.0 - mean;
        squares += d * d;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", std::sqrt(squares / static_cast<double>(values.size())));
    return buf;
}

std::string StatsCalculator::get_best(Solves solves) {
    const auto values = valid_values(solves);
    if (values.empty()) return "-";
    return format_single(*std::min_element(values.begin(), values.end()));
}

std::string StatsCalculator::get_worst(Solves solves) {
    const auto values = valid_values(solves);
    // No times but some solves means that they are all DNFs. get_best answers "-" for the same
    // list.
    if (values.empty()) return solves.empty() ? "-" : "DNF";
    return format_single(*std::max_element(values.begin(), values.end()));
}

// The division takes over at 24 but still gives 1 up to 39; 40 is the first size that trims 2, 100
// trims 5 and 1000 trims 50. The result stays below half of n, so an average keeps at least one
// solve.
std::size_t StatsCalculator::trim(std::size_t n) {
    if (n < 5) return 0;
    if (n < 24) return 1;
    return n / 20;
}

// Mean of the last n solves. For 10000, DNF, 11000 the result is "DNF", or the mean of the two
// times, 10500 ms, with exclude_dnf. Only a window without any time is "DNF" in both cases.
std::string StatsCalculator::calculate_mo(Solves solves, long long n, bool exclude_dnf) {
    const auto size = window_size(n, solves.size());
    if (!size) return "-";
    const Solves window = solves.last(*size);
    const auto values = valid_values(window);
    if (values.empty() || (!exclude_dnf && values.size() != window.size())) return "DNF";
    Wide sum = 0;
    for (auto v : values) sum += v;
    const std::int64_t mean = truncated_mean(sum, static_cast<std::int64_t>(values.size()));
    // A mean of one is that single solve.
    return *size == 1 ? format_single(mean) : format_time(mean);
}

// Gives "-" when no window qualifies, where calculate_mo says "DNF" for its single window.
std::string StatsCalculator::calculate_best_mo(Solves solves, long long n, bool exclude_dnf) {
    const auto size = window_size(n, solves.size());
    if (!size) return "-";
    const auto best = window_search::best_mean(window_search::Series::from_solves(solves), *size, exclude_dnf);
    if (!best.found) return "-";
    return *size == 1 ? format_single(best.value_ms) : format_time(best.value_ms);
}

std::string StatsCalculator::calculate_ao(Solves solves, long long n) {
    const auto size = window_size(n, solves.size());
    if (!size) return "-";
    return _calculate_ao_subset(solves.last(*size), n);
}

std::string StatsCalculator::calculate_best_ao(Solves solves, long long n) {
    const auto size = window_size(n, solves.size());
    if (!size) return "-";
    const auto best =
        window_search::best_trimmed_average(window_search::Series::from_solves(solves), *size, trim(*size));
    return best.found ? format_time(best.value_ms) : "-";
}

// An n that does not match the window is "-". After that check, trimmed_part can only fail on too
// many DNFs, because trim keeps something of a window of any size; hence "DNF".
std::string StatsCalculator::_calculate_ao_subset(Solves window, long long n) {
    if (n < 1 || window.size() != static_cast<unsigned long long>(n)) return "-";
    const auto part = trimmed_part(window, n, static_cast<long long>(trim(window.size())));
    if (!part) return "DNF";
    // Integer division: the same truncation as of the exact mean, with no rounding on the way.
    return format_time(truncated_mean(part->sum, part->count));
}

// Takes the trim from the caller instead of deriving it from n, and keeps the fraction of a
// millisecond that the text versions cut off.
std::optional<double> StatsCalculator::_calculate_ao_val(Solves window, long long n, long long trim) {
    const auto part = trimmed_part(window, n, trim);
    if (!part) return std::nullopt;
    return static_cast<double>(part->sum) / static_cast<double>(part->count);
}

// The item's type string selects the calculation; an unknown type, or a window type with n below
// 1, gives "-".
std::string StatsCalculator::calculate_custom_item(Solves solves, const CustomStatsItem& item) {
    const std::string& type = item.type;
    const long long n = item.n_or_zero();
    const bool best = item.best();
    if (type == "mo" || type == "ao") {
        if (n < 1) return "-";
        // Best windows of the panels look at the latest solves only, to stay cheap on every solve.
        const Solves scanned =
            best && n > 1 && solves.size() > CUSTOM_BEST_SCAN_LIMIT ? solves.last(CUSTOM_BEST_SCAN_LIMIT) : solves;
        if (type == "mo") {
            const bool exclude_dnf = !item.dnf_counts();
            // The best mean of one is the best single, taken from the whole list. get_best skips
            // DNFs anyway, so exclude_dnf makes no difference.
            if (best && n == 1) return get_best(solves);
            return best ? calculate_best_mo(scanned, n, exclude_dnf) : calculate_mo(solves, n, exclude_dnf);
        }
        return best ? calculate_best_ao(scanned, n) : calculate_ao(solves, n);
    }
    if (type == "mean") return calculate_mean(solves);
    if (type == "stddev") return calculate_std_dev(solves);
    if (type == "worst") return get_worst(solves);
    // Counts DNFs too, and only the solves passed in.
    if (type == "count") return std::to_string(solves.size());
    return "-";
}

// The search of calculate_best_ao, returned as a number and a start index instead of a text. An
// aborted search looks the same as one that found nothing, so a caller has to ask its own check
// which it was.
BestWindow StatsCalculator::calculate_best_ao_sliding(Solves solves, long long n, const AbortCheck& abort) {
    const auto size = window_size(n, solves.size());
    if (!size) return {};
    const auto best =
        window_search::best_trimmed_average(window_search::Series::from_solves(solves), *size, trim(*size), abort);
    if (!best.found) return {};
    return {best.value_ms, best.start};
}

BestWindow StatsCalculator::calculate_best_mo_sliding(Solves solves, long long n, const AbortCheck& abort) {
    const auto size = window_size(n, solves.size());
    if (!size) return {};
    const auto best = window_search::best_mean(window_search::Series::from_solves(solves), *size, false, abort);
    if (!best.found) return {};
    return {best.value_ms, best.start};
}

std::vector<BestWindow> StatsCalculator::calculate_best_windows(Solves solves, std::span<const BestWindowQuery> queries,
                                                               const AbortCheck& abort) {
    // Entries start out absent, and a query whose window does not fit the list is left that way,
    // so results[i] belongs to queries[i].
    std::vector<BestWindow> results(queries.size());
    const window_search::Series series = window_search::Series::from_solves(solves);
    // Only averages that trim more than one per side walk over ranks.
    const bool ranked = std::any_of(queries.begin(), queries.end(), [&](const BestWindowQuery& q) {
        const auto size = window_size(q.n, solves.size());
        return size && !q.mean && trim(*size) > 1;
    });
    // Built once for all queries, and only if some average has n of 40 or more; otherwise it stays
    // empty and is not passed to a search.
    const window_search::Ranking ranking = ranked ? window_search::Ranking::of(series) : window_search::Ranking{};
    for (std::size_t i = 0; i < queries.size(); ++i) {
        const auto size = window_size(queries[i].n, solves.size());
        if (!size) continue;
        const std::size_t t = trim(*size);
        // With a ranking at hand the searches take the value range from it instead of a pass.
        window_search::Result best;
        if (queries[i].mean)
            best = ranked ? window_search::best_mean(series, ranking, *size, false, abort)
                          : window_search::best_mean(series, *size, false, abort);
        else
            best = ranked ? window_search::best_trimmed_average(series, ranking, *size, t, abort)
                          : window_search::best_trimmed_average(series, *size, t, abort);
        // Results already found are dropped as well, so a caller never gets a partly filled list.
        if (best.aborted) return std::vector<BestWindow>(queries.size());
        if (best.found) results[i] = {best.value_ms, best.start};
    }
    return results;
}

// The row spans both columns of the label and value table. The colour goes into the markup
// unescaped, so it has to be a plain CSS colour such as "#fff".
QString StatsCalculator::separator_row_html(const QString& colour) {
    return QStringLiteral("<tr><td colspan=\"2\" style=\"padding-top: 5px; padding-bottom: 5px;\">"
                          "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
                          "<td style=\"background-color: %1; font-size: 2px;\">&nbsp;</td>"
                          "</tr></table></td></tr>\n")
        .arg(colour);
}

QString StatsCalculator::stat_link_target(std::string_view label) {
    // Everything but letters, digits, '-' and '_' is encoded, so no href can be read as a scheme,
    // a fragment or a path step.
    const QByteArray utf8(label.data(), static_cast<qsizetype>(label.size()));
    // The encoded text is plain ASCII, so Latin-1 loses nothing: "Best Ao5" becomes "Best%20Ao5".
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromUtf8(utf8), QByteArray(), "._~"));
}

std::string StatsCalculator::label_from_stat_link(const QString& target) {
    return QUrl::fromPercentEncoding(target.toUtf8()).toStdString();
}

std::string StatsCalculator::label_from_stat_link(const QUrl& target) {
    // Fully encoded keeps the escapes for the single decoding step: a label "%41" travels as
    // "%2541" and comes back as "%41", where decoding twice would make it "A".
    return label_from_stat_link(target.toString(QUrl::FullyEncoded));
}

// The count is used for the heading and the empty case only; it may exceed the size of solves,
// which can be a recent part of the history. A row's texts must go in through one arg call with
// several arguments: chained calls would take the "%20" of an encoded label for a place marker.
QString StatsCalculator::generate_stats_html_from_calculated(long long count, const CalculatedStats& calculated_stats,
                                                             std::optional<Solves> solves,
                                                             const StatsHtmlOptions& options) {
    if (count == 0) return QStringLiteral("<h3>No Data</h3>");
    const HtmlColours c = options.dark_mode ? HtmlColours{"#fff", "#aaa", "#fff", "#00BCD4", "#444"}
                                            : HtmlColours{"#333", "#666", "#000", "#00796B", "#ccc"};
    QString html;
    html += QStringLiteral("<style>\n");
    html += QStringLiteral("td.label { text-align: left; color: %1; font-weight: normal; padding-right: 15px; }\n")
                .arg(c.label);
    html += QStringLiteral("td.value { text-align: right; font-weight: bold; color: %1; }\n").arg(c.value);
    html += QStringLiteral("h3 { margin: 5px 0; color: %1; border-bottom: 1px solid %2; }\n")
                .arg(c.heading, c.heading_line);
    html += QStringLiteral("table { width: 100%; margin-bottom: 0px; }\n");
    html += QStringLiteral("a:hover { color: %1; text-decoration: underline; }\n").arg(c.heading);
    html += QStringLiteral("</style>\n");
    html += QStringLiteral("<h3>Stats (%1)</h3>\n").arg(count);
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">\n");
    for (const auto& item : options.custom_stats_items) {
        if (item.type == "separator") {
            html += separator_row_html(c.value);
            continue;
        }
        const std::string label = item.label_or_unknown();
        std::string value;
        // A calculated text wins over a fresh calculation, so an item whose label equals that of a
        // built-in statistic shows the built-in value.
        if (const auto it = calculated_stats.find(label); it != calculated_stats.end()) value = it->second;
        else if (solves) value = calculate_custom_item(*solves, item);
        else value = "-";
        // Labels and values are user text: escaped as cell text, percent-encoded as the href.
        html += QStringLiteral("<tr><td class=\"label\">%1</td><td class=\"value\">"
                               "<a href=\"%2\" style=\"color: %3; text-decoration: none;\">%4</a></td></tr>\n")
                    .arg(QString::fromStdString(label).toHtmlEscaped(), stat_link_target(label), c.link,
                         QString::fromStdString(value).toHtmlEscaped());
    }
    html += QStringLiteral("</table>");
    return html;
}

}  // namespace korvane
