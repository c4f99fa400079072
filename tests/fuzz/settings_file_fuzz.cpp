// The settings file as found in the data folder: any bytes. Runs the load as the settings
// store does it (read the object, take every known key) and checks: a parse error quotes
// nothing of the file; what a save writes loads back to the same file (the save is a fixed
// point); and the copy kept of a file blanks every top-level password value.
#include "core/settings_file.h"
#include "core/translation_manager.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using json = nlohmann::ordered_json;
namespace file = korvane::settings_file;

void check_kept_copy(std::string_view text, const json& obj) {
    const file::ParseResult kept = file::parse(file::without_passwords(text));
    if (!kept.object) __builtin_trap();  // blanking a value keeps the JSON valid
    for (const std::string& key : file::PASSWORD_KEYS) {
        const auto it = kept.object->find(key);
        if (obj.contains(key) && (it == kept.object->end() || *it != "")) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    korvane::TranslationManager::set_language("ja");
    const file::ParseResult parsed = file::parse(text);
    if (!parsed.object) {
        if (parsed.error.find('"') != std::string::npos || parsed.error.find('\'') != std::string::npos)
            __builtin_trap();
        return 0;
    }
    // Only a file that names a password key (plainly or through escapes) has one to blank.
    if (text.find("pass") != std::string_view::npos || text.find("\\u") != std::string_view::npos)
        check_kept_copy(text, *parsed.object);

    korvane::SettingsValues values;
    (void)file::apply(values, *parsed.object);
    const json saved = file::to_json(values);

    korvane::SettingsValues reloaded;
    const file::ParseResult again = file::parse(file::dump(saved));
    if (!again.object) __builtin_trap();
    const file::LoadReport report = file::apply(reloaded, *again.object);
    if (!report.errors.empty()) __builtin_trap();
    if (file::to_json(reloaded) != saved) __builtin_trap();
    return 0;
}
