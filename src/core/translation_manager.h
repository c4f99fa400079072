#pragma once

#include <QString>

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace korvane {

// The process-wide interface language and the translation table. Static only.
// The language is written and read on the GUI thread only; the table never changes.
class TranslationManager {
public:
    // One language column: key to UTF-8 text.
    using Column = std::unordered_map<std::string_view, std::string_view>;

    TranslationManager() = delete;

    // Accepted language codes with their display names, in menu order.
    static const std::map<std::string, std::string>& LANGUAGES();

    // "ja" until a known code is set.
    static const std::string& current_lang();
    // Switches the language; codes not in LANGUAGES are ignored.
    static void set_language(std::string_view code);

    // The table by language code: "en" and "ja", each holding every key.
    static const std::map<std::string, Column, std::less<>>& DICT();

    // The text of key in the current language (the English column when the current
    // language has none), or the key itself when the table lacks it. Never fails.
    static QString tr(std::string_view key);
    // Same as tr; kept for callers that prefer not to spell tr inside QObject classes.
    static QString get(std::string_view key);
    // The text of key in the given language, or nullptr when either is unknown.
    static const char* lookup(std::string_view lang, std::string_view key);
    // Number of keys of the table.
    static std::size_t key_count();
};

// The text of a translation key in the current language, or the key itself.
QString tr(std::string_view key);

}  // namespace korvane
