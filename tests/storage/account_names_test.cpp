/*
 * Checks how account names and texts are screened and compared: which hidden characters are found,
 * what remains of a text once they are taken out, and which names look the same to a reader. The
 * first tests run tables of byte strings straight through the free functions. The later ones go
 * through AccountStore on a database file, where keys made from a name's skeletons decide whether
 * an id or a display name is taken. The upgrade tests leave a file in an earlier state, close it
 * and then open a store on it, because opening is what makes missing or outdated keys.
 */
#include "storage/account_names.h"
#include "storage/account_store.h"
#include "older_account_file.h"
#include "support/temp_dir.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <unicode/uversion.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace korvane {
namespace {

// One name and whether has_hidden_characters must report it. The text is a plain C string, so it
// ends at its first NUL; a case with a NUL inside needs TextCase, which holds a std::string.
struct HiddenCase {
    const char* name;
    const char* text;
    bool hidden;
};

// Some literals are split in two, as in "\xae" "dcba": a hex escape takes in every hex digit that
// follows it, so without the split the letters d, c, b and a would be read as part of the escape.
constexpr HiddenCase HIDDEN_CASES[] = {
    {"plain letters", "alice", false},
    {"a blank inside", "Ann Lee", false},
    {"precomposed accent", "caf\xc3\xa9", false},
    {"combining accent", "cafe\xcc\x81", false},
    {"Japanese", "\xe5\xa4\xaa\xe9\x83\x8e", false},
    {"Cyrillic letter", "\xd0\xb0lice", false},
    {"zero-width space", "alice\xe2\x80\x8b", true},
    {"right-to-left override", "ab\xe2\x80\xae" "dcba", true},
    {"zero-width joiners only", "\xe2\x80\x8d\xe2\x80\x8d\xe2\x80\x8d", true},
    {"next line (C1 control)", "ab\xc2\x85" "cd", true},
    {"tab", "a\tb", true},
    {"delete", "a\x7f" "b", true},
    {"no-break space", "a\xc2\xa0" "b", true},
    {"ideographic space", "a\xe3\x80\x80" "b", true},
    {"Hangul filler", "\xe3\x85\xa4", true},
    {"variation selector", "a\xef\xb8\x8f", true},
    {"word joiner", "al\xe2\x81\xa0ice", true},
    {"byte order mark", "\xef\xbb\xbf" "alice", true},
    {"private use", "a\xee\x80\x80", true},
    {"line separator", "a\xe2\x80\xa8" "b", true},
};

using test::write_file_of_an_older_server;

TEST(AccountNames, hidden_and_control_characters_are_found) {
    for (const HiddenCase& c : HIDDEN_CASES) EXPECT_EQ(has_hidden_characters(c.text), c.hidden) << c.name;
}

// Texts that others read: whether the server refuses them, and what a client shows of them.
struct TextCase {
    // The two expectations are independent. A text may pass the rule and still be shown
    // differently: the row that is not UTF-8 is not refused, yet its byte ff is shown as U+FFFD.
    const char* name;
    std::string text;
    bool refused;
    std::string shown;
};

// Characters that separate words (tab, CR, LF, line separator, no-break space, the C1 control)
// become one blank each, so CR LF gives two; the other refused ones vanish. Joiners and selectors
// depend on their neighbours: a ZWJ between two emoji stays, but between Latin letters or at the
// end it goes. The NUL row passes its length, 6, because a std::string made from the bare literal
// would stop after "evil".
const TextCase TEXT_CASES[] = {
    {"plain", "gg, nice solve", false, "gg, nice solve"},
    {"Japanese with an ideographic space", "\xe3\x81\x8a\xe3\x81\xa4\xe3\x80\x80\xe5\xa4\xaa\xe9\x83\x8e", false,
     "\xe3\x81\x8a\xe3\x81\xa4\xe3\x80\x80\xe5\xa4\xaa\xe9\x83\x8e"},
    {"family emoji joined by ZWJ", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7", false,
     "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"},
    {"red heart with emoji selector", "I \xe2\x9d\xa4\xef\xb8\x8f cubing", false, "I \xe2\x9d\xa4\xef\xb8\x8f cubing"},
    {"rainbow flag: selector then ZWJ", "\xf0\x9f\x8f\xb3\xef\xb8\x8f\xe2\x80\x8d\xf0\x9f\x8c\x88", false,
     "\xf0\x9f\x8f\xb3\xef\xb8\x8f\xe2\x80\x8d\xf0\x9f\x8c\x88"},
    {"skin tone then ZWJ", "\xf0\x9f\xa7\x91\xf0\x9f\x8f\xbd\xe2\x80\x8d\xf0\x9f\x92\xbb", false,
     "\xf0\x9f\xa7\x91\xf0\x9f\x8f\xbd\xe2\x80\x8d\xf0\x9f\x92\xbb"},
    {"flag of Scotland (tags)", "\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xb3\xf3\xa0\x81\xa3\xf3\xa0\x81\xb4\xf3\xa0\x81\xbf", false,
     "\xf0\x9f\x8f\xb4\xf3\xa0\x81\xa7\xf3\xa0\x81\xa2\xf3\xa0\x81\xb3\xf3\xa0\x81\xa3\xf3\xa0\x81\xb4\xf3\xa0\x81\xbf"},
    {"Persian ZWNJ between letters", "\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae\xd9\x88\xd8\xa7\xd9\x85", false,
     "\xd9\x85\xdb\x8c\xe2\x80\x8c\xd8\xae\xd9\x88\xd8\xa7\xd9\x85"},
    {"Devanagari half form with ZWJ", "\xe0\xa4\x95\xe0\xa5\x8d\xe2\x80\x8d\xe0\xa4\xb7", false,
     "\xe0\xa4\x95\xe0\xa5\x8d\xe2\x80\x8d\xe0\xa4\xb7"},
    {"NUL", std::string("evil\0x", 6), true, "evilx"},
    {"CR LF starting a forged line", "hi\r\n[System] Server: you are banned", true, "hi  [System] Server: you are banned"},
    {"tab", "a\tb", true, "a b"},
    {"DEL", "a\x7f" "b", true, "ab"},
    {"right-to-left override", "abc\xe2\x80\xaetxt.exe", true, "abctxt.exe"},
    {"zero-width space", "ad\xe2\x80\x8bmin", true, "admin"},
    {"left-to-right isolate", "a\xe2\x81\xa6" "b", true, "ab"},
    {"ZWJ between Latin letters", "ad\xe2\x80\x8dmin", true, "admin"},
    {"ZWJ after an emoji but before a letter", "\xf0\x9f\x91\xa8\xe2\x80\x8dx", true, "\xf0\x9f\x91\xa8x"},
    {"ZWJ at the end", "\xf0\x9f\x91\xa8\xe2\x80\x8d", true, "\xf0\x9f\x91\xa8"},
    {"selector at the start", "\xef\xb8\x8f" "a", true, "a"},
    {"two selectors on one character", "\xe2\x9d\xa4\xef\xb8\x8f\xef\xb8\x8f", true, "\xe2\x9d\xa4\xef\xb8\x8f"},
    {"tags without a flag", "a\xf3\xa0\x81\xa7\xf3\xa0\x81\xbf", true, "a"},
    {"line separator", "a\xe2\x80\xa8" "b", true, "a b"},
    {"no-break space", "a\xc2\xa0" "b", true, "a b"},
    {"C1 control", "a\xc2\x85" "b", true, "a b"},
    {"not UTF-8", "a\xff" "b", false, "a\xef\xbf\xbd" "b"},
};

TEST(AccountNames, texts_for_others_keep_emoji_and_scripts_but_not_hidden_characters) {
    for (const TextCase& c : TEXT_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(has_hidden_text_characters(c.text), c.refused);
        EXPECT_EQ(visible_text(c.text), c.shown);
        // Cleaning once has to be enough: taking one character out must not leave another, such as
        // a joiner that has lost its neighbour, in a place where the rule refuses it.
        EXPECT_FALSE(has_hidden_text_characters(visible_text(c.text))) << "what is shown passes the rule";
    }
}

TEST(AccountNames, names_stay_stricter_than_texts) {
    // A display name joins nothing: emoji sequences are for texts only.
    EXPECT_TRUE(has_hidden_characters("\xe2\x9d\xa4\xef\xb8\x8f"));
    EXPECT_TRUE(has_hidden_characters("\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9"));
    // The implication runs one way: whatever is refused in a text must be refused in a name too.
    // The reverse does not hold, since an ideographic space is refused in a name but accepted in a
    // Japanese text.
    for (const HiddenCase& c : HIDDEN_CASES) {
        if (has_hidden_text_characters(c.text)) {
            EXPECT_TRUE(c.hidden) << c.name;
        }
    }
}

// The combining form takes six bytes and the precomposed one five, so comparing them byte by byte
// would make two names of one. Text that is already composed, or plain ASCII, comes back
// unchanged.
TEST(AccountNames, nfc_joins_a_letter_and_its_combining_accent) {
    EXPECT_EQ(nfc_name("cafe\xcc\x81"), "caf\xc3\xa9");
    EXPECT_EQ(nfc_name("caf\xc3\xa9"), "caf\xc3\xa9");
    EXPECT_EQ(nfc_name("alice"), "alice");
}

// A pair of names and whether they must count as the same to a reader. The false rows matter as
// much as the true ones: they keep the folding from joining names that a reader can tell apart.
struct AlikeCase {
    const char* name;
    const char* a;
    const char* b;
    bool alike;
};

// Accents are weighed by what they sit on. One on a digit, or a second one on an accented letter,
// is ignored, while the single accent that tells "cafe" from "caf\xc3\xa9" counts. Vowel signs of
// Devanagari count as well, whether they take up space or not.
constexpr AlikeCase ALIKE_CASES[] = {
    {"Cyrillic a", "alice", "\xd0\xb0lice", true},
    {"case", "Alice", "alice", true},
    {"precomposed and combining", "caf\xc3\xa9", "cafe\xcc\x81", true},
    {"digit one for l", "paypal", "paypa1", true},
    {"r n for m", "modern", "rnodern", true},
    {"Greek omicron for o", "bob", "b\xce\xbf" "b", true},
    {"fullwidth letters", "alice", "\xef\xbd\x81lice", true},
    {"full-width digit", "a0303", "a\xef\xbc\x90" "303", true},
    {"full-width digits only", "a0303", "a\xef\xbc\x90\xef\xbc\x93\xef\xbc\x90\xef\xbc\x93", true},
    {"Cyrillic capital Ze for a three", "a0303", "a0\xd0\x97" "03", true},
    {"combining accent on a digit", "a0303", "a0303\xcc\x81", true},
    {"second accent on an accented letter", "caf\xc3\xa9", "caf\xc3\xa9\xcc\x81", true},
    {"capital I for small l", "Bill", "BiII", true},
    {"ligature fi", "finn", "\xef\xac\x81nn", true},
    {"superscript two", "ab2", "ab\xc2\xb2", true},
    {"Cyrillic capital A in capitals", "alice", "\xd0\x90LICE", true},
    {"another letter", "alice", "alicf", false},
    {"accent matters", "cafe", "caf\xc3\xa9", false},
    {"another accent", "caf\xc3\xa8", "caf\xc3\xa9", false},
    {"another length", "ann", "anna", false},
    {"Devanagari vowel sign (spacing)", "\xe0\xa4\xb0\xe0\xa4\xbe\xe0\xa4\xae", "\xe0\xa4\xb0\xe0\xa4\xae", false},
    {"Devanagari vowel sign (non-spacing)", "\xe0\xa4\x95\xe0\xa5\x81\xe0\xa4\xae", "\xe0\xa4\x95\xe0\xa4\xae", false},
};

TEST(AccountNames, look_alike_names_share_a_skeleton) {
    for (const AlikeCase& c : ALIKE_CASES) {
        SCOPED_TRACE(c.name);
        const bool alike = name_skeleton(c.a) == name_skeleton(c.b) || written_skeleton(c.a) == written_skeleton(c.b);
        EXPECT_EQ(alike, c.alike);
    }
}

// Each test gets a fresh directory and therefore a database file of its own. The store is not a
// member, because several tests must prepare the file before one is opened or open it more than
// once.
class AccountStoreNames : public testing::Test {
protected:
    // Declared before path, whose initialiser calls it; members are initialised in the order of
    // declaration.
    test::TempDataDir dir;
    std::string path = dir.file("accounts.db").toStdString();
};

TEST_F(AccountStoreNames, a_look_alike_id_or_name_is_taken) {
    AccountStore store(path);
    ASSERT_EQ(store.add({"alice", "Alice W", "r1"}), AccountStore::AddResult::ADDED);
    struct Case {
        const char* name;
        Account account;
        AccountStore::AddResult result;
    };
    // The rows share one store and run in order. The two NAME_TAKEN rows use the id bob, and the
    // last row adds bob successfully, which shows that a refused add does not leave its id behind.
    const Case cases[] = {
        {"id with a Cyrillic a", {"\xd0\xb0lice", "Someone", "r"}, AccountStore::AddResult::USER_EXISTS},
        {"id in upper case", {"ALICE", "Someone", "r"}, AccountStore::AddResult::USER_EXISTS},
        {"id with a fullwidth a", {"\xef\xbd\x81lice", "Someone", "r"}, AccountStore::AddResult::USER_EXISTS},
        {"name with a one for the l", {"bob", "A1ice W", "r"}, AccountStore::AddResult::NAME_TAKEN},
        {"name in another case", {"bob", "alice w", "r"}, AccountStore::AddResult::NAME_TAKEN},
        {"another id and name", {"bob", "Bob", "r"}, AccountStore::AddResult::ADDED},
    };
    for (const Case& c : cases) EXPECT_EQ(store.add(c.account), c.result) << c.name;
    // Alice and the bob of the last row; the five refused rows added nothing.
    EXPECT_EQ(store.account_count(), 2);
    ASSERT_TRUE(store.find_look_alike_user("\xd0\xb0lice"));
    EXPECT_EQ(store.find_look_alike_user("\xd0\xb0lice")->user_id, "alice");
    // "Alice V" differs from "Alice W" in one letter that is no look-alike, so being close in
    // spelling is not enough.
    EXPECT_FALSE(store.find_look_alike_name("Alice V"));
}

TEST_F(AccountStoreNames, a_rename_to_a_look_alike_of_another_name_is_refused) {
    AccountStore store(path);
    ASSERT_EQ(store.add({"alice", "Alice", "r1"}), AccountStore::AddResult::ADDED);
    ASSERT_EQ(store.add({"bob", "Bob", "r2"}), AccountStore::AddResult::ADDED);
    EXPECT_FALSE(store.set_display_name("bob", "\xd0\x90lice"));  // Cyrillic capital A
    // A refused rename must leave the old name in place, not a half-changed row.
    EXPECT_EQ(store.find("bob")->display_name, "Bob");
    // One's own name may change its look within its skeleton.
    EXPECT_TRUE(store.set_display_name("alice", "ALICE"));
    // The rename has to replace the stored keys along with the name. The lookup after it uses a
    // Greek omicron, so it finds Bobby by a key made from the new name and not by its exact text.
    EXPECT_TRUE(store.set_display_name("bob", "Bobby"));
    EXPECT_TRUE(store.find_look_alike_name("B\xce\xbf" "bby"));
}

TEST_F(AccountStoreNames, a_file_from_before_the_skeletons_gets_them) {
    // The values are user_key, user_id, name_key, display_name, password_record and created_at.
    // There is no skeleton among them, so the keys checked below must come from opening the store.
    write_file_of_an_older_server(path, {"('alice', 'alice', 'alice w', 'Alice W', 'r1', 1.0)"});
    {
        AccountStore store(path);
        EXPECT_EQ(store.find("alice")->password_record, "r1");
        EXPECT_EQ(store.add({"\xd0\xb0lice", "Other", "r"}), AccountStore::AddResult::USER_EXISTS);
        EXPECT_EQ(store.add({"bob", "A1ice W", "r"}), AccountStore::AddResult::NAME_TAKEN);
    }
    // The store is closed by the end of the block above, and the file is then read through a
    // separate connection: the keys must be in the file, not just in the memory of the store that
    // made them.
    SQLite::Database db(path, SQLite::OPEN_READONLY);
    SQLite::Statement q(db, "SELECT user_skeleton, name_skeleton FROM accounts WHERE user_key = 'alice'");
    ASSERT_TRUE(q.executeStep());
    // Both columns are filled by the same function, name_skeleton: user_skeleton from the id and
    // name_skeleton from the display name.
    EXPECT_EQ(q.getColumn(0).getString(), name_skeleton("alice"));
    EXPECT_EQ(q.getColumn(1).getString(), name_skeleton("Alice W"));
    for (const char* index : {"accounts_by_user_skeleton", "accounts_by_name_skeleton"}) {
        SQLite::Statement i(db, "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?");
        i.bind(1, index);
        ASSERT_TRUE(i.executeStep());
        EXPECT_EQ(i.getColumn(0).getInt(), 1) << index;
    }
    // The look-alike query goes through the index, not a scan of every account.
    SQLite::Statement plan(db, "EXPLAIN QUERY PLAN SELECT user_id FROM accounts WHERE name_skeleton = 'x'");
    // Column 3 of EXPLAIN QUERY PLAN is the readable detail, which names the index a step uses.
    // The rows are joined so that the search does not depend on how many steps the plan has.
    std::string detail;
    while (plan.executeStep()) detail += plan.getColumn(3).getString();
    EXPECT_NE(detail.find("accounts_by_name_skeleton"), std::string::npos) << detail;
}

TEST_F(AccountStoreNames, an_id_stored_decomposed_before_normalisation_is_found_in_either_form) {
    // "Cafe" with a combining accent, as an older server stored what the client sent.
    write_file_of_an_older_server(path, {"('cafe\xcc\x81', 'Cafe\xcc\x81', 'c', 'C', 'r1', 1.0)",
                                         "('cafe', 'cafe', 'p', 'P', 'r2', 1.0)"});
    // The two ids differ by their accent alone and must stay two accounts: opening the file may
    // bring the stored id and the requested one to a common form, but may not merge "cafe" with
    // its accented neighbour.
    AccountStore store(path);
    struct Case { const char* name; const char* id; const char* record; };
    // The password record tells which account was found: r1 belongs to the accented id, r2 to the
    // plain one. Checking merely that something was found would not notice a mix-up.
    for (const Case& c : {Case{"precomposed, as logins now send it", "caf\xc3\xa9", "r1"},
                          Case{"decomposed, as stored", "cafe\xcc\x81", "r1"},
                          Case{"other case", "CAF\xc3\x89", "r1"},
                          Case{"the plain look-alike is its own account", "cafe", "r2"}}) {
        SCOPED_TRACE(c.name);
        const auto found = store.find(c.id);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->password_record, c.record);
    }
    EXPECT_FALSE(store.find("caf"));
}

TEST_F(AccountStoreNames, a_file_whose_skeletons_an_earlier_rule_made_gets_both_keys_of_this_one) {
    // As the server before the compatibility forms, the loose marks and the written key left it.
    write_file_of_an_older_server(path, {"('alice', 'alice', 'a0303', 'a0303', 'r1', 1.0)"});
    {
        // Rebuilds the earlier state by hand: skeleton columns without the written keys, and
        // 'ao3o3' as the skeleton of a0303, where each zero has become an o.
        SQLite::Database db(path, SQLite::OPEN_READWRITE);
        db.exec("ALTER TABLE accounts ADD COLUMN user_skeleton TEXT");
        db.exec("ALTER TABLE accounts ADD COLUMN name_skeleton TEXT");
        db.exec("UPDATE accounts SET user_skeleton = 'alice', name_skeleton = 'ao3o3'");
        db.exec("CREATE TABLE account_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
        // The version names the very ICU this test is built with. The Unicode data is therefore no
        // reason to make the keys again; the store has to notice that the rule itself has changed.
        db.exec(std::string("INSERT INTO account_meta VALUES ('skeleton_version', 'icu-") + U_ICU_VERSION + "')");
    }
    const char* alike[] = {"a\xef\xbc\x90" "303", "a0\xd0\x97" "03", "a0303\xcc\x81"};
    {
        AccountStore store(path);
        EXPECT_EQ(store.find("alice")->password_record, "r1");
        // Each try uses the id bob and must fail on the name alone. As nothing is kept of them,
        // bob is still free for the add that follows.
        for (const char* name : alike) EXPECT_EQ(store.add({"bob", name, "r"}), AccountStore::AddResult::NAME_TAKEN) << name;
        ASSERT_EQ(store.add({"bob", "Bob", "r2"}), AccountStore::AddResult::ADDED);
    }
    {
        // A server of before that rule writes a row without the written keys and puts its
        // version back: the next start makes every key again.
        SQLite::Database db(path, SQLite::OPEN_READWRITE);
        // The older writer knows nothing of the written keys, so carol's row lacks them, while
        // alice and bob already have theirs.
        db.exec("INSERT INTO accounts (user_key, user_id, name_key, display_name, password_record, created_at,"
                " user_skeleton, name_skeleton) VALUES ('carol', 'carol', 'l0l0', 'l0l0', 'r3', 2.0, 'carol', 'lolo')");
        // Putting the version back is what makes the next store go over the rows again; without it
        // carol would stay without written keys, and "I0I0" would not be seen as her "l0l0".
        db.exec(std::string("UPDATE account_meta SET value = 'icu-") + U_ICU_VERSION + "' WHERE key = 'skeleton_version'");
    }
    AccountStore store(path);
    // Capital I for small l: only the written key holds it.
    EXPECT_EQ(store.add({"erin", "I0I0", "r"}), AccountStore::AddResult::NAME_TAKEN);
    EXPECT_EQ(store.add({"frank", "a0\xd0\x97" "03", "r"}), AccountStore::AddResult::NAME_TAKEN);
    EXPECT_TRUE(store.set_display_name("bob", "B0b"));
    // Bob has just become "B0b", so a fullwidth zero between two b's is his look-alike and is
    // refused to carol.
    EXPECT_FALSE(store.set_display_name("carol", "b\xef\xbc\x90" "b"));
    EXPECT_EQ(store.find("carol")->display_name, "l0l0");
    // Alice, bob and carol; erin and frank were refused.
    EXPECT_EQ(store.account_count(), 3);
}

TEST_F(AccountStoreNames, skeletons_made_with_other_unicode_data_are_made_again) {
    { AccountStore store(path); ASSERT_EQ(store.add({"alice", "Alice", "r1"}), AccountStore::AddResult::ADDED); }
    {
        SQLite::Database db(path, SQLite::OPEN_READWRITE);
        // With 'stale' left in place neither add below would meet a match, because both use a
        // Cyrillic letter and so differ from the stored texts. They are refused only if the keys
        // were made again.
        db.exec("UPDATE accounts SET user_skeleton = 'stale', name_skeleton = 'stale'");
        db.exec("UPDATE account_meta SET value = 'icu-0' WHERE key = 'skeleton_version'");
    }
    AccountStore store(path);
    EXPECT_EQ(store.add({"\xd0\xb0lice", "Other", "r"}), AccountStore::AddResult::USER_EXISTS);
    EXPECT_EQ(store.add({"bob", "\xd0\x90lice", "r"}), AccountStore::AddResult::NAME_TAKEN);
}

}  // namespace
}  // namespace korvane
