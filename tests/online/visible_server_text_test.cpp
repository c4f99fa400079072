#include "online/visible_server_text.h"

#include "core/translation_manager.h"
#include "online/announcement_marquee.h"
#include "online/chat_line.h"
#include "online/room_list_rows.h"

#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>

namespace korvane {
namespace {

const QString RLO = QString(QChar(0x202E));
const QString ZWSP = QString(QChar(0x200B));
const QString LRI = QString(QChar(0x2066));

QString plain_of(const QString& html) {
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

bool holds_hidden(const QString& text) {
    for (const QString& c : {RLO, ZWSP, LRI, QStringLiteral("\n"), QStringLiteral("\r"), QString(QChar(0))})
        if (text.contains(c)) return true;
    return false;
}

TEST(VisibleServerText, strips_what_could_hide_or_turn_text_and_keeps_emoji) {
    struct Case {
        const char* name;
        std::string from_server;
        const char* shown;
    };
    const Case cases[] = {
        {"override", "abc\xe2\x80\xaetxt.exe", "abctxt.exe"},
        {"forged line", std::string("evil\0x", 6) + "\r\n[System] Server: you are banned",
         "evilx  [System] Server: you are banned"},
        {"isolate and zero-width space", "a\xe2\x81\xa6" "b\xe2\x80\x8b" "c", "abc"},
        {"family emoji", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7",
         "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"},
        {"heart", "\xe2\x9d\xa4\xef\xb8\x8f", "\xe2\x9d\xa4\xef\xb8\x8f"},
        {"Japanese", "\xe3\x81\x8a\xe7\x96\xb2\xe3\x82\x8c", "\xe3\x81\x8a\xe7\x96\xb2\xe3\x82\x8c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(visible_server_text(c.from_server), QString::fromUtf8(c.shown));
        EXPECT_EQ(visible_server_text(QString::fromUtf8(c.from_server.data(), static_cast<qsizetype>(c.from_server.size()))),
                  QString::fromUtf8(c.shown));
    }
}

// Each place that turns a server's text into what a view shows applies the rule.
TEST(VisibleServerText, every_builder_of_shown_text_strips_hidden_characters) {
    TranslationManager::set_language("en");
    const std::string evil = "ab\xe2\x80\xae" "cd\xe2\x80\x8b\n" "ef\xe2\x81\xa6";
    const QString evil_q = QString::fromStdString(evil);
    RoomListEntry room;
    room.room_name = evil;
    room.comment = evil;
    FriendEntry pal;
    pal.user_id = "pal";
    pal.display_name = evil;
    pal.online = true;
    pal.status = "in_room";
    pal.room_name = evil;
    const auto cells = room_row_cells(room);
    struct Case {
        const char* name;
        QString shown;
    };
    const Case cases[] = {
        {"chat line", plain_of(format_chat_html(QStringLiteral("09:00"), evil_q, evil_q, false, 11))},
        {"sent DM", plain_of(format_chat_html(QStringLiteral("09:00"), QStringLiteral("me"), QStringLiteral("x"), true, 11, evil_q))},
        {"received DM", plain_of(format_chat_html(QStringLiteral("09:00"), evil_q, QStringLiteral("x"), false, 11, {}, evil_q))},
        {"error notice", plain_of(chat_notice_html(evil_q, QStringLiteral("#FF5555"), 11))},
        {"room name", cells[0]},
        {"room comment", cells[1]},
        {"friend row", friend_row(pal).text},
        {"announcement", marquee_text(evil_q)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(holds_hidden(c.shown)) << c.shown.toStdString();
        EXPECT_TRUE(c.shown.contains(QStringLiteral("abcd ef"))) << c.shown.toStdString();
    }
}

}  // namespace
}  // namespace korvane
