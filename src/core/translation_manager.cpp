/*
 * Looks up interface texts by key in the current language. The first access turns the compiled-in
 * rows into one hash map per language, and later lookups read that unchanging table. The current
 * language is one process-wide string that set_language replaces and tr reads on each call, so
 * text fetched earlier does not change by itself.
 */
#include "core/translation_manager.h"

#include "core/translation_table.h"

namespace korvane {

namespace {

using Dict = std::map<std::string, TranslationManager::Column, std::less<>>;

// Built once, on first use. The maps hold views into the string literals of the rows and copy no
// text, so the views stay valid for the whole run.
const Dict& dict() {
    static const Dict built = [] {
        Dict d;
        // References into a std::map survive later insertions, so en stays valid when the "ja"
        // column is added.
        auto& en = d["en"];
        auto& ja = d["ja"];
        en.reserve(translation_data::ROW_COUNT);
        ja.reserve(translation_data::ROW_COUNT);
        for (std::size_t i = 0; i < translation_data::ROW_COUNT; ++i) {
            const auto& row = translation_data::ROWS[i];
            // emplace keeps the existing entry, so if a key occurs in two rows the first one wins.
            en.emplace(row.key, row.en);
            ja.emplace(row.key, row.ja);
        }
        return d;
    }();
    return built;
}

std::string& lang_storage() {
    static std::string lang = "ja";
    return lang;
}

QString to_qstring(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

const std::map<std::string, std::string>& TranslationManager::LANGUAGES() {
    static const std::map<std::string, std::string> languages = {{"en", "English"},
                                                                 {"ja", "日本語"}};
    return languages;
}

// Returns the live string, not a copy: a held reference shows the new code after set_language.
const std::string& TranslationManager::current_lang() { return lang_storage(); }

void TranslationManager::set_language(std::string_view code) {
    const auto& langs = LANGUAGES();
    // This map has the default comparator, so the search needs a std::string; the table's
    // std::less<> accepts a string_view directly.
    if (langs.find(std::string(code)) != langs.end()) lang_storage() = std::string(code);
}

const std::map<std::string, TranslationManager::Column, std::less<>>& TranslationManager::DICT() {
    return dict();
}

// Unlike tr, this falls back neither to English nor to the key, so a caller can tell a missing
// text from a present one.
const char* TranslationManager::lookup(std::string_view lang, std::string_view key) {
    const auto& d = dict();
    auto column = d.find(lang);
    if (column == d.end()) return nullptr;
    auto it = column->second.find(key);
    // Texts come from string literals, so data() is NUL-terminated.
    return it == column->second.end() ? nullptr : it->second.data();
}

QString TranslationManager::tr(std::string_view key) {
    const auto& d = dict();
    auto column = d.find(current_lang());
    // The "en" column is created when the table is built, so this second search succeeds and
    // column can be dereferenced below.
    if (column == d.end()) column = d.find("en");
    auto it = column->second.find(key);
    if (it == column->second.end()) return to_qstring(key);
    return to_qstring(it->second);
}

QString TranslationManager::get(std::string_view key) { return tr(key); }

// Counting one column is enough, because each row adds its key to both.
std::size_t TranslationManager::key_count() { return dict().at("en").size(); }

QString tr(std::string_view key) { return TranslationManager::tr(key); }

}  // namespace korvane
