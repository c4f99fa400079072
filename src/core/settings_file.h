#pragma once

// The settings file's JSON form: which keys it holds, in which order, and how each value
// is read into and written from SettingsValues.

#include "core/settings_manager.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::settings_file {

// The two keys whose values go to the credential store instead of the file.
inline const std::vector<std::string> PASSWORD_KEYS = {"online_password", "online_server_password"};

// Every key of the file, in file order (the two password keys included; save leaves
// them out).
const std::vector<std::string>& keys();

struct LoadReport {
    // One text per value that could not be taken ("<key>: <why>"); never holds a value.
    std::vector<std::string> errors;
    // The password keys that the object held and that were taken.
    std::set<std::string> password_keys;
    // Whether the object held a password key at all (taken or not): the file must then be
    // written again without it.
    bool held_password_key = false;
};

// The file's text read as one JSON object, or the reason why it is none. The reason says
// where and why reading stopped but never quotes what was read: the file may hold a
// password.
struct ParseResult {
    std::optional<nlohmann::ordered_json> object;
    std::string error;
};
ParseResult parse(std::string_view text);

// The text with the value of every password key replaced by "", for the copy that is
// kept of a file that could not be read. Works on broken JSON as far as its strings can
// still be told apart; the rest of the text is kept byte for byte.
std::string without_passwords(std::string_view text);

// Takes every known key of obj into values by the per-key rules; a key whose value has
// the wrong type keeps its current value and adds an error, the other keys still load.
// Hands a valid "language" to TranslationManager::set_language.
LoadReport apply(SettingsValues& values, const nlohmann::ordered_json& obj);

// The whole file content as one object, keys in file order, without the passwords, with
// "language" from TranslationManager::current_lang().
nlohmann::ordered_json to_json(const SettingsValues& values);

// The file text: 4-space indentation, every character outside ASCII as a \u escape.
std::string dump(const nlohmann::ordered_json& obj);

}  // namespace korvane::settings_file
