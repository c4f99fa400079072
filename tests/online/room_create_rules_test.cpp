// What the Create Room dialog refuses: the rules on their own, the dialog keeping itself
// open with the reason, and the dialog against the real battle server program, which
// must refuse exactly what the dialog refuses.
#include "online/room_create_rules.h"

#include "real_server_fixture.h"

#include "core/online_constants.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/account_registration.h"
#include "online/online_network_manager.h"
#include "online/room_dialogs.h"
#include "protocol/online_packet.h"
#include "protocol/online_payloads.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <optional>

namespace korvane {
namespace {

using test::wait_until;

QString times(const char* text, int n) { return QString::fromUtf8(text).repeated(n); }

struct RoomCase {
    const char* name;
    QString room_name;
    QString comment;
    QString password;
    std::optional<RoomCreateError> error;
};

// Around every limit the server keeps; characters beyond the BMP count once, as the
// server counts them, although they take two UTF-16 units.
std::vector<RoomCase> room_cases() {
    return {
        {"plain", QStringLiteral("Speed"), QString(), QString(), std::nullopt},
        {"name of 40", times("a", 40), QString(), QString(), std::nullopt},
        {"name of 41", times("a", 41), QString(), QString(), RoomCreateError::NAME_TOO_LONG},
        {"40 emoji", times("🧊", 40), QString(), QString(), std::nullopt},
        {"41 emoji", times("🧊", 41), QString(), QString(), RoomCreateError::NAME_TOO_LONG},
        {"40 kana", times("あ", 40), QString(), QString(), std::nullopt},
        {"tab in name", QStringLiteral("a\tb"), QString(), QString(), RoomCreateError::NAME_HIDDEN_CHARACTER},
        {"delete in name", QStringLiteral("a\x7F" "b"), QString(), QString(), RoomCreateError::NAME_HIDDEN_CHARACTER},
        {"zero-width space in name", QStringLiteral("zero\u200Bwidth"), QString(), QString(),
         RoomCreateError::NAME_HIDDEN_CHARACTER},
        {"right-to-left override in name", QStringLiteral("abc\u202Edef"), QString(), QString(),
         RoomCreateError::NAME_HIDDEN_CHARACTER},
        {"family emoji joined by zero-width joiners", QString::fromUtf8("👨\u200D👩\u200D👧 room"), QString(), QString(),
         std::nullopt},
        {"ideographic space in name", QString::fromUtf8("部屋\u3000一"), QString(), QString(), std::nullopt},
        {"zero-width space in comment", QStringLiteral("r"), QStringLiteral("hi\u200Bthere"), QString(),
         RoomCreateError::COMMENT_HIDDEN_CHARACTER},
        {"comment of 100", QStringLiteral("r"), times("c", 100), QString(), std::nullopt},
        {"comment of 101", QStringLiteral("r"), times("c", 101), QString(), RoomCreateError::COMMENT_TOO_LONG},
        {"line break in comment", QStringLiteral("r"), QStringLiteral("a\nb"), QString(),
         RoomCreateError::COMMENT_HIDDEN_CHARACTER},
        {"password of 256 bytes", QStringLiteral("r"), QString(), times("é", 128), std::nullopt},
        {"password of 258 bytes", QStringLiteral("r"), QString(), times("é", 129), RoomCreateError::PASSWORD_TOO_LONG},
        {"long name and long comment: the name first", times("a", 41), times("c", 101), QString(),
         RoomCreateError::NAME_TOO_LONG},
    };
}

TEST(RoomCreateRules, refuse_what_the_server_refuses_and_nothing_else) {
    for (const RoomCase& c : room_cases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(check_room_create(c.room_name, c.comment, c.password), c.error);
    }
}

TEST(RoomCreateRules, the_reason_names_the_limit_and_the_length_in_characters) {
    TranslationManager::set_language("en");
    EXPECT_EQ(room_create_error_text(RoomCreateError::NAME_TOO_LONG, times("🧊", 41), QString()),
              "The room name can have at most 40 characters; it has 41.");
    EXPECT_EQ(room_create_error_text(RoomCreateError::COMMENT_TOO_LONG, QString(), times("c", 101)),
              "The comment can have at most 100 characters; it has 101.");
    EXPECT_EQ(room_create_error_text(RoomCreateError::PASSWORD_TOO_LONG, QString(), QString()),
              "The room password can be at most 256 bytes long.");
    TranslationManager::set_language("ja");
    EXPECT_EQ(room_create_error_text(RoomCreateError::NAME_TOO_LONG, times("a", 45), QString()),
              QString::fromUtf8("部屋名は40文字までです（現在45文字）。"));
}

class CreateRoomDialogTest : public testing::Test {
protected:
    void SetUp() override { TranslationManager::set_language("en"); }
    void TearDown() override { TranslationManager::set_language("ja"); }

    QLineEdit& field(const char* name) { return *dialog.findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QLabel& reason() { return *dialog.findChild<QLabel*>(QStringLiteral("lbl_room_error")); }
    QPushButton& ok() {
        return *dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttons"))->button(QDialogButtonBox::Ok);
    }

    CreateRoomDialog dialog{QStringLiteral("Ayaka")};
};

TEST_F(CreateRoomDialogTest, a_name_the_server_would_refuse_keeps_the_dialog_open_with_the_reason) {
    dialog.show();
    EXPECT_FALSE(reason().isVisible());
    EXPECT_TRUE(ok().isEnabled());

    field("txt_room_name").setText(times("a", 41));
    EXPECT_TRUE(reason().isVisible());
    EXPECT_EQ(reason().text(), "The room name can have at most 40 characters; it has 41.");
    EXPECT_EQ(reason().textFormat(), Qt::PlainText);
    EXPECT_FALSE(ok().isEnabled());
    // Enter, or any other way to accept, leaves it open too.
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // Blanks around the name do not count: they are not sent.
    field("txt_room_name").setText(QStringLiteral("  ") + times("a", 40) + QStringLiteral("  "));
    EXPECT_FALSE(reason().isVisible());
    EXPECT_TRUE(ok().isEnabled());

    field("txt_room_comment").setText(QStringLiteral("tab\there"));
    EXPECT_EQ(reason().text(), "Comments may not hold control characters or invisible characters.");
    EXPECT_FALSE(ok().isEnabled());
    field("txt_room_comment").setText(QStringLiteral("fine"));
    EXPECT_TRUE(ok().isEnabled());

    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.room_name(), times("a", 40));
}

// The dialog's verdict against the server's, value by value: the server program answers
// a room it takes with the room's update and one it refuses with an ERROR.
class CreateRoomAgainstServerTest : public test::RealServerTest {
protected:
    void programs_end() override { network.reset(); }

    std::unique_ptr<OnlineNetworkManager> network;
};

TEST_F(CreateRoomAgainstServerTest, the_dialog_refuses_exactly_what_the_server_refuses) {
    ASSERT_TRUE(test::register_user(server->port(), "roomie", "roomie-pw", "Roomie"));
    network = std::make_unique<OnlineNetworkManager>();
    QSignalSpy logged_in(network.get(), &OnlineNetworkManager::login_ok);
    network->connect_to_server("127.0.0.1", server->port(), "Roomie", "roomie", "roomie-pw");
    ASSERT_TRUE(wait_until([&] { return logged_in.count() == 1; }, 15000));

    QSignalSpy errors(network.get(), &OnlineNetworkManager::error_received);
    QSignalSpy updates(network.get(), &OnlineNetworkManager::room_updated);
    for (const RoomCase& c : room_cases()) {
        SCOPED_TRACE(c.name);
        CreateRoomDialog dialog(QStringLiteral("Roomie"));
        dialog.findChild<QLineEdit*>(QStringLiteral("txt_room_name"))->setText(c.room_name);
        dialog.findChild<QLineEdit*>(QStringLiteral("txt_room_comment"))->setText(c.comment);
        dialog.findChild<QLineEdit*>(QStringLiteral("txt_room_password"))->setText(c.password);
        dialog.accept();
        // The comment field takes at most 100 characters of its own: a longer one is cut
        // as it is typed, and the cut one goes.
        const bool dialog_takes = dialog.result() == QDialog::Accepted;

        // The same values straight to the server, as the dialog would send them.
        errors.clear();
        updates.clear();
        network->send_create_room(dialog.room_name(), dialog.password(), 2, 3, dialog.comment(), true);
        const auto created = [&] {
            for (const QList<QVariant>& args : updates)
                if (payload_text(args.at(0).value<OnlinePayload>(), "room_name") == dialog.room_name().toStdString())
                    return true;
            return false;
        };
        ASSERT_TRUE(wait_until([&] { return created() || !errors.isEmpty(); }, 15000));
        EXPECT_EQ(dialog_takes, created()) << (errors.isEmpty() ? std::string() : errors.at(0).at(0).toString().toStdString());
    }
}

}  // namespace
}  // namespace korvane
