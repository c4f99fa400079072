#include "online/server_reason_text.h"

#include "core/translation_manager.h"
#include "core/translation_table.h"
#include "online/visible_server_text.h"

#include <QRegularExpression>

#include <array>
#include <string_view>
#include <vector>

namespace korvane {

namespace {

// Rows of the interface whose English text the server also sends as a refusal. Every row
// named "server_refusal_..." is one as well.
constexpr std::array<std::string_view, 6> SERVER_REASON_KEYS = {
    "online_wrong_password", "online_name_taken", "online_login_slowed",
    "online_room_full",      "online_no_spectators", "online_chat_too_fast"};
constexpr std::string_view REFUSAL_PREFIX = "server_refusal_";

// Placeholders of numbers; any other placeholder is a text the server repeated from the
// request (a name, a command).
bool is_number_placeholder(const QString& name) {
    return name == QLatin1String("max") || name == QLatin1String("count") || name == QLatin1String("seconds");
}

// One refusal the server may send: the English pattern made into a whole-text match, the
// names of its placeholders in order, and the key of the user's text.
struct ReasonShape {
    std::string_view key;
    QRegularExpression match;
    QStringList placeholders;
};

ReasonShape shape_of(std::string_view key, const QString& english) {
    static const QRegularExpression placeholder(QStringLiteral(R"(\{([a-z_]+)\})"));
    QString pattern = QStringLiteral("^");
    QStringList names;
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(english); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        pattern += QRegularExpression::escape(english.mid(at, m.capturedStart() - at));
        names << m.captured(1);
        pattern += is_number_placeholder(m.captured(1)) ? QStringLiteral("(\\d{1,9})") : QStringLiteral("(.+)");
        at = m.capturedEnd();
    }
    pattern += QRegularExpression::escape(english.mid(at)) + QStringLiteral("$");
    return {key, QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption), names};
}

const std::vector<ReasonShape>& reason_shapes() {
    static const std::vector<ReasonShape> shapes = [] {
        std::vector<ReasonShape> out;
        const auto add = [&](std::string_view key) {
            if (const char* english = TranslationManager::lookup("en", key))
                out.push_back(shape_of(key, QString::fromUtf8(english)));
        };
        for (const std::string_view key : SERVER_REASON_KEYS) add(key);
        for (std::size_t i = 0; i < translation_data::ROW_COUNT; ++i) {
            const std::string_view key = translation_data::ROWS[i].key;
            if (key.substr(0, REFUSAL_PREFIX.size()) == REFUSAL_PREFIX) add(key);
        }
        return out;
    }();
    return shapes;
}

}  // namespace

QString localised_server_reason(const std::string& reason) {
    const QString text = QString::fromStdString(reason);
    for (const ReasonShape& shape : reason_shapes()) {
        const QRegularExpressionMatch m = shape.match.match(text);
        if (!m.hasMatch()) continue;
        // One pass over the user's text, so that a repeated name holding "{...}" stays as it is.
        static const QRegularExpression placeholder(QStringLiteral(R"(\{([a-z_]+)\})"));
        const QString pattern = korvane::tr(shape.key);
        QString shown;
        qsizetype at = 0;
        for (auto it = placeholder.globalMatch(pattern); it.hasNext();) {
            const QRegularExpressionMatch p = it.next();
            shown += pattern.mid(at, p.capturedStart() - at);
            at = p.capturedEnd();
            const qsizetype index = shape.placeholders.indexOf(p.captured(1));
            if (index < 0) continue;
            const QString value = m.captured(static_cast<int>(index + 1));
            // A repeated name is the server's text like any other.
            shown += is_number_placeholder(p.captured(1)) ? value : visible_server_text(value);
        }
        shown += pattern.mid(at);
        return shown;
    }
    return visible_server_text(reason);
}

}  // namespace korvane
