#include "core/translation_manager.h"

#include "core/translation_table.h"

#include <mutex>
#include <unordered_map>

namespace korvane {

namespace {

struct Table {
    std::unordered_map<std::string_view, const translation_data::Row*> rows;
};

const Table& table() {
    static const Table t = [] {
        Table built;
        built.rows.reserve(translation_data::ROW_COUNT);
        for (std::size_t i = 0; i < translation_data::ROW_COUNT; ++i)
            built.rows.emplace(translation_data::ROWS[i].key, &translation_data::ROWS[i]);
        return built;
    }();
    return t;
}

std::string& lang_storage() {
    static std::string lang = "ja";
    return lang;
}

}  // namespace

const std::map<std::string, std::string>& TranslationManager::LANGUAGES() {
    static const std::map<std::string, std::string> languages = {{"en", "English"},
                                                                 {"ja", "日本語"}};
    return languages;
}

const std::string& TranslationManager::current_lang() { return lang_storage(); }

void TranslationManager::set_language(std::string_view code) {
    const auto& langs = LANGUAGES();
    if (langs.find(std::string(code)) != langs.end()) lang_storage() = std::string(code);
}

const char* TranslationManager::lookup(std::string_view lang, std::string_view key) {
    const auto& rows = table().rows;
    auto it = rows.find(key);
    if (it == rows.end()) return nullptr;
    if (lang == "en") return it->second->en;
    if (lang == "ja") return it->second->ja;
    return nullptr;
}

QString TranslationManager::get(std::string_view key) {
    if (const char* text = lookup(current_lang(), key)) return QString::fromUtf8(text);
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

std::size_t TranslationManager::key_count() { return table().rows.size(); }

QString tr(std::string_view key) { return TranslationManager::get(key); }

}  // namespace korvane
