/*
 * Exercises how settings are loaded from a JSON file and saved back to it, and how the two online
 * passwords go to a credential store instead. A typical test puts a file or store entries in
 * place, constructs a manager, which loads at once, changes its public fields, saves, and then
 * reads the file or constructs a second manager that plays the next program start. The fixture
 * supplies the file path and an in-memory store that its managers share. The current language and
 * the manager instance are process-wide, so the fixture resets them around its tests.
 */
#include "core/settings_manager.h"

#include "core/data_paths.h"
#include "core/online_constants.h"
#include "core/settings_file.h"
#include "core/translation_manager.h"
#include "support/temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <thread>

#include <sys/stat.h>

namespace korvane {
namespace {

using nlohmann::ordered_json;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// ---------------------------------------------------------------- expected settings keys

// Every key of the settings table in table order, passwords included.
const std::vector<std::string> kTableKeys = {
    "cube_colors", "graphic_move_speed", "dark_mode", "theme_name", "key_map", "key_maps_by_size",
    "shift_key_map", "shift_keys", "square1_key_map", "square1_shift_key_map", "skewb_key_map",
    "skewb_shift_key_map", "skewb_sarah_key_map", "skewb_sarah_shift_key_map", "skewb_notation_mode",
    "scramble_library", "pyraminx_key_map", "pyraminx_shift_key_map", "space_action", "enter_action",
    "last_session_name", "open_tabs", "last_active_tab_index", "visualizer_open_session_ids",
    "splitter_sizes", "column_widths", "cube_3d_visible", "cube_3d_scale", "cube_3d_rot_x",
    "cube_3d_rot_y", "cube_3d_default_rot_x", "cube_3d_default_rot_y", "visualizer_cube_size",
    "window_width", "window_height", "dnf_color", "plus2_color", "auto_reindex_ids", "stats_calc_mode",
    "timer_cumulative_cube_size", "timer_stats_limit", "custom_stats_items", "stats_tab_cube_size",
    "stats_tab_session", "square1_initial_rotation", "visualizer_tree_expanded_ids",
    "manual_input_decimal_digits", "square1_3d_default_rot_x", "square1_3d_default_rot_y",
    "skewb_3d_default_rot_x", "skewb_3d_default_rot_y", "pyraminx_3d_default_rot_x",
    "pyraminx_3d_default_rot_y", "puzzle_colors", "puzzle_move_speeds", "puzzle_piece_gaps",
    "online_server_host", "online_server_port", "online_player_name", "online_user_id",
    "online_password", "online_server_password", "online_stealth_mode", "online_opponent_colors",
    "online_show_keyboard", "online_last_channel", "online_replay_auto_save",
    "online_spectator_colors", "online_chat_font_size", "matchmaking_mode", "matchmaking_stages",
    "matchmaking_require_mutual", "online_hide_names", "online_hide_chat",
    "online_battle_splitter_sizes", "online_battle_bottom_splitter_sizes",
    "online_battle_kb_splitter_sizes", "online_battle_kb_outer_splitter_sizes",
    "online_replay_splitter_sizes", "online_replay_main_splitter_sizes", "online_lobby_splitter_sizes",
    "online_lobby_chat_user_splitter_sizes", "language", "terms_accepted", "terms_accepted_version",
    "last_file_folder"};

// Keeps the order of the table, so comparing the result with keys_of checks the order of the keys
// in the file as well as their presence. A new setting has to be added to kTableKeys at its right
// place, or the tests that compare the two lists fail.
std::vector<std::string> file_keys_expected() {
    std::vector<std::string> keys;
    for (const auto& k : kTableKeys)
        if (k != "online_password" && k != "online_server_password") keys.push_back(k);
    return keys;
}

// The file that the first save writes with every default (language "ja").
const char* const kDefaultFile = R"JSON({
 "cube_colors": {"U": "#FFFFFF", "L": "#FFA500", "F": "#00FF00", "R": "#FF0000", "B": "#0000FF", "D": "#FFFF00"},
 "graphic_move_speed": 0.08, "dark_mode": true, "theme_name": "dark",
 "key_map": {"I": "R", "K": "R'", "J": "U", "F": "U'", "H": "F", "G": "F'", "D": "L", "E": "L'", "S": "D",
             "L": "D'", "W": "B", "O": "B'", "P": "z", "Q": "z'", "N": "x'", "T": "x", "Y": "f", ";": "y",
             "A": "y'", "B": "f'", "X": "M", ".": "M'"},
 "key_maps_by_size": {
   "2": {"I": "R", "K": "R'", "J": "U", "F": "U'", "H": "F", "G": "F'"},
   "3": {"I": "R", "K": "R'", "J": "U", "F": "U'", "H": "F", "G": "F'", "D": "L", "E": "L'", "S": "D",
         "L": "D'", "W": "B", "O": "B'", "P": "z", "Q": "z'", "N": "x'", "T": "x", "Y": "f", ";": "y",
         "A": "y'", "B": "f'", "X": "M", ".": "M'"},
   "4": {"I": "R", "K": "R'", "J": "U", "F": "U'", "H": "F", "G": "F'", "D": "L", "E": "L'", "S": "D",
         "L": "D'", "W": "B", "O": "B'", "T": "Uw", "Y": "Rw", ";": "Rw'", "U": "r", "M": "l", "R": "Uw'"},
   "5": {"I": "R", "K": "R'", "J": "U", "F": "U'", "H": "F", "G": "F'", "D": "L", "E": "L'", "S": "D",
         "L": "D'", "W": "B", "O": "B'", "T": "Uw", "Y": "3Rw", ";": "3Rw'", "U": "Rw", "M": "Lw", "R": "Uw'"},
   "6": {"I": "R", "K": "R'", "J": "U", "F": "U'", "H": "F", "G": "F'", "D": "L", "E": "L'", "S": "D",
         "L": "D'", "W": "B", "O": "B'", "Y": "3Rw", ";": "3Rw'", "U": "Rw", "M": "Lw"},
   "7": {"I": "R", "K": "R'", "J": "U", "F": "U'", "H": "F", "G": "F'", "D": "L", "E": "L'", "S": "D",
         "L": "D'", "W": "B", "O": "B'", "Y": "3Rw", ";": "3Rw'", "U": "Rw", "M": "Lw"}},
 "shift_key_map": {"I": "r", "K": "r'", "J": "u", "F": "u'", "E": "l'", "D": "l"},
 "shift_keys": ["SHIFT"],
 "square1_key_map": {"J": "(1,0)", "F": "(-1,0)", "S": "(0,1)", "L": "(0,-1)", "W": "(0,2)", "O": "(0,-2)",
                     "P": "z", "Q": "z'", "N": "x'", "T": "x", ";": "y", "A": "y'", "X": "(0,3)",
                     ".": "(0,-3)", "U": "(2,0)", "M": "(3,0)", "R": "(-2,0)", "/": "/", "V": "(-3,0)"},
 "square1_shift_key_map": {"/": "/'"},
 "skewb_key_map": {"I": "R", "K": "R'", "J": "U", "F": "U'", "H": "B", "G": "B'", "D": "L", "E": "L'",
                   "P": "z", "Q": "z'", "N": "x'", "T": "x", ";": "y", "A": "y'"},
 "skewb_shift_key_map": {"I": "r", "K": "r'", "J": "f", "F": "f'", "E": "l'", "D": "l", "H": "b", "G": "b'"},
 "skewb_sarah_key_map": {"I": "R", "K": "R'", "J": "F", "F": "F'", "H": "B", "G": "B'", "D": "L", "E": "L'",
                         "P": "z", "Q": "z'", "N": "x'", "T": "x", ";": "y", "A": "y'"},
 "skewb_sarah_shift_key_map": {"I": "r", "K": "r'", "J": "f", "F": "f'", "E": "l'", "D": "l", "H": "b", "G": "b'"},
 "skewb_notation_mode": "sarah", "scramble_library": "random_state",
 "pyraminx_key_map": {"I": "R", "K": "R'", "J": "U", "F": "U'", "D": "L", "E": "L'", "W": "B", "O": "B'",
                      "P": "[r]", "Q": "[l]'", ";": "[u]", "A": "[u]'", "/": "[r]'", "Z": "[l]"},
 "pyraminx_shift_key_map": {"I": "r", "K": "r'", "J": "u", "F": "u'", "E": "l'", "D": "l", "W": "b", "O": "b'"},
 "space_action": "reset", "enter_action": "scr", "last_session_name": null, "open_tabs": [],
 "last_active_tab_index": 0, "visualizer_open_session_ids": [], "splitter_sizes": {}, "column_widths": {},
 "cube_3d_visible": true, "cube_3d_scale": 1.0, "cube_3d_rot_x": 25.0, "cube_3d_rot_y": -30.0,
 "cube_3d_default_rot_x": 25.0, "cube_3d_default_rot_y": -30.0, "visualizer_cube_size": 3,
 "window_width": 1200, "window_height": 800, "dnf_color": "#FF5555", "plus2_color": "#FFAA00",
 "auto_reindex_ids": false, "stats_calc_mode": "manual", "timer_cumulative_cube_size": 3,
 "timer_stats_limit": 1000,
 "custom_stats_items": [
   {"type": "count", "label": "Count"}, {"type": "mean", "label": "Mean"}, {"type": "separator"},
   {"type": "mo", "label": "Mo100", "n": 100, "show_best": false, "dnf_in_mo": true},
   {"type": "ao", "label": "Ao5", "n": 5, "show_best": false},
   {"type": "ao", "label": "Ao12", "n": 12, "show_best": false},
   {"type": "ao", "label": "Ao50", "n": 50, "show_best": false},
   {"type": "ao", "label": "Ao100", "n": 100, "show_best": false}, {"type": "separator"},
   {"type": "mo", "label": "Best Mo3", "n": 3, "show_best": true, "dnf_in_mo": true},
   {"type": "ao", "label": "Best Ao5", "n": 5, "show_best": true},
   {"type": "ao", "label": "Best Ao12", "n": 12, "show_best": true},
   {"type": "ao", "label": "Best Ao50", "n": 50, "show_best": true},
   {"type": "ao", "label": "Best Ao100", "n": 100, "show_best": true}, {"type": "separator"},
   {"type": "stddev", "label": "StdDev"},
   {"type": "mo", "label": "Best", "n": 1, "show_best": true, "dnf_in_mo": false},
   {"type": "worst", "label": "Worst"}],
 "stats_tab_cube_size": 3, "stats_tab_session": "", "square1_initial_rotation": "z",
 "visualizer_tree_expanded_ids": ["__all__"], "manual_input_decimal_digits": 2,
 "square1_3d_default_rot_x": 30.0, "square1_3d_default_rot_y": -55.0,
 "skewb_3d_default_rot_x": 30.0, "skewb_3d_default_rot_y": -45.0,
 "pyraminx_3d_default_rot_x": 20.0, "pyraminx_3d_default_rot_y": -45.0,
 "puzzle_colors": {
   "cube": {"U": "#FFFFFF", "D": "#FFFF00", "F": "#00FF00", "B": "#0000FF", "L": "#FFA500", "R": "#FF0000"},
   "square1": {"U": "#FFFFFF", "D": "#FFFF00", "F": "#FFA500", "B": "#FF0000", "L": "#0000FF", "R": "#00DD00"},
   "skewb": {"U": "#FFFFFF", "D": "#FFFF00", "F": "#00FF00", "B": "#0000FF", "L": "#FFA500", "R": "#FF0000"},
   "pyraminx": {"F": "#00FF00", "L": "#FF0000", "R": "#0000FF", "D": "#FFFF00"}},
 "puzzle_move_speeds": {"cube": 0.08, "square1": 0.08, "skewb": 0.08, "pyraminx": 0.08},
 "puzzle_piece_gaps": {"cube": 0.0, "square1": 0.0, "skewb": 0.0, "pyraminx": 0.0},
 "online_server_host": "localhost", "online_server_port": 19876, "online_player_name": "",
 "online_user_id": "", "online_stealth_mode": false, "online_opponent_colors": "theirs",
 "online_show_keyboard": true, "online_last_channel": "Global", "online_replay_auto_save": true,
 "online_spectator_colors": "theirs", "online_chat_font_size": 11, "matchmaking_mode": "default",
 "matchmaking_stages": [{"until_sec": 20, "tolerance_pct": 10}, {"until_sec": 30, "tolerance_pct": 30},
                        {"until_sec": -1, "tolerance_pct": 50}],
 "matchmaking_require_mutual": false, "online_hide_names": false, "online_hide_chat": false,
 "online_battle_splitter_sizes": [], "online_battle_bottom_splitter_sizes": [],
 "online_battle_kb_splitter_sizes": [], "online_battle_kb_outer_splitter_sizes": [],
 "online_replay_splitter_sizes": [], "online_replay_main_splitter_sizes": [],
 "online_lobby_splitter_sizes": [], "online_lobby_chat_user_splitter_sizes": [],
 "language": "ja", "terms_accepted": false, "terms_accepted_version": "", "last_file_folder": ""
})JSON";

// ordered_json keeps its keys in the order they were parsed, so for a parsed file the result is
// the order of the keys in the text. Plain nlohmann::json would sort them and hide a wrong order.
std::vector<std::string> keys_of(const ordered_json& obj) {
    std::vector<std::string> keys;
    for (auto it = obj.begin(); it != obj.end(); ++it) keys.push_back(it.key());
    return keys;
}

std::vector<std::string> keys_of(const KeyMap& map) { return map.keys(); }

// ---------------------------------------------------------------- fixture

class SettingsTest : public ::testing::Test {
protected:
    // The language lives in TranslationManager, outside any manager object, and loading a file can
    // change it. It is fixed here so that a test's result does not depend on which test ran
    // before, and so that it matches the "ja" in kDefaultFile.
    void SetUp() override {
        TranslationManager::set_language("ja");
        store = std::make_shared<InMemoryCredentialStore>();
        path = dir.file(QStringLiteral("data/app_settings.json"));
    }
    // Drops the process-wide instance, which would otherwise keep its hold on this test's path and
    // store after the test has ended.
    void TearDown() override {
        SettingsManager::clear_instance_for_tests();
        TranslationManager::set_language("ja");
    }

    // Takes raw text so that tests can write files that are cut short or are not JSON. write_json
    // goes through it too, with the four-space indentation that saving also uses.
    void write_text(const std::string& text) {
        dir.write_file(QStringLiteral("data/app_settings.json"), QByteArray::fromStdString(text));
    }
    void write_json(const ordered_json& obj) { write_text(obj.dump(4)); }
    // The password tests search these raw bytes rather than the parsed object: a secret is then
    // found under whatever key or nesting it was written, and also when the file does not parse.
    QByteArray file_bytes() const { return dir.read_file(QStringLiteral("data/app_settings.json")); }
    // parse throws on text that is not JSON, so a test that reads a broken settings file through
    // this fails with an exception instead of going on with an empty object.
    ordered_json file_json() const { return ordered_json::parse(file_bytes().toStdString()); }
    bool file_exists() const { return QFile::exists(path); }

    // Construction loads the settings, so the file and the store entries have to be in place
    // before this call. Since the path and the store are the same on each call, a second manager
    // sees what the first one saved, as the next program start would.
    std::unique_ptr<SettingsManager> make() { return std::make_unique<SettingsManager>(path, store); }
    // Creates the manager and returns what it printed.
    std::unique_ptr<SettingsManager> make_capturing(std::string& printed) {
        // The capture has to start before construction, because messages about a bad file or a
        // silent store are printed while the constructor loads.
        CaptureStdout();
        auto manager = make();
        printed = GetCapturedStdout();
        return manager;
    }
    // Runs action and returns what it printed.
    static std::string printed_by(const std::function<void()>& action) {
        // gtest allows one stdout capture at a time, so an action passed here must not start one
        // itself, for example through make_capturing.
        CaptureStdout();
        action();
        return GetCapturedStdout();
    }

    // DATA_DIR() points to this object's folder during a test; the instance test relies on this
    // when it expects SETTINGS_FILE() to equal path.
    test::TempDataDir dir;
    // Shared with the managers, so a test can look at the entries and call counts, or make the
    // store stop answering, while a manager is using it.
    std::shared_ptr<InMemoryCredentialStore> store;
    QString path;
};

// ---------------------------------------------------------------- default tables

TEST(SettingsDefaults, key_map_tables_hold_their_default_keys) {
    using S = SettingsManager;
    // The counts follow from the layout of the tables. Size 4 has the 12 keys for the face turns
    // plus T, Y, semicolon, U, M and R, which makes 18. Sizes 6 and 7 have no T and R, which
    // leaves 16. Size 3 has the same 12 and ten more keys, which makes 22.
    EXPECT_EQ(S::DEFAULT_KEY_MAPS_BY_SIZE().at(2).size(), 6u);
    EXPECT_EQ(S::DEFAULT_KEY_MAP().size(), 22u);
    EXPECT_EQ(S::DEFAULT_KEY_MAPS_BY_SIZE().at(3).size(), 22u);
    EXPECT_EQ(S::DEFAULT_KEY_MAPS_BY_SIZE().at(4).size(), 18u);
    EXPECT_EQ(S::DEFAULT_KEY_MAPS_BY_SIZE().at(5).size(), 18u);
    EXPECT_EQ(S::DEFAULT_KEY_MAPS_BY_SIZE().at(6).size(), 16u);
    EXPECT_EQ(S::DEFAULT_KEY_MAPS_BY_SIZE().at(7).size(), 16u);
    EXPECT_EQ(S::DEFAULT_SQUARE1_KEY_MAP().size(), 19u);
    EXPECT_EQ(S::DEFAULT_SKEWB_KEY_MAP().size(), 14u);
    EXPECT_EQ(S::DEFAULT_SKEWB_SARAH_KEY_MAP().size(), 14u);
    EXPECT_EQ(S::DEFAULT_PYRAMINX_KEY_MAP().size(), 14u);
    EXPECT_EQ(S::DEFAULT_KEY_MAPS_BY_SIZE().keys(), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    // Equal in content, yet two separate tables: key_map is the fallback for cube sizes without a
    // map of their own, so a change to one default has to be made to the other as well.
    EXPECT_EQ(S::DEFAULT_KEY_MAPS_BY_SIZE().at(3), S::DEFAULT_KEY_MAP());
    EXPECT_EQ(S::DEFAULT_SHIFT_KEYS(), (std::vector<std::string>{"SHIFT"}));
    EXPECT_EQ(S::DEFAULT_SQUARE1_SHIFT_KEY_MAP(), (KeyMap{{"/", "/'"}}));
    EXPECT_EQ(S::DEFAULT_SKEWB_SHIFT_KEY_MAP(), S::DEFAULT_SKEWB_SARAH_SHIFT_KEY_MAP());

    // Each map exactly as the table (keys, moves and order), through the default file.
    const ordered_json expected = ordered_json::parse(kDefaultFile);
    // ordered_json holds an object as a list of pairs and compares it as one, so these comparisons
    // also fail when two keys swap places. The copy goes pair by pair to carry over the order of
    // the KeyMap.
    auto as_json = [](const KeyMap& m) {
        ordered_json j = ordered_json::object();
        for (const auto& [k, v] : m) j[k] = v;
        return j;
    };
    EXPECT_EQ(as_json(S::DEFAULT_KEY_MAP()), expected["key_map"]);
    for (int size = 2; size <= 7; ++size)
        EXPECT_EQ(as_json(S::DEFAULT_KEY_MAPS_BY_SIZE().at(size)), expected["key_maps_by_size"][std::to_string(size)])
            << size;
    EXPECT_EQ(as_json(S::DEFAULT_SHIFT_KEY_MAP()), expected["shift_key_map"]);
    EXPECT_EQ(as_json(S::DEFAULT_SQUARE1_KEY_MAP()), expected["square1_key_map"]);
    EXPECT_EQ(as_json(S::DEFAULT_SKEWB_KEY_MAP()), expected["skewb_key_map"]);
    EXPECT_EQ(as_json(S::DEFAULT_SKEWB_SARAH_KEY_MAP()), expected["skewb_sarah_key_map"]);
    EXPECT_EQ(as_json(S::DEFAULT_PYRAMINX_KEY_MAP()), expected["pyraminx_key_map"]);
    EXPECT_EQ(as_json(S::DEFAULT_PYRAMINX_SHIFT_KEY_MAP()), expected["pyraminx_shift_key_map"]);
}

TEST(SettingsDefaults, colour_and_speed_tables) {
    using S = SettingsManager;
    // The order matters because it becomes the order of the letters in the saved file. The "cube"
    // entry of the puzzle colours has the same six letters in another order: U, D, F, B, L, R.
    EXPECT_EQ(keys_of(S::DEFAULT_COLORS()), (std::vector<std::string>{"U", "L", "F", "R", "B", "D"}));
    EXPECT_EQ(S::DEFAULT_COLORS().at("L"), "#FFA500");
    EXPECT_EQ(S::DEFAULT_PUZZLE_COLORS().keys(),
              (std::vector<std::string>{"cube", "square1", "skewb", "pyraminx"}));
    EXPECT_EQ(S::DEFAULT_PUZZLE_COLORS().at("skewb"), S::DEFAULT_PUZZLE_COLORS().at("cube"));
    EXPECT_EQ(S::DEFAULT_PUZZLE_COLORS().at("square1").at("R"), "#00DD00");
    // The four faces are F, L, R and D. Asking for U on this puzzle therefore gives the grey
    // fallback, which the tests of get_puzzle_color use.
    EXPECT_EQ(S::DEFAULT_PUZZLE_COLORS().at("pyraminx").size(), 4u);
    for (const auto& [type, speed] : S::DEFAULT_PUZZLE_MOVE_SPEEDS()) EXPECT_DOUBLE_EQ(speed, 0.08) << type;
    EXPECT_EQ(S::DEFAULT_PUZZLE_MOVE_SPEEDS().size(), 4u);
}

TEST_F(SettingsTest, changing_a_field_never_changes_a_default_table) {
    // The default tables are shared by the whole process. If a field were a reference to a table
    // instead of a copy, one of the edits below would change what later managers and resets take
    // as the default.
    auto s = make();
    s->key_map["J"] = "R2";
    s->key_maps_by_size[3].erase("J");
    s->cube_colors["U"] = "#000000";
    s->puzzle_colors["cube"]["U"] = "#000000";
    s->shift_keys.push_back("CTRL");
    // The call returns a reference, so this assignment writes into the manager's own
    // square1_key_map and would reach the default table if the two were the same object.
    s->get_key_map_for_puzzle("square1")["J"] = "/";
    EXPECT_EQ(SettingsManager::DEFAULT_KEY_MAP().at("J"), "U");
    EXPECT_EQ(SettingsManager::DEFAULT_KEY_MAPS_BY_SIZE().at(3).at("J"), "U");
    EXPECT_EQ(SettingsManager::DEFAULT_COLORS().at("U"), "#FFFFFF");
    EXPECT_EQ(SettingsManager::DEFAULT_PUZZLE_COLORS().at("cube").at("U"), "#FFFFFF");
    EXPECT_EQ(SettingsManager::DEFAULT_SHIFT_KEYS().size(), 1u);
    EXPECT_EQ(SettingsManager::DEFAULT_SQUARE1_KEY_MAP().at("J"), "(1,0)");
}

// ---------------------------------------------------------------- missing file, format

TEST_F(SettingsTest, missing_file_gives_defaults_silently_and_first_save_writes_every_key_but_passwords) {
    std::string printed;
    auto s = make_capturing(printed);
    EXPECT_EQ(printed, "");
    // The existence of the file serves as a sign of a save in other tests too, which works only
    // because loading defaults writes nothing.
    EXPECT_FALSE(file_exists());  // created by the first save only
    EXPECT_EQ(s->window_width, 1200);
    EXPECT_EQ(s->theme_name, "dark");
    EXPECT_FALSE(s->terms_accepted);
    EXPECT_EQ(s->terms_accepted_version, "");
    EXPECT_EQ(s->online_server_host, ONLINE_DEFAULT_HOST);
    EXPECT_EQ(TranslationManager::current_lang(), "ja");

    printed = printed_by([&] { s->save_settings(); });
    EXPECT_EQ(printed, "");
    ASSERT_TRUE(file_exists());
    const ordered_json written = file_json();
    EXPECT_EQ(keys_of(written), file_keys_expected());
    // Numbers of different JSON kinds compare by value, so 1 and 1.0 would count as equal here.
    // How the numbers are written out is checked by the test of the file's text.
    EXPECT_EQ(written, ordered_json::parse(kDefaultFile));
    EXPECT_FALSE(written.contains("online_password"));
    EXPECT_FALSE(written.contains("online_server_password"));
}

TEST_F(SettingsTest, file_is_four_space_indented_plain_ascii_json) {
    auto s = make();
    s->stats_tab_session = "日本 😀";
    s->last_session_name = "Sesión";
    s->save_settings();
    const QByteArray bytes = file_bytes();
    const std::string text = bytes.toStdString();
    // rfind with start position 0 can match only at the beginning, so a result of 0 means that the
    // text starts with this string. The same form is used further down for the printed error
    // lines.
    EXPECT_EQ(text.rfind("{\n    \"cube_colors\": {\n        \"U\": \"#FFFFFF\",\n        \"L\": \"#FFA500\",", 0), 0u)
        << text.substr(0, 120);
    EXPECT_NE(text.find("\n    \"graphic_move_speed\": 0.08,\n"), std::string::npos);
    // A floating field keeps its ".0" in the file. If it were written as 1, the next parse would
    // see an integer.
    EXPECT_NE(text.find("\n    \"cube_3d_scale\": 1.0,\n"), std::string::npos);
    EXPECT_NE(text.find("\n    \"open_tabs\": [],\n"), std::string::npos);
    EXPECT_NE(text.find("\n    \"key_maps_by_size\": {\n        \"2\": {\n            \"I\": \"R\","),
              std::string::npos);
    // Characters past U+FFFF need two escapes in JSON. The face is U+1F600: less 0x10000 this
    // leaves 0xF600, whose upper ten bits 0x3D give d83d and whose lower ten bits 0x200 give de00.
    EXPECT_NE(text.find(R"("stats_tab_session": "\u65e5\u672c \ud83d\ude00")"), std::string::npos);
    EXPECT_NE(text.find(R"("last_session_name": "Sesi\u00f3n")"), std::string::npos);
    // The cast makes the test independent of whether char is signed. ASSERT stops at the first
    // such byte instead of printing a failure for each one.
    for (char c : text) ASSERT_EQ(static_cast<unsigned char>(c) & 0x80, 0) << "byte outside ASCII";
    EXPECT_EQ(text.back(), '}');
    // And it reads back.
    auto again = make();
    EXPECT_EQ(again->stats_tab_session, "日本 😀");
    EXPECT_EQ(again->last_session_name, "Sesión");
}

// ---------------------------------------------------------------- round trip

// Sets every field to a value other than its default.
void set_every_field(SettingsValues& s) {
    // Works on the base type SettingsValues so that the same function fills a plain object of
    // expected values and a live manager. Each value must differ from its default, since the round
    // trip could not otherwise tell a loaded field from one that was left alone. The language is
    // not set here because it has no field.
    s.cube_colors["U"] = "#111111";
    s.graphic_move_speed = 0.25;
    s.dark_mode = false;
    s.theme_name = "light";
    // The NxN key maps are only changed or extended here. A default key erased from one of them
    // would come back on loading and break the comparison.
    s.key_map["J"] = "U2";
    s.key_map["Z"] = "E";
    s.key_maps_by_size[4]["J"] = "2U";
    // Size 8 has no default table, so it shows that a size known only from the file survives and
    // comes after the sizes with defaults.
    s.key_maps_by_size[8] = KeyMap{{"I", "R"}};
    s.shift_key_map = KeyMap{{"I", "r2"}};
    s.shift_keys = {"SHIFT", "CTRL"};
    // Erasing works for this map because the file's version replaces the default as a whole. The
    // same holds for the erased W of pyraminx_shift_key_map and for the emptied
    // skewb_shift_key_map.
    s.square1_key_map.erase("/");
    s.square1_shift_key_map = KeyMap{{"/", "/"}, {"V", "(1,1)"}};
    s.skewb_key_map["I"] = "R2";
    s.skewb_shift_key_map = KeyMap{};
    s.skewb_sarah_key_map["J"] = "F2";
    s.skewb_sarah_shift_key_map = KeyMap{{"J", "f2"}};
    s.skewb_notation_mode = "wca";
    s.scramble_library = "two_phase";
    s.pyraminx_key_map["Z"] = "[l]2";
    s.pyraminx_shift_key_map.erase("W");
    s.space_action = "none";
    s.enter_action = "scr'";
    s.last_session_name = "Session A";
    s.open_tabs = {"Main", "OH"};
    s.last_active_tab_index = 1;
    // Numbers and text are mixed on purpose: the list is kept as JSON, so each element has to come
    // back with its own type.
    s.visualizer_open_session_ids = ordered_json::array({3, "x", 7});
    // This object holds three shapes at once, a list of sizes, a fraction and a text. A loader
    // that expected sizes under every key would drop the last two.
    s.splitter_sizes = {{"timer_tab", {300, 500}}, {"algdb_anim_speed", 0.75}, {"algdb_orientation_offset", "y2"}};
    s.column_widths = {{"timer_session_table", {40, 80, 120}}};
    s.cube_3d_visible = false;
    s.cube_3d_scale = 1.5;
    s.cube_3d_rot_x = 10.5;
    s.cube_3d_rot_y = -12.25;
    s.cube_3d_default_rot_x = 11.0;
    s.cube_3d_default_rot_y = -13.0;
    s.visualizer_cube_size = 5;
    s.window_width = 1440;
    s.window_height = 900;
    s.dnf_color = "#010101";
    s.plus2_color = "#020202";
    s.auto_reindex_ids = true;
    s.stats_calc_mode = "auto";
    // Negative and zero values are legal for this field and the next one and must come back
    // unclamped.
    s.timer_cumulative_cube_size = -2;
    s.timer_stats_limit = 0;
    // Leaves the first two default items, Count and Mean, of which the second is then renamed.
    s.custom_stats_items.resize(2);
    s.custom_stats_items[1].label = "Middle";
    s.stats_tab_cube_size = 4;
    s.stats_tab_session = "OH";
    s.square1_initial_rotation = "x2";
    s.visualizer_tree_expanded_ids = ordered_json::array({"session:Main", 4});
    s.manual_input_decimal_digits = 3;
    s.square1_3d_default_rot_x = 31.0;
    s.square1_3d_default_rot_y = -56.0;
    s.skewb_3d_default_rot_x = 32.0;
    s.skewb_3d_default_rot_y = -46.0;
    s.pyraminx_3d_default_rot_x = 21.0;
    s.pyraminx_3d_default_rot_y = -44.0;
    s.puzzle_colors["pyraminx"]["F"] = "#121212";
    s.puzzle_move_speeds["skewb"] = 0.3;
    s.puzzle_piece_gaps["cube"] = 0.05;
    s.online_server_host = "battle.example";
    s.online_server_port = 20000;
    s.online_player_name = "ごん";
    s.online_user_id = "u-77";
    s.online_password = "pw-one";
    s.online_server_password = "pw-two";
    s.online_stealth_mode = true;
    s.online_opponent_colors = "mine";
    s.online_show_keyboard = false;
    s.online_last_channel = "Japanese";
    s.online_replay_auto_save = false;
    s.online_spectator_colors = "mine";
    s.online_chat_font_size = 14;
    s.matchmaking_mode = "custom";
    // The stage sets four values, while the stages in kDefaultFile show two, so the round trip
    // covers the two further values as well.
    s.matchmaking_stages = {{15, 5, 8.5, 12.0}};
    s.matchmaking_require_mutual = true;
    s.online_hide_names = true;
    s.online_hide_chat = true;
    s.online_battle_splitter_sizes = {1, 2};
    s.online_battle_bottom_splitter_sizes = {3, 4};
    s.online_battle_kb_splitter_sizes = {5, 6};
    s.online_battle_kb_outer_splitter_sizes = {7, 8};
    s.online_replay_splitter_sizes = {9, 10};
    s.online_replay_main_splitter_sizes = {11, 12};
    s.online_lobby_splitter_sizes = {13, 14};
    s.online_lobby_chat_user_splitter_sizes = {15, 16};
    s.terms_accepted = true;
    s.terms_accepted_version = "1.0";
    s.last_file_folder = "/home/cuber/exports";
}

TEST_F(SettingsTest, round_trip_of_every_field) {
    // The untouched defaults serve as the counterpart for every field: they prove that
    // set_every_field really changed it, without which a loader that ignored the field would pass.
    const SettingsValues defaults;
    SettingsValues expected;
    set_every_field(expected);
    {
        auto s = make();
        set_every_field(*s);
        // Saving writes the language current at that moment, so it has to be set before the save.
        // Afterwards it goes back to "ja", so that the "en" found after the second load can have
        // come only from the file.
        TranslationManager::set_language("en");
        s->save_settings();
    }
    TranslationManager::set_language("ja");
    std::string printed;
    auto s = make_capturing(printed);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(TranslationManager::current_lang(), "en");
    int checked = 0;
// One line per field checks that the field was changed and that it came back, and counts it for
// the total below. Comparing inside EXPECT_TRUE needs nothing but operator== from the field's
// type, and the message gives the field's name instead of its value.
#define FIELD(name)                                                              \
    do {                                                                         \
        ++checked;                                                               \
        EXPECT_FALSE(expected.name == defaults.name) << #name " was not changed"; \
        EXPECT_TRUE(s->name == expected.name) << #name " did not survive";       \
    } while (0)
    FIELD(cube_colors); FIELD(graphic_move_speed); FIELD(dark_mode); FIELD(theme_name); FIELD(key_map);
    FIELD(key_maps_by_size); FIELD(shift_key_map); FIELD(shift_keys); FIELD(square1_key_map);
    FIELD(square1_shift_key_map); FIELD(skewb_key_map); FIELD(skewb_shift_key_map);
    FIELD(skewb_sarah_key_map); FIELD(skewb_sarah_shift_key_map); FIELD(skewb_notation_mode);
    FIELD(scramble_library); FIELD(pyraminx_key_map); FIELD(pyraminx_shift_key_map); FIELD(space_action);
    FIELD(enter_action); FIELD(last_session_name); FIELD(open_tabs); FIELD(last_active_tab_index);
    FIELD(visualizer_open_session_ids); FIELD(splitter_sizes); FIELD(column_widths); FIELD(cube_3d_visible);
    FIELD(cube_3d_scale); FIELD(cube_3d_rot_x); FIELD(cube_3d_rot_y); FIELD(cube_3d_default_rot_x);
    FIELD(cube_3d_default_rot_y); FIELD(visualizer_cube_size); FIELD(window_width); FIELD(window_height);
    FIELD(dnf_color); FIELD(plus2_color); FIELD(auto_reindex_ids); FIELD(stats_calc_mode);
    FIELD(timer_cumulative_cube_size); FIELD(timer_stats_limit); FIELD(custom_stats_items);
    FIELD(stats_tab_cube_size); FIELD(stats_tab_session); FIELD(square1_initial_rotation);
    FIELD(visualizer_tree_expanded_ids); FIELD(manual_input_decimal_digits); FIELD(square1_3d_default_rot_x);
    FIELD(square1_3d_default_rot_y); FIELD(skewb_3d_default_rot_x); FIELD(skewb_3d_default_rot_y);
    FIELD(pyraminx_3d_default_rot_x); FIELD(pyraminx_3d_default_rot_y); FIELD(puzzle_colors);
    FIELD(puzzle_move_speeds); FIELD(puzzle_piece_gaps); FIELD(online_server_host); FIELD(online_server_port);
    FIELD(online_player_name); FIELD(online_user_id); FIELD(online_password); FIELD(online_server_password);
    FIELD(online_stealth_mode); FIELD(online_opponent_colors); FIELD(online_show_keyboard);
    FIELD(online_last_channel); FIELD(online_replay_auto_save); FIELD(online_spectator_colors);
    FIELD(online_chat_font_size); FIELD(matchmaking_mode); FIELD(matchmaking_stages);
    FIELD(matchmaking_require_mutual); FIELD(online_hide_names); FIELD(online_hide_chat);
    FIELD(online_battle_splitter_sizes); FIELD(online_battle_bottom_splitter_sizes);
    FIELD(online_battle_kb_splitter_sizes); FIELD(online_battle_kb_outer_splitter_sizes);
    FIELD(online_replay_splitter_sizes); FIELD(online_replay_main_splitter_sizes);
    FIELD(online_lobby_splitter_sizes); FIELD(online_lobby_chat_user_splitter_sizes); FIELD(terms_accepted);
    FIELD(terms_accepted_version); FIELD(last_file_folder);
#undef FIELD
    // 85 fields are checked against 86 keys in the table. The one left over is the language, which
    // TranslationManager holds. A setting added to the table but forgotten in the list above makes
    // the two sides differ.
    EXPECT_EQ(checked + 1, static_cast<int>(kTableKeys.size()));  // + language
    // Order survives too: a removed Square-1 key stays removed, an added key stays last.
    EXPECT_EQ(s->key_map.keys().back(), "Z");
    EXPECT_EQ(s->key_maps_by_size.keys(), (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
    EXPECT_FALSE(s->square1_key_map.contains("/"));
    // The passwords went to the store only.
    EXPECT_EQ(store->entries().at("online_password"), "pw-one");
    EXPECT_EQ(store->entries().at("online_server_password"), "pw-two");
    // The file has been through a load by the second manager too, so this also covers anything
    // that loading might have written back.
    EXPECT_FALSE(file_bytes().contains("pw-one"));
    EXPECT_FALSE(file_bytes().contains("pw-two"));
    EXPECT_EQ(keys_of(file_json()), file_keys_expected());
}

// ---------------------------------------------------------------- rewrite of an older file

TEST_F(SettingsTest, older_file_is_rewritten_in_table_order_without_unknown_keys_and_passwords) {
    // Keys in another order, an unknown key, out-of-range values, a partial key map, a password.
    write_json(ordered_json{{"online_password", "old-secret-1"},
                            {"some_removed_setting", 42},
                            {"visualizer_cube_size", 9},
                            {"manual_input_decimal_digits", 4},
                            {"matchmaking_stages", ordered_json::array()},
                            {"key_maps_by_size", {{"3", {{"x", "R2"}}}}},
                            {"window_width", 1500},
                            {"cube_colors", {{"U", "#ABCDEF"}}}});
    std::string printed;
    auto s = make_capturing(printed);
    // Loading handles the clear-text password here, so what it prints must not quote it.
    EXPECT_EQ(printed.find("old-secret-1"), std::string::npos);
    // An unknown key, a number outside a setting's allowed range and an empty stage list count as
    // ordinary old content: they are dropped or replaced by the default without an error line.
    EXPECT_EQ(printed.find("Error"), std::string::npos) << printed;

    // 9 is not accepted as a cube size and 4 is not accepted as a digit count, so both settings
    // fall back to their defaults rather than to the nearest allowed value. Elsewhere 7 and 3 are
    // shown to be accepted.
    EXPECT_EQ(s->visualizer_cube_size, 3);
    EXPECT_EQ(s->manual_input_decimal_digits, 2);
    EXPECT_EQ(s->matchmaking_stages, default_matchmaking_stages());
    const KeyMap& three = s->key_maps_by_size.at(3);
    // The key "x" from the file is upper-cased before the merge and so lands on the default key X,
    // replacing its move M. The count therefore stays at 22 instead of growing to 23.
    EXPECT_EQ(three.size(), 22u);
    EXPECT_EQ(three.at("X"), "R2");
    EXPECT_FALSE(three.contains("x"));
    EXPECT_EQ(three.at("J"), "U");
    EXPECT_EQ(s->window_width, 1500);
    // The password from the file is usable in this session at once and is already in the store, so
    // it can be taken out of the file without being lost.
    EXPECT_EQ(s->online_password, "old-secret-1");
    EXPECT_EQ(store->entries().at("online_password"), "old-secret-1");

    // Rewritten at once, without any explicit save.
    const ordered_json written = file_json();
    EXPECT_EQ(keys_of(written), file_keys_expected());
    EXPECT_FALSE(written.contains("some_removed_setting"));
    EXPECT_FALSE(written.contains("online_password"));
    EXPECT_FALSE(file_bytes().contains("old-secret-1"));
    EXPECT_EQ(written["visualizer_cube_size"], 3);
    EXPECT_EQ(written["manual_input_decimal_digits"], 2);
    EXPECT_EQ(written["matchmaking_stages"].size(), 3u);
    EXPECT_EQ(written["key_maps_by_size"]["3"].size(), 22u);
    EXPECT_EQ(written["key_maps_by_size"]["3"]["X"], "R2");
    // The merge starts from the default table and puts the file's moves into it, so X stays at its
    // default place although it was the one key in the file.
    EXPECT_EQ(keys_of(written["key_maps_by_size"]["3"]).front(), "I");  // default order kept
    EXPECT_EQ(written["cube_colors"]["U"], "#ABCDEF");

    // The next start reads the password from the store.
    auto next = make();
    // The file no longer holds the password at this point, so the value can have come only from
    // the store.
    EXPECT_EQ(next->online_password, "old-secret-1");
}

TEST_F(SettingsTest, file_password_wins_over_the_store_and_is_stored_once) {
    // Both places hold a value for the same password and they differ. The one in the file wins and
    // replaces the store's entry. Placing an entry this way does not raise the write count checked
    // below.
    store->set_entry("online_server_password", "store-old");
    write_json(ordered_json{{"online_server_password", "file-new"}});
    auto s = make();
    EXPECT_EQ(s->online_server_password, "file-new");
    EXPECT_EQ(store->entries().at("online_server_password"), "file-new");
    EXPECT_EQ(store->write_count(), 1);
    EXPECT_FALSE(file_json().contains("online_server_password"));
    s->save_settings();
    s->save_settings();
    // After the move the manager knows what the store holds, so further saves with an unchanged
    // password leave the store alone.
    EXPECT_EQ(store->write_count(), 1);
}

// ---------------------------------------------------------------- merge and replace rules

TEST_F(SettingsTest, nxn_maps_merge_special_maps_replace) {
    // Starts from a complete file and takes single keys out of it, so that what is missing
    // afterwards is a key inside a map and not the whole setting.
    ordered_json file = ordered_json::parse(kDefaultFile);
    file["key_map"].erase("J");
    file["key_map"]["z"] = "E";                       // lower case: upper-cased
    file["key_maps_by_size"]["4"].erase("T");
    file["key_maps_by_size"].erase("6");               // a missing size gets its default
    file["key_maps_by_size"]["8"] = {{"a", "R"}};      // a new size is kept
    file["shift_key_map"].erase("I");
    file["square1_key_map"].erase("/");
    file["square1_key_map"]["j"] = "(2,2)";
    file["square1_shift_key_map"] = ordered_json::object();
    file["skewb_key_map"].erase("P");
    file["skewb_shift_key_map"].erase("H");
    file["skewb_sarah_key_map"].erase("J");
    file["skewb_sarah_shift_key_map"].erase("J");
    file["pyraminx_key_map"].erase("Z");
    file["pyraminx_shift_key_map"].erase("W");
    file["shift_keys"] = {"shift", "ctrl"};
    write_json(file);

    auto s = make();
    // For the NxN maps a missing key means the default. A user's removal of such a key therefore
    // does not last over a restart, in contrast to the shift and special-puzzle maps below.
    EXPECT_EQ(s->key_map.at("J"), "U");  // came back with its default move
    EXPECT_EQ(s->key_map.at("Z"), "E");
    EXPECT_FALSE(s->key_map.contains("z"));
    // The 22 default keys, with J filled in again, and the added Z make 23.
    EXPECT_EQ(s->key_map.size(), 23u);
    EXPECT_EQ(s->key_maps_by_size.at(4).at("T"), "Uw");
    EXPECT_EQ(s->key_maps_by_size.at(4).size(), 18u);
    EXPECT_EQ(s->key_maps_by_size.at(6), SettingsManager::DEFAULT_KEY_MAPS_BY_SIZE().at(6));
    // There is no default for size 8 to merge with, so the map holds just the key from the file,
    // upper-cased.
    EXPECT_EQ(s->key_maps_by_size.at(8), (KeyMap{{"A", "R"}}));

    EXPECT_FALSE(s->shift_key_map.contains("I"));
    EXPECT_FALSE(s->square1_key_map.contains("/"));
    EXPECT_EQ(s->square1_key_map.at("J"), "(2,2)");
    // 19 default keys less the removed "/" make 18. The lower-case "j" adds no key, because it
    // becomes the J that is already there.
    EXPECT_EQ(s->square1_key_map.size(), 18u);
    // An empty object in the file is a valid map without keys and is kept as such, not taken for a
    // missing setting.
    EXPECT_TRUE(s->square1_shift_key_map.empty());
    EXPECT_FALSE(s->skewb_key_map.contains("P"));
    EXPECT_FALSE(s->skewb_shift_key_map.contains("H"));
    EXPECT_FALSE(s->skewb_sarah_key_map.contains("J"));
    EXPECT_FALSE(s->skewb_sarah_shift_key_map.contains("J"));
    EXPECT_FALSE(s->pyraminx_key_map.contains("Z"));
    EXPECT_FALSE(s->pyraminx_shift_key_map.contains("W"));
    EXPECT_EQ(s->shift_keys, (std::vector<std::string>{"SHIFT", "CTRL"}));

    // And they stay so over the next save and start.
    s->save_settings();
    // A second load could undo a removal if saving wrote merged maps. This manager reads a file
    // that the first one has written in full.
    auto again = make();
    EXPECT_FALSE(again->square1_key_map.contains("/"));
    EXPECT_EQ(again->key_map.at("J"), "U");
}

TEST_F(SettingsTest, key_maps_by_size_fills_in_missing_sizes_and_default_keys) {
    auto s = make();
    s->key_maps_by_size.erase(5);
    s->key_maps_by_size[2].erase("I");
    write_json(ordered_json{{"key_maps_by_size", {{"3", {{"x", "R2"}}}}}});
    s->load_settings();
    EXPECT_EQ(s->key_maps_by_size.at(5), SettingsManager::DEFAULT_KEY_MAPS_BY_SIZE().at(5));
    EXPECT_EQ(s->key_maps_by_size.at(2).at("I"), "R");
    EXPECT_EQ(s->key_maps_by_size.at(3).at("X"), "R2");
}

TEST_F(SettingsTest, colour_speed_and_gap_maps_merge) {
    write_json(ordered_json{
        {"cube_colors", {{"U", "#010203"}, {"X", "#FFFFFF"}}},
        {"puzzle_colors",
         {{"megaminx", {{"U", "#000000"}}}, {"square1", {{"K", "#222222"}, {"U", "#333333"}}}}},
        {"puzzle_move_speeds", {{"megaminx", 0.5}, {"cube", 0.1}}},
        {"puzzle_piece_gaps", {{"megaminx", 0.5}, {"cube", 0.02}}}});
    // The four maps take unknown names differently. cube_colors drops a letter that it lacks, and
    // puzzle_colors drops an unknown puzzle but adds an unknown face to a known one. The speeds
    // accept any puzzle name, while the piece gaps drop one that is not in the defaults.
    auto s = make();
    EXPECT_EQ(s->cube_colors.at("U"), "#010203");
    EXPECT_FALSE(s->cube_colors.contains("X"));
    EXPECT_EQ(s->cube_colors.size(), 6u);
    EXPECT_FALSE(s->puzzle_colors.contains("megaminx"));
    EXPECT_EQ(s->puzzle_colors.at("square1").at("K"), "#222222");  // a face the defaults lack is added
    EXPECT_EQ(s->puzzle_colors.at("square1").at("U"), "#333333");
    EXPECT_EQ(s->puzzle_colors.at("square1").at("R"), "#00DD00");
    // Faces added from the file come after the default ones, which keep their order.
    EXPECT_EQ(s->puzzle_colors.at("square1").keys().back(), "K");
    EXPECT_DOUBLE_EQ(s->puzzle_move_speeds.at("megaminx"), 0.5);  // any type name
    EXPECT_DOUBLE_EQ(s->puzzle_move_speeds.at("cube"), 0.1);
    EXPECT_DOUBLE_EQ(s->puzzle_move_speeds.at("skewb"), 0.08);
    EXPECT_FALSE(s->puzzle_piece_gaps.contains("megaminx"));
    EXPECT_DOUBLE_EQ(s->puzzle_piece_gaps.at("cube"), 0.02);
}

TEST_F(SettingsTest, theme_name_decides_dark_mode_and_older_files_derive_the_theme) {
    struct Case {
        ordered_json file;
        std::string theme;
        bool dark;
    };
    // theme_name wins whenever it is there: "ocean_blue" is a dark theme, so dark_mode becomes
    // true in spite of the false in the file, and "light" makes it false in spite of a true. With
    // dark_mode alone, true gives "dark" and false gives "light". A number counts as a flag, so 0
    // also gives "light".
    const Case cases[] = {
        {{{"theme_name", "ocean_blue"}, {"dark_mode", false}}, "ocean_blue", true},
        {{{"dark_mode", false}}, "light", false},
        {{{"dark_mode", true}}, "dark", true},
        {{{"dark_mode", 0}}, "light", false},
        {{{"theme_name", "light"}, {"dark_mode", true}}, "light", false},
        {{{"theme_name", "midnight_purple"}}, "midnight_purple", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.dump());
        // The file is replaced for each case and the manager is made anew, so no case sees fields
        // loaded by the one before.
        write_json(c.file);
        auto s = make();
        EXPECT_EQ(s->theme_name, c.theme);
        EXPECT_EQ(s->dark_mode, c.dark);
    }
}

TEST_F(SettingsTest, older_visualizer_tree_expanded_flag) {
    write_json(ordered_json{{"visualizer_tree_expanded", false}});
    // The older flag is translated into the list that took its place: false becomes an empty list,
    // and true becomes the single entry "__all__", which is also the default.
    EXPECT_EQ(make()->visualizer_tree_expanded_ids, ordered_json::array());
    write_json(ordered_json{{"visualizer_tree_expanded", true}});
    EXPECT_EQ(make()->visualizer_tree_expanded_ids, ordered_json::array({"__all__"}));
    write_json(ordered_json{{"visualizer_tree_expanded", false},
                            {"visualizer_tree_expanded_ids", {"session:Main"}}});
    // With both keys in the file the newer list decides and the older flag is ignored.
    EXPECT_EQ(make()->visualizer_tree_expanded_ids, ordered_json::array({"session:Main"}));
    // The older key is not written back.
    auto s = make();
    s->save_settings();
    EXPECT_FALSE(file_json().contains("visualizer_tree_expanded"));
}

TEST_F(SettingsTest, language_is_taken_only_when_en_or_ja) {
    write_json(ordered_json{{"language", "fr"}});
    auto s = make();
    // An unsupported language is ignored without changing the current one, so the "ja" from the
    // fixture stays and is what the next save writes.
    EXPECT_EQ(TranslationManager::current_lang(), "ja");
    s->save_settings();
    EXPECT_EQ(file_json()["language"], "ja");

    write_json(ordered_json{{"language", "en"}});
    auto t = make();
    EXPECT_EQ(TranslationManager::current_lang(), "en");
    write_json(ordered_json{{"language", 5}});
    make();
    // The current language was "en" before this load. A loader that reset an unusable value to the
    // default would have given "ja".
    EXPECT_EQ(TranslationManager::current_lang(), "en");
    write_json(ordered_json{{"language", "ja"}});
    make();
    EXPECT_EQ(TranslationManager::current_lang(), "ja");
    // Saved from the current language.
    TranslationManager::set_language("en");
    t->save_settings();
    EXPECT_EQ(file_json()["language"], "en");
}

TEST_F(SettingsTest, conversions_of_number_integer_flag_text_and_list) {
    // Each value is of another JSON type than its field, or is a number in another form, but can
    // be converted. Such values load silently, unlike those that cannot be converted, which print
    // a line and keep the default.
    write_json(ordered_json{{"graphic_move_speed", 1},
                            {"cube_3d_scale", "1.25"},
                            {"window_width", 1300.7},
                            {"window_height", "900"},
                            {"cube_3d_visible", 0},
                            {"auto_reindex_ids", "yes"},
                            {"online_show_keyboard", ordered_json::array()},
                            {"online_stealth_mode", nullptr},
                            {"terms_accepted", 1},
                            {"online_user_id", 12345},
                            {"online_lobby_splitter_sizes", {100, 200.0}},
                            {"visualizer_cube_size", 7.0},
                            {"manual_input_decimal_digits", 3}});
    std::string printed;
    auto s = make_capturing(printed);
    EXPECT_EQ(printed, "");
    EXPECT_DOUBLE_EQ(s->graphic_move_speed, 1.0);
    EXPECT_DOUBLE_EQ(s->cube_3d_scale, 1.25);
    // The fraction is cut, not rounded: 1300.7 gives 1300.
    EXPECT_EQ(s->window_width, 1300);
    EXPECT_EQ(s->window_height, 900);
    // Flags follow a truth rule for any JSON type used here: 0, null and an empty list are false,
    // while 1 and the non-empty text "yes" are true. The text is not read for its meaning.
    EXPECT_FALSE(s->cube_3d_visible);
    EXPECT_TRUE(s->auto_reindex_ids);
    EXPECT_FALSE(s->online_show_keyboard);
    EXPECT_FALSE(s->online_stealth_mode);
    EXPECT_TRUE(s->terms_accepted);
    EXPECT_EQ(s->online_user_id, "12345");
    // One element is written as 200.0. A list of sizes accepts it because its fraction is zero.
    EXPECT_EQ(s->online_lobby_splitter_sizes, (std::vector<int>{100, 200}));
    EXPECT_EQ(s->visualizer_cube_size, 7);
    EXPECT_EQ(s->manual_input_decimal_digits, 3);
    s->save_settings();
    // Saving writes from the typed fields, so the odd types of the file are gone after one save: 1
    // has become true and 1300.7 has become 1300.
    EXPECT_TRUE(file_json()["terms_accepted"].is_boolean());
    EXPECT_TRUE(file_json()["window_width"].is_number_integer());
}

// ---------------------------------------------------------------- failures

TEST_F(SettingsTest, corrupt_file_is_kept_as_bad_and_every_setting_starts_at_its_default) {
    // The text ends after a comma, so both values in it are readable but the document as a whole
    // is not. Nothing is taken from such a file: the width stays at 1200 and not 1500.
    const std::string corrupt = "{\"window_width\": 1500, \"theme_name\": \"light\",";
    write_text(corrupt);
    std::string printed;
    auto s = make_capturing(printed);
    EXPECT_EQ(printed.rfind("Error loading settings: ", 0), 0u) << printed;
    EXPECT_EQ(s->window_width, 1200);
    EXPECT_EQ(s->theme_name, "dark");
    const QString bad = path + QStringLiteral(".bad");
    ASSERT_TRUE(QFile::exists(bad));
    // Without a password key in it the copy is the same byte for byte, so the user can still
    // repair it by hand.
    EXPECT_EQ(dir.read_file(QStringLiteral("data/app_settings.json.bad")).toStdString(), corrupt);

    s->save_settings();  // overwrites the settings file, not the kept copy
    EXPECT_EQ(file_json()["window_width"], 1200);
    EXPECT_EQ(dir.read_file(QStringLiteral("data/app_settings.json.bad")).toStdString(), corrupt);
}

TEST_F(SettingsTest, a_file_that_holds_no_object_is_an_error_too) {
    // This is valid JSON, so parsing succeeds and the check for an object has to catch it. The
    // outcome is the same as for a corrupt file, including the kept copy.
    write_text("[1, 2, 3]");
    std::string printed;
    auto s = make_capturing(printed);
    EXPECT_EQ(printed.rfind("Error loading settings: ", 0), 0u) << printed;
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".bad")));
    EXPECT_EQ(s->window_width, 1200);
}

TEST_F(SettingsTest, a_wrong_typed_value_keeps_its_default_and_the_other_keys_load) {
    write_json(ordered_json{{"window_width", "wide"},
                            {"key_map", {1, 2}},
                            {"key_maps_by_size", {{"three", {{"X", "R2"}}}}},
                            {"square1_key_map", {{"J", 5}}},
                            {"cube_colors", {{"U", 7}}},
                            {"online_password", {{"nested", "hidden-secret-9"}}},
                            {"online_server_port", ordered_json::object()},
                            {"theme_name", 3},
                            {"dark_mode", false},
                            {"window_height", 900},
                            {"online_player_name", "Alice"},
                            {"matchmaking_stages", {1}}});
    std::string printed;
    auto s = make_capturing(printed);
    // Each refused setting gets a line of its own with its key, so one bad value neither hides the
    // others nor stops the load.
    for (const char* key : {"window_width", "key_map", "key_maps_by_size", "square1_key_map", "cube_colors",
                            "online_password", "online_server_port", "theme_name", "matchmaking_stages"}) {
        EXPECT_NE(printed.find(std::string("Error loading settings: ") + key + ":"), std::string::npos)
            << key << "\n" << printed;
    }
    // The value under the password key was refused, but it still may not appear in the message
    // about it.
    EXPECT_EQ(printed.find("hidden-secret-9"), std::string::npos);
    // The file held a password key: it is written again at once without it.
    EXPECT_FALSE(file_bytes().contains("hidden-secret-9"));
    EXPECT_FALSE(file_json().contains("online_password"));
    EXPECT_EQ(s->window_width, 1200);
    EXPECT_EQ(s->key_map, SettingsManager::DEFAULT_KEY_MAP());
    // "three" cannot be read as a cube size. The setting is refused as a whole, and all sizes have
    // their default maps.
    EXPECT_EQ(s->key_maps_by_size, SettingsManager::DEFAULT_KEY_MAPS_BY_SIZE());
    // The file's map replaces the default for this puzzle, so taking it without the bad entry
    // would have left an empty map. One bad move refuses the whole map and the full default stays.
    EXPECT_EQ(s->square1_key_map, SettingsManager::DEFAULT_SQUARE1_KEY_MAP());
    EXPECT_EQ(s->cube_colors, SettingsManager::DEFAULT_COLORS());
    EXPECT_EQ(s->online_password, "");
    EXPECT_EQ(s->online_server_port, ONLINE_DEFAULT_PORT);
    EXPECT_EQ(s->matchmaking_stages, default_matchmaking_stages());
    // The other keys loaded (dark_mode decides the theme since theme_name was not taken).
    EXPECT_EQ(s->window_height, 900);
    EXPECT_EQ(s->online_player_name, "Alice");
    EXPECT_FALSE(s->dark_mode);
    EXPECT_EQ(s->theme_name, "light");
}

TEST_F(SettingsTest, a_number_out_of_range_keeps_its_setting_at_the_default) {
    // Each file holds one number that its setting cannot take; the key keeps its default,
    // the usual line names it, and the default is what the next save writes.
    struct Case {
        const char* key;
        const char* file;
        // Looks at the loaded manager and tells whether the setting kept its default. A function
        // is needed because the settings have different types.
        std::function<bool(const SettingsManager&)> at_default;
    };
    const auto default_items = [](const SettingsManager& s) {
        return s.custom_stats_items == default_custom_stats_items();
    };
    const auto default_stages = [](const SettingsManager& s) {
        return s.matchmaking_stages == default_matchmaking_stages();
    };
    // The numbers sit just past or far past what fits. 2147483648 is one more than the largest
    // 32-bit int, 18446744073709551615 is the largest unsigned 64-bit number, and 4294967296 is
    // 2^32, which would turn into 0 when cut to 32 bits. One bad element refuses the whole
    // setting: in the splitter_sizes case the good 0.5 beside it is lost too.
    const Case cases[] = {
        {"custom_stats_items", R"({"custom_stats_items": [{"type": "ao", "label": "X", "n": 1e19}]})", default_items},
        {"custom_stats_items", R"({"custom_stats_items": [{"type": "ao", "n": -1e19}]})", default_items},
        {"custom_stats_items", R"({"custom_stats_items": [{"type": "mo", "n": 18446744073709551615}]})",
         default_items},
        {"matchmaking_stages", R"({"matchmaking_stages": [{"until_sec": 1e30, "tolerance_pct": 10}]})",
         default_stages},
        {"matchmaking_stages", R"({"matchmaking_stages": [{"until_sec": 20, "tolerance_pct": -1e25}]})",
         default_stages},
        {"window_width", R"({"window_width": 1e19})", [](const SettingsManager& s) { return s.window_width == 1200; }},
        {"window_height", R"({"window_height": 2147483648})",
         [](const SettingsManager& s) { return s.window_height == 800; }},
        {"timer_stats_limit", R"({"timer_stats_limit": -9.3e18})",
         [](const SettingsManager& s) { return s.timer_stats_limit == 1000; }},
        {"online_lobby_splitter_sizes", R"({"online_lobby_splitter_sizes": [100, 1e19]})",
         [](const SettingsManager& s) { return s.online_lobby_splitter_sizes.empty(); }},
        {"splitter_sizes", R"({"splitter_sizes": {"timer_tab": [300, 4294967296], "algdb_anim_speed": 0.5}})",
         [](const SettingsManager& s) { return s.splitter_sizes == ordered_json::object(); }},
        {"column_widths", R"({"column_widths": {"timer_session_table": [40, 1e12, 60, 60, 300]}})",
         [](const SettingsManager& s) { return s.column_widths == ordered_json::object(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        write_text(c.file);
        std::string printed;
        auto s = make_capturing(printed);
        EXPECT_NE(printed.find(std::string("Error loading settings: ") + c.key + ":"), std::string::npos) << printed;
        EXPECT_TRUE(c.at_default(*s));
        s->save_settings();
        // These are the two limits of int64. They would turn up in the file if a number out of
        // range had been clamped, or cast with a saturating result, instead of being refused.
        EXPECT_FALSE(file_bytes().contains("-9223372036854775808"));
        EXPECT_FALSE(file_bytes().contains("9223372036854775807"));
        s.reset();
    }
}

TEST_F(SettingsTest, whole_numbers_written_as_floating_values_still_load) {
    write_text(R"({"custom_stats_items": [{"type": "ao", "label": "Ao7", "n": 7.0}],
                  "matchmaking_stages": [{"until_sec": 25.0, "tolerance_pct": 15}],
                  "splitter_sizes": {"timer_tab": [300.0, 500], "algdb_anim_speed": 0.75}})");
    std::string printed;
    auto s = make_capturing(printed);
    EXPECT_EQ(printed, "");
    ASSERT_EQ(s->custom_stats_items.size(), 1u);
    EXPECT_EQ(s->custom_stats_items[0].n, 7);
    ASSERT_EQ(s->matchmaking_stages.size(), 1u);
    EXPECT_EQ(s->matchmaking_stages[0].until_sec, 25);
    // The whole-number rule applies to the lists of sizes in this object, not to this key, so its
    // fraction must not be cut to 0.
    EXPECT_EQ(s->splitter_sizes["algdb_anim_speed"], 0.75);
}

TEST_F(SettingsTest, an_unreadable_file_never_shows_or_keeps_a_password) {
    // Files cut or broken at or after a password; the parser's own error text would quote it.
    const char* const files[] = {
        R"({"terms_accepted": true, "terms_accepted_version": "1.0", "online_password": "Pw-Leak-8899)",
        R"({"terms_accepted": true, "online_server_password": "Pw-Leak-8899", "x": )",
        "{\"terms_accepted\": true, \"online_password\": \"Pw-Leak-8899\xff\"}",
        R"({"terms_accepted": true, "online_password": "Pw-Leak-8899" "window_width": 1})",
        R"({"terms_accepted": true, "online_pass\u0077ord": "Pw-Leak-8899", })",
        R"({"terms_accepted": true, "online_password": {"nested": ["Pw-Leak-8899"]} ,,})",
    };
    const QString bad = path + QStringLiteral(".bad");
    for (const char* file : files) {
        SCOPED_TRACE(file);
        // An older copy readable by everyone is replaced by an owner-only one.
        dir.write_file(QStringLiteral("data/app_settings.json.bad"), "old copy");
        QFile::setPermissions(bad, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                       QFileDevice::ReadOther);
        write_text(file);
        std::string printed;
        auto s = make_capturing(printed);
        EXPECT_EQ(printed.rfind("Error loading settings: ", 0), 0u) << printed;
        EXPECT_EQ(printed.find("Pw-Leak"), std::string::npos) << printed;
        // Nothing is taken over from a file that does not parse, not even a password that stands
        // complete in front of the damage.
        EXPECT_EQ(s->online_password, "");
        ASSERT_TRUE(QFile::exists(bad));
        const QByteArray kept = dir.read_file(QStringLiteral("data/app_settings.json.bad"));
        // The kept copy is meant to save the user's other settings, so the password's value is
        // blanked and the text around it stays, as the next check shows.
        EXPECT_FALSE(kept.contains("Pw-Leak")) << kept.toStdString();
        EXPECT_TRUE(kept.contains("\"terms_accepted\": true")) << kept.toStdString();
        // Every permission of group and others, so that the masked result is empty only when none
        // of them is left from the earlier copy.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        EXPECT_EQ(QFile::permissions(bad) & others, QFileDevice::Permissions());
        EXPECT_TRUE(QFile::permissions(bad).testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        s->save_settings();
        // Looks at the settings file itself, which this save has replaced, while the checks above
        // looked at the kept copy.
        EXPECT_FALSE(file_bytes().contains("Pw-Leak"));
        s.reset();
    }
}

// Works on the text and not on parsed JSON, since it has to handle files that the parser refuses.
// Whatever stands outside the password values must come out unchanged, including odd spacing and
// escaped spellings of the key.
TEST(SettingsFileText, without_passwords_blanks_only_the_password_values) {
    struct Case {
        const char* name;
        std::string_view in;
        std::string_view out;
    };
    // A value that is cut off becomes a closed empty text, and a colon with nothing behind it gets
    // one added. A nested value is skipped up to its matching bracket, and the "}" inside its text
    // does not count as one. The name counts as a key only when a colon follows it, so it stays
    // untouched as a value or inside another text, where its quotes are escaped.
    const Case cases[] = {
        {"whole file", R"({"a": 1, "online_password": "x1", "b": "y"})", R"({"a": 1, "online_password": "", "b": "y"})"},
        {"cut inside the value", R"({"a": 1, "online_password": "Pw-Le)", R"({"a": 1, "online_password": "")"},
        {"cut after the colon", R"({"online_server_password":)", R"({"online_server_password":"")"},
        {"escaped key", R"({"online_pass\u0077ord" : "zz", "k": 2})", R"({"online_pass\u0077ord" : "", "k": 2})"},
        {"number value", R"({"online_server_password": 1234, "x": 1})", R"({"online_server_password": "", "x": 1})"},
        {"nested value", R"({"online_password": {"n": ["s", "}"]}, "x": 1})", R"({"online_password": "", "x": 1})"},
        {"the key as a value", R"({"name": "online_password", "v": "keep"})", R"({"name": "online_password", "v": "keep"})"},
        {"the key inside a text", R"({"note": "say \"online_password\": x", "online_password": "p"})",
         R"({"note": "say \"online_password\": x", "online_password": ""})"},
        {"no password", "not json at all \"", "not json at all \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settings_file::without_passwords(c.in), c.out);
    }
}

TEST_F(SettingsTest, a_failed_write_prints_a_line_and_the_next_save_tries_again) {
    // The data folder's place is taken by a plain file: nothing can be written.
    dir.write_file(QStringLiteral("blocked"), "x");
    // The parent of the settings path is a plain file, so neither the folder nor the settings file
    // can be created there.
    SettingsManager s(dir.file(QStringLiteral("blocked/app_settings.json")), store);
    s.window_width = 1333;
    const std::string printed = printed_by([&] { s.save_settings(); });
    EXPECT_EQ(printed.rfind("Error saving settings: ", 0), 0u) << printed;
    // A failed save must leave the fields as they are, because the next save takes its values from
    // them.
    EXPECT_EQ(s.window_width, 1333);
    // With the plain file gone there is nothing at this place, so the save that follows has to
    // create the folder itself before it writes.
    QFile::remove(dir.file(QStringLiteral("blocked")));
    EXPECT_EQ(printed_by([&] { s.save_settings(); }), "");
    EXPECT_EQ(ordered_json::parse(dir.read_file(QStringLiteral("blocked/app_settings.json")).toStdString())
                  ["window_width"],
              1333);
}

TEST_F(SettingsTest, a_folder_or_a_pipe_in_the_files_place_is_neither_read_nor_written) {
    for (const bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "pipe" : "folder");
        // Clears what the previous pass left in the place of the file. The pipe could not be
        // created where the folder still stands.
        QDir(dir.data_dir()).removeRecursively();
        if (pipe) {
            ASSERT_TRUE(QDir().mkpath(dir.data_dir()));
            // A named pipe exists and has a path like a file, but opening it for reading waits for
            // a writer. The type therefore has to be checked before opening, not after a failed
            // read.
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            // Passing the full settings path creates a folder that has the name of the settings
            // file.
            ASSERT_TRUE(QDir().mkpath(path));
        }
        std::string printed;
        auto s = make_capturing(printed);  // a read of the pipe would never return
        EXPECT_EQ(printed, "Error loading settings: " + path.toStdString() +
                               " is not a file; every setting starts at its default.\n");
        EXPECT_EQ(s->window_width, 1200);
        s->window_width = 1333;
        EXPECT_EQ(printed_by([&] { s->save_settings(); }),
                  "Error saving settings: " + path.toStdString() + " is not a file.\n");
        const QFileInfo info(path);
        // Writing through a temporary file and a rename would replace a pipe by a regular file
        // without any error. Finding the object still there and still not a file shows that the
        // save stopped before that.
        EXPECT_TRUE(info.exists() && !info.isFile());
    }
}

TEST_F(SettingsTest, the_write_replaces_the_file_atomically) {
    auto s = make();
    s->save_settings();
    s->window_width = 1111;
    s->save_settings();
    // QSaveFile leaves no temporary file behind and the content is whole.
    const QStringList entries = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);
    // The expected list has exactly one name, so a leftover temporary file would fail the test,
    // and so would a needless .bad copy.
    EXPECT_EQ(entries, QStringList{QStringLiteral("app_settings.json")});
    EXPECT_EQ(file_json()["window_width"], 1111);
}

// ---------------------------------------------------------------- accessors and resets

TEST_F(SettingsTest, get_and_set_color) {
    auto s = make();
    EXPECT_EQ(s->get_color("U"), "#FFFFFF");
    EXPECT_EQ(s->get_color("X"), "#808080");
    // One call changes two places, cube_colors and the "cube" entry of puzzle_colors, which hold
    // the same colours for different readers. Other puzzles with the same letter keep theirs.
    s->set_color("F", "#123456");
    EXPECT_EQ(s->cube_colors.at("F"), "#123456");
    EXPECT_EQ(s->puzzle_colors.at("cube").at("F"), "#123456");
    EXPECT_EQ(s->puzzle_colors.at("skewb").at("F"), "#00FF00");
    EXPECT_EQ(file_json()["cube_colors"]["F"], "#123456");  // saved

    // When the "cube" entry lacks the letter, only cube_colors changes.
    s->puzzle_colors.at("cube").erase("B");
    s->set_color("B", "#654321");
    EXPECT_EQ(s->cube_colors.at("B"), "#654321");
    EXPECT_FALSE(s->puzzle_colors.at("cube").contains("B"));
}

TEST_F(SettingsTest, set_color_of_an_unknown_letter_neither_changes_nor_saves) {
    auto s = make();
    s->set_color("X", "#123456");
    EXPECT_FALSE(s->cube_colors.contains("X"));
    EXPECT_FALSE(s->puzzle_colors.at("cube").contains("X"));
    EXPECT_FALSE(file_exists());  // no save happened

    s->save_settings();
    const QByteArray before = file_bytes();
    // An unsaved change used as a marker: if set_color saved, the whole object would be written
    // and 999 would appear in the file. Several tests below use the same trick.
    s->window_width = 999;  // would show up in the file if set_color saved
    s->set_color("X", "#123456");
    EXPECT_EQ(file_bytes(), before);
}

TEST_F(SettingsTest, reset_colors_leaves_the_cube_entry_of_puzzle_colors) {
    auto s = make();
    s->set_color("U", "#000001");
    s->window_width = 1001;
    s->reset_colors();
    EXPECT_EQ(s->cube_colors, SettingsManager::DEFAULT_COLORS());
    // set_color wrote this colour into both maps, but reset_colors restores cube_colors alone, so
    // afterwards the two differ. Resetting both is the work of reset_puzzle_colors("cube").
    EXPECT_EQ(s->puzzle_colors.at("cube").at("U"), "#000001");
    EXPECT_EQ(file_json()["window_width"], 1001);  // saved
}

TEST_F(SettingsTest, get_and_set_puzzle_color) {
    auto s = make();
    EXPECT_EQ(s->get_puzzle_color("square1", "R"), "#00DD00");
    // The known puzzle without this face and the unknown puzzle both give grey, so callers get a
    // usable colour in either case.
    EXPECT_EQ(s->get_puzzle_color("pyraminx", "U"), "#808080");
    EXPECT_EQ(s->get_puzzle_color("megaminx", "U"), "#808080");

    // The mirror image of set_color: setting a face of "cube" also changes cube_colors. The skewb
    // call below shows that no other puzzle does this.
    s->set_puzzle_color("cube", "R", "#AA0000");
    EXPECT_EQ(s->puzzle_colors.at("cube").at("R"), "#AA0000");
    EXPECT_EQ(s->cube_colors.at("R"), "#AA0000");
    EXPECT_EQ(file_json()["puzzle_colors"]["cube"]["R"], "#AA0000");

    s->set_puzzle_color("skewb", "R", "#BB0000");
    EXPECT_EQ(s->puzzle_colors.at("skewb").at("R"), "#BB0000");
    EXPECT_EQ(s->cube_colors.at("R"), "#AA0000");

    const QByteArray before = file_bytes();
    s->window_width = 777;
    s->set_puzzle_color("pyraminx", "U", "#CC0000");  // face not held
    s->set_puzzle_color("megaminx", "U", "#CC0000");  // unknown type
    EXPECT_FALSE(s->puzzle_colors.at("pyraminx").contains("U"));
    EXPECT_FALSE(s->puzzle_colors.contains("megaminx"));
    EXPECT_EQ(file_bytes(), before);
}

TEST_F(SettingsTest, get_puzzle_colors_is_a_new_map_of_defaults_and_stored_colours) {
    auto s = make();
    EXPECT_TRUE(s->get_puzzle_colors("megaminx").empty());
    FaceColorMap sq1 = s->get_puzzle_colors("square1");
    EXPECT_EQ(sq1, SettingsManager::DEFAULT_PUZZLE_COLORS().at("square1"));
    // The result is a copy built from the defaults and the stored colours, so an edit to it must
    // not reach the stored map.
    sq1["K"] = "#000000";  // callers may change it freely
    EXPECT_FALSE(s->puzzle_colors.at("square1").contains("K"));

    s->puzzle_colors.at("pyraminx").erase("D");  // stored lacks a face: the default fills it
    s->puzzle_colors.at("pyraminx")["X"] = "#111111";
    s->puzzle_colors.at("pyraminx").at("F") = "#222222";
    const FaceColorMap pyra = s->get_puzzle_colors("pyraminx");
    EXPECT_EQ(pyra.at("D"), "#FFFF00");
    EXPECT_EQ(pyra.at("X"), "#111111");
    EXPECT_EQ(pyra.at("F"), "#222222");
    // The four default faces, with D filled in again from the defaults, and the added X make 5.
    EXPECT_EQ(pyra.size(), 5u);

    s->puzzle_colors["custom"] = FaceColorMap{{"U", "#333333"}};  // only stored
    EXPECT_EQ(s->get_puzzle_colors("custom"), (FaceColorMap{{"U", "#333333"}}));
}

TEST_F(SettingsTest, reset_puzzle_colors) {
    auto s = make();
    s->set_puzzle_color("cube", "U", "#010101");
    s->set_puzzle_color("square1", "U", "#020202");
    s->reset_puzzle_colors("square1");
    EXPECT_EQ(s->puzzle_colors.at("square1"), SettingsManager::DEFAULT_PUZZLE_COLORS().at("square1"));
    EXPECT_EQ(s->cube_colors.at("U"), "#010101");
    s->reset_puzzle_colors("cube");
    EXPECT_EQ(s->puzzle_colors.at("cube"), SettingsManager::DEFAULT_PUZZLE_COLORS().at("cube"));
    // Resetting "cube" restores both places that hold its colours. The reset of "square1" above
    // left the colour set for the cube in place.
    EXPECT_EQ(s->cube_colors, SettingsManager::DEFAULT_COLORS());
    EXPECT_EQ(file_json()["cube_colors"]["U"], "#FFFFFF");

    const QByteArray before = file_bytes();
    s->window_width = 555;
    // An unknown puzzle has no defaults to restore, so nothing changes and nothing is saved.
    s->reset_puzzle_colors("megaminx");
    EXPECT_EQ(file_bytes(), before);
}

TEST_F(SettingsTest, puzzle_move_speeds) {
    auto s = make();
    EXPECT_DOUBLE_EQ(s->get_puzzle_move_speed("cube"), 0.08);
    // An unknown puzzle gets the usual 0.08. Setting a speed for that name below creates an entry,
    // after which the stored value is returned.
    EXPECT_DOUBLE_EQ(s->get_puzzle_move_speed("megaminx"), 0.08);
    s->set_puzzle_move_speed("skewb", 0.2);
    s->set_puzzle_move_speed("megaminx", 0.3);  // any type name
    EXPECT_DOUBLE_EQ(s->get_puzzle_move_speed("skewb"), 0.2);
    EXPECT_DOUBLE_EQ(s->get_puzzle_move_speed("megaminx"), 0.3);
    EXPECT_EQ(file_json()["puzzle_move_speeds"]["megaminx"], 0.3);
}

TEST_F(SettingsTest, get_key_map_for_puzzle_returns_the_stored_map) {
    auto s = make();
    // Compares addresses, not contents: the caller must get the stored map itself, because the
    // key-map editor changes it in place. Equal contents would also be true of a copy, whose edits
    // would be lost.
    EXPECT_EQ(&s->get_key_map_for_puzzle(), &s->key_maps_by_size.at(3));
    EXPECT_EQ(&s->get_key_map_for_puzzle("cube", 4), &s->key_maps_by_size.at(4));
    // There is no map for size 9, so the general key_map steps in.
    EXPECT_EQ(&s->get_key_map_for_puzzle("cube", 9), &s->key_map);
    // An unknown puzzle is treated like a cube and the size still counts, whereas square1 on the
    // next line ignores the size.
    EXPECT_EQ(&s->get_key_map_for_puzzle("megaminx", 2), &s->key_maps_by_size.at(2));
    EXPECT_EQ(&s->get_key_map_for_puzzle("square1", 4), &s->square1_key_map);
    EXPECT_EQ(&s->get_key_map_for_puzzle("pyraminx"), &s->pyraminx_key_map);
    // The skewb has one pair of maps per notation, and skewb_notation_mode chooses at the time of
    // the call. The default mode is "sarah".
    EXPECT_EQ(&s->get_key_map_for_puzzle("skewb"), &s->skewb_sarah_key_map);
    s->skewb_notation_mode = "wca";
    EXPECT_EQ(&s->get_key_map_for_puzzle("skewb"), &s->skewb_key_map);

    // The cube has a single shift map for all sizes, unlike the normal maps.
    EXPECT_EQ(&s->get_shift_key_map_for_puzzle(), &s->shift_key_map);
    EXPECT_EQ(&s->get_shift_key_map_for_puzzle("square1"), &s->square1_shift_key_map);
    EXPECT_EQ(&s->get_shift_key_map_for_puzzle("pyraminx"), &s->pyraminx_shift_key_map);
    EXPECT_EQ(&s->get_shift_key_map_for_puzzle("skewb"), &s->skewb_shift_key_map);
    s->skewb_notation_mode = "sarah";
    EXPECT_EQ(&s->get_shift_key_map_for_puzzle("skewb"), &s->skewb_sarah_shift_key_map);

    // Changed in place by the key-map editor.
    s->get_key_map_for_puzzle("cube", 4)["Q"] = "Lw";
    EXPECT_EQ(s->key_maps_by_size.at(4).at("Q"), "Lw");
}

TEST_F(SettingsTest, reset_key_map_of_a_cube_size) {
    auto s = make();
    s->key_maps_by_size.at(4)["J"] = "x";
    s->key_maps_by_size.at(3)["J"] = "y";
    s->key_map["J"] = "z";
    s->shift_key_map["J"] = "w";
    s->shift_keys = {"CTRL"};
    s->square1_key_map["J"] = "/";
    // Resetting one cube size also restores what the sizes have in common: the fallback key_map,
    // the shift map and the shift keys. The maps of other sizes and puzzles keep their edits.
    s->reset_key_map(4, "cube");
    EXPECT_EQ(s->key_maps_by_size.at(4), SettingsManager::DEFAULT_KEY_MAPS_BY_SIZE().at(4));
    EXPECT_EQ(s->key_map, SettingsManager::DEFAULT_KEY_MAP());
    EXPECT_EQ(s->shift_key_map, SettingsManager::DEFAULT_SHIFT_KEY_MAP());
    EXPECT_EQ(s->shift_keys, SettingsManager::DEFAULT_SHIFT_KEYS());
    EXPECT_EQ(s->key_maps_by_size.at(3).at("J"), "y");  // size 3 of key_maps_by_size does not change
    EXPECT_EQ(s->square1_key_map.at("J"), "/");
    EXPECT_EQ(file_json()["key_maps_by_size"]["4"]["J"], "U");  // saved

    // A size without a default still restores the fallback maps.
    s->key_map["J"] = "z";
    // Leaves out the puzzle, which then means the cube. For a size without a default the shared
    // maps are restored and no entry is created for that size.
    s->reset_key_map(9);
    EXPECT_EQ(s->key_map, SettingsManager::DEFAULT_KEY_MAP());
    EXPECT_FALSE(s->key_maps_by_size.contains(9));
}

TEST_F(SettingsTest, reset_key_map_of_the_special_puzzles) {
    auto s = make();
    // Empties the maps of every puzzle and the two general cube maps. After a reset the non-empty
    // ones are then exactly those that it restored, which shows when a reset reaches too far.
    auto spoil = [&] {
        for (KeyMap* m : {&s->square1_key_map, &s->square1_shift_key_map, &s->skewb_key_map,
                          &s->skewb_shift_key_map, &s->skewb_sarah_key_map, &s->skewb_sarah_shift_key_map,
                          &s->pyraminx_key_map, &s->pyraminx_shift_key_map, &s->key_map, &s->shift_key_map})
            m->clear();
    };
    spoil();
    s->reset_key_map(3, "square1");
    EXPECT_EQ(s->square1_key_map, SettingsManager::DEFAULT_SQUARE1_KEY_MAP());
    EXPECT_EQ(s->square1_shift_key_map, SettingsManager::DEFAULT_SQUARE1_SHIFT_KEY_MAP());
    EXPECT_TRUE(s->skewb_key_map.empty());
    EXPECT_TRUE(s->key_map.empty());
    EXPECT_TRUE(s->shift_key_map.empty());

    spoil();
    s->reset_key_map(3, "skewb");
    // Both notations are restored, whichever one is selected at the moment.
    EXPECT_EQ(s->skewb_key_map, SettingsManager::DEFAULT_SKEWB_KEY_MAP());
    EXPECT_EQ(s->skewb_shift_key_map, SettingsManager::DEFAULT_SKEWB_SHIFT_KEY_MAP());
    EXPECT_EQ(s->skewb_sarah_key_map, SettingsManager::DEFAULT_SKEWB_SARAH_KEY_MAP());
    EXPECT_EQ(s->skewb_sarah_shift_key_map, SettingsManager::DEFAULT_SKEWB_SARAH_SHIFT_KEY_MAP());
    EXPECT_TRUE(s->square1_key_map.empty());
    EXPECT_TRUE(s->pyraminx_key_map.empty());

    spoil();
    s->reset_key_map(3, "pyraminx");
    EXPECT_EQ(s->pyraminx_key_map, SettingsManager::DEFAULT_PYRAMINX_KEY_MAP());
    EXPECT_EQ(s->pyraminx_shift_key_map, SettingsManager::DEFAULT_PYRAMINX_SHIFT_KEY_MAP());
    EXPECT_TRUE(s->skewb_key_map.empty());
    EXPECT_TRUE(s->key_map.empty());
    // The save writes the map as it is in memory, here empty, without merging in the defaults.
    // That happens when the file is loaded.
    EXPECT_TRUE(file_json()["key_map"].empty());  // saved
}

// ---------------------------------------------------------------- passwords and the store

TEST_F(SettingsTest, passwords_are_read_from_the_store_at_creation) {
    store->set_entry("online_password", "from-store-1");
    store->set_entry("online_server_password", "from-store-2");
    std::string printed;
    auto s = make_capturing(printed);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(s->online_password, "from-store-1");
    EXPECT_EQ(s->online_server_password, "from-store-2");
    // One read per password. Nothing is written back and no file is created, since starting with
    // stored passwords changes nothing.
    EXPECT_EQ(store->read_count(), 2);
    EXPECT_EQ(store->write_count(), 0);
    EXPECT_FALSE(file_exists());
}

// The program's start: the store is asked only when something shows the passwords, and
// saves before that never touch what it holds.
TEST_F(SettingsTest, passwords_asked_for_later_are_read_once_and_never_overwritten_unread) {
    store->set_entry("online_password", "from-store-1");
    store->set_entry("online_server_password", "from-store-2");
    // With WHEN_ASKED the constructor loads the file but leaves the store alone. Until
    // read_passwords is called, the empty password fields mean "not read yet" and not "no
    // password".
    auto s = std::make_unique<SettingsManager>(path, store, SettingsManager::PasswordRead::WHEN_ASKED);
    EXPECT_EQ(store->read_count(), 0);
    EXPECT_EQ(s->online_password, "");
    s->window_width = 1234;
    // The dangerous moment: an empty field normally tells a save to remove the entry, so a save
    // that ignored the unread state would wipe both passwords from the store.
    s->save_settings();
    EXPECT_EQ(store->write_count(), 0);
    EXPECT_EQ(store->remove_count(), 0);
    EXPECT_EQ(store->entries().at("online_password"), "from-store-1");

    s->read_passwords();
    s->read_passwords();
    // Two calls cause one read per password, so callers may ask again without another trip to the
    // store.
    EXPECT_EQ(store->read_count(), 2);
    EXPECT_EQ(s->online_password, "from-store-1");
    EXPECT_EQ(s->online_server_password, "from-store-2");
    s->online_password = "changed";
    s->save_settings();
    EXPECT_EQ(store->entries().at("online_password"), "changed");
    // Both fields are filled now, but just the changed one is written.
    EXPECT_EQ(store->write_count(), 1);

    // A file that still holds a password moves it to the store at once all the same.
    store->reset_counts();
    write_json(ordered_json{{"online_server_password", "file-new"}});
    auto older = std::make_unique<SettingsManager>(path, store, SettingsManager::PasswordRead::WHEN_ASKED);
    EXPECT_EQ(store->entries().at("online_server_password"), "file-new");
    // No one has called read_passwords on this manager, yet the other password is there: a
    // password found in the file makes the manager use the store at creation, even with
    // WHEN_ASKED.
    EXPECT_EQ(older->online_password, "changed");
    EXPECT_FALSE(file_json().contains("online_server_password"));
}

TEST_F(SettingsTest, store_entries_are_written_only_when_changed) {
    auto s = make();
    for (int step = 0; step < 5; ++step) {  // slider steps
        s->cube_3d_scale = 1.0 + step * 0.1;
        s->save_settings();
    }
    // A slider saves on every step. If each save went to the store, dragging it would cause a
    // stream of store calls.
    EXPECT_EQ(store->write_count(), 0);
    EXPECT_EQ(store->remove_count(), 0);

    s->online_password = "new-secret";
    s->save_settings();
    EXPECT_EQ(store->write_count(), 1);
    for (int step = 0; step < 5; ++step) {
        s->window_width = 1000 + step;
        s->save_settings();
    }
    EXPECT_EQ(store->write_count(), 1);
    EXPECT_EQ(store->entries().at("online_password"), "new-secret");

    s->online_server_password = "srv";
    s->online_password = "newer";
    s->save_settings();
    // One write from before and one for each of the two passwords changed here.
    EXPECT_EQ(store->write_count(), 3);

    s->online_password.clear();  // a cleared password removes the entry
    s->save_settings();
    s->save_settings();
    // Two saves follow the clearing and one removal is counted, so the manager remembers that the
    // entry is gone.
    EXPECT_EQ(store->remove_count(), 1);
    EXPECT_FALSE(store->entries().count("online_password"));
    EXPECT_FALSE(file_bytes().contains("srv\""));
    EXPECT_FALSE(file_bytes().contains("newer"));

    // A value loaded from the store is not written back.
    store->reset_counts();
    // Starts with one password in the store and one missing. Saving unchanged values must neither
    // write the first again nor remove the second.
    auto next = make();
    next->save_settings();
    EXPECT_EQ(next->online_server_password, "srv");
    EXPECT_EQ(store->write_count(), 0);
    EXPECT_EQ(store->remove_count(), 0);
}

TEST_F(SettingsTest, without_a_store_the_passwords_live_in_memory_only) {
    store->set_available(false, "Secret Service locked");
    std::string printed;
    auto s = make_capturing(printed);
    // The store already fails on the read at creation, so the user learns this at the start and
    // not at the first save.
    EXPECT_NE(printed.find("in memory for this session only"), std::string::npos) << printed;
    // Two passwords are affected, but there is one line for both.
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
    EXPECT_FALSE(s->credential_store_available());

    s->online_password = "mem-secret";
    printed = printed_by([&] {
        s->save_settings();
        s->save_settings();
    });
    EXPECT_EQ(printed, "");  // one line only, at the first failure
    EXPECT_EQ(s->online_password, "mem-secret");
    EXPECT_FALSE(file_bytes().contains("mem-secret"));
    EXPECT_FALSE(file_json().contains("online_password"));
}

TEST_F(SettingsTest, a_store_that_stops_answering_falls_back_to_memory_once) {
    auto s = make();
    // The store answered when the manager was created and fails from here on, so the failure is
    // met while saving instead of loading.
    store->set_available(false, "time-out");
    s->online_password = "late-secret";
    std::string printed = printed_by([&] { s->save_settings(); });
    EXPECT_NE(printed.find("in memory for this session only"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("late-secret"), std::string::npos);
    EXPECT_FALSE(file_bytes().contains("late-secret"));
    store->set_available(true);
    s->online_server_password = "later";
    printed = printed_by([&] { s->save_settings(); });
    EXPECT_EQ(printed, "");
    // After the first failure the manager stays with memory for the rest of its life, even when
    // the store answers again. The new password is therefore not written, and no second line is
    // printed.
    EXPECT_FALSE(store->entries().count("online_server_password"));  // session-only from now on
    EXPECT_EQ(s->online_server_password, "later");
}

TEST_F(SettingsTest, an_older_file_password_without_a_store_is_not_kept_in_clear_text) {
    store->set_available(false);
    write_json(ordered_json{{"online_password", "legacy-clear"}, {"window_width", 1234}});
    std::string printed;
    auto s = make_capturing(printed);
    EXPECT_EQ(printed.find("legacy-clear"), std::string::npos);
    EXPECT_EQ(s->online_password, "legacy-clear");
    // The password leaves the file even though no store can take it. It lasts for this session and
    // has to be entered again at the next start, which is preferred to leaving it readable on
    // disk.
    EXPECT_FALSE(file_bytes().contains("legacy-clear"));
    EXPECT_EQ(file_json()["window_width"], 1234);
}

// A store whose answer comes while the GUI's event loop runs (as QtKeychain's does): a save
// asked for meanwhile runs after the current one, not inside it.
class ReentrantStore final : public CredentialStore {
public:
    // Runs in the middle of write and stands for the events that a local event loop would handle
    // while the store's answer is awaited.
    std::function<void()> during_write;
    int writes = 0;
    int depth = 0;
    // The largest number of write calls active at the same time. A value of 1 means that no write
    // began while another was still running.
    int max_depth = 0;
    // Reports no entry, so any non-empty password counts as changed and the first save is sure to
    // reach write.
    std::optional<std::string> read(const std::string&) override { return std::nullopt; }
    bool write(const std::string&, const std::string&) override {
        ++writes;
        ++depth;
        max_depth = std::max(max_depth, depth);
        if (during_write) during_write();
        --depth;
        return true;
    }
    bool remove(const std::string&) override { return true; }
    bool available() const override { return true; }
    std::string last_error() const override { return {}; }
};

TEST_F(SettingsTest, a_save_asked_for_during_a_store_call_runs_afterwards) {
    auto reentrant = std::make_shared<ReentrantStore>();
    SettingsManager s(path, reentrant);
    bool nested_done = false;
    reentrant->during_write = [&] {
        // Lets the hook act once. Without the flag, each write caused by the nested save would ask
        // for another save.
        if (nested_done) return;
        nested_done = true;
        s.window_width = 1717;  // e.g. a slider event handled by the local event loop
        // This call is made inside the outer save_settings and is expected to be put off: it
        // returns to the store's write, and its work follows when the outer save has finished with
        // the store.
        s.save_settings();
    };
    s.online_password = "re-secret";
    s.save_settings();
    EXPECT_EQ(reentrant->max_depth, 1);
    // The postponed save did not write the password again, because the first save had already
    // stored it.
    EXPECT_EQ(reentrant->writes, 1);
    // The width was set during the outer save, and the file is read straight after that call
    // returns. The postponed save has therefore run before control came back to the caller.
    EXPECT_EQ(file_json()["window_width"], 1717);
}

// ---------------------------------------------------------------- instance and snapshots

TEST_F(SettingsTest, instance_is_the_test_seams_object_on_the_data_folder_file) {
    EXPECT_EQ(SettingsManager::SETTINGS_FILE(), QDir(DATA_DIR()).filePath(QStringLiteral("app_settings.json")));
    EXPECT_EQ(SettingsManager::SETTINGS_FILE(), path);
    write_json(ordered_json{{"terms_accepted", true}, {"terms_accepted_version", "1.0"}, {"window_height", 700}});
    // The file has to be written before this call, since the new instance loads as it is created.
    // The path is passed in explicitly and so is the store, which keeps the test away from the
    // real keyring.
    SettingsManager& s = SettingsManager::reset_instance_for_tests(SettingsManager::SETTINGS_FILE(), store);
    EXPECT_EQ(&SettingsManager::instance(), &s);
    EXPECT_EQ(&SettingsManager::instance(), &SettingsManager::instance());
    EXPECT_TRUE(s.terms_accepted);
    EXPECT_EQ(s.terms_accepted_version, "1.0");
    EXPECT_EQ(s.window_height, 700);
    EXPECT_EQ(s.window_width, 1200);
    EXPECT_EQ(s.settings_file(), path);
    SettingsManager::instance().window_width = 1024;
    SettingsManager::instance().save_settings();
    EXPECT_EQ(file_json()["window_width"], 1024);

    // A second reset replaces it; without a store it uses one in memory.
    SettingsManager& t = SettingsManager::reset_instance_for_tests(path);
    EXPECT_EQ(&SettingsManager::instance(), &t);
    EXPECT_EQ(t.window_width, 1024);
}

TEST_F(SettingsTest, a_change_is_announced_only_when_notified) {
    auto s = make();
    int announced = 0;
    // The lambda is connected without a receiver object, so it runs directly inside the emitting
    // call and the count can be checked right afterwards.
    QObject::connect(s.get(), &SettingsManager::settings_changed, [&announced] { ++announced; });
    // The small saves (splitters, open tabs, setters) stay quiet: every listener would
    // re-theme and reload on each of them.
    s->window_width = 1000;
    s->save_settings();
    s->set_color("U", "#123456");
    EXPECT_EQ(announced, 0);
    s->notify_changed();
    EXPECT_EQ(announced, 1);
}

TEST_F(SettingsTest, snapshots_are_copies_for_worker_threads) {
    auto s = make();
    s->set_color("U", "#0000AA");
    // All three are taken before the fields change. The edits that follow touch each kind of
    // content, colours, text, a list, a flag and a key map, so a snapshot that shared data with
    // the manager would show it.
    const ColorSnapshot snap = s->color_snapshot();
    const StatsSettingsSnapshot stats = s->stats_snapshot();
    const SettingsValues copy = s->values();
    s->set_color("U", "#00AA00");
    s->stats_calc_mode = "auto";
    s->custom_stats_items.clear();
    s->dark_mode = false;
    s->key_map.clear();

    EXPECT_EQ(snap.get_color("U"), "#0000AA");
    EXPECT_EQ(snap.get_color("X"), "#808080");
    EXPECT_EQ(snap.colors().size(), 6u);
    EXPECT_EQ(stats.stats_calc_mode, "manual");
    EXPECT_EQ(stats.custom_stats_items.size(), 18u);
    EXPECT_TRUE(stats.dark_mode);
    EXPECT_EQ(copy.key_map.size(), 22u);
    // get_color belongs to the plain values as well, so a copy can answer colour questions without
    // the manager.
    EXPECT_EQ(copy.get_color("U"), "#0000AA");

    // Read from another thread while the GUI thread goes on changing the fields.
    std::string seen;
    // Takes the snapshot by value, so the thread works on its own object and never touches the
    // manager, whose fields have no lock. The result goes to seen by reference, which is why it is
    // read after the join.
    std::thread worker([snap, &seen] {
        for (int i = 0; i < 1000; ++i) seen = snap.get_color("U");
    });
    // Two colours alternate, and neither equals the one in the snapshot, so a read that reached
    // the live map could be told apart.
    for (int i = 0; i < 100; ++i) s->cube_colors["U"] = (i % 2) ? "#111111" : "#222222";
    worker.join();
    EXPECT_EQ(seen, "#0000AA");
    // A snapshot made without a manager holds the default colours and not an empty map.
    EXPECT_EQ(ColorSnapshot().get_color("L"), "#FFA500");
}

}  // namespace
}  // namespace korvane
