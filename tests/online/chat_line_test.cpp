// The chat line: what each kind of line reads and how it is coloured, outside text shown
// literally, the buffer cap, the administrator command and the friend rows.
#include "online/chat_line.h"

#include "core/translation_manager.h"

#include <QDateTime>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace korvane {
namespace {

// What a rich-text view shows for a line.
QString shown_text(const QString& html) {
    // Parses the line as a rich-text view would. Tags that take effect vanish from the plain text
    // and escaped ones come back as typed, so comparing with the raw input shows whether escaping
    // worked.
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

// Looks at the parsed document, not the HTML string: an image that took effect is a text fragment
// with an image format, whereas an escaped tag is just characters.
bool has_image(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) return true;
    return false;
}

TEST(ChatLine, each_kind_of_line_reads_and_colours_as_it_should) {
    // An empty dm_target and dm_from mean an ordinary room line. name_style is the complete style
    // attribute, so for another user it also proves that no colour was added.
    struct Case {
        const char* name;
        bool is_mine;
        const char* dm_target;
        const char* dm_from;
        const char* shown;
        const char* name_style;  // the style of the bold name
        bool dm_tag;
    };
    const Case cases[] = {
        {"another user", false, "", "", "[12:34] Bob: hi", "font-weight: bold; font-size: 13px;", false},
        {"own line", true, "", "", "[12:34] Bob: hi", "color: #4488FF; font-weight: bold; font-size: 13px;", false},
        {"sent DM", true, "Cleo", "", "[12:34] [DM → Cleo] Bob: hi",
         "color: #4488FF; font-weight: bold; font-size: 13px;", true},
        {"received DM", false, "", "Bob", "[12:34] [DM ← Bob] Bob: hi",
         "color: #CC66FF; font-weight: bold; font-size: 13px;", true},
        // The DM tag's colour wins over the own-line colour.
        {"received DM marked as own", true, "", "Bob", "[12:34] [DM ← Bob] Bob: hi",
         "color: #CC66FF; font-weight: bold; font-size: 13px;", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString line = format_chat_html(QStringLiteral("12:34"), QStringLiteral("Bob"), QStringLiteral("hi"),
                                              c.is_mine, 13, QString::fromUtf8(c.dm_target),
                                              QString::fromUtf8(c.dm_from));
        EXPECT_EQ(shown_text(line), QString::fromUtf8(c.shown));
        EXPECT_TRUE(line.contains(QStringLiteral("<span style=\"color: #888; font-size: 13px;\">[12:34]</span>")))
            << line.toStdString();
        // The closing quote and the name belong to the match, so extra or missing style rules fail
        // it.
        EXPECT_TRUE(line.contains(QStringLiteral("<span style=\"%1\">Bob</span>").arg(QString::fromLatin1(c.name_style))))
            << line.toStdString();
        // Compares both ways: the tag's style must be there for direct messages and absent
        // otherwise.
        EXPECT_EQ(line.contains(QStringLiteral("color: #CC66FF; font-style: italic; font-size: 13px;")), c.dm_tag);
        // The call asks for size 13, so an 11px left anywhere would be a span that ignores the
        // size passed in.
        EXPECT_FALSE(line.contains(QStringLiteral("11px")));
    }
    // No time: empty brackets.
    EXPECT_EQ(shown_text(format_chat_html({}, QStringLiteral("Bob"), QStringLiteral("hi"), false, 11)),
              QStringLiteral("[] Bob: hi"));
}

TEST(ChatLine, hostile_names_and_messages_show_as_their_own_text) {
    const QString name = QStringLiteral("<b>x</b>");
    const QString message = QStringLiteral("<img src=\"file:///etc/passwd\"> & <a href=\"http://e\">go</a>");
    const QString peer = QStringLiteral("<i>p</i>");
    // The three lines are an ordinary one, a direct message sent to peer and one received from
    // peer, so each place where outside text enters is tried.
    for (const QString& line : {format_chat_html(QStringLiteral("09:00"), name, message, false, 11),
                                format_chat_html(QStringLiteral("09:00"), name, message, true, 11, peer),
                                format_chat_html(QStringLiteral("09:00"), name, message, false, 11, {}, peer)}) {
        const QString text = shown_text(line);
        EXPECT_TRUE(text.contains(QStringLiteral("<b>x</b>: ") + message)) << text.toStdString();
        EXPECT_FALSE(has_image(line));
        // The name is made bold through a style, so a b tag in the HTML could only be the one from
        // the name, let through unescaped.
        EXPECT_FALSE(line.contains(QStringLiteral("<b>")));
        EXPECT_FALSE(line.contains(QStringLiteral("<img")));
    }
    // With time, name and message all empty, the peer's name is the one outside text left, and it
    // must be escaped in the tag too.
    EXPECT_TRUE(shown_text(format_chat_html({}, {}, {}, false, 11, peer)).contains(QString::fromUtf8("[DM → <i>p</i>]")));
    const QString notice = chat_notice_html(QStringLiteral("⚠ <img src=x>"), QStringLiteral("#FF5555"), 11);
    EXPECT_EQ(shown_text(notice), QStringLiteral("⚠ <img src=x>"));
    EXPECT_FALSE(has_image(notice));
}

TEST(ChatLine, time_stamps_show_local_hours_and_minutes_and_zero_shows_none) {
    // Built as local time and turned into milliseconds, so the expected text is the same in any
    // time zone. The 59 seconds show that they are cut off, not rounded up to 07:06, and the hour
    // keeps its leading zero.
    const QDateTime local(QDate(2026, 3, 4), QTime(7, 5, 59));
    EXPECT_EQ(chat_time_text(local.toMSecsSinceEpoch()), QStringLiteral("07:05"));
    EXPECT_EQ(chat_time_text(0), QString());
}

TEST(ChatLine, a_buffer_keeps_the_newest_lines_up_to_its_cap) {
    QStringList buffer;
    for (int i = 0; i < CHAT_BUFFER_MAX_LINES + 7; ++i) append_chat_line(buffer, QString::number(i));
    ASSERT_EQ(buffer.size(), CHAT_BUFFER_MAX_LINES);
    EXPECT_EQ(buffer.front(), QStringLiteral("7"));
    EXPECT_EQ(buffer.back(), QString::number(CHAT_BUFFER_MAX_LINES + 6));
}

TEST(ChatLine, the_administrator_command_is_told_apart_from_ordinary_input) {
    struct Case {
        const char* input;
        bool command;
    };
    // The command must open the line, in any letter case, and be followed by nothing or by white
    // space, a tab included. A longer word such as "/loginx" or a mention further in is ordinary
    // chat.
    const Case cases[] = {
        {"/login", true},         {"/LOGIN", true},       {"/Login secret", true}, {"/login  two blanks", true},
        {"/loginx", false},       {"/logout", false},     {"login now", false},    {"say /login x", false},
        {"/log", false},          {"/login\tx", true},
    };
    for (const Case& c : cases) EXPECT_EQ(is_admin_login_command(QString::fromUtf8(c.input)), c.command) << c.input;
}

TEST(ChatLine, friend_rows_show_dot_name_status_room_and_colour) {
    // The language is shared by the whole process and the expected texts are English. It is set to
    // Japanese again at the end, for the tests that run after this one.
    TranslationManager::set_language("en");
    struct Case {
        const char* name;
        FriendEntry entry;
        const char* text;
        const char* color;
    };
    // The room is added just for the statuses that play in one, and then only if it has a name, so
    // no empty brackets appear. An unknown status is shown as received, in the grey of offline
    // friends, and a missing display name falls back to the user id.
    const Case cases[] = {
        {"in a room", {"u1", "Cleo", true, "in_room", "R1"}, "🟢 Cleo - In Room (R1)", "#4488FF"},
        {"battling", {"u1", "Cleo", true, "battling", "R2"}, "🟢 Cleo - Battling (R2)", "#FF5555"},
        {"lobby keeps no room", {"u1", "Cleo", true, "lobby", "R1"}, "🟢 Cleo - Lobby", "#55FF55"},
        {"offline", {"u1", "Cleo", false, "offline", ""}, "⚫ Cleo - Offline", "#888888"},
        {"unknown status", {"u1", "Cleo", true, "afk", "R1"}, "🟢 Cleo - afk", "#888888"},
        {"no display name", {"u1", "", false, "offline", ""}, "⚫ u1 - Offline", "#888888"},
        {"in a room without a name", {"u1", "Cleo", true, "in_room", ""}, "🟢 Cleo - In Room", "#4488FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FriendRow row = friend_row(c.entry);
        EXPECT_EQ(row.text, QString::fromUtf8(c.text));
        EXPECT_EQ(row.color, QString::fromLatin1(c.color));
    }
    TranslationManager::set_language("ja");
}

TEST(ChatLine, the_pace_lets_a_burst_through_then_one_line_per_refill) {
    struct Step {
        std::int64_t at_ms;
        bool goes;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    // Five lines may go at once, then one more for each REFILL_MS. A line allowed at exactly
    // REFILL_MS uses up that refill, so the one 10 ms later is refused. However long the pause, no
    // more than five are saved up: after 60 seconds the sixth line is held back. Time running
    // backwards counts as no time passed.
    const Case cases[] = {
        {"a_burst_of_five_then_none", {{0, true}, {0, true}, {0, true}, {0, true}, {0, true}, {0, false}, {900, false}}},
        {"one_line_back_per_refill",
         {{0, true}, {0, true}, {0, true}, {0, true}, {0, true}, {ChatPace::REFILL_MS - 1, false},
          {ChatPace::REFILL_MS, true}, {ChatPace::REFILL_MS + 10, false}}},
        {"a_long_pause_refills_the_burst_and_no_more",
         {{0, true}, {0, true}, {0, true}, {0, true}, {0, true}, {60'000, true}, {60'000, true}, {60'000, true},
          {60'000, true}, {60'000, true}, {60'000, false}}},
        // A refused line costs nothing: the next one waits only for the refill it lacked.
        {"refused_lines_do_not_count",
         {{0, true}, {0, true}, {0, true}, {0, true}, {0, true}, {100, false}, {200, false},
          {ChatPace::REFILL_MS, true}}},
        {"a_clock_that_goes_back_refills_nothing",
         {{5000, true}, {5000, true}, {5000, true}, {5000, true}, {5000, true}, {1000, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pace for each case, because it starts with the full burst and remembers what was
        // taken.
        ChatPace pace;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(pace.take(c.steps[i].at_ms), c.steps[i].goes) << "line " << i;
    }
}

TEST(ChatLine, a_refused_line_says_why_and_keeps_nothing_back_that_went) {
    // One character over the limit. The string of exactly CHAT_MESSAGE_MAX_CHARS tested below must
    // pass, so the limit itself is allowed.
    const QString too_long(CHAT_MESSAGE_MAX_CHARS + 1, QLatin1Char('a'));
    struct Case {
        const char* language;
        const char* disconnected;
        const char* too_long;
        const char* too_fast;
    };
    const Case cases[] = {
        {"en", "Disconnected", "Message too long (at most 500 characters)", "You are sending messages too fast."},
        {"ja", "未接続", "メッセージが長すぎます（500文字まで）", "メッセージの送信が速すぎます。少し待ってから送信してください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        TranslationManager::set_language(c.language);
        // No text means nothing went wrong, so a caller can show whatever it gets without looking
        // at the state again.
        EXPECT_EQ(chat_unsent_text(ChatSent::SENT), std::nullopt);
        EXPECT_EQ(chat_unsent_text(ChatSent::NOT_CONNECTED), QString::fromUtf8(c.disconnected));
        EXPECT_EQ(chat_unsent_text(ChatSent::TOO_FAST), QString::fromUtf8(c.too_fast));
        EXPECT_EQ(chat_send_refusal(QStringLiteral("hi"), false), QString::fromUtf8(c.disconnected));
        // No connection is said first, whatever the length.
        EXPECT_EQ(chat_send_refusal(too_long, false), QString::fromUtf8(c.disconnected));
        EXPECT_EQ(chat_send_refusal(QString(CHAT_MESSAGE_MAX_CHARS, QLatin1Char('a')), true), std::nullopt);
        EXPECT_EQ(chat_send_refusal(too_long, true), QString::fromUtf8(c.too_long));
    }
    TranslationManager::set_language("ja");
}

// The server's rule for what others read, applied before the line leaves: what it would
// refuse is held back with its reason, what it relays goes.
TEST(ChatLine, a_line_with_a_character_the_server_refuses_is_held_back_in_the_servers_words) {
    TranslationManager::set_language("en");
    const QString message = QStringLiteral("Messages may not hold control characters or invisible characters.");
    const QString announcement = QStringLiteral("Announcements may not hold control characters or invisible characters.");
    // An empty refusal means that the line may go out. The input is a QString because most of the
    // cases hold characters outside ASCII.
    struct Case {
        const char* name;
        QString input;
        std::optional<QString> refusal;
    };
    // Invisible characters are not refused wholesale: the joiners that emoji and Persian spelling
    // depend on pass, while the zero-width space, the direction override and the line separator do
    // not. The announce command is known in any letter case, and its refusal speaks of
    // announcements instead of messages.
    const Case cases[] = {
        {"zero-width space", QStringLiteral("zero\u200Bwidth"), message},
        {"right-to-left override", QStringLiteral("abc\u202Edef"), message},
        {"line separator inside", QStringLiteral("one\u2028two"), message},
        {"family emoji joined by zero-width joiners", QString::fromUtf8("👨\u200D👩\u200D👧"), std::nullopt},
        {"zero-width non-joiner inside a Persian word", QString::fromUtf8("می\u200Cخواهم"), std::nullopt},
        {"ideographic space", QString::fromUtf8("こんにちは\u3000世界"), std::nullopt},
        {"an announcement with a zero-width space", QStringLiteral("/ANNOUNCE big\u200Bnews"), announcement},
        {"a plain announcement", QStringLiteral("/announce big news"), std::nullopt},
        // The server reads other commands itself and answers them.
        {"another command", QStringLiteral("/kick a\u200Bb"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(chat_send_refusal(c.input, true), c.refusal);
    }
    TranslationManager::set_language("ja");
    // The same input gives a Japanese reason after the switch, so the text is looked up at each
    // call and not kept from the first.
    EXPECT_EQ(chat_send_refusal(QStringLiteral("zero\u200Bwidth"), true),
              QString::fromUtf8("メッセージに制御文字や見えない文字は使えません。"));
}

}  // namespace
}  // namespace korvane
