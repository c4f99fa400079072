#pragma once

#include <QString>

#include <map>
#include <string>
#include <string_view>

namespace korvane {

// The process-wide interface language and the translation table. Static only.
class TranslationManager {
public:
    TranslationManager() = delete;

    // Accepted language codes with their display names, in menu order.
    static const std::map<std::string, std::string>& LANGUAGES();

    static const std::string& current_lang();
    // Switches the language; codes not in LANGUAGES are ignored.
    static void set_language(std::string_view code);

    // The text of key in the current language, or the key itself when the table lacks it.
    static QString get(std::string_view key);
    // The text of key in the given language, or nothing.
    static const char* lookup(std::string_view lang, std::string_view key);
    // Number of keys of the table.
    static std::size_t key_count();
};

// The text of a translation key in the current language, or the key itself.
QString tr(std::string_view key);

}  // namespace korvane
