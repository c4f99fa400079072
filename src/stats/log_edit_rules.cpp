#include "stats/log_edit_rules.h"

#include <cmath>

namespace korvane {

QString count_with_commas(std::int64_t count) {
    const bool negative = count < 0;
    QString digits = QString::number(negative ? -count : count);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

QString delete_question_text(std::int64_t count) {
    if (count > LONG_DELETE_ROWS)
        return QStringLiteral("Delete %1 logs?\n\nThis may take a moment for large amounts of data.")
            .arg(count_with_commas(count));
    return QStringLiteral("Delete %1 logs?").arg(count);
}

QString edit_time_initial_text(const SolveData& solve) { return QString::fromStdString(format_ms_3dp(solve.time_ms)); }

std::optional<std::int64_t> edit_time_entry_ms(const QString& text) {
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds <= 0.0) return std::nullopt;
    const double ms = std::round(seconds * 1000.0);
    // 0.0004 s is above 0 but rounds to no time at all.
    if (ms < 1.0 || ms > static_cast<double>(MAX_EDIT_TIME_MS)) return std::nullopt;
    return static_cast<std::int64_t>(ms);
}

}  // namespace korvane
