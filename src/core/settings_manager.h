#pragma once

#include "core/credential_store.h"
#include "core/cube_sizes.h"
#include "core/custom_stats_item.h"
#include "core/online_constants.h"
#include "core/settings_types.h"

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane {

// Every setting of the settings file as a plain field named after its key, in the order
// in which the file holds them, set to its default at construction, plus the
// default tables and the read-only accessors. A SettingsValues is a plain value: copy it
// to hand settings to another thread. `language` has no field: it is the current language
// of TranslationManager.
struct SettingsValues {
    // ---- default tables (class-level constants)
    static const FaceColorMap& DEFAULT_COLORS();
    static const PuzzleColorMap& DEFAULT_PUZZLE_COLORS();
    static const PuzzleNumberMap& DEFAULT_PUZZLE_MOVE_SPEEDS();
    static const PuzzleNumberMap& DEFAULT_PUZZLE_PIECE_GAPS();
    static const KeyMap& DEFAULT_KEY_MAP();
    static const KeyMapsBySize& DEFAULT_KEY_MAPS_BY_SIZE();
    static const KeyMap& DEFAULT_SHIFT_KEY_MAP();
    static const KeyMap& DEFAULT_SQUARE1_KEY_MAP();
    static const KeyMap& DEFAULT_SQUARE1_SHIFT_KEY_MAP();
    static const KeyMap& DEFAULT_SKEWB_KEY_MAP();
    static const KeyMap& DEFAULT_SKEWB_SHIFT_KEY_MAP();
    static const KeyMap& DEFAULT_SKEWB_SARAH_KEY_MAP();
    static const KeyMap& DEFAULT_SKEWB_SARAH_SHIFT_KEY_MAP();
    static const KeyMap& DEFAULT_PYRAMINX_KEY_MAP();
    static const KeyMap& DEFAULT_PYRAMINX_SHIFT_KEY_MAP();
    static const std::vector<std::string>& DEFAULT_SHIFT_KEYS();

    // The colour given for an unknown face or puzzle type, the speed for an unknown type.
    static constexpr const char* UNKNOWN_COLOR = "#808080";
    static constexpr double DEFAULT_MOVE_SPEED = 0.08;

    // ---- the settings, in file order
    FaceColorMap cube_colors = DEFAULT_COLORS();
    double graphic_move_speed = 0.08;
    bool dark_mode = true;
    std::string theme_name = "dark";
    KeyMap key_map = DEFAULT_KEY_MAP();
    KeyMapsBySize key_maps_by_size = DEFAULT_KEY_MAPS_BY_SIZE();
    KeyMap shift_key_map = DEFAULT_SHIFT_KEY_MAP();
    std::vector<std::string> shift_keys = DEFAULT_SHIFT_KEYS();
    KeyMap square1_key_map = DEFAULT_SQUARE1_KEY_MAP();
    KeyMap square1_shift_key_map = DEFAULT_SQUARE1_SHIFT_KEY_MAP();
    KeyMap skewb_key_map = DEFAULT_SKEWB_KEY_MAP();
    KeyMap skewb_shift_key_map = DEFAULT_SKEWB_SHIFT_KEY_MAP();
    KeyMap skewb_sarah_key_map = DEFAULT_SKEWB_SARAH_KEY_MAP();
    KeyMap skewb_sarah_shift_key_map = DEFAULT_SKEWB_SARAH_SHIFT_KEY_MAP();
    std::string skewb_notation_mode = "sarah";
    std::string scramble_library = "random_state";
    KeyMap pyraminx_key_map = DEFAULT_PYRAMINX_KEY_MAP();
    KeyMap pyraminx_shift_key_map = DEFAULT_PYRAMINX_SHIFT_KEY_MAP();
    std::string space_action = "reset";
    std::string enter_action = "scr";
    std::optional<std::string> last_session_name;  // null in the file when absent
    std::vector<std::string> open_tabs;
    int last_active_tab_index = 0;
    nlohmann::ordered_json visualizer_open_session_ids = nlohmann::ordered_json::array();
    // Name -> value; lists of sizes, plus "algdb_anim_speed" (number) and
    // "algdb_orientation_offset" (text).
    nlohmann::ordered_json splitter_sizes = nlohmann::ordered_json::object();
    // Table name -> list of column widths.
    nlohmann::ordered_json column_widths = nlohmann::ordered_json::object();
    bool cube_3d_visible = true;
    double cube_3d_scale = 1.0;
    double cube_3d_rot_x = 25.0;
    double cube_3d_rot_y = -30.0;
    double cube_3d_default_rot_x = 25.0;
    double cube_3d_default_rot_y = -30.0;
    int visualizer_cube_size = DEFAULT_CUBE_SIZE;
    int window_width = 1200;
    int window_height = 800;
    std::string dnf_color = "#FF5555";
    std::string plus2_color = "#FFAA00";
    bool auto_reindex_ids = false;
    std::string stats_calc_mode = "manual";
    int timer_cumulative_cube_size = 3;
    int timer_stats_limit = 1000;
    std::vector<CustomStatsItem> custom_stats_items = default_custom_stats_items();
    int stats_tab_cube_size = 3;
    std::string stats_tab_session;
    std::string square1_initial_rotation = "z";
    nlohmann::ordered_json visualizer_tree_expanded_ids = nlohmann::ordered_json::array({"__all__"});
    int manual_input_decimal_digits = 2;
    double square1_3d_default_rot_x = 30.0;
    double square1_3d_default_rot_y = -55.0;
    double skewb_3d_default_rot_x = 30.0;
    double skewb_3d_default_rot_y = -45.0;
    double pyraminx_3d_default_rot_x = 20.0;
    double pyraminx_3d_default_rot_y = -45.0;
    PuzzleColorMap puzzle_colors = DEFAULT_PUZZLE_COLORS();
    PuzzleNumberMap puzzle_move_speeds = DEFAULT_PUZZLE_MOVE_SPEEDS();
    PuzzleNumberMap puzzle_piece_gaps = DEFAULT_PUZZLE_PIECE_GAPS();
    std::string online_server_host = ONLINE_DEFAULT_HOST;
    int online_server_port = ONLINE_DEFAULT_PORT;
    std::string online_player_name;
    std::string online_user_id;
    std::string online_password;         // kept in the credential store, never in the file
    std::string online_server_password;  // kept in the credential store, never in the file
    bool online_stealth_mode = false;
    std::string online_opponent_colors = "theirs";
    bool online_show_keyboard = true;
    std::string online_last_channel = "Global";
    bool online_replay_auto_save = true;
    std::string online_spectator_colors = "theirs";
    int online_chat_font_size = 11;
    std::string matchmaking_mode = "default";
    std::vector<MatchmakingStage> matchmaking_stages = default_matchmaking_stages();
    bool matchmaking_require_mutual = false;
    bool online_hide_names = false;
    bool online_hide_chat = false;
    std::vector<int> online_battle_splitter_sizes;
    std::vector<int> online_battle_bottom_splitter_sizes;
    std::vector<int> online_battle_kb_splitter_sizes;
    std::vector<int> online_battle_kb_outer_splitter_sizes;
    std::vector<int> online_replay_splitter_sizes;
    std::vector<int> online_replay_main_splitter_sizes;
    std::vector<int> online_lobby_splitter_sizes;
    std::vector<int> online_lobby_chat_user_splitter_sizes;
    // (language: TranslationManager::current_lang())
    bool terms_accepted = false;
    std::string terms_accepted_version;
    // The folder of the file last chosen in a file dialog; where the next one opens.
    std::string last_file_folder;

    // ---- read-only accessors
    // Colour of an NxNxN face letter from cube_colors, "#808080" when missing.
    std::string get_color(const std::string& face) const;
    // One colour from puzzle_colors, "#808080" for a type or face the map lacks.
    std::string get_puzzle_color(const std::string& puzzle_type, const std::string& face) const;
    // A new map: the defaults of the type overlaid with its stored colours; empty for a
    // type that neither map holds.
    FaceColorMap get_puzzle_colors(const std::string& puzzle_type) const;
    // Seconds per turn, 0.08 for a type not in puzzle_move_speeds.
    double get_puzzle_move_speed(const std::string& puzzle_type) const;
    // The stored key map of a puzzle (not a copy): square1_key_map, the Skewb map of the
    // current notation, pyraminx_key_map, or for any other type the map of cube_size in
    // key_maps_by_size, else key_map.
    KeyMap& get_key_map_for_puzzle(const std::string& puzzle_type = "cube", int cube_size = 3);
    const KeyMap& get_key_map_for_puzzle(const std::string& puzzle_type = "cube",
                                         int cube_size = 3) const;
    // The stored shifted key map chosen the same way.
    KeyMap& get_shift_key_map_for_puzzle(const std::string& puzzle_type = "cube");
    const KeyMap& get_shift_key_map_for_puzzle(const std::string& puzzle_type = "cube") const;

    // ---- copies for worker threads (take them on the GUI thread)
    ColorSnapshot color_snapshot() const { return ColorSnapshot(cube_colors); }
    StatsSettingsSnapshot stats_snapshot() const { return {stats_calc_mode, custom_stats_items, dark_mode}; }
};

// The one settings object of the process. Components read and assign its
// fields on the GUI thread and call save_settings() after each change; worker threads get
// copies (color_snapshot(), stats_snapshot(), values()) and never read the object itself.
// The two passwords live in a CredentialStore, never in the settings file.
// A change that others must follow (theme, colours, modes: what the Settings tab edits) is
// announced with notify_changed(); the main window listens and refreshes its tabs.
class SettingsManager : public QObject, public SettingsValues {
    Q_OBJECT
public:
    // When the passwords are read from the store: at creation, or at the first
    // read_passwords() (the program's start, so that the store's answer, which a desktop
    // keyring may take a while to give, never holds back the first frame).
    enum class PasswordRead { AT_CREATION, WHEN_ASKED };

    // Sets every field to its default, loads settings_file, then reads from the store each
    // password that the file did not supply (see PasswordRead; a file that still holds a
    // password key has them read at once). Such a file is saved again at once without the key.
    // A null store means an in-memory one.
    SettingsManager(QString settings_file, std::shared_ptr<CredentialStore> store,
                    PasswordRead password_read = PasswordRead::AT_CREATION);
    ~SettingsManager();
    SettingsManager(const SettingsManager&) = delete;
    SettingsManager& operator=(const SettingsManager&) = delete;

    // The process-wide object, created on the first call from SETTINGS_FILE() with the
    // platform credential store and that call's password_read. Call it first on the GUI
    // thread after the data folder exists and the Qt application object has been created.
    static SettingsManager& instance(PasswordRead password_read = PasswordRead::AT_CREATION);
    // Test seam: replaces the process-wide object by one on settings_file with store (an
    // in-memory store when null) and returns it.
    static SettingsManager& reset_instance_for_tests(const QString& settings_file,
                                                     std::shared_ptr<CredentialStore> store = nullptr);
    // Test seam: drops the process-wide object; the next instance() creates it anew.
    static void clear_instance_for_tests();

    // DATA_DIR()/app_settings.json.
    static QString SETTINGS_FILE();

    // Merges the settings file into the fields.
    void load_settings();
    // Reads the passwords from the store if that was not done yet: whatever shows or sends
    // online_password or online_server_password calls it first. Until then a save leaves the
    // store alone, so an entry never read is never overwritten or removed.
    void read_passwords();
    // Writes every setting and the language into the file, atomically; stores changed
    // passwords in the credential store.
    void save_settings();

    // Emits settings_changed. Called after a change was stored and saved; the many small
    // saves (splitter sizes, open tabs) announce nothing.
    void notify_changed();

    // Setters and resets; each saves when it changes something.
    void set_color(const std::string& face, const std::string& color);
    void reset_colors();
    void set_puzzle_color(const std::string& puzzle_type, const std::string& face,
                          const std::string& color);
    void reset_puzzle_colors(const std::string& puzzle_type);
    void set_puzzle_move_speed(const std::string& puzzle_type, double seconds);
    void reset_key_map(int cube_size = 3, const std::string& puzzle_type = "cube");

    // A copy of every setting, for a worker thread.
    SettingsValues values() const { return static_cast<const SettingsValues&>(*this); }

    const QString& settings_file() const { return _settings_file; }
    // False once the credential store failed to answer; the passwords then live in memory
    // for this session only.
    bool credential_store_available() const { return !_memory_only; }

signals:
    // Settings that others show changed; see notify_changed().
    void settings_changed();

private:
    void _read_passwords_from_store();
    void _store_passwords();
    // Writes the kept copy of an unreadable settings file: owner-only, passwords blanked.
    static bool _keep_bad_copy(const QString& bad, const QByteArray& bytes);
    void _fall_back_to_memory();
    bool _write_file(const std::string& text);
    std::string* _password_field(const std::string& key);

    QString _settings_file;
    std::shared_ptr<CredentialStore> _store;
    bool _memory_only = false;
    bool _passwords_read = false;
    // Per password key: what the store holds as far as this object knows (nothing when
    // unknown, "" for no entry). A password is written only when it differs.
    std::map<std::string, std::optional<std::string>> _stored;
    // Password keys that the last load took from the file.
    std::set<std::string> _file_password_keys;
    // Whether the last load found a password key in the file (taken or not).
    bool _file_held_password_key = false;
    bool _saving = false;
    bool _save_again = false;
};

}  // namespace korvane
