#include "view3d/key_map_rules.h"

#include "puzzle/nxn_cube_model.h"
#include "puzzle/rigid_puzzle_factory.h"

#include <QString>

#include <type_traits>

namespace korvane {

namespace {

bool is_preset(const std::string& action) {
    return action == "reset" || action == "scr" || action == "scr'" || action == "none";
}

// The edited maps of a target, for const and non-const settings alike.
template <typename Settings>
auto* normal_map_of(Settings& s, const KeyMapEditTarget& t) {
    using Map = std::conditional_t<std::is_const_v<Settings>, const KeyMap, KeyMap>;
    if (t.puzzle_type == "square1") return static_cast<Map*>(&s.square1_key_map);
    if (t.puzzle_type == "skewb") return static_cast<Map*>(t.skewb_sarah ? &s.skewb_sarah_key_map : &s.skewb_key_map);
    if (t.puzzle_type == "pyraminx") return static_cast<Map*>(&s.pyraminx_key_map);
    return static_cast<Map*>(s.key_maps_by_size.get(t.cube_size));
}

template <typename Settings>
auto& shift_map_of(Settings& s, const KeyMapEditTarget& t) {
    if (t.puzzle_type == "square1") return s.square1_shift_key_map;
    if (t.puzzle_type == "skewb") return t.skewb_sarah ? s.skewb_sarah_shift_key_map : s.skewb_shift_key_map;
    if (t.puzzle_type == "pyraminx") return s.pyraminx_shift_key_map;
    return s.shift_key_map;
}

}  // namespace

std::string key_name(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUpper().toStdString();
}

std::string stripped(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toStdString();
}

bool is_keyboard_puzzle_type(std::string_view puzzle_type) {
    return puzzle_type == "cube" || puzzle_type == "square1" || puzzle_type == "skewb" ||
           puzzle_type == "pyraminx";
}

bool is_shift_key(std::string_view key, const KeyMap& key_map, const std::vector<std::string>& shift_keys) {
    const std::string name = key_name(key);
    if (name == "SHIFT") return true;
    if (const std::string* move = key_map.get(name))
        if (QString::fromStdString(*move).compare(QStringLiteral("shift"), Qt::CaseInsensitive) == 0) return true;
    for (const auto& shift_key : shift_keys)
        if (key_name(shift_key) == name) return true;
    return false;
}

std::optional<std::string> move_for_key(std::string_view key, bool with_shift, const KeyMap& key_map,
                                        const KeyMap& shift_key_map,
                                        const std::vector<std::string>& shift_keys) {
    if (is_shift_key(key, key_map, shift_keys)) return std::nullopt;
    const std::string name = key_name(key);
    const std::string* move = with_shift ? shift_key_map.get(name) : nullptr;
    if (!move) move = key_map.get(name);
    if (!move || move->empty()) return std::nullopt;
    return *move;
}

std::optional<std::string> action_for_special_key(std::string_view key, const std::string& space_action,
                                                  const std::string& enter_action) {
    const std::string name = key_name(key);
    if (name == "SPACE") return space_action;
    if (name == "ENTER") return enter_action;
    return std::nullopt;
}

std::string action_caption(const std::string& action) {
    if (action == "reset") return "Reset";
    if (action == "scr") return "Scramble";
    if (action == "scr'") return "Scr'";
    if (action == "none") return "(none)";
    return action;
}

KeyCaptions key_captions(std::string_view key, const KeyMap& key_map, const KeyMap& shift_key_map,
                         const std::vector<std::string>& shift_keys, const std::string& space_action,
                         const std::string& enter_action) {
    KeyCaptions out;
    const std::string name = key_name(key);
    if (auto action = action_for_special_key(name, space_action, enter_action)) {
        out.action = action_caption(*action);
        return out;
    }
    if (is_shift_key(name, key_map, shift_keys)) return out;
    if (const std::string* move = key_map.get(name); move && *move != "shift") out.move = *move;
    if (const std::string* move = shift_key_map.get(name)) out.shift_move = *move;
    return out;
}

// ---------------------------------------------------------------- Shift dialog

std::vector<std::string> parse_shift_keys(std::string_view text) {
    std::vector<std::string> keys;
    const QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (const QString& part : all.split(QLatin1Char(','))) {
        const QString name = part.trimmed().toUpper();
        if (!name.isEmpty()) keys.push_back(name.toStdString());
    }
    if (keys.empty()) keys = SettingsValues::DEFAULT_SHIFT_KEYS();
    return keys;
}

std::string join_shift_keys(const std::vector<std::string>& keys) {
    std::string out;
    for (const auto& key : keys) {
        if (!out.empty()) out += ", ";
        out += key;
    }
    return out;
}

// ---------------------------------------------------------------- Space and Enter dialogs

const std::vector<std::string>& action_presets(std::string_view special_key) {
    static const std::vector<std::string> space = {"reset", "scr", "scr'", "none"};
    static const std::vector<std::string> enter = {"scr", "reset", "scr'", "none"};
    return key_name(special_key) == "ENTER" ? enter : space;
}

ActionChoice choice_for_action(const std::string& action) {
    if (is_preset(action)) return {action, {}};
    return {"none", action};
}

std::string action_for_choice(const ActionChoice& choice) {
    if (choice.preset != "none") return choice.preset;
    std::string custom = stripped(choice.custom_move);
    return custom.empty() ? std::string("none") : custom;
}

// ---------------------------------------------------------------- key-map editor

KeyMapEditTarget key_map_edit_target(std::string_view puzzle_type, int cube_size,
                                     std::string_view skewb_notation_mode) {
    KeyMapEditTarget t;
    if (puzzle_type == "square1") {
        t.puzzle_type = "square1";
        t.puzzle_label = "Square-1";
        t.normal_placeholder = "e.g. (1,0), (-1,0), /, y, x (empty to clear)";
        t.shift_placeholder = "e.g. /' (empty to clear)";
    } else if (puzzle_type == "skewb") {
        t.puzzle_type = "skewb";
        t.skewb_sarah = skewb_notation_mode == "sarah";
        t.puzzle_label = t.skewb_sarah ? "Skewb (Sarah)" : "Skewb (WCA)";
        t.normal_placeholder = "e.g. R, U', L, B (empty to clear)";
        t.shift_placeholder = "e.g. R', U, L', B (empty to clear)";
    } else if (puzzle_type == "pyraminx") {
        t.puzzle_type = "pyraminx";
        t.puzzle_label = "Pyraminx";
        t.normal_placeholder = "e.g. R, U', L, B, [u], [r]' (empty to clear)";
        t.shift_placeholder = "e.g. r, u', l, b (tip only, empty to clear)";
    } else {
        t.puzzle_type = "cube";
        t.cube_size = cube_size;
        t.puzzle_label = std::to_string(cube_size) + "x" + std::to_string(cube_size);
        t.normal_placeholder = "e.g. R, U', M2 (empty to clear, 'shift' for shift key)";
        t.shift_placeholder = "e.g. r, u', Rw (empty to clear)";
    }
    return t;
}

const KeyMap* edited_key_map(const SettingsValues& s, const KeyMapEditTarget& t) { return normal_map_of(s, t); }

const KeyMap& edited_shift_key_map(const SettingsValues& s, const KeyMapEditTarget& t) {
    return shift_map_of(s, t);
}

void set_key_mapping(KeyMap& map, const std::string& key, std::string_view text, const KeyMap* defaults) {
    std::string move = stripped(text);
    if (!move.empty()) {
        map.insert_or_assign(key, std::move(move));
    } else if (defaults && defaults->contains(key)) {
        map.insert_or_assign(key, std::string());
    } else {
        map.erase(key);
    }
}

bool is_key_mapping_accepted(const KeyMapEditTarget& target, std::string_view text) {
    const std::string move = stripped(text);
    if (move.empty() || move == "reset" || move == "scr" || move == "scr'" || move == "none") return true;
    if (QString::fromStdString(move).compare(QStringLiteral("shift"), Qt::CaseInsensitive) == 0) return true;
    if (target.puzzle_type == "cube") {
        // One move, not glued text: "R U" or "RU" would be two moves on one key.
        const std::vector<std::string> split = NxNCubeModel::_split_moves(move);
        if (split.size() != 1 || split.front() != move) return false;
        const ParsedMove parsed = NxNCubeModel::parse_move(move);
        if (!parsed.is_move()) return false;
        return parsed.depth == ParsedMove::DEPTH_ROTATION || !NxNCubeModel::layer_turns(parsed, target.cube_size).empty();
    }
    const std::unique_ptr<RigidPuzzleModel> model = make_rigid_puzzle_model(target.puzzle_type);
    const std::optional<std::string_view> notation =
        target.puzzle_type == "skewb" ? std::optional<std::string_view>(target.skewb_sarah ? "sarah" : "wca") : std::nullopt;
    return model->get_move_animation(move, notation).has_value();
}

void apply_key_map_edit(SettingsValues& s, const KeyMapEditTarget& t, const std::string& key,
                        std::string_view normal_text, std::string_view shift_text) {
    const std::string name = key_name(key);
    KeyMap* normal = normal_map_of(s, t);
    const KeyMap* defaults = nullptr;
    if (t.puzzle_type == "cube") {
        if (!normal) {
            // The keyboard showed the single fallback map for this size: start from it, so
            // that the keys the user saw stay.
            normal = &s.key_maps_by_size.insert_or_assign(t.cube_size, s.key_map).first->second;
        }
        defaults = SettingsValues::DEFAULT_KEY_MAPS_BY_SIZE().get(t.cube_size);
    }
    set_key_mapping(*normal, name, normal_text, defaults);
    set_key_mapping(shift_map_of(s, t), name, shift_text);
}

}  // namespace korvane
