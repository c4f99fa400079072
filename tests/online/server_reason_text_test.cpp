#include "online/server_reason_text.h"

#include "core/translation_manager.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

struct ReasonCase {
    const char* name;
    const char* lang;
    const char* sent;
    const char* shown;
};

class ServerReasonTextTest : public testing::TestWithParam<ReasonCase> {
protected:
    void TearDown() override { TranslationManager::set_language("ja"); }
};

TEST_P(ServerReasonTextTest, shows_the_servers_refusal_in_the_users_language) {
    TranslationManager::set_language(GetParam().lang);
    EXPECT_EQ(localised_server_reason(GetParam().sent).toStdString(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Online, ServerReasonTextTest, testing::ValuesIn(std::vector<ReasonCase>{
    {"wrong_password_ja", "ja", "Wrong password.", "パスワードが違います。"},
    {"wrong_password_en", "en", "Wrong password.", "Wrong password."},
    {"slowed_ja_keeps_the_number", "ja", "Too many failed logins: try again in 17 s",
     "ログインの失敗が多すぎます: 17 秒後にもう一度お試しください"},
    {"slowed_en", "en", "Too many failed logins: try again in 3 s", "Too many failed logins: try again in 3 s"},
    // Not the server's own form: shown as it came.
    {"slowed_without_a_number", "ja", "Too many failed logins: try again in soon s",
     "Too many failed logins: try again in soon s"},
    {"room_full_ja", "ja", "The room is full.", "部屋が満員です。"},
    {"kicked_ja", "ja", "Removed from the room by an administrator.", "管理者によって部屋から退出させられました。"},
    {"hidden_in_room_name_ja", "ja", "Room names may not hold control characters or invisible characters.",
     "部屋名に制御文字や見えない文字は使えません。"},
    {"fixed_text_en", "en", "Unknown user ID.", "Unknown user ID."},
    {"fixed_text_ja", "ja", "Unknown user ID.", "不明なユーザーIDです。"},
    {"limit_ja_keeps_the_number", "ja", "Room name must be at most 40 characters.", "部屋名は40文字までです。"},
    {"wait_ja_keeps_the_seconds", "ja", "Too many changes; try again in 12 s.", "変更が多すぎます。12 秒後にもう一度お試しください。"},
    {"account_logins_wait_ja", "ja", "Too many logins of this account just now; please try again in 9 s.",
     "このアカウントのログインが多すぎます。9 秒後にもう一度お試しください。"},
    {"held_password_check_ja", "ja", "Too many password checks from your address just now; please try again in 1 s.",
     "このアドレスからのパスワード確認が多すぎます。1 秒後にもう一度お試しください。"},
    {"seats_ja", "ja", "A room has 2 to 4 seats.", "部屋の席数は2～4です。"},
    {"name_ja_keeps_the_name", "ja", "Bo Peep is in no room.", "Bo Peep はどの部屋にもいません。"},
    {"command_ja", "ja", "Administrator rights are needed for /kick.", "/kick には管理者権限が必要です。"},
    // A repeated name is the server's text: its hidden characters go, and braces in it stay.
    {"name_with_hidden_characters", "ja", "b\u202Eo\u200Bb is not online.", "bob はオンラインではありません。"},
    {"name_with_braces", "en", "{command} is in no room.", "{command} is in no room."},
    {"limit_without_a_number", "ja", "Room name must be at most many characters.", "Room name must be at most many characters."},
    {"other_text", "ja", "Something the table does not know.", "Something the table does not know."},
    // Any other text is a server's own: shown without hidden characters, line breaks as blanks.
    {"other_text_with_hidden_characters", "en", "Bad\u202e\u200b id\r\n", "Bad id  "},
}), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
