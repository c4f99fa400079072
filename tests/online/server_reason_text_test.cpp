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
    {"other_text", "ja", "Unknown user ID.", "Unknown user ID."},
    // Any other text is a server's own: shown without hidden characters, line breaks as blanks.
    {"other_text_with_hidden_characters", "en", "Bad\u202e\u200b id\r\n", "Bad id  "},
}), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace korvane
