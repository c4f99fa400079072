/*
 * Checks the bilingual text table from two sides: the raw rows, and the manager that serves them
 * by language and key. The table tests walk ROWS directly or use en() and ja(), which name their
 * language and so don't depend on the current one. The TranslationLanguage tests instead go
 * through tr(), whose result follows a process-wide setting, so their fixture puts that setting
 * back to Japanese around each test. Keys are also compared with a separately included list, which
 * ties the table to the texts the interface asks for.
 */
#include "core/translation_manager.h"
#include "core/translation_table.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {
namespace {

using translation_data::ROW_COUNT;
using translation_data::ROWS;

// Taken during static initialisation, before any test can switch the language.
const std::string LANG_AT_START = TranslationManager::current_lang();

// The included text becomes the initialiser list of this array, so it may hold only string
// literals separated by commas.
constexpr const char* KNOWN_KEYS[] = {
#include "data/translation_keys.inc"
};

// Adding or removing a row means changing this number and the included key list together,
// otherwise the size check or the key comparison fails.
constexpr std::size_t TABLE_SIZE = 425;

// A key that is missing makes lookup return null, which fromUtf8 turns into a null QString. That
// compares equal to an empty string, so a mistyped key shows up as a text mismatch, not a crash.
QString en(std::string_view key) { return QString::fromUtf8(TranslationManager::lookup("en", key)); }
QString ja(std::string_view key) { return QString::fromUtf8(TranslationManager::lookup("ja", key)); }

// Returns a set, so the order and repetition of placeholders don't matter: "{count} of {count}"
// yields the single entry "{count}". Only lower-case letters and underscores count as a name, so
// "{0}" or "{Name}" would go unnoticed.
QSet<QString> placeholders(const QString& text) {
    static const QRegularExpression re(QStringLiteral(R"(\{[a-z_]+\})"));
    QSet<QString> found;
    for (auto it = re.globalMatch(text); it.hasNext();) found.insert(it.next().captured(0));
    return found;
}

// Restores the start-up language after each test, since the language is process-wide.
class TranslationLanguage : public testing::Test {
protected:
    void SetUp() override { TranslationManager::set_language("ja"); }
    // TearDown also runs when a fatal assertion ends the test body early, so a test that stops
    // while in English can't affect later ones.
    void TearDown() override { TranslationManager::set_language("ja"); }
};

TEST(TranslationTable, has_425_unique_keys_with_both_texts) {
    ASSERT_EQ(ROW_COUNT, TABLE_SIZE);
    EXPECT_EQ(TranslationManager::key_count(), TABLE_SIZE);
    std::set<std::string_view> keys;
    // Accepts lower-case words and digits joined by single underscores: "tab_3d" matches, while
    // "Tab_3d", "tab__3d" and "tab_" do not.
    const QRegularExpression key_shape(QStringLiteral("^[a-z0-9]+(_[a-z0-9]+)*$"));
    for (std::size_t i = 0; i < ROW_COUNT; ++i) {
        const auto& row = ROWS[i];
        SCOPED_TRACE(row.key);
        EXPECT_TRUE(keys.insert(row.key).second) << "duplicate key";
        EXPECT_TRUE(key_shape.match(QString::fromUtf8(row.key)).hasMatch());
        // These two are fatal because building a string_view from a null pointer, as the next
        // checks do, is undefined behaviour.
        ASSERT_NE(row.en, nullptr);
        ASSERT_NE(row.ja, nullptr);
        EXPECT_FALSE(std::string_view(row.en).empty());
        EXPECT_FALSE(std::string_view(row.ja).empty());
    }
    const auto& dict = TranslationManager::DICT();
    // Fatal, since at() below throws if a language is absent. A dictionary smaller than the table
    // would mean that rows were lost or merged while it was built.
    ASSERT_EQ(dict.size(), 2u);
    EXPECT_EQ(dict.at("en").size(), TABLE_SIZE);
    EXPECT_EQ(dict.at("ja").size(), TABLE_SIZE);
}

TEST(TranslationTable, holds_exactly_the_keys_the_interface_uses) {
    std::set<std::string_view> known(std::begin(KNOWN_KEYS), std::end(KNOWN_KEYS));
    // The set drops repeats, so a smaller size reveals a key listed twice. The two loops below
    // then compare in both directions: each listed key must have both texts, and each row must be
    // listed.
    ASSERT_EQ(known.size(), std::size(KNOWN_KEYS)) << "the key list repeats a key";
    for (const char* key : KNOWN_KEYS) {
        EXPECT_NE(TranslationManager::lookup("en", key), nullptr) << key;
        EXPECT_NE(TranslationManager::lookup("ja", key), nullptr) << key;
    }
    for (std::size_t i = 0; i < ROW_COUNT; ++i)
        EXPECT_TRUE(known.count(ROWS[i].key)) << "unexpected key " << ROWS[i].key;
}

TEST(TranslationTable, japanese_keeps_the_placeholders_of_english) {
    int with_placeholders = 0;
    for (std::size_t i = 0; i < ROW_COUNT; ++i) {
        SCOPED_TRACE(ROWS[i].key);
        const auto in_en = placeholders(QString::fromUtf8(ROWS[i].en));
        EXPECT_EQ(placeholders(QString::fromUtf8(ROWS[i].ja)), in_en);
        if (!in_en.isEmpty()) ++with_placeholders;
    }
    // Guards the check itself: a broken pattern would find nothing and pass.
    EXPECT_GT(with_placeholders, 0);
    // One known row with exact names confirms that the pattern captures the whole placeholder,
    // braces included.
    EXPECT_EQ(placeholders(en("session_delete_msg")),
              (QSet<QString>{QStringLiteral("{name}"), QStringLiteral("{count}")}));
}

TEST(TranslationTable, only_language_neutral_rows_have_equal_texts) {
    // A row whose two texts match is usually one left untranslated, so a new row that is meant to
    // read the same in both languages has to be added here.
    const std::set<std::string_view> expected = {
        "header_id",         "header_ao5",        "header_ao12",       "online_channel_global",
        "online_channel_jp", "online_channel_en", "online_channel_dm", "online_history"};
    std::set<std::string_view> equal;
    // Wrapping one side in string_view makes the comparison look at the characters instead of the
    // pointer addresses.
    for (std::size_t i = 0; i < ROW_COUNT; ++i)
        if (std::string_view(ROWS[i].en) == ROWS[i].ja) equal.insert(ROWS[i].key);
    EXPECT_EQ(equal, expected);
}

TEST(TranslationTable, main_window_and_timer_texts) {
    struct Case { const char* key; const char* en; const char* ja; };
    constexpr Case cases[] = {
        {"tab_timer", "Timer", "タイマー"},
        {"tab_stats", "Stats / Data", "データ / 統計"},
        {"tab_3d", "Graphic Mode", "グラフィックモード"},
        {"settings", "Settings", "設定"},
        {"menu_lang", "Language", "言語 (Language)"},
        {"hold_space", "Hold Space to Start", "スペースキーを長押し"},
        {"release_start", "Release to Start!", "離してスタート！"},
        {"scramble_loading", "Generating Scramble...", "スクランブル生成中..."},
        {"session_delete_msg", "Session '{name}' contains {count} solves.\nWhat do you want to do?",
         "セッション '{name}' には {count} 件のソルブがあります。\nどうしますか？"},
        {"stats_details", "<h3>Statistics Details</h3>", "<h3>統計の詳細</h3>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(en(c.key), QString::fromUtf8(c.en));
        EXPECT_EQ(ja(c.key), QString::fromUtf8(c.ja));
    }
    // Two keys carry the same English label, so rewording one means rewording the other.
    EXPECT_EQ(en("tab_3d"), en("stats_graphic_mode"));
}

TEST(TranslationTable, scramble_type_rows_share_their_frame) {
    const char* random_state[] = {
        "scramble_type_random_state_222", "scramble_type_random_state_333",
        "scramble_type_random_state_444", "scramble_type_random_state_555",
        "scramble_type_random_state_666", "scramble_type_random_state_777",
        "scramble_type_square1",          "scramble_type_skewb",
        "scramble_type_pyraminx"};
    // The first key serves as the reference for the rest, which means a change to this wording has
    // to be made in all nine rows and in both languages.
    for (const char* key : random_state) {
        SCOPED_TRACE(key);
        EXPECT_EQ(en(key), en(random_state[0]));
        EXPECT_EQ(ja(key), ja(random_state[0]));
    }
    EXPECT_TRUE(en(random_state[0]).endsWith(QStringLiteral(" (random state)")));
    EXPECT_TRUE(ja(random_state[0]).endsWith(QStringLiteral(" (random state)")));
    // This row ends differently in the two languages, so its suffixes are checked separately.
    EXPECT_TRUE(en("scramble_type_two_phase").endsWith(QStringLiteral(" (3x3 WCA)")));
    EXPECT_TRUE(ja("scramble_type_two_phase").endsWith(QStringLiteral(" (random state)")));

    // The count keeps the loop honest: if the prefix stopped matching, no row would be checked and
    // the test would still pass. A new scramble type must raise the 14 below.
    int types = 0;
    for (std::size_t i = 0; i < ROW_COUNT; ++i) {
        if (!std::string_view(ROWS[i].key).starts_with("scramble_type_")) continue;
        SCOPED_TRACE(ROWS[i].key);
        ++types;
        EXPECT_TRUE(en(ROWS[i].key).startsWith(QStringLiteral("Scramble: ")));
        EXPECT_TRUE(ja(ROWS[i].key).startsWith(QStringLiteral("種別: ")));
    }
    EXPECT_EQ(types, 14);
}

TEST(TranslationTable, scramble_library_texts) {
    EXPECT_TRUE(en("scramble_lib_random_state").endsWith(QStringLiteral(" (Default / Recommended)")));
    EXPECT_TRUE(ja("scramble_lib_random_state").endsWith(QStringLiteral("（デフォルト / 推奨）")));
    // The built-in generator covers these puzzles; its choice and the note must say so.
    const char* const covered[] = {"2x2x2", "3x3x3", "Square-1", "Skewb", "Pyraminx"};
    for (const QString& choice : {en("scramble_lib_random_state"), ja("scramble_lib_random_state")}) {
        for (const char* puzzle : covered) EXPECT_TRUE(choice.contains(QLatin1String(puzzle))) << puzzle;
    }
    for (const QString& note : {en("scramble_lib_note"), ja("scramble_lib_note")}) {
        // Two line breaks give three lines. A trailing break would add a fourth, empty line and
        // fail, and the fatal check also protects the access to lines[0].
        const QStringList lines = note.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 3) << note.toStdString();
        for (const QString& line : lines) EXPECT_TRUE(line.startsWith(QStringLiteral("※ ")));
        for (const char* puzzle : covered) EXPECT_TRUE(lines[0].contains(QLatin1String(puzzle))) << puzzle;
    }
    EXPECT_EQ(en("scramble_lib_note").split(QLatin1Char('\n')).last(),
              QStringLiteral("※ Random Move: No library required, but not WCA-compliant"));
    EXPECT_EQ(ja("scramble_lib_note").split(QLatin1Char('\n')).last(),
              QStringLiteral("※ ランダムムーブ: ライブラリ不要だがWCA準拠ではない"));
}

TEST_F(TranslationLanguage, starts_in_japanese_and_switches) {
    // SetUp has already forced Japanese by now, so asking the manager here would say nothing about
    // its initial language. The value saved during static initialisation does.
    EXPECT_EQ(LANG_AT_START, "ja");
    EXPECT_EQ(tr("tab_3d"), QStringLiteral("グラフィックモード"));
    TranslationManager::set_language("en");
    EXPECT_EQ(TranslationManager::current_lang(), "en");
    EXPECT_EQ(tr("tab_3d"), QStringLiteral("Graphic Mode"));
    // The free function tr and the static member must agree on the current language.
    EXPECT_EQ(TranslationManager::tr("tab_3d"), QStringLiteral("Graphic Mode"));
    TranslationManager::set_language("ja");
    EXPECT_EQ(tr("tab_3d"), QStringLiteral("グラフィックモード"));
}

TEST_F(TranslationLanguage, unknown_codes_leave_the_language) {
    // Both starting languages are tried because from Japanese alone, a fallback to Japanese on a
    // bad code would look the same as no change.
    for (const char* start : {"ja", "en"}) {
        TranslationManager::set_language(start);
        // "EN" and "ja " show that codes are matched exactly, without case folding or trimming.
        for (const char* code : {"fr", "", "EN", "ja ", "english", "日本語"}) {
            SCOPED_TRACE(std::string(start) + " <- '" + code + "'");
            TranslationManager::set_language(code);
            EXPECT_EQ(TranslationManager::current_lang(), start);
        }
    }
}

TEST_F(TranslationLanguage, missing_keys_come_back_unchanged) {
    for (const char* lang : {"ja", "en"}) {
        TranslationManager::set_language(lang);
        // The empty key must come back as an empty text, and the Japanese one checks that the
        // fallback decodes the key as UTF-8.
        for (const char* key : {"no_such_key", "", "Tab_Timer", "tab_timer ", "キー"}) {
            SCOPED_TRACE(std::string(lang) + ": '" + key + "'");
            EXPECT_EQ(tr(key), QString::fromUtf8(key));
        }
    }
    // Unlike tr, lookup reports a miss with null, both for an unknown key and for an unknown
    // language with a valid key.
    EXPECT_EQ(TranslationManager::lookup("en", "no_such_key"), nullptr);
    EXPECT_EQ(TranslationManager::lookup("fr", "tab_timer"), nullptr);
}

TEST_F(TranslationLanguage, placeholders_reach_the_caller_intact) {
    for (const char* lang : {"ja", "en"}) {
        TranslationManager::set_language(lang);
        SCOPED_TRACE(lang);
        // tr does no substitution itself, so callers must replace {name} and {count} in the
        // returned text.
        const QString text = tr("session_delete_msg");
        EXPECT_TRUE(text.contains(QStringLiteral("{name}")));
        EXPECT_TRUE(text.contains(QStringLiteral("{count}")));
        EXPECT_TRUE(text.contains(QLatin1Char('\n')));
        EXPECT_TRUE(tr("online_users_count").contains(QStringLiteral("{count}")));
    }
}

TEST(TranslationManagerLanguages, lists_english_and_japanese) {
    const std::map<std::string, std::string> expected = {{"en", "English"}, {"ja", "日本語"}};
    EXPECT_EQ(TranslationManager::LANGUAGES(), expected);
}

}  // namespace
}  // namespace korvane
