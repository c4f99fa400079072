/*
 * Builds the rich-text lines of the chat views and the rows of the friend list, and decides
 * whether typed input may go out. Text from outside runs through visible_server_text() first; the
 * chat lines then HTML-escape it and only after that wrap it in styled spans, so markup in a name
 * or message shows as plain characters. Sending has two separate gates: chat_send_refusal() looks
 * at the content and the connection, while ChatPace looks at the timing. ChatPace holds the only
 * state that lasts between calls; the other functions work from their arguments alone, and
 * append_chat_line() changes just the buffer it is handed.
 */
#include "online/chat_line.h"

#include "core/translation_manager.h"
#include "online/visible_server_text.h"
#include "storage/account_names.h"

#include <QDateTime>

#include <algorithm>

namespace korvane {

namespace {

const QString GREY = QStringLiteral("#888");
const QString DM_PURPLE = QStringLiteral("#CC66FF");
const QString OWN_BLUE = QStringLiteral("#4488FF");

// Style and body go in as they are, so callers escape the body first. Passing both to one arg()
// call matters: Qt fills the two places in a single pass, and a "%1" typed in a chat message stays
// literal instead of being replaced.
QString span(const QString& style, const QString& body) {
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(style, body);
}

QString size_style(int font_size) { return QStringLiteral("font-size: %1px;").arg(font_size); }

}  // namespace

void append_chat_line(QStringList& buffer, const QString& line) {
    buffer.append(line);
    // With 2003 lines in the buffer the excess is 3 and the three oldest go in one removal; at or
    // below the limit it is zero or negative and nothing is dropped.
    const qsizetype excess = buffer.size() - CHAT_BUFFER_MAX_LINES;
    if (excess > 0) buffer.remove(0, excess);
}

std::optional<QString> chat_send_refusal(const QString& input, bool connected) {
    if (!connected) return korvane::tr("online_disconnected");
    // The server counts characters, not UTF-16 units: an emoji is one.
    if (input.toUcs4().size() > CHAT_MESSAGE_MAX_CHARS)
        return korvane::tr("online_chat_too_long").replace(QStringLiteral("{max}"), QString::number(CHAT_MESSAGE_MAX_CHARS));
    // The server's own rule for what others read, so that it never has to refuse a line
    // its sender already saw as sent. Commands other than /announce go to the server only.
    if (!input.startsWith(QLatin1Char('/'))) {
        if (has_hidden_text_characters(input.toStdString())) return korvane::tr("server_refusal_hidden_in_message");
        return std::nullopt;
    }
    // Without a space indexOf() gives -1, and left(-1) returns the whole input. A bare "/announce"
    // therefore matches the command name, and the blank >= 0 test is what keeps it from being
    // examined for a text it does not have.
    const qsizetype blank = input.indexOf(QLatin1Char(' '));
    if (input.left(blank).toLower() == QLatin1String("/announce") && blank >= 0 &&
        has_hidden_text_characters(input.mid(blank + 1).trimmed().toStdString()))
        return korvane::tr("server_refusal_hidden_in_announcement");
    return std::nullopt;
}

std::optional<QString> chat_unsent_text(ChatSent sent) {
    switch (sent) {
    case ChatSent::SENT: return std::nullopt;
    case ChatSent::NOT_CONNECTED: return korvane::tr("online_disconnected");
    case ChatSent::TOO_FAST: return korvane::tr("online_chat_too_fast");
    }
    return std::nullopt;
}

// A token bucket with fractional credit. Five lines at time 0 use up the burst; a try at 600 ms
// finds 0.5 and is refused, but the 0.5 stays, so a try at 1200 ms reaches 1.0 and passes.
bool ChatPace::take(std::int64_t now_ms) {
    if (_at_ms) {
        // A time earlier than the last one counts as no time gone, so the credit can never shrink
        // through the clock.
        const std::int64_t gone = now_ms > *_at_ms ? now_ms - *_at_ms : 0;
        _lines = std::min<double>(BURST, _lines + static_cast<double>(gone) / static_cast<double>(REFILL_MS));
    }
    // Moved forward on a refused try too: the credit up to now_ms is already added above, and
    // keeping the old time would add the same span again on the next call.
    _at_ms = now_ms;
    if (_lines < 1.0) return false;
    _lines -= 1.0;
    return true;
}

QString chat_time_text(std::int64_t timestamp_ms) {
    if (timestamp_ms == 0) return {};
    return QDateTime::fromMSecsSinceEpoch(timestamp_ms).toLocalTime().toString(QStringLiteral("HH:mm"));
}

// A sent DM is tested before a received one, and both before is_mine, so is_mine has no effect on
// a DM line. The name of a sent DM is blue like an own channel line; that of a received DM takes
// the purple of its tag.
QString format_chat_html(const QString& time_text, const QString& name, const QString& message, bool is_mine,
                         int font_size, const QString& dm_target, const QString& dm_from) {
    const QString size = size_style(font_size);
    QString line = span(QStringLiteral("color: %1; %2").arg(GREY, size),
                        QLatin1Char('[') + time_text.toHtmlEscaped() + QLatin1Char(']'));
    line += QLatin1Char(' ');

    QString name_color;  // empty: the view's own text colour
    if (!dm_target.isEmpty()) {
        line += span(QStringLiteral("color: %1; font-style: italic; %2").arg(DM_PURPLE, size),
                     QString::fromUtf8("[DM → ") + visible_server_text(dm_target).toHtmlEscaped() + QLatin1Char(']'));
        line += QLatin1Char(' ');
        name_color = OWN_BLUE;
    } else if (!dm_from.isEmpty()) {
        line += span(QStringLiteral("color: %1; font-style: italic; %2").arg(DM_PURPLE, size),
                     QString::fromUtf8("[DM ← ") + visible_server_text(dm_from).toHtmlEscaped() + QLatin1Char(']'));
        line += QLatin1Char(' ');
        name_color = DM_PURPLE;
    } else if (is_mine) {
        name_color = OWN_BLUE;
    }
    const QString name_style = name_color.isEmpty()
                                   ? QStringLiteral("font-weight: bold; %1").arg(size)
                                   : QStringLiteral("color: %1; font-weight: bold; %2").arg(name_color, size);
    line += span(name_style, visible_server_text(name).toHtmlEscaped());
    line += span(size, QStringLiteral(": ") + visible_server_text(message).toHtmlEscaped());
    return line;
}

// Only the text is escaped. The colour goes into the style attribute as given, so pass a CSS
// colour chosen by the program, not received text.
QString chat_notice_html(const QString& text, const QString& color, int font_size) {
    return span(QStringLiteral("color: %1; %2").arg(color, size_style(font_size)), visible_server_text(text).toHtmlEscaped());
}

bool is_admin_login_command(const QString& input) {
    static const QString command = QStringLiteral("/login");
    if (input.compare(command, Qt::CaseInsensitive) == 0) return true;
    // The size test comes first because at() needs a character behind the command. "/login x"
    // matches, "/loginx" does not.
    return input.size() > command.size() && input.startsWith(command, Qt::CaseInsensitive) &&
           input.at(command.size()).isSpace();
}

// The text is not HTML-escaped, unlike the chat lines, so it is meant for a view that shows plain
// text.
FriendRow friend_row(const FriendEntry& entry) {
    struct Status {
        const char* value;
        const char* key;
        const char* color;
    };
    static constexpr Status statuses[] = {
        {"lobby", "online_friend_lobby", "#55FF55"},
        {"in_room", "online_friend_in_room", "#4488FF"},
        {"battling", "online_friend_battling", "#FF5555"},
        {"offline", "online_friend_offline", "#888888"},
    };
    // Starting values for a status that is not in the table: its own text is shown, in grey. A
    // match in the loop replaces both.
    QString status_text = visible_server_text(entry.status);
    QString color = QStringLiteral("#888888");
    for (const Status& s : statuses) {
        if (entry.status == s.value) {
            status_text = korvane::tr(s.key);
            color = QString::fromLatin1(s.color);
        }
    }
    const QString name = visible_server_text(entry.display_name.empty() ? entry.user_id : entry.display_name);
    QString text = QString::fromUtf8(entry.online ? "🟢" : "⚫") + QLatin1Char(' ') + name +
                   QStringLiteral(" - ") + status_text;
    // A room name that comes with any other status, such as "lobby", is left out.
    if (!entry.room_name.empty() && (entry.status == "in_room" || entry.status == "battling"))
        text += QStringLiteral(" (") + visible_server_text(entry.room_name) + QLatin1Char(')');
    return {text, color};
}

}  // namespace korvane
