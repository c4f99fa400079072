#pragma once

#include "core/clock_fwd.h"
#include "core/codes.h"
#include "core/solve_data.h"
#include "puzzle/nxn_cube_model.h"
#include "widgets/main_tab.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QSplitter;

namespace korvane {

class Cube3DCanvas;
class Puzzle3DCanvas;
class DatabaseManager;
class PreviewColumn;
class ScramblePanel;
class SessionTabManager;
class TavrelLogic;
class TimerChoiceBar;
class TimerStatsColumn;

// The Timer tab: puzzle and mode choices, the scramble with its reverse, the time label
// driven by the timer logic, typed times, and three columns below: the statistics panel
// of the current session tab, the session tabs and a preview of the scrambled puzzle.
// Built once by the main window on the timer storage handle and the shared logic.
class MainTimerTab : public MainTab {
    Q_OBJECT
public:
    static constexpr const char* SPLITTER_KEY = "timer_tab";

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

    // Asked by the window before it closes. A solve running then is stopped and kept, or
    // left behind only when the user says so; false when the user chose to stay.
    bool confirm_close();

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

    // The session tabs; replaced by reload_all_data.
    SessionTabManager* session_manager() const { return _session_manager; }
    Cube3DCanvas* cube_canvas() const;
    // The preview of Square-1, Skewb and Pyraminx scrambles.
    Puzzle3DCanvas* puzzle_canvas() const;
    QLabel* lbl_scramble() const;
    QLabel* lbl_time() const { return _lbl_time; }
    QLabel* lbl_status() const { return _lbl_status; }
    QLabel* txt_stats() const;

signals:
    // A solve was stored, changed or deleted: the Stats tab must recalculate when next shown.
    void stats_stale();

private:
    void _init_ui();
    void _attach_session_manager(SessionTabManager* manager);
    void _store_splitter();
    std::vector<int> _sizes_to_store() const;
    // The three main columns, given as the widths with the preview column open.
    void _set_main_sizes(std::vector<int> sizes);
    // After "Show Cube" changed: the column closes to its check boxes or opens to its width.
    void _apply_preview_column();

    void _on_puzzle_chosen(const std::string& type, int size);
    void _on_mode_chosen(TimerMode mode);
    void _on_device_chosen(std::optional<int> device);
    void _on_scramble_generated(const std::string& scramble, const std::string& type_key,
                                const StickerState& stickers);
    void _on_state_changed(int state);
    void _on_inspection_warning(int level);
    void _on_solve_finished(const SolveData& solve);
    void _on_solve_not_stored(const SolveData& solve, const QString& reason);
    void _on_session_tab_changed(int index);
    void _on_manual_entered();
    void _update_size_row(int index);
    void _set_time_colour(const QString& colour);
    void _mark_stats_tab();

    DatabaseManager& _db;
    TavrelLogic& _logic;
    const Clock& _clock;

    TimerChoiceBar* _choice_bar = nullptr;
    ScramblePanel* _scramble_panel = nullptr;
    TimerStatsColumn* _stats_column = nullptr;
    SessionTabManager* _session_manager = nullptr;
    PreviewColumn* _preview_column = nullptr;
    QLabel* _lbl_time = nullptr;
    QLabel* _lbl_status = nullptr;
    QLineEdit* _input_manual = nullptr;
    QSplitter* _splitter = nullptr;
    // The preview column's width while "Show Cube" is off has gone to the session
    // tabs; this is what it gets back (0 while the column is open).
    int _preview_width = 0;
};

}  // namespace korvane
