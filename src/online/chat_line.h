#pragma once

#include "protocol/online_payloads.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace korvane {

// The chat lines of the lobby and of the room chat: one rich-text line per message, with
// every outside part (names, message texts, error texts) HTML-escaped so that it shows as
// plain text. Pure logic; the views only append what is built here.

// Lines kept per chat buffer; older lines drop first, so a talkative server cannot grow
// memory without bound. The chat view holds no more blocks than that either.
inline constexpr int CHAT_BUFFER_MAX_LINES = 2000;

// Appends a line, dropping the oldest lines beyond CHAT_BUFFER_MAX_LINES.
void append_chat_line(QStringList& buffer, const QString& line);

// "HH:MM" of the local time for an epoch-milliseconds time stamp; empty for 0.
QString chat_time_text(std::int64_t timestamp_ms);

// One chat line: "[time]", the DM tag, the bold name, ": " and the message, all at
// font_size pixels. dm_target names the peer of a sent DM, dm_from the sender of a
// received one; both empty for a channel line. The DM tags win over the own-line colour.
QString format_chat_html(const QString& time_text, const QString& name, const QString& message,
                         bool is_mine, int font_size, const QString& dm_target = {},
                         const QString& dm_from = {});

// A line of the lobby's own (a warning, a notice): the text escaped, in one colour.
QString chat_notice_html(const QString& text, const QString& color, int font_size);

// The longest chat message, in characters (code points), that the battle server relays;
// it refuses a longer one.
inline constexpr int CHAT_MESSAGE_MAX_CHARS = 500;

// Why typed chat input (already trimmed) cannot go out now: no connection stands, the
// message is longer than the server takes, or it (or the text of an /announce) holds a
// character that the server refuses in what others read (a zero-width space, a
// right-to-left override), in the server's words. Nothing when it can. Refused input stays where
// the user typed it, so nothing typed is lost.
std::optional<QString> chat_send_refusal(const QString& input, bool connected);

// The pace of one connection's chat lines. The battle server takes a burst of 5 lines and
// then one a second, and answers a faster line with an error after the sender had already
// seen it as sent. The client keeps the same burst and a slightly slower refill, so that
// lines bunched together on the way still pass the server. Commands (a line starting
// with "/") are not paced by the server and do not count here either.
class ChatPace {
public:
    static constexpr int BURST = 5;
    static constexpr std::int64_t REFILL_MS = 1200;

    // Whether a line may go out at now_ms (monotonic); counts it when so.
    bool take(std::int64_t now_ms);
    // A new connection starts with a full burst.
    void reset() { *this = ChatPace(); }

private:
    double _lines = BURST;
    std::optional<std::int64_t> _at_ms;
};

// What became of a chat line handed to the network client.
enum class ChatSent { SENT, NOT_CONNECTED, TOO_FAST };
// Why a line did not go out, for the notice under it; nothing for a line sent.
std::optional<QString> chat_unsent_text(ChatSent sent);

// Whether typed chat input (already trimmed) is the administrator login command, "/login"
// alone or followed by white space (a pasted tab too), in any case. Such input carries a password: it is never
// sent, shown or buffered as typed.
bool is_admin_login_command(const QString& input);

// How a friend shows in the friend list: "{dot} {display name} - {status}", the room in
// brackets while the friend is in one, and the colour of the status.
struct FriendRow {
    QString text;
    QString color;
};
FriendRow friend_row(const FriendEntry& entry);

}  // namespace korvane
