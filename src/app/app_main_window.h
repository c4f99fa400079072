#pragma once

#include "core/main_window_services.h"

#include "widgets/themes.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QTabWidget;

namespace korvane {

class AdvancedStatsWidget;
class AlgorithmDatabaseTab;
class DatabaseManager;
class GraphicModeStatsWidget;
class MainTab;
class MainTabGroup;
class OnlineTab;
class SettingsManager;
class SettingsTab;
class TavrelLogic;
class SpaceKeyRelay;
class MainTimerTab;
class VisualizerTab;

// A worker thread as shut-down sees it: asked to stop through its own flag, then waited for.
class StoppableWorker {
public:
    virtual ~StoppableWorker() = default;
    virtual bool is_running() const = 0;
    // Sets the stop flag and wakes the worker; does not wait.
    virtual void request_stop() = 0;
    // Waits up to timeout_ms (negative: without limit); true once the worker has ended.
    virtual bool wait(int timeout_ms) = 0;
};

// The one top-level window: storage handles, timer logic, tabs, menus, the global Space
// key and the ordered shut-down. The window reaches its tabs through the tab contract
// (MainTab) only: a theme, a settings change and a language change go to every tab in the
// tab loop, in the order the tabs were added, and a tab that becomes current is told so.
class AppMainWindow : public QMainWindow, public MainWindowServices {
    Q_OBJECT
public:
    // Seams for tests: workers and waits of the shut-down. Empty fields take the real parts.
    struct ShutdownParts {
        StoppableWorker* timer_scramble = nullptr;
        StoppableWorker* visualizer_scramble = nullptr;
        StoppableWorker* stats_thread = nullptr;
        StoppableWorker* cross_builder = nullptr;
        int scramble_wait_ms = 5000;
        int worker_wait_ms = 3000;
        // Called with each step's name as it starts.
        std::function<void(const std::string&)> trace;
    };

    // When the tabs other than the Timer tab are built. AFTER_FIRST_FRAME (the program's own
    // start) paints the window first with the Timer tab and an empty page under each other
    // title, then builds the other tabs in their order right after that first frame and puts
    // each in its page's place; until then their fields are null, and every window operation
    // that needs them builds them first.
    enum class TabBuild { AT_ONCE, AFTER_FIRST_FRAME };

    AppMainWindow(QWidget* parent = nullptr);
    explicit AppMainWindow(TabBuild build, QWidget* parent = nullptr);
    ~AppMainWindow() override;

    // MainWindowServices
    void mark_stats_needs_update() override;
    void mark_graphic_stats_needs_update() override;
    void reload_timer_tab() override;
    DatabaseManager* replay_db() override { return db_replay.get(); }
    DatabaseManager* timer_db() override { return db_timer.get(); }

    void set_shutdown_parts_for_tests(ShutdownParts parts);

    // Adds tab as the next main tab, titled by the translation of title_key, and to the tab
    // loop. A title that follows the language is translated again on a language change;
    // the others keep the language they were built in until the next start.
    void add_main_tab(MainTab* tab, const std::string& title_key, bool title_follows_language = true);
    // The tab loop, in the order of the main tabs.
    std::vector<MainTab*> main_tabs() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Runs `work` once on the GUI thread right after the window's first frame has been painted:
    // work that the first frame does not need (table builds, scans) starts then, so it never
    // holds up the window. Work handed over after that moment runs from the event loop at
    // once. Should no frame come (a window started minimized), the moment is
    // FIRST_FRAME_FALLBACK_MS after the window was shown.
    void run_after_first_frame(std::function<void()> work);
    bool first_frame_done() const { return _first_frame_done; }
    static constexpr int FIRST_FRAME_FALLBACK_MS = 2000;

    void _change_language(const std::string& lang_code);
    void _on_tab_changed(int index);
    void _on_settings_changed();
    void _on_matchmaking_force_switch();
    void _apply_theme();
    // Whether the themes take their Windows tab-bar and list styles; the platform's answer
    // unless a test sets it before the next theme application.
    bool windows_platform = running_on_windows();
    // One more bounded wait for every worker still running, then a wait without limit:
    // nothing a worker uses is destroyed under it.
    void _final_cleanup();

    // Tools actions.
    void _export_csv();
    void _import_csv();
    void _clean_database(bool timer_file);
    // Tools > Rotation Debugger: the self-test dialog, modal, for one use.
    void _show_rotation_debug_dialog();
    // Tools > Data Management on the timer file; then the timer and statistics tabs reload.
    void _show_benchmark_dialog();
    void _show_data_management_dialog();
    void _show_terms();

    SettingsManager& settings;
    std::unique_ptr<DatabaseManager> db_timer;
    std::unique_ptr<DatabaseManager> db_replay;
    std::unique_ptr<DatabaseManager> db_algdb;
    std::unique_ptr<DatabaseManager> db;
    std::unique_ptr<TavrelLogic> logic;

    QTabWidget* tabs = nullptr;
    MainTimerTab* tab_timer = nullptr;
    MainTabGroup* tab_stats_container = nullptr;
    QTabWidget* stats_sub_tabs = nullptr;
    AdvancedStatsWidget* tab_stats = nullptr;
    GraphicModeStatsWidget* tab_graphic_stats = nullptr;
    VisualizerTab* tab_visualizer = nullptr;
    AlgorithmDatabaseTab* tab_database = nullptr;
    SettingsTab* tab_settings = nullptr;
    OnlineTab* tab_online = nullptr;

    QMenu* file_menu = nullptr;
    QMenu* tools_menu = nullptr;
    QMenu* lang_menu = nullptr;
    QAction* exit_action = nullptr;
    std::map<std::string, QAction*> lang_actions;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _init_tabs(TabBuild build);
    // Every tab after the Timer tab, in order; once (later calls do nothing), never after close.
    void _build_other_tabs();
    void _init_menus();
    // One console line per data file that cannot be written, and one box naming them all.
    void _report_unwritable_data();
    // At close: solves kept in memory after a failed store are retried, and when they still
    // cannot be stored the user may export them first.
    void _offer_export_of_unsaved_solves();
    void _refresh_texts();
    void _stop_worker(StoppableWorker* worker, int wait_ms);
    void _trace(const std::string& step) const;
    void _on_first_frame();

    struct MainTabEntry {
        MainTab* tab;
        std::string title_key;
        bool title_follows_language;
    };
    std::vector<MainTabEntry> _main_tabs;
    ShutdownParts _shutdown;
    std::unique_ptr<StoppableWorker> _timer_scramble_worker;
    std::unique_ptr<StoppableWorker> _stats_thread_worker;
    std::unique_ptr<StoppableWorker> _visualizer_scramble_worker;
    std::unique_ptr<StoppableWorker> _cross_builder_worker;
    bool _closed = false;
    // The Space key on its way from the key filter to the timer logic.
    SpaceKeyRelay* _space = nullptr;
    bool _other_tabs_built = false;
    bool _constructed = false;
    // The empty pages that stand in for the tabs not built yet, in tab order.
    std::vector<QWidget*> _placeholders;
    bool _first_paint_seen = false;
    bool _first_frame_done = false;
    std::vector<std::function<void()>> _after_first_frame;
};

// The window of the process, for the final clean-up; set by the entry point.
extern AppMainWindow* window;
void _final_cleanup();

}  // namespace korvane
