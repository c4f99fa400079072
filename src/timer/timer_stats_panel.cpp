/*
 * Builds the statistics panel as one rich-text string: a style block, a heading and a table with
 * the solve count followed by the chosen items. The solves are first narrowed to the counted
 * puzzle where needed, then to the limit, and the items are calculated from what remains. Nothing
 * is kept between calls.
 */
#include "timer/timer_stats_panel.h"

#include "stats/stats_calculator.h"

#include <vector>

namespace korvane {

namespace {

// Session names and item labels are free text, and a "<" in them would otherwise be read as
// markup.
QString esc(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

// Both texts must be escaped already. The two-argument arg() fills them in one pass, so a "%2"
// inside a label stays as it is.
QString row(const QString& label, const QString& value) {
    return QStringLiteral("<tr><td class=\"label\">%1</td><td class=\"value\">%2</td></tr>\n").arg(label, value);
}

}  // namespace

std::string cube_size_caption(CubeSizeCode code) {
    switch (code) {
    case -1: return "Square-1";
    case -2: return "Skewb";
    case -3: return "Pyraminx";
    default: return std::to_string(code) + "x" + std::to_string(code);
    }
}

QString build_timer_stats_html(const TimerStatsPanelInput& in) {
    // A counted total without solves passes this test, so a Cumulative tab with none of the chosen
    // puzzle still gets its named heading below.
    if (!in.has_tab || (in.solves.empty() && !in.counted_total)) return QStringLiteral("<h3>No Data</h3>");

    // Owns the copies the span may point to, so it has to live as long as the span.
    std::vector<SolveData> filtered;
    std::span<const SolveData> solves = in.solves;
    std::string suffix;
    if (in.cumulative) {
        // A counted total means the caller has already picked the solves by puzzle.
        if (!in.counted_total) {
            for (const auto& s : in.solves)
                if (s.cube_size == in.cumulative_size) filtered.push_back(s);
            solves = filtered;
        }
        suffix = " (" + cube_size_caption(in.cumulative_size) + ")";
    } else {
        suffix = " (" + in.tab_name + ")";
    }
    // Taken before the cut to the limit: 250 solves with a limit of 100 show as "100 (of 250)". A
    // limit of 0 cuts nothing.
    const std::size_t total = in.counted_total.value_or(solves.size());
    // Before the full load the total counts solves not read yet: never more than are here.
    if (in.limit > 0 && solves.size() > static_cast<std::size_t>(in.limit)) solves = solves.last(static_cast<std::size_t>(in.limit));

    // TimerStatsColumn searches the result for this h3 element to measure the heading alone; if it
    // finds none, long session names are no longer shortened.
    const QString heading = QStringLiteral("<h3>Stats%1</h3>\n").arg(esc(suffix));
    if (solves.empty()) return heading + QStringLiteral("<p>No Data</p>");

    const char* label_colour = in.dark_mode ? "#aaa" : "#666";
    const char* value_colour = in.dark_mode ? "#fff" : "#000";
    const char* heading_colour = in.dark_mode ? "#00BCD4" : "#00796B";
    const char* line_colour = in.dark_mode ? "#444" : "#ccc";

    QString html;
    html += QStringLiteral("<style>\n");
    // A row is one line: the column widens to its longest row instead ("1000 (of 20011)",
    // "Best Ao100").
    html += QStringLiteral(
                "td.label { text-align: left; color: %1; font-weight: normal; padding-right: 15px; white-space: nowrap; }\n")
                .arg(QLatin1String(label_colour));
    html += QStringLiteral("td.value { text-align: left; font-weight: bold; color: %1; white-space: nowrap; }\n")
                .arg(QLatin1String(value_colour));
    html += QStringLiteral("h3 { margin: 5px 0; color: %1; border-bottom: 1px solid %2; }\n")
                .arg(QLatin1String(heading_colour), QLatin1String(line_colour));
    html += QStringLiteral("table { width: 100%; margin-bottom: 0px; }\n");
    html += QStringLiteral("</style>\n");
    html += heading;
    html += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\">\n");

    const QString count = total == solves.size() ? QString::number(solves.size())
                                                 : QStringLiteral("%1 (of %2)").arg(solves.size()).arg(total);
    html += row(QStringLiteral("Solves"), count);
    for (const auto& item : in.items) {
        if (item.type == "separator") {
            html += StatsCalculator::separator_row_html(QLatin1String(value_colour));
            continue;
        }
        // Items see only the solves left after the cut, so a limit of 50 leaves an average over
        // 100 with 50 solves.
        html += row(esc(item.label_or_unknown()), esc(StatsCalculator::calculate_custom_item(solves, item)));
    }
    html += QStringLiteral("</table>");
    return html;
}

}  // namespace korvane
