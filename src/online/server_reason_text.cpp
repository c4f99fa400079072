#include "online/server_reason_text.h"

#include "core/translation_manager.h"
#include "online/visible_server_text.h"

#include <QRegularExpression>

#include <array>
#include <string_view>

namespace korvane {

namespace {

// The rows whose English text the server sends as a refusal.
constexpr std::array<std::string_view, 3> SERVER_REASON_KEYS = {
    "online_wrong_password", "online_name_taken", "online_login_slowed"};

}  // namespace

QString localised_server_reason(const std::string& reason) {
    const QString text = QString::fromStdString(reason);
    for (const std::string_view key : SERVER_REASON_KEYS) {
        const char* english = TranslationManager::lookup("en", key);
        if (!english) continue;
        const QString pattern = QString::fromUtf8(english);
        const QString seconds = QStringLiteral("{seconds}");
        const qsizetype at = pattern.indexOf(seconds);
        if (at < 0) {
            if (text == pattern) return korvane::tr(key);
            continue;
        }
        const QRegularExpression shape(QStringLiteral("^") + QRegularExpression::escape(pattern.left(at)) +
                                       QStringLiteral("(\\d{1,6})") +
                                       QRegularExpression::escape(pattern.mid(at + seconds.size())) + QStringLiteral("$"));
        const QRegularExpressionMatch m = shape.match(text);
        if (m.hasMatch()) return korvane::tr(key).replace(seconds, m.captured(1));
    }
    return visible_server_text(reason);
}

}  // namespace korvane
