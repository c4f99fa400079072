/*
 * Turns the settings into JSON and back through one table of fields, each joining a key with a
 * loader and, but for two passwords, a saver. On the way in, parse makes an object of the text and
 * apply runs the loaders over it; on the way out, to_json calls the savers and dump writes the
 * text. A loader throws on a value it refuses before it changes its setting, so apply can note the
 * error and go on with the next field. without_passwords works on the raw text instead, so it also
 * handles text that does not parse.
 */
#include "core/settings_file.h"

#include "core/number_range.h"
#include "core/translation_manager.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace korvane::settings_file {

using json = nlohmann::ordered_json;

namespace {

// A value that cannot be taken as its setting's type. The text names the expected and the
// found JSON type only, never the value itself (it may be a password).
struct ValueError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A list expected where a text stands gives "expected a list, got string"; apply puts the key in
// front of it.
[[noreturn]] void wrong(const std::string& expected, const json& v) {
    throw ValueError("expected " + expected + ", got " + (v.is_number() ? std::string("number")
                                                                        : std::string(v.type_name())));
}

// Returns a view into the same characters, so the result lasts only as long as the text behind s.
std::string_view trim(std::string_view s) {
    const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// A whole decimal integer in a text ("12", " -3 ", "+4"), as int() reads one.
std::optional<long long> parse_integer_text(std::string_view text) {
    std::string_view s = trim(text);
    // from_chars takes a minus sign but no plus sign, so a leading plus is dropped first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    long long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // The whole text must be used up: "12abc" stops at the a and "1.5" at the point, so both give
    // nullopt. A number beyond 64 bits is reported through ec.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

// Works like parse_integer_text, but also takes a fraction and an exponent, as in "1.5" or "2e3".
// from_chars accepts words such as "inf" and "nan" too, and the isfinite test turns these away.
std::optional<double> parse_number_text(std::string_view text) {
    std::string_view s = trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    double value = 0.0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// number: a JSON number, a flag (0 or 1) or a text holding a number.
double to_number(const json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
    if (v.is_string()) {
        if (auto d = parse_number_text(v.get_ref<const std::string&>())) return *d;
        throw ValueError("expected a number, got a text that holds no number");
    }
    // Null, lists and objects end here. wrong does not return, so no value has to follow.
    wrong("a number", v);
}

// integer: a whole JSON number, a fraction cut towards zero, a flag or a text holding a
// whole number.
long long to_integer(const json& v) {
    if (v.is_number()) {
        // An empty result means the number has no whole value that can be held, and it is refused
        // instead of being wrapped.
        if (auto n = json_whole_number(v)) return static_cast<long long>(*n);
        throw ValueError("integer out of range");
    }
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) {
        if (auto i = parse_integer_text(v.get_ref<const std::string&>())) return *i;
        throw ValueError("expected an integer, got a text that holds no integer");
    }
    wrong("an integer", v);
}

int to_int(const json& v) {
    const long long i = to_integer(v);
    // The test is made on the 64-bit value, before the cast: 2147483648 fits there but is one more
    // than a 32-bit int can hold.
    if (i < INT_MIN || i > INT_MAX) throw ValueError("integer out of range");
    return static_cast<int>(i);
}

// flag: the truth of any value; zero, false, null and empty values are false.
bool to_flag(const json& v) {
    if (v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    // Asked before the general number test, which is true for fractions as well: read as a whole
    // number, 0.5 would become 0 and so false.
    if (v.is_number_float()) return v.get<double>() != 0.0;
    // An unsigned number above the signed range turns negative here, but it stays non-zero and so
    // still counts as true.
    if (v.is_number()) return v.get<long long>() != 0;
    // Only the length counts, so the texts "0" and "false" are true.
    if (v.is_string()) return !v.get_ref<const std::string&>().empty();
    return !v.empty();  // array, object
}

// text: a JSON text, or a number written as text.
std::string to_text(const json& v) {
    if (v.is_string()) return v.get<std::string>();
    // Asked before the integer test, which also holds for unsigned numbers: a value above the
    // signed 64-bit range would come out negative through the next line.
    if (v.is_number_unsigned()) return std::to_string(v.get<unsigned long long>());
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    // dump writes 1.5 as "1.5", where std::to_string would give "1.500000".
    if (v.is_number_float()) return v.dump();
    // Flags and null have no text form here and are refused like lists and objects.
    wrong("a text", v);
}

// "as stored" text: only a JSON text.
std::string stored_text(const json& v) {
    if (!v.is_string()) wrong("a text", v);
    return v.get<std::string>();
}

// The whole numbers that an object of a list may hold under `keys` must fit in 64 bits:
// such an object is refused, so that the whole setting keeps its default instead of
// storing a wrapped value.
void require_whole_numbers_in_range(const json& obj, std::initializer_list<const char*> keys, const char* what) {
    // A key that is absent, or that holds something other than a number, passes this check. It is
    // left to the conversion that follows in the loader.
    for (const char* key : keys) {
        auto it = obj.find(key);
        if (it != obj.end() && it->is_number() && !json_whole_number(*it))
            throw ValueError(std::string(what) + ": " + key + " is out of range");
    }
}

// The way through QString also raises letters beyond ASCII, which a toupper on single UTF-8 bytes
// would miss.
std::string upper(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }

// Builds a fresh map. Keys that differ only in case, such as "a" and "A", fall together, and the
// one later in the file wins. A single move that is not a text refuses the whole map, since the
// throw leaves before anything is returned.
KeyMap read_key_map(const json& v) {
    if (!v.is_object()) wrong("a key map (object)", v);
    KeyMap map;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (!it.value().is_string()) throw ValueError("the move of a key is not a text");
        map.insert_or_assign(upper(it.key()), it.value().get<std::string>());
    }
    return map;
}

// A key in both maps takes the move of `from`, and a key only in target keeps its own. key_map and
// key_maps_by_size load this way, so a file may name just some keys.
void merge_key_map(KeyMap& target, const KeyMap& from) {
    for (const auto& [key, move] : from) target.insert_or_assign(key, move);
}

// Order and duplicates are kept. An element that is not a text refuses the whole list, so the
// caller's setting is not half filled.
std::vector<std::string> read_string_list(const json& v, bool to_upper) {
    if (!v.is_array()) wrong("a list", v);
    std::vector<std::string> out;
    for (const auto& e : v) {
        if (!e.is_string()) throw ValueError("a list element is not a text");
        out.push_back(to_upper ? upper(e.get<std::string>()) : e.get<std::string>());
    }
    return out;
}

// Each element is converted by to_int, so "12" gives 12 and true gives 1. One element that cannot
// be an int refuses the list.
std::vector<int> read_int_list(const json& v) {
    if (!v.is_array()) wrong("a list", v);
    std::vector<int> out;
    for (const auto& e : v) out.push_back(to_int(e));
    return out;
}

// Object keys in JSON are texts, so size 3 arrives as "3". Spaces and a plus sign are accepted as
// well, which makes "3" and "+3" the same size.
int parse_size_key(const std::string& key) {
    auto size = parse_integer_text(key);
    if (!size || *size < INT_MIN || *size > INT_MAX) throw ValueError("a cube size key is no integer");
    return static_cast<int>(*size);
}

json key_map_json(const KeyMap& map) {
    // Started as an object so that an empty map is written as {} and not as null, which
    // read_key_map would refuse.
    json j = json::object();
    for (const auto& [key, move] : map) j[key] = move;
    return j;
}

json color_map_json(const FaceColorMap& map) {
    json j = json::object();
    for (const auto& [face, color] : map) j[face] = color;
    return j;
}

json number_map_json(const PuzzleNumberMap& map) {
    json j = json::object();
    for (const auto& [type, value] : map) j[type] = value;
    return j;
}

using Loader = std::function<void(SettingsValues&, const json&)>;
using Saver = std::function<json(const SettingsValues&)>;

// One setting: its key in the file and the two ways between JSON and SettingsValues. A load that
// throws has to leave its setting as it was, because apply carries on with the remaining fields.
// An empty save has a second effect there: it makes apply report the key as a password.
struct Field {
    std::string key;
    Loader load;
    Saver save;  // empty: not written into the file (the passwords)
};

// Makes a field for a member that JSON can hold directly. The member pointer and the converter are
// captured by value, as the lambdas live on in the table after this call. The conversion ends
// before the assignment, so a throw leaves the member unchanged.
template <typename T>
Field plain(const char* key, T SettingsValues::*member, T (*convert)(const json&)) {
    return {key, [member, convert](SettingsValues& s, const json& v) { s.*member = convert(v); },
            [member](const SettingsValues& s) { return json(s.*member); }};
}

Field number_field(const char* key, double SettingsValues::*m) { return plain<double>(key, m, to_number); }
Field int_field(const char* key, int SettingsValues::*m) { return plain<int>(key, m, to_int); }
Field flag_field(const char* key, bool SettingsValues::*m) { return plain<bool>(key, m, to_flag); }
Field text_field(const char* key, std::string SettingsValues::*m) { return plain<std::string>(key, m, to_text); }
// Stricter than text_field: the number 123 is an error here, while text_field would store "123".
Field stored_text_field(const char* key, std::string SettingsValues::*m) {
    return plain<std::string>(key, m, stored_text);
}

// The list from the file takes the place of the present one; nothing is merged, and an empty list
// is accepted.
Field int_list_field(const char* key, std::vector<int> SettingsValues::*m) {
    return {key, [m](SettingsValues& s, const json& v) { s.*m = read_int_list(v); },
            [m](const SettingsValues& s) { return json(s.*m); }};
}

// Replace rule: the map becomes the file's map with upper-cased keys.
Field replaced_key_map(const char* key, KeyMap SettingsValues::*m) {
    // A key that the file leaves out is gone afterwards, unlike in key_map, where it keeps its
    // move.
    return {key, [m](SettingsValues& s, const json& v) { s.*m = read_key_map(v); },
            [m](const SettingsValues& s) { return key_map_json(s.*m); }};
}

// "as stored" JSON of a given kind (object or array).
Field stored_json(const char* key, json SettingsValues::*m, bool object) {
    return {key,
            [m, object](SettingsValues& s, const json& v) {
                // Only the outer kind is tested. What the elements hold is stored unread, so the
                // code that uses the member has to check them.
                if (object ? !v.is_object() : !v.is_array()) wrong(object ? "an object" : "a list", v);
                s.*m = v;
            },
            [m](const SettingsValues& s) { return s.*m; }};
}

// A map of names to lists of pixel sizes, kept as stored: the tabs read each list's
// numbers as int, so every number in a list must fit in one.
Field stored_size_lists(const char* key, json SettingsValues::*m) {
    return {key,
            [m](SettingsValues& s, const json& v) {
                if (!v.is_object()) wrong("an object", v);
                for (const auto& list : v) {
                    // An entry that is not a list is passed over, and so is a list element that is
                    // not a number. Both stay in the stored value.
                    if (!list.is_array()) continue;
                    for (const auto& e : list)
                        if (e.is_number() && !json_int_within(e, INT_MIN, INT_MAX))
                            throw ValueError("a size list holds a number out of range");
                }
                s.*m = v;
            },
            [m](const SettingsValues& s) { return s.*m; }};
}

// The order of the entries is the order of keys(), of the loaders in apply and of the keys in the
// written object, since ordered_json keeps the order of insertion. Values that need more than a
// plain conversion carry their own loader and saver here.
std::vector<Field> build_fields() {
    using S = SettingsValues;
    std::vector<Field> f;
    f.push_back({"cube_colors",
                 [](S& s, const json& v) {
                     if (!v.is_object()) wrong("a colour map (object)", v);
                     // Works on a copy, so a bad colour halfway through leaves the present colours
                     // untouched.
                     FaceColorMap result = s.cube_colors;
                     for (auto it = v.begin(); it != v.end(); ++it) {
                         // Points into the copy. No face is added inside this loop, so writing
                         // through the pointer only recolours a face that is there.
                         std::string* current = result.get(it.key());
                         if (!current) continue;  // only faces the map already holds
                         if (!it.value().is_string()) throw ValueError("a face colour is not a text");
                         *current = it.value().get<std::string>();
                     }
                     s.cube_colors = std::move(result);
                 },
                 [](const S& s) { return color_map_json(s.cube_colors); }});
    f.push_back(number_field("graphic_move_speed", &S::graphic_move_speed));
    f.push_back(flag_field("dark_mode", &S::dark_mode));
    f.push_back(stored_text_field("theme_name", &S::theme_name));
    f.push_back({"key_map",
                 [](S& s, const json& v) {
                     // The file's moves are laid over the present ones in a copy, which is
                     // assigned only once the whole map has been read.
                     KeyMap result = s.key_map;
                     merge_key_map(result, read_key_map(v));
                     s.key_map = std::move(result);
                 },
                 [](const S& s) { return key_map_json(s.key_map); }});
    f.push_back({"key_maps_by_size",
                 [](S& s, const json& v) {
                     if (!v.is_object()) wrong("a map of cube sizes (object)", v);
                     // Three layers meet in this copy: the maps already set, over them the file's
                     // moves, and at the end the defaults for keys that neither of them has.
                     KeyMapsBySize result = s.key_maps_by_size;
                     for (auto it = v.begin(); it != v.end(); ++it) {
                         // A key that is no integer throws and refuses the whole setting,
                         // including the sizes read before it.
                         const int size = parse_size_key(it.key());
                         const KeyMap parsed = read_key_map(it.value());
                         // The index operator adds an empty map for a size not held so far, and
                         // the merge then fills it.
                         merge_key_map(result[size], parsed);
                     }
                     // Fills gaps only. If the file gives size 3 just the key J, that move stays,
                     // and a default is added for each default key still missing. Sizes without
                     // defaults are left as they are.
                     for (const auto& [size, defaults] : S::DEFAULT_KEY_MAPS_BY_SIZE()) {
                         KeyMap* present = result.get(size);
                         if (!present) {
                             result.insert_or_assign(size, defaults);
                             continue;
                         }
                         for (const auto& [key, move] : defaults)
                             if (!present->contains(key)) present->insert_or_assign(key, move);
                     }
                     s.key_maps_by_size = std::move(result);
                 },
                 [](const S& s) {
                     json j = json::object();
                     // Writes the size as a text key, the form that parse_size_key reads back.
                     for (const auto& [size, map] : s.key_maps_by_size) j[std::to_string(size)] = key_map_json(map);
                     return j;
                 }});
    f.push_back(replaced_key_map("shift_key_map", &S::shift_key_map));
    // Upper-cased like the keys of the key maps, so the two can be compared directly.
    f.push_back({"shift_keys", [](S& s, const json& v) { s.shift_keys = read_string_list(v, true); },
                 [](const S& s) { return json(s.shift_keys); }});
    f.push_back(replaced_key_map("square1_key_map", &S::square1_key_map));
    f.push_back(replaced_key_map("square1_shift_key_map", &S::square1_shift_key_map));
    f.push_back(replaced_key_map("skewb_key_map", &S::skewb_key_map));
    f.push_back(replaced_key_map("skewb_shift_key_map", &S::skewb_shift_key_map));
    f.push_back(replaced_key_map("skewb_sarah_key_map", &S::skewb_sarah_key_map));
    f.push_back(replaced_key_map("skewb_sarah_shift_key_map", &S::skewb_sarah_shift_key_map));
    f.push_back(stored_text_field("skewb_notation_mode", &S::skewb_notation_mode));
    f.push_back(stored_text_field("scramble_library", &S::scramble_library));
    f.push_back(replaced_key_map("pyraminx_key_map", &S::pyraminx_key_map));
    f.push_back(replaced_key_map("pyraminx_shift_key_map", &S::pyraminx_shift_key_map));
    f.push_back(stored_text_field("space_action", &S::space_action));
    f.push_back(stored_text_field("enter_action", &S::enter_action));
    f.push_back({"last_session_name",
                 [](S& s, const json& v) {
                     // Null stands for no session. The saver writes null for an empty optional, so
                     // that state survives a round trip.
                     if (v.is_null()) s.last_session_name.reset();
                     else if (v.is_string()) s.last_session_name = v.get<std::string>();
                     else wrong("a text or null", v);
                 },
                 [](const S& s) { return s.last_session_name ? json(*s.last_session_name) : json(nullptr); }});
    // Tab names keep their case, hence false.
    f.push_back({"open_tabs", [](S& s, const json& v) { s.open_tabs = read_string_list(v, false); },
                 [](const S& s) { return json(s.open_tabs); }});
    f.push_back(int_field("last_active_tab_index", &S::last_active_tab_index));
    // The false asks for a list; true would ask for an object.
    f.push_back(stored_json("visualizer_open_session_ids", &S::visualizer_open_session_ids, false));
    f.push_back(stored_size_lists("splitter_sizes", &S::splitter_sizes));
    f.push_back(stored_size_lists("column_widths", &S::column_widths));
    f.push_back(flag_field("cube_3d_visible", &S::cube_3d_visible));
    f.push_back(number_field("cube_3d_scale", &S::cube_3d_scale));
    f.push_back(number_field("cube_3d_rot_x", &S::cube_3d_rot_x));
    f.push_back(number_field("cube_3d_rot_y", &S::cube_3d_rot_y));
    f.push_back(number_field("cube_3d_default_rot_x", &S::cube_3d_default_rot_x));
    f.push_back(number_field("cube_3d_default_rot_y", &S::cube_3d_default_rot_y));
    f.push_back({"visualizer_cube_size",
                 [](S& s, const json& v) {
                     const int size = to_int(v);
                     // A size outside the supported ones is dropped without an error: the present
                     // size stays, and apply still counts the key as taken.
                     if (std::find(SUPPORTED_CUBE_SIZES.begin(), SUPPORTED_CUBE_SIZES.end(), size) !=
                         SUPPORTED_CUBE_SIZES.end())
                         s.visualizer_cube_size = size;
                 },
                 [](const S& s) { return json(s.visualizer_cube_size); }});
    f.push_back(int_field("window_width", &S::window_width));
    f.push_back(int_field("window_height", &S::window_height));
    f.push_back(stored_text_field("dnf_color", &S::dnf_color));
    f.push_back(stored_text_field("plus2_color", &S::plus2_color));
    f.push_back(flag_field("auto_reindex_ids", &S::auto_reindex_ids));
    f.push_back(stored_text_field("stats_calc_mode", &S::stats_calc_mode));
    f.push_back(int_field("timer_cumulative_cube_size", &S::timer_cumulative_cube_size));
    f.push_back(int_field("timer_stats_limit", &S::timer_stats_limit));
    f.push_back({"custom_stats_items",
                 [](S& s, const json& v) {
                     if (!v.is_array()) wrong("a list", v);
                     // The whole list is checked before the conversion starts, so a bad item at
                     // the end stops it as surely as one at the start.
                     for (const auto& e : v) {
                         if (!e.is_object()) throw ValueError("a statistics item is not an object");
                         require_whole_numbers_in_range(e, {"n"}, "a statistics item");
                     }
                     s.custom_stats_items = custom_stats_items_from_json(v);
                 },
                 [](const S& s) { return custom_stats_items_to_json(s.custom_stats_items); }});
    f.push_back(int_field("stats_tab_cube_size", &S::stats_tab_cube_size));
    f.push_back(stored_text_field("stats_tab_session", &S::stats_tab_session));
    f.push_back(stored_text_field("square1_initial_rotation", &S::square1_initial_rotation));
    f.push_back(stored_json("visualizer_tree_expanded_ids", &S::visualizer_tree_expanded_ids, false));
    f.push_back({"manual_input_decimal_digits",
                 [](S& s, const json& v) {
                     const int digits = to_int(v);
                     // Other counts, such as 4, leave the setting as it is and raise no error.
                     if (digits == 2 || digits == 3) s.manual_input_decimal_digits = digits;
                 },
                 [](const S& s) { return json(s.manual_input_decimal_digits); }});
    f.push_back(number_field("square1_3d_default_rot_x", &S::square1_3d_default_rot_x));
    f.push_back(number_field("square1_3d_default_rot_y", &S::square1_3d_default_rot_y));
    f.push_back(number_field("skewb_3d_default_rot_x", &S::skewb_3d_default_rot_x));
    f.push_back(number_field("skewb_3d_default_rot_y", &S::skewb_3d_default_rot_y));
    f.push_back(number_field("pyraminx_3d_default_rot_x", &S::pyraminx_3d_default_rot_x));
    f.push_back(number_field("pyraminx_3d_default_rot_y", &S::pyraminx_3d_default_rot_y));
    f.push_back({"puzzle_colors",
                 [](S& s, const json& v) {
                     if (!v.is_object()) wrong("a map of puzzle types (object)", v);
                     PuzzleColorMap result = s.puzzle_colors;
                     for (auto it = v.begin(); it != v.end(); ++it) {
                         FaceColorMap* current = result.get(it.key());
                         // The skip comes before the type test below, so an unknown puzzle type
                         // may hold anything without causing an error.
                         if (!current) continue;  // only puzzle types the map holds
                         if (!it.value().is_object()) wrong("a colour map (object)", it.value());
                         for (auto face = it.value().begin(); face != it.value().end(); ++face) {
                             if (!face.value().is_string()) throw ValueError("a face colour is not a text");
                             // A face that the type does not have yet is added here, in contrast
                             // to cube_colors, where it is skipped.
                             current->insert_or_assign(face.key(), face.value().get<std::string>());
                         }
                     }
                     s.puzzle_colors = std::move(result);
                 },
                 [](const S& s) {
                     json j = json::object();
                     for (const auto& [type, colors] : s.puzzle_colors) j[type] = color_map_json(colors);
                     return j;
                 }});
    f.push_back({"puzzle_move_speeds",
                 [](S& s, const json& v) {
                     if (!v.is_object()) wrong("a map of puzzle types (object)", v);
                     PuzzleNumberMap result = s.puzzle_move_speeds;
                     for (auto it = v.begin(); it != v.end(); ++it)
                         result.insert_or_assign(it.key(), to_number(it.value()));
                     s.puzzle_move_speeds = std::move(result);
                 },
                 [](const S& s) { return number_map_json(s.puzzle_move_speeds); }});
    f.push_back({"puzzle_piece_gaps",
                 [](S& s, const json& v) {
                     if (!v.is_object()) wrong("a map of puzzle types (object)", v);
                     PuzzleNumberMap result = s.puzzle_piece_gaps;
                     for (auto it = v.begin(); it != v.end(); ++it) {
                         // Unlike the speeds above, the gaps take no new puzzle types. The value
                         // of an unknown type is not even converted, so it cannot raise an error.
                         double* current = result.get(it.key());
                         if (current) *current = to_number(it.value());
                     }
                     s.puzzle_piece_gaps = std::move(result);
                 },
                 [](const S& s) { return number_map_json(s.puzzle_piece_gaps); }});
    f.push_back(text_field("online_server_host", &S::online_server_host));
    f.push_back(int_field("online_server_port", &S::online_server_port));
    f.push_back(text_field("online_player_name", &S::online_player_name));
    f.push_back(text_field("online_user_id", &S::online_user_id));
    // The empty saver keeps this value out of to_json. to_text also takes a password written as a
    // bare number, so 1234 becomes "1234".
    f.push_back({"online_password", [](S& s, const json& v) { s.online_password = to_text(v); }, {}});
    f.push_back({"online_server_password", [](S& s, const json& v) { s.online_server_password = to_text(v); }, {}});
    f.push_back(flag_field("online_stealth_mode", &S::online_stealth_mode));
    f.push_back(text_field("online_opponent_colors", &S::online_opponent_colors));
    f.push_back(flag_field("online_show_keyboard", &S::online_show_keyboard));
    f.push_back(text_field("online_last_channel", &S::online_last_channel));
    f.push_back(flag_field("online_replay_auto_save", &S::online_replay_auto_save));
    f.push_back(text_field("online_spectator_colors", &S::online_spectator_colors));
    f.push_back(int_field("online_chat_font_size", &S::online_chat_font_size));
    f.push_back(text_field("matchmaking_mode", &S::matchmaking_mode));
    f.push_back({"matchmaking_stages",
                 [](S& s, const json& v) {
                     // A wrong type or an empty list is no error here: the present stages stay,
                     // and the report shows nothing.
                     if (!v.is_array() || v.empty()) return;  // taken only as a non-empty list
                     std::vector<MatchmakingStage> stages;
                     for (const auto& e : v) {
                         if (!e.is_object()) throw ValueError("a matchmaking stage is not an object");
                         // Runs before from_json, so a number too large for 64 bits is refused
                         // while it can still be seen as such.
                         require_whole_numbers_in_range(e, {"until_sec", "tolerance_pct"}, "a matchmaking stage");
                         stages.push_back(MatchmakingStage::from_json(e));
                     }
                     s.matchmaking_stages = std::move(stages);
                 },
                 [](const S& s) {
                     json j = json::array();
                     for (const auto& stage : s.matchmaking_stages) j.push_back(stage.to_json());
                     return j;
                 }});
    f.push_back(flag_field("matchmaking_require_mutual", &S::matchmaking_require_mutual));
    f.push_back(flag_field("online_hide_names", &S::online_hide_names));
    f.push_back(flag_field("online_hide_chat", &S::online_hide_chat));
    f.push_back(int_list_field("online_battle_splitter_sizes", &S::online_battle_splitter_sizes));
    f.push_back(int_list_field("online_battle_bottom_splitter_sizes", &S::online_battle_bottom_splitter_sizes));
    f.push_back(int_list_field("online_battle_kb_splitter_sizes", &S::online_battle_kb_splitter_sizes));
    f.push_back(int_list_field("online_battle_kb_outer_splitter_sizes", &S::online_battle_kb_outer_splitter_sizes));
    f.push_back(int_list_field("online_replay_splitter_sizes", &S::online_replay_splitter_sizes));
    f.push_back(int_list_field("online_replay_main_splitter_sizes", &S::online_replay_main_splitter_sizes));
    f.push_back(int_list_field("online_lobby_splitter_sizes", &S::online_lobby_splitter_sizes));
    f.push_back(int_list_field("online_lobby_chat_user_splitter_sizes", &S::online_lobby_chat_user_splitter_sizes));
    // The language is held by TranslationManager and not by SettingsValues. Loading this field
    // therefore acts beyond the values passed to apply, and the saver ignores its argument and
    // writes the language now in use.
    f.push_back({"language",
                 [](S&, const json& v) {
                     if (!v.is_string()) return;  // taken only when "en" or "ja"
                     const auto& code = v.get_ref<const std::string&>();
                     if (code == "en" || code == "ja") TranslationManager::set_language(code);
                 },
                 [](const S&) { return json(TranslationManager::current_lang()); }});
    f.push_back(flag_field("terms_accepted", &S::terms_accepted));
    f.push_back(text_field("terms_accepted_version", &S::terms_accepted_version));
    f.push_back(text_field("last_file_folder", &S::last_file_folder));
    return f;
}

const std::vector<Field>& fields() {
    // Built at the first call and kept, so the table is ready for any caller, whatever the order
    // in which static objects are set up.
    static const std::vector<Field> table = build_fields();
    return table;
}

}  // namespace

// The names come in table order and include the two password keys that to_json leaves out. The
// list is made once, and the reference stays good until the program ends.
const std::vector<std::string>& keys() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& field : fields()) out.push_back(field.key);
        return out;
    }();
    return names;
}

// Walks the table and not the object, so a key that no field knows is ignored, and the loaders run
// in table order whatever the order in the file. A setting whose key is absent keeps the value it
// came with.
LoadReport apply(SettingsValues& values, const json& obj) {
    LoadReport report;
    std::set<std::string> taken;
    for (const auto& field : fields()) {
        auto it = obj.find(field.key);
        if (it == obj.end()) continue;
        // Set before the load, so it is true even if the password's value is then refused.
        // password_keys, filled after the load, holds only those that were taken.
        if (!field.save) report.held_password_key = true;
        try {
            field.load(values, *it);
            // Reached only when the loader did not throw. The theme rules below rely on this to
            // ignore a refused value.
            taken.insert(field.key);
            if (!field.save) report.password_keys.insert(field.key);
        } catch (const std::exception& e) {
            // The catch takes std::exception because the JSON library throws types of its own
            // besides ValueError.
            report.errors.push_back(field.key + ": " + e.what());
        }
    }
    // theme_name decides dark_mode; files of earlier versions have only dark_mode.
    if (taken.count("theme_name")) {
        // Any name but "light" counts as dark. If the file says "light" and also has dark_mode
        // true, the name wins and dark_mode ends up false.
        values.dark_mode = values.theme_name != "light";
    } else if (taken.count("dark_mode")) {
        // Reached when theme_name was absent or refused, so a broken name also falls back to the
        // flag.
        values.theme_name = values.dark_mode ? "dark" : "light";
    }
    // The older flag of the session tree.
    if (!obj.contains("visualizer_tree_expanded_ids")) {
        // This key is not in the table, so it is read here and not written again. The test above
        // looks at the object and not at what was taken: a newer key with a bad value still keeps
        // the old flag from being used.
        auto old = obj.find("visualizer_tree_expanded");
        if (old != obj.end()) {
            // A true flag becomes a list with the single entry "__all__", a false one an empty
            // list.
            values.visualizer_tree_expanded_ids =
                to_flag(*old) ? json::array({"__all__"}) : json::array();
        }
    }
    return report;
}

// Fields without a saver have to be skipped, as calling an empty std::function throws. A later
// load of this object thus finds no password keys.
json to_json(const SettingsValues& values) {
    json obj = json::object();
    for (const auto& field : fields())
        if (field.save) obj[field.key] = field.save(values);
    return obj;
}

// Bad text is reported through error and not by an exception. object is filled only when the text
// was a JSON object, so a caller can tell the cases apart.
ParseResult parse(std::string_view text) {
    ParseResult result;
    try {
        json obj = json::parse(text.begin(), text.end());
        // Valid JSON may also be a bare list, text or number, which has no keys to look up.
        if (!obj.is_object()) {
            result.error = std::string("the settings file holds no JSON object but ") +
                           (obj.is_number() ? "a number" : obj.type_name());
            return result;
        }
        result.object = std::move(obj);
    } catch (const json::parse_error& e) {
        // The parser's own text quotes the last token it read, which may be a password.
        result.error = "the settings file is not valid JSON (error " + std::to_string(e.id) + " at byte " +
                       std::to_string(e.byte) + (e.byte >= text.size() ? ", where the file ends)" : ")");
    } catch (const std::exception&) {
        // Takes what is not a parse_error, such as the out_of_range error the library throws for
        // 1e999. Its text would quote the number, so it is left out.
        result.error = "the settings file is not valid JSON";
    }
    return result;
}

namespace {

// The four characters JSON allows between tokens. trim takes form feed and vertical tab as well
// and would be too wide here.
bool is_json_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Gives t.size() when only spaces are left, so the result must be checked before it is used as an
// index.
std::size_t skip_spaces(std::string_view t, std::size_t i) {
    while (i < t.size() && is_json_space(t[i])) ++i;
    return i;
}

// Gives 0 to 15, or -1 for a character that is no hex digit.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The string that opens at t[i] (a quote): the index past its closing quote (t.size()
// when it never closes) and, when asked, its ASCII content with the escapes read. A
// character beyond ASCII reads as 0x01, which no key of ours holds.
std::size_t scan_string(std::string_view t, std::size_t i, std::string* decoded) {
    ++i;
    while (i < t.size()) {
        const char c = t[i];
        // Only a quote without a backslash gets here, because an escape is stepped over as a pair
        // below. In "a\"b" the middle quote does not end the string.
        if (c == '"') return i + 1;
        if (c != '\\') {
            if (decoded) decoded->push_back(static_cast<unsigned char>(c) < 0x80 ? c : '\x01');
            ++i;
            continue;
        }
        // A backslash at the very end has nothing to escape, so the string counts as not closed.
        if (i + 1 >= t.size()) return t.size();
        const char e = t[i + 1];
        if (e == 'u') {
            int code = 0;
            // The four digits stand at i + 2 to i + 5, so the last of them must lie inside the
            // text.
            bool ok = i + 5 < t.size();
            for (std::size_t k = 2; ok && k < 6; ++k) {
                const int d = hex_digit(t[i + k]);
                ok = d >= 0;
                // The digits 0061 give 0, 0, 6 and then 97, the letter a, so a key spelled with
                // escapes is still recognised. A bad digit adds -1, but ok is then false, the loop
                // ends and the code is not used.
                code = code * 16 + d;
            }
            if (decoded) decoded->push_back(ok && code > 0 && code < 0x80 ? static_cast<char>(code) : '\x01');
            // With bad digits only the backslash and the u are passed. A quote among the next four
            // characters can then still close the string instead of being swallowed.
            i += ok ? 6 : 2;
            continue;
        }
        if (decoded) {
            switch (e) {
            case 'n': decoded->push_back('\n'); break;
            case 't': decoded->push_back('\t'); break;
            case 'r': decoded->push_back('\r'); break;
            case 'b': decoded->push_back('\b'); break;
            case 'f': decoded->push_back('\f'); break;
            // The quote, the backslash and the slash stand for themselves; an escape JSON does not
            // know is read the same way.
            default: decoded->push_back(e); break;
            }
        }
        i += 2;
    }
    return t.size();
}

// The index past the value that starts at t[i]: a string, an object or list up to its
// matching bracket, or anything else up to the next separator. t.size() when it never ends.
std::size_t skip_value(std::string_view t, std::size_t i) {
    // The text ended after the colon, so the value is empty and begins where the text ends.
    if (i >= t.size()) return i;
    if (t[i] == '"') return scan_string(t, i, nullptr);
    if (t[i] == '{' || t[i] == '[') {
        int depth = 0;
        while (i < t.size()) {
            const char c = t[i];
            if (c == '"') {
                // Strings are passed whole, so a bracket inside a text does not change the depth.
                i = scan_string(t, i, nullptr);
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if (c == '}' || c == ']') {
                // Both kinds of bracket share one counter. For [{"a":1}] the depth goes 1, 2, 1,
                // 0, and the index after the last bracket is returned.
                if (--depth == 0) return i + 1;
            }
            ++i;
        }
        return t.size();
    }
    while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && !is_json_space(t[i])) ++i;
    // Can be the index that came in, when a separator stands where the value should be.
    return i;
}

// Compares exactly, case included, so the key has to be decoded by scan_string first.
bool is_password_key(const std::string& key) {
    return std::find(PASSWORD_KEYS.begin(), PASSWORD_KEYS.end(), key) != PASSWORD_KEYS.end();
}

}  // namespace

// Goes through the text once and puts an empty text in place of the value after each password key,
// at the outer level or nested; the rest is copied byte for byte. If k were such a key, {"k":
// "abc", "n": 1} would have its value from 6 to 11: text up to 6 is copied, two quotes are added,
// and copying resumes at 11, giving {"k": "", "n": 1}. A value that does not end takes the rest of
// the text with it.
std::string without_passwords(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;  // text[0, copied) is in out
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            ++i;
            continue;
        }
        std::string key;
        const std::size_t after = scan_string(text, i, &key);
        const std::size_t colon = skip_spaces(text, after);
        // A string is a key only if a colon follows, so a value that happens to spell a password
        // key stays. The key test comes last, after both indices are known to be in range.
        if (after < text.size() && colon < text.size() && text[colon] == ':' && is_password_key(key)) {
            const std::size_t value = skip_spaces(text, colon + 1);
            const std::size_t value_end = skip_value(text, value);
            out.append(text.substr(copied, value - copied));
            out.append("\"\"");
            // Moving both indices past the value drops it from the copy and keeps the scan from
            // looking for keys inside it.
            copied = value_end;
            i = value_end;
            continue;
        }
        // Goes on behind the closing quote, so the content of a string is not searched for keys.
        i = after;
    }
    // substr throws when its start lies past the end, which the min rules out.
    out.append(text.substr(std::min(copied, text.size())));
    return out;
}

std::string dump(const json& obj) { return obj.dump(4, ' ', true, json::error_handler_t::replace); }

}  // namespace korvane::settings_file
