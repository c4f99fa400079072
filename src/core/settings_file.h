#pragma once

// The settings file's JSON form: which keys it holds, in which order, and how each value
// is read into and written from SettingsValues.

#include "core/settings_manager.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>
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
