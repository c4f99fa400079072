/*
 * Converts between the period texts and seconds since the epoch, in local time. Each bound is
 * tried against the formats until one fits; a text that fits none leaves its bound open and is
 * noted for the warning. Ends carry a fraction just below one second, which period_field_text
 * floors away again.
 */
#include "stats/stats_period.h"

#include <QDateTime>

#include <cmath>

namespace korvane {

namespace {

// has_time decides whether the text is parsed as a date with time or as a bare date, which then
// gets its time from the kind of bound.
struct Format {
    const char* pattern;
    bool has_time;
};
// Single letters read one or two digits, so "2024/3/5 9:05" is read as well as "2024/03/05 09:05".
constexpr Format FORMATS[] = {
    {"yyyy/M/d H:m:s", true}, {"yyyy-M-d H:m:s", true}, {"yyyy/M/d H:m", true},
    {"yyyy-M-d H:m", true},   {"yyyy/M/d", false},      {"yyyy-M-d", false},
};

// The last microsecond of a second, so that an end names its whole second.
constexpr double END_OF_SECOND = 0.999999;

}  // namespace

// "2024/3/5" gives 00:00:00 of that day as a start and 23:59:59.999999 as an end.
std::optional<double> parse_period_bound(const QString& text, bool is_end) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return is_end ? std::numeric_limits<double>::infinity() : 0.0;
    for (const Format& f : FORMATS) {
        const QString pattern = QString::fromLatin1(f.pattern);
        QDateTime when;
        if (f.has_time) {
            when = QDateTime::fromString(trimmed, pattern);
        } else {
            const QDate day = QDate::fromString(trimmed, pattern);
            if (day.isValid()) when = QDateTime(day, is_end ? QTime(23, 59, 59) : QTime(0, 0), Qt::LocalTime);
        }
        // An impossible date such as 2024/2/30 is invalid under each pattern and ends as nullopt.
        if (!when.isValid()) continue;
        const double seconds = static_cast<double>(when.toSecsSinceEpoch());
        // Without the fraction, a solve stored at half past the last second would fall outside an
        // inclusive end.
        return is_end ? seconds + END_OF_SECOND : seconds;
    }
    return std::nullopt;
}

// A bound that fails keeps its open default, so one bad text does not discard the other.
StatsPeriod parse_stats_period(const QString& start_text, const QString& end_text) {
    StatsPeriod period;
    if (const auto start = parse_period_bound(start_text, false))
        period.start_ts = *start;
    else
        period.unreadable.append(QStringLiteral("Start: '%1'").arg(start_text.trimmed()));
    if (const auto end = parse_period_bound(end_text, true))
        period.end_ts = *end;
    else
        period.unreadable.append(QStringLiteral("End: '%1'").arg(end_text.trimmed()));
    return period;
}

QString period_warning_text(const StatsPeriod& period) {
    if (period.unreadable.isEmpty()) return {};
    return QStringLiteral("Could not parse: ") + period.unreadable.join(QStringLiteral(", ")) +
           QStringLiteral("\n\nSupported formats:\n"
                          "  YYYY/MM/DD or YYYY-MM-DD\n"
                          "  YYYY/MM/DD HH:MM or YYYY-MM-DD HH:MM\n"
                          "  YYYY/MM/DD HH:MM:SS or YYYY-MM-DD HH:MM:SS");
}

// The timestamp must be finite, as the infinity of an open end has no integer value. The text
// matches the first format, so parse_period_bound can read it back; as an end it covers the whole
// second again.
QString period_field_text(double timestamp) {
    const auto seconds = static_cast<qint64>(std::floor(timestamp));
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

}  // namespace korvane
