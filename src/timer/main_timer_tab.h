#pragma once

#include "core/clock_fwd.h"
#include "core/codes.h"
#include "core/solve_data.h"
#include "puzzle/nxn_cube_model.h"
#include "widgets/main_tab.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;

namespace korvane {

class Cube3DCanvas;
class CustomStatsDialog;
class ScrambleArea;
class Puzzle3DCanvas;
class DatabaseManager;
class SessionTabManager;
class TavrelLogic;

// The Timer tab: puzzle and mode choices, the scramble with its reverse, the time label
// driven by the timer logic, typed times, and three columns below: the statistics panel
// of the current session tab, the session tabs and a preview of the scrambled puzzle.
// Built once by the main window on the timer storage handle and the shared logic.
class MainTimerTab : public MainTab {
    Q_OBJECT
public:
    static constexpr const char* SPLITTER_KEY = "timer_tab";
    static constexpr const char* CUBE_SPLITTER_KEY = "cube_v_splitter";

    // `clock` gives the timestamps of typed solves.
    MainTimerTab(DatabaseManager& db, TavrelLogic& logic, QWidget* parent = nullptr,
                 const Clock& clock = system_clock());
    ~MainTimerTab() override;

    // Renders the statistics panel of the current session tab.
    void refresh_stats();
    // The same; what runs after each solve.
    void refresh_stats_quick() { refresh_stats(); }
    // Rebuilds the session tabs from the file, keeping the current tab by name.
    void reload_all_data();

    // Asks the audio facility for its inputs; the Stackmat entry of the mode choice is offered
    // only when it lists one, and is off until this has run. The window runs it after its first
    // frame: loading the audio libraries is no part of a start.
    void probe_input_devices();

    // For the main window: the session tabs' calls.
    bool add_session_by_name(const QString& name);
    void save_tab_state();

    // MainTab
    // The labels, the statistics panel and every session table.
    void apply_theme(const Theme& theme) override;
    // The scramble preview is not kept: new colours and piece gaps apply at once.
    void refresh_from_settings() override;
    // Re-translates the tab's own texts after a language change.
    void update_language() override;
    void tab_shown() override {}

    DatabaseManager& db;
    TavrelLogic& logic;

    // The session tabs; replaced by reload_all_data.
    SessionTabManager* session_manager() const { return _session_manager; }
    Cube3DCanvas* cube_canvas() const { return _cube_canvas; }
    // The preview of Square-1, Skewb and Pyraminx scrambles.
    Puzzle3DCanvas* puzzle_canvas() const { return _puzzle_canvas; }
    QLabel* lbl_scramble() const { return _lbl_scramble; }
    ScrambleArea* scramble_area() const { return _scramble_area; }
    QLabel* lbl_scramble_type() const { return _lbl_scramble_type; }
    QLabel* lbl_rev_scramble() const { return _lbl_rev_scramble; }
    QLabel* lbl_time() const { return _lbl_time; }
    QLabel* lbl_status() const { return _lbl_status; }
    QLabel* txt_stats() const { return _txt_stats; }
    QComboBox* combo_puzzle() const { return _combo_puzzle; }
    QComboBox* combo_mode() const { return _combo_mode; }
    QComboBox* combo_device() const { return _combo_device; }
    QComboBox* combo_cube_size() const { return _combo_cube_size; }
    QWidget* cube_size_row() const { return _cube_size_row; }
    QPushButton* btn_custom_stats() const { return _btn_custom_stats; }
    QLineEdit* input_manual() const { return _input_manual; }
    QCheckBox* chk_show_cube() const { return _chk_show_cube; }
    QCheckBox* chk_rev_scramble() const { return _chk_rev_scramble; }
    QSplitter* splitter() const { return _splitter; }
    QSplitter* cube_v_splitter() const { return _cube_v_splitter; }
    // The right-hand column: both views with the room above them, and the check boxes.
    QWidget* preview_column() const { return _preview_column; }

    std::string current_scramble_str;
    std::string current_scramble_type_key;
    std::string current_puzzle_type = "cube";

    // Runs the statistics editor and says whether it was accepted. Tests replace it to
    // answer without a modal loop; empty runs exec().
    std::function<bool(CustomStatsDialog&)> run_custom_stats_dialog;

    // Slots, public so that tests drive them as the widgets would.
    void _on_manual_entered();
    void _on_custom_stats_clicked();

signals:
    // A solve was stored, changed or deleted: the Stats tab must recalculate when next shown.
    void stats_stale();

private:
    void _init_ui();
    QWidget* _build_choice_bar();
    QWidget* _build_stats_column();
    QWidget* _build_preview_column();
    void _attach_session_manager(SessionTabManager* manager);
    void _restore_splitter(QSplitter* target, const char* key, const std::vector<int>& defaults);
    void _store_splitter(QSplitter* source, const char* key);
    void _fill_devices();

    void _on_puzzle_changed(int index);
    void _on_mode_changed(int index);
    void _on_device_changed(int index);
    void _on_scramble_generated(const std::string& scramble, const std::string& type_key,
                                const StickerState& stickers);
    void _on_state_changed(int state);
    void _on_inspection_warning(int level);
    void _on_solve_finished(const SolveData& solve);
    void _on_solve_not_stored(const SolveData& solve, const QString& reason);
    void _on_session_tab_changed(int index);
    void _update_size_row(int index);
    void _on_cube_size_changed(int index);
    void _on_show_cube_toggled(bool on);

    void _update_reverse();
    void _update_preview();
    void _update_preview_visibility();
    // Visibility, direction and width limit of the preview column for "Show Cube".
    void _shape_preview_column();
    int _closed_preview_width() const;
    // The three main columns, given as the widths with the preview column open.
    void _set_main_sizes(std::vector<int> sizes);
    // After "Show Cube" changed: the column closes to its check boxes or opens to its width.
    void _apply_preview_column();
    std::vector<int> _sizes_to_store(QSplitter* source) const;
    void _set_time_colour(const QString& colour);
    void _mark_stats_tab();
    bool _is_special() const { return current_puzzle_type != "cube"; }
    CubeSizeCode _chosen_size_code() const;

    SessionTabManager* _session_manager = nullptr;
    Cube3DCanvas* _cube_canvas = nullptr;
    Puzzle3DCanvas* _puzzle_canvas = nullptr;
    QLabel* _lbl_scramble = nullptr;
    ScrambleArea* _scramble_area = nullptr;
    QLabel* _lbl_scramble_type = nullptr;
    // "Puzzle:" and "Mode:" of the choice bar, grey in every theme.
    std::vector<QLabel*> _choice_captions;
    QLabel* _lbl_rev_scramble = nullptr;
    QLabel* _lbl_time = nullptr;
    QLabel* _lbl_status = nullptr;
    QLabel* _txt_stats = nullptr;
    QComboBox* _combo_puzzle = nullptr;
    QComboBox* _combo_mode = nullptr;
    QComboBox* _combo_device = nullptr;
    QComboBox* _combo_cube_size = nullptr;
    QWidget* _cube_size_row = nullptr;
    QPushButton* _btn_custom_stats = nullptr;
    QLineEdit* _input_manual = nullptr;
    QCheckBox* _chk_show_cube = nullptr;
    QCheckBox* _chk_rev_scramble = nullptr;
    QSplitter* _splitter = nullptr;
    QSplitter* _cube_v_splitter = nullptr;
    QWidget* _preview_column = nullptr;
    QBoxLayout* _preview_boxes = nullptr;
    // The preview column's width while "Show Cube" is off has gone to the session
    // tabs; this is what it gets back (0 while the column is open).
    int _preview_width = 0;

    const Clock& _clock;
    // The scramble shown is the logic's "Generating..." placeholder.
    bool _placeholder_shown = true;
    StickerState _current_stickers;
};

}  // namespace korvane
