// The period filter of the Stats tab: the Start and End texts read as local
// times, and the texts written back from a selection of solves.
#pragma once

#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

namespace korvane {

struct StatsPeriod {
    double start_ts = 0.0;                                    // 0: open
    double end_ts = std::numeric_limits<double>::infinity();  // inclusive; +infinity: open
    // "Start: '{text}'" and/or "End: '{text}'" for each text that matched no
    // format; its bound is left open.
    QStringList unreadable;
};

// One bound, trimmed: empty means open (nullopt is only for a text that
// matches no format). Formats, tried in order: yyyy/MM/dd HH:mm:ss,
// yyyy-MM-dd HH:mm:ss, the same without seconds, and the date alone; month,
// day, hours, minutes and seconds may have one digit. An end is inclusive: a
// date alone stands for the last microsecond of that day, a time for the last
// microsecond of its second.
std::optional<double> parse_period_bound(const QString& text, bool is_end);

StatsPeriod parse_stats_period(const QString& start_text, const QString& end_text);

// The "Date Format Error" box's text for the unreadable bounds; empty when both were read.
QString period_warning_text(const StatsPeriod& period);

// A stored timestamp as the fields take it: local "yyyy/MM/dd HH:mm:ss", the
// fraction of the second dropped.
QString period_field_text(double timestamp);

}  // namespace korvane
