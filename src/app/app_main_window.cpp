/*
 * Builds the main window, ties the timer logic, the databases and the tabs together, and takes
 * them apart in order at close. The constructor opens the database handles, then creates the
 * logic, then the timer tab; the other tabs follow at once or after the first painted frame, and
 * methods that need them call _build_other_tabs first. Key events of the whole application pass
 * through eventFilter, which hands Space to the timer when the routing says so. Background threads
 * are reached at shut-down through the adapters in _shutdown: closeEvent gives them a limited
 * wait, _final_cleanup waits until they end.
 */
#include "app/app_main_window.h"

#include "algdb/algorithm_database_tab.h"
#include "app/space_key_filter.h"
#include "app/space_key_relay.h"
#include "app/startup.h"
#include "app/terms_of_service_dialog.h"
#include "app/window_bounds.h"
#include "core/console.h"
#include "core/constants.h"
#include "core/qt_translations.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "graphic/cross_hints_widget.h"
#include "graphic/visualizer_tab.h"
#include "online/online_tab.h"
#include "stats/advanced_stats_widget.h"
#include "stats/graphic_mode_stats_widget.h"
#include "stats/stat_calc_thread.h"
#include "puzzle/scramble_generator.h"
#include "puzzle/scramble_manager.h"
#include "storage/database_cleanup.h"
#include "storage/database_manager.h"
#include "timer/main_timer_tab.h"
#include "timer/tavrel_logic.h"
#include "tools/csv_import_flow.h"
#include "tools/benchmark_dialog.h"
#include "tools/data_management_dialog.h"
#include "tools/rotation_debug_dialog.h"
#include "tools/settings_tab.h"
#include "widgets/main_tab_group.h"
#include "widgets/prompts.h"
#include "widgets/theme_style.h"
#include "widgets/themes.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>

#include <algorithm>

namespace korvane {

// The free _final_cleanup works on the window stored here and does nothing while it is null. The
// destructor clears it when it still points at the dying window, so a later clean-up call does not
// reach a destroyed object.
AppMainWindow* window = nullptr;

void _final_cleanup() {
    if (window) window->_final_cleanup();
}

namespace {

// The timer logic's scramble thread as shut-down sees it.
class ScrambleWorkerStopper final : public StoppableWorker {
public:
    explicit ScrambleWorkerStopper(ScrambleWorker& worker) : _worker(worker) {}
    // The state is read from the result of stop(0), the same call request_stop makes, so asking
    // whether the worker runs already asks it to stop. Use it on the way to shut-down, not as a
    // plain query.
    bool is_running() const override { return !_worker.stop(0); }
    void request_stop() override { _worker.stop(0); }
    bool wait(int timeout_ms) override {
        if (timeout_ms >= 0) return _worker.stop(timeout_ms);
        // A negative timeout means waiting without limit. It is done in steps of one second,
        // repeated until stop reports that the thread has ended.
        while (!_worker.stop(1000)) {
        }
        return true;
    }

private:
    ScrambleWorker& _worker;
};

// The Stats tab's statistics thread as shut-down sees it.
class StatsThreadStopper final : public StoppableWorker {
public:
    explicit StatsThreadStopper(StatCalcThread& thread) : _thread(thread) {}
    bool is_running() const override { return _thread.isRunning(); }
    void request_stop() override { _thread.abort(); }
    bool wait(int timeout_ms) override {
        return timeout_ms >= 0 ? _thread.wait(static_cast<unsigned long>(timeout_ms)) : _thread.wait();
    }

private:
    StatCalcThread& _thread;
};

// The 3D tab's scramble thread as shut-down sees it.
class ScrambleManagerStopper final : public StoppableWorker {
public:
    explicit ScrambleManagerStopper(ScrambleManager& thread) : _thread(thread) {}
    bool is_running() const override { return _thread.is_running(); }
    void request_stop() override { _thread.stop(0); }
    bool wait(int timeout_ms) override {
        if (timeout_ms >= 0) return _thread.stop(timeout_ms);
        while (!_thread.stop(1000)) {
        }
        return true;
    }

private:
    ScrambleManager& _thread;
};

// The cross-hints panel's table builder as shut-down sees it: the one of the last load or
// build, which the panel creates only when asked.
class CrossBuilderStopper final : public StoppableWorker {
public:
    // Keeps the panel and not its builder, because the builder can appear or be replaced after
    // this object is made. Each method reads the pointer afresh, and a missing builder counts as
    // not running and already waited for.
    explicit CrossBuilderStopper(const CrossHintsWidget& panel) : _panel(panel) {}
    bool is_running() const override { return _panel.builder && _panel.builder->isRunning(); }
    void request_stop() override {
        if (_panel.builder) _panel.builder->abort();
    }
    bool wait(int timeout_ms) override {
        if (!_panel.builder) return true;
        return timeout_ms >= 0 ? _panel.builder->wait(static_cast<unsigned long>(timeout_ms)) : _panel.builder->wait();
    }

private:
    const CrossHintsWidget& _panel;
};

QString fixed(const char* text) { return QString::fromUtf8(text); }

bool is_text_field(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w);
}

}  // namespace

AppMainWindow::AppMainWindow(QWidget* parent) : AppMainWindow(TabBuild::AT_ONCE, parent) {}

AppMainWindow::AppMainWindow(TabBuild build, QWidget* parent)
    : QMainWindow(parent), settings(SettingsManager::instance()) {
    ScrambleGenerator::set_library(settings.scramble_library);
    const QSize minimum(800, 500);
    const QScreen* screen = QGuiApplication::primaryScreen();
    resize(bounded_window_size({settings.window_width, settings.window_height}, minimum,
                               screen ? screen->availableGeometry() : QRect()));
    setMinimumSize(minimum);
    setWindowTitle(QStringLiteral("%1 v%2").arg(fixed(APP_NAME), fixed(VERSION)));

    // db_timer and db are two handles on the same timer file, which is why _clean_database gathers
    // both. The handles come before the logic and the tabs because these are given references or
    // pointers to them.
    db_timer = std::make_unique<DatabaseManager>(DB_FILENAME_TIMER(), "timer");
    db_replay = std::make_unique<DatabaseManager>(DB_FILENAME_REPLAY(), "replay");
    db_replay->cleanup_orphan_ta_logs();
    db_algdb = std::make_unique<DatabaseManager>(DB_FILENAME_ALGDB(), "algdb");
    db = std::make_unique<DatabaseManager>(DB_FILENAME_TIMER(), "all");

    logic = std::make_unique<TavrelLogic>(*db_timer);
    // Must exist before the event filter is installed below, because eventFilter asks it about
    // Space straight away. Its callbacks lead to the logic, which is therefore created first.
    _space = new SpaceKeyRelay(
        logic->clock(), [this] { logic->on_key_press(); }, [this](std::int64_t at_ms) { logic->on_key_release(at_ms); },
        this);
    _timer_scramble_worker = std::make_unique<ScrambleWorkerStopper>(logic->scramble_thread());
    _shutdown.timer_scramble = _timer_scramble_worker.get();

    // The style and the palette come before any widget: what is built under a style sheet
    // is polished once, in the theme's colours.
    install_theme_style();
    QApplication::setPalette(theme_palette(settings.theme_name));
    _init_tabs(build);
    _init_menus();
    _apply_theme();
    qApp->installEventFilter(this);
    _report_unwritable_data();
    // A large file of an earlier version still needs its indexes brought up to date: that
    // takes longer than the rest of the start, and every read works without it.
    run_after_first_frame([this] {
        // The window may have been closed while this step was queued, and closeEvent closes
        // db_timer.
        if (!_closed) db_timer->start_deferred_index_work();
    });
    // From here on _build_other_tabs applies the theme itself. While the constructor runs it
    // leaves that out, because the _apply_theme call above reaches the tabs built at once.
    _constructed = true;
}

void AppMainWindow::_report_unwritable_data() {
    const QStringList paths = unwritable_data_paths(DATA_DIR());
    if (paths.isEmpty()) return;
    for (const QString& path : paths)
        console_line(QStringLiteral("[Storage] Cannot write %1: changes to it will not be saved.").arg(path));
    // Once the window is up, so that the box has a parent to stand on.
    QTimer::singleShot(0, this, [this, paths] {
        prompts().warning(this, QStringLiteral("Data Not Writable"),
                          QStringLiteral("Korvane cannot write these data files:\n%1\n\n"
                                         "Solves that cannot be saved are kept in memory until Korvane closes, "
                                         "and Tools > Export All to CSV still writes them. Other changes to these "
                                         "files are not kept.")
                              .arg(paths.join(QLatin1Char('\n'))));
    });
}

// Child widgets would otherwise be deleted by the Qt base class, whose destructor runs after the
// members of this class are gone. takeCentralWidget hands the tab widget over, so deleting it here
// destroys the tabs while the database handles and the logic still exist. The filter is removed
// first so that events sent during the teardown no longer come here.
AppMainWindow::~AppMainWindow() {
    qApp->removeEventFilter(this);
    // The tabs go before the handles and the logic they were built on.
    delete takeCentralWidget();
    if (korvane::window == this) korvane::window = nullptr;
}

void AppMainWindow::_init_tabs(TabBuild build) {
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabs"));
    setCentralWidget(tabs);

    tab_timer = new MainTimerTab(*db_timer, *logic, tabs);
    add_main_tab(tab_timer, "tab_timer");
    connect(tab_timer, &MainTimerTab::stats_stale, this, &AppMainWindow::mark_stats_needs_update);

    if (build == TabBuild::AFTER_FIRST_FRAME) {
        std::vector<const char*> titles = {"tab_stats", "tab_3d"};
        if (DATABASE_TAB_ENABLED) titles.push_back("tab_database");
        titles.push_back("settings");
        if (ONLINE_FEATURE_ENABLED) titles.push_back("tab_online");
        for (const char* title : titles) {
            auto* page = new QWidget(tabs);
            tabs->addTab(page, korvane::tr(title));
            _placeholders.push_back(page);
        }
        run_after_first_frame([this] { _build_other_tabs(); });
        run_after_first_frame([this] { tab_timer->probe_input_devices(); });
    } else {
        tab_timer->probe_input_devices();
        _build_other_tabs();
    }

    // Connected last, because a QTabWidget reports a change of the current tab when its first page
    // is added, and _on_tab_changed should not see the tabs half set up.
    connect(tabs, &QTabWidget::currentChanged, this, &AppMainWindow::_on_tab_changed);
}

void AppMainWindow::_build_other_tabs() {
    if (_other_tabs_built || _closed) return;
    // Set before read_passwords, which may run a local event loop: a queued step or a menu action
    // handled there can call this method again and must not start a second build. The window can
    // be closed in that loop too, hence the second look at _closed afterwards.
    _other_tabs_built = true;
    // Tabs below show the passwords. The store may answer through a local event loop: it is
    // asked before any of them is half built.
    settings.read_passwords();
    if (_closed) return;

    tab_stats_container =
        new MainTabGroup(QStringLiteral("tab_stats_container"), QStringLiteral("stats_sub_tabs"), tabs);
    stats_sub_tabs = tab_stats_container->sub_tabs();
    tab_stats = new AdvancedStatsWidget(*db_timer);
    _stats_thread_worker = std::make_unique<StatsThreadStopper>(tab_stats->statistics_thread());
    connect(tab_stats, &AdvancedStatsWidget::solves_edited, this, &AppMainWindow::reload_timer_tab);
    _shutdown.stats_thread = _stats_thread_worker.get();
    tab_graphic_stats = new GraphicModeStatsWidget(*db_replay);
    tab_stats_container->add_page(tab_stats, "stats_normal_mode");
    tab_stats_container->add_page(tab_graphic_stats, "stats_graphic_mode");
    add_main_tab(tab_stats_container, "tab_stats");

    tab_visualizer = new VisualizerTab(*db_replay, tabs);
    _visualizer_scramble_worker = std::make_unique<ScrambleManagerStopper>(*tab_visualizer->scramble_thread);
    _shutdown.visualizer_scramble = _visualizer_scramble_worker.get();
    _cross_builder_worker = std::make_unique<CrossBuilderStopper>(*tab_visualizer->cross_hints_widget);
    _shutdown.cross_builder = _cross_builder_worker.get();
    connect(tab_visualizer, &VisualizerTab::graphic_solves_changed, this,
            &AppMainWindow::mark_graphic_stats_needs_update);
    add_main_tab(tab_visualizer, "tab_3d");

    if (DATABASE_TAB_ENABLED) {
        tab_database = new AlgorithmDatabaseTab(db_algdb.get(), this);
        add_main_tab(tab_database, "tab_database", false);
    }

    tab_settings = new SettingsTab(db_replay.get(), tabs);
    // The tab's changes reach every listener of the settings, this window among them.
    connect(&settings, &SettingsManager::settings_changed, this, &AppMainWindow::_on_settings_changed);
    add_main_tab(tab_settings, "settings");

    if (ONLINE_FEATURE_ENABLED) {
        tab_online = new OnlineTab(db_replay.get(), this);
        connect(tab_online, &OnlineTab::export_completed, tab_visualizer,
                &VisualizerTab::_load_sessions_to_tree);
        connect(tab_online, &OnlineTab::matchmaking_force_switch, this, &AppMainWindow::_on_matchmaking_force_switch);
        add_main_tab(tab_online, "tab_online", false);
    }

    // Built after the window: the theme reaches the new tabs as it reached the first.
    if (_constructed) _apply_theme();
}

void AppMainWindow::add_main_tab(MainTab* tab, const std::string& title_key, bool title_follows_language) {
    if (_placeholders.empty()) {
        tabs->addTab(tab, korvane::tr(title_key));
    } else {
        // The tab takes its stand-in's place; the current tab stays, so no tab change is handled.
        QWidget* page = _placeholders.front();
        _placeholders.erase(_placeholders.begin());
        const int index = tabs->indexOf(page);
        const bool was_current = tabs->currentIndex() == index;
        const QSignalBlocker blocker(tabs);
        // removeTab makes another tab current when the current page goes, so was_current is read
        // before it and restored after the insertion. It leaves the page itself alive, which is
        // why the page is deleted by hand below.
        tabs->removeTab(index);
        tabs->insertTab(index, tab, korvane::tr(title_key));
        if (was_current) tabs->setCurrentIndex(index);
        delete page;
    }
    _main_tabs.push_back({tab, title_key, title_follows_language});
}

std::vector<MainTab*> AppMainWindow::main_tabs() const {
    std::vector<MainTab*> list;
    for (const MainTabEntry& entry : _main_tabs) list.push_back(entry.tab);
    return list;
}

void AppMainWindow::_init_menus() {
    file_menu = menuBar()->addMenu(korvane::tr("menu_file"));
    file_menu->addAction(fixed("📜 利用規約 / Terms of Service"), this, &AppMainWindow::_show_terms);
    file_menu->addSeparator();
    exit_action = file_menu->addAction(korvane::tr("menu_exit"), this, &QWidget::close);

    tools_menu = menuBar()->addMenu(fixed("Tools / ツール"));
    tools_menu->addAction(fixed("🔧 Benchmark Generator / ベンチマーク生成"), this, &AppMainWindow::_show_benchmark_dialog);
    tools_menu->addAction(fixed("🗂️ Data Management / データ管理"), this, &AppMainWindow::_show_data_management_dialog);
    tools_menu->addSeparator();
    tools_menu->addAction(fixed("📤 Export All to CSV / CSV出力"), this, &AppMainWindow::_export_csv);
    tools_menu->addAction(fixed("📥 Import from CSV / CSVインポート"), this, &AppMainWindow::_import_csv);
    tools_menu->addSeparator();
    tools_menu->addAction(fixed("🧹 Clean Timer DB / タイマーDB最適化"), this, [this] { _clean_database(true); });
    tools_menu->addAction(fixed("🧹 Clean Replay DB / リプレイDB最適化"), this, [this] { _clean_database(false); });
    tools_menu->addSeparator();
    tools_menu->addAction(fixed("🧪 Rotation Debugger / 回転デバッガー"), this, &AppMainWindow::_show_rotation_debug_dialog);

    lang_menu = menuBar()->addMenu(korvane::tr("menu_lang"));
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (const auto& [code, label] : {std::pair<std::string, const char*>{"en", "English"}, {"ja", "日本語"}}) {
        QAction* action = lang_menu->addAction(fixed(label));
        action->setCheckable(true);
        action->setChecked(TranslationManager::current_lang() == code);
        group->addAction(action);
        const std::string lang = code;
        connect(action, &QAction::triggered, this, [this, lang] { _change_language(lang); });
        lang_actions[code] = action;
    }
}

// Building the other tabs first means that a change made before the first frame is not lost on a
// missing tab. The null check remains for a closed window, where _build_other_tabs returns without
// building.
void AppMainWindow::mark_stats_needs_update() {
    _build_other_tabs();
    if (tab_stats) tab_stats->mark_needs_update();
}
void AppMainWindow::mark_graphic_stats_needs_update() {
    _build_other_tabs();
    if (tab_graphic_stats) tab_graphic_stats->mark_needs_update();
}
void AppMainWindow::reload_timer_tab() { tab_timer->reload_all_data(); }

// Gaps in parts are filled with the real workers, so a test replaces just those it names. Call it
// once the other tabs are built, because _build_other_tabs writes its three workers into _shutdown
// again.
void AppMainWindow::set_shutdown_parts_for_tests(ShutdownParts parts) {
    if (!parts.timer_scramble) parts.timer_scramble = _timer_scramble_worker.get();
    if (!parts.stats_thread) parts.stats_thread = _stats_thread_worker.get();
    if (!parts.visualizer_scramble) parts.visualizer_scramble = _visualizer_scramble_worker.get();
    if (!parts.cross_builder) parts.cross_builder = _cross_builder_worker.get();
    _shutdown = std::move(parts);
}

void AppMainWindow::_show_terms() {
    TermsOfServiceDialog dialog(this, false);
    dialog.exec();
}

// The check marks follow TranslationManager::current_lang and not lang_code, so they show the
// language really in force. _refresh_texts comes last, as it translates with the language set
// above.
void AppMainWindow::_change_language(const std::string& lang_code) {
    TranslationManager::set_language(lang_code);
    settings.save_settings();
    apply_qt_translations(TranslationManager::current_lang());
    for (const auto& [code, action] : lang_actions) action->setChecked(code == TranslationManager::current_lang());
    _refresh_texts();
}

// A tab added with title_follows_language false keeps the title it was created with, but the tab
// itself is still told of the new language. Positions are looked up with indexOf because
// _main_tabs does not store them.
void AppMainWindow::_refresh_texts() {
    for (const MainTabEntry& entry : _main_tabs)
        if (entry.title_follows_language) tabs->setTabText(tabs->indexOf(entry.tab), korvane::tr(entry.title_key));
    file_menu->setTitle(korvane::tr("menu_file"));
    lang_menu->setTitle(korvane::tr("menu_lang"));
    exit_action->setText(korvane::tr("menu_exit"));
    for (const MainTabEntry& entry : _main_tabs) entry.tab->update_language();
}

void AppMainWindow::_on_tab_changed(int index) {
    // A stand-in chosen before the first frame was followed: the real tab is built now.
    if (std::find(_placeholders.begin(), _placeholders.end(), tabs->widget(index)) != _placeholders.end())
        _build_other_tabs();
    for (const MainTabEntry& entry : _main_tabs)
        if (tabs->indexOf(entry.tab) == index) entry.tab->tab_shown();
}

void AppMainWindow::_on_settings_changed() {
    _apply_theme();
    for (const MainTabEntry& entry : _main_tabs) entry.tab->refresh_from_settings();
}

void AppMainWindow::_on_matchmaking_force_switch() {
    _build_other_tabs();
    if (!ONLINE_FEATURE_ENABLED || !tab_online) return;
    const int index = tabs->indexOf(tab_online);
    if (index < 0) return;
    tabs->setCurrentIndex(index);
    raise();
    activateWindow();
}

void AppMainWindow::_apply_theme() {
    install_theme_style();
    const Theme theme = Theme::named(settings.theme_name, windows_platform);
    // The palette goes first. A widget below a style sheet keeps the palette in force when
    // the sheet polished it, so on a change each such widget is polished once again: the
    // lists, tables and scroll bars below a sheet would keep the colours of the theme before.
    // A settings change that leaves the palette as it is polishes nothing.
    const QPalette palette = theme_palette(settings.theme_name);
    const bool palette_changed = QApplication::palette() != palette;
    QApplication::setPalette(palette);
    if (palette_changed)
        for (QWidget* widget : QApplication::allWidgets())
            if (QStyle* sheet_style = widget->style(); sheet_style != QApplication::style()) {
                sheet_style->unpolish(widget);
                sheet_style->polish(widget);
            }
    QString tab_bar;
    if (theme.kind == ThemeKind::COLORED)
        tab_bar = main_tabs_style(theme.colors);
    else if (theme.uses_windows_styles())
        tab_bar = windows_tabs_style(theme.kind);
    // Nothing of an earlier coloured theme survives in the main tab bar; an unchanged sheet
    // is left alone, as setting it again would polish every widget of every tab once more.
    if (tabs->styleSheet() != tab_bar) tabs->setStyleSheet(tab_bar);
    for (const MainTabEntry& entry : _main_tabs) entry.tab->apply_theme(theme);
    // Whatever paints its own colours (graphs, the keyboard, thumbnails, the page in front,
    // an open dialog) draws again in the new theme now, not when next shown.
    for (QWidget* widget : QApplication::allWidgets()) widget->update();
}

// Work given before the first frame waits in _after_first_frame; later work goes straight to a
// zero timer. Either way it runs from the event loop and not inside this call, and a pending timer
// is dropped with the window, which is its context object. An empty function is ignored because
// calling one throws.
void AppMainWindow::run_after_first_frame(std::function<void()> work) {
    if (!work) return;
    if (_first_frame_done) {
        QTimer::singleShot(0, this, std::move(work));
        return;
    }
    _after_first_frame.push_back(std::move(work));
}

void AppMainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A second way to _on_first_frame in case no paint event arrives for the window. Whichever
    // comes first does the work; the other returns at the flag.
    if (!_first_frame_done) QTimer::singleShot(FIRST_FRAME_FALLBACK_MS, this, &AppMainWindow::_on_first_frame);
}

void AppMainWindow::_on_first_frame() {
    if (_first_frame_done) return;
    // The flag goes up and the list is emptied before a step is queued, so work handed in from now
    // on gets its own timer and no step is queued twice.
    _first_frame_done = true;
    // Each step queued on its own, so that whatever else the first frame left queued runs first.
    std::vector<std::function<void()>> work;
    work.swap(_after_first_frame);
    for (auto& step : work) QTimer::singleShot(0, this, std::move(step));
}

// Installed on the application, so it sees events of other objects too, not just the window's. Key
// events are boiled down to KeyEventFacts and route_key_event decides; returning true ends
// delivery, so a Space taken by the timer does not also press a focused button. Apart from key
// events, the window's first paint is the one event that starts something here.
bool AppMainWindow::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint && watched == this && !_first_paint_seen) {
        // Queued: the children paint after the window itself, and the frame is flushed after
        // them; the work starts once that whole frame is out.
        _first_paint_seen = true;
        QTimer::singleShot(0, this, &AppMainWindow::_on_first_frame);
    }
    KeyEventFacts facts;
    if (type == QEvent::InputMethod || type == QEvent::InputMethodQuery) return false;
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return QMainWindow::eventFilter(watched, event);
    auto* key_event = static_cast<QKeyEvent*>(event);
    facts.is_key_press = type == QEvent::KeyPress;
    facts.is_key_release = type == QEvent::KeyRelease;
    facts.key = key_event->key();
    facts.native_virtual_key = key_event->nativeVirtualKey();
    // A held Space is told apart whatever the platform flags (see SpaceKeyRelay).
    facts.auto_repeat =
        key_event->key() == Qt::Key_Space ? _space->is_auto_repeat(*key_event) : key_event->isAutoRepeat();
    facts.focus_is_text_field = is_text_field(QApplication::focusWidget());
    facts.timer_tab_current = tabs && tabs->currentWidget() == tab_timer;
    facts.main_window_active = !QApplication::activeModalWidget() &&
                               (isActiveWindow() || QApplication::activeWindow() == nullptr);
    switch (route_key_event(facts)) {
    case SpaceKeyAction::PASS:
        return false;
    case SpaceKeyAction::SWALLOW:
        return true;
    case SpaceKeyAction::TIMER_PRESS:
        _space->press();
        return true;
    case SpaceKeyAction::TIMER_RELEASE:
        _space->release();
        return true;
    }
    return false;
}

// Also used by the offer at close. Besides the stored solves it hands over those the logic still
// keeps in memory. A cancelled file dialog ends it silently; a standard exception from the export
// is treated like a false result, so both end in the same warning.
void AppMainWindow::_export_csv() {
    const auto file = prompts().get_save_file_name(this, QStringLiteral("Export CSV"),
                                                   QStringLiteral("korvane_export.csv"),
                                                   QStringLiteral("CSV Files (*.csv)"));
    if (!file || file->isEmpty()) return;
    bool ok = false;
    try {
        ok = db_timer->export_to_csv(*file, logic->unsaved_solves());
    } catch (const std::exception&) {
        ok = false;
    }
    if (ok)
        prompts().information(this, QStringLiteral("Export Complete"),
                              QStringLiteral("Exported to: %1\n\nFormat: csTimer compatible (semicolon-separated)")
                                  .arg(*file));
    else
        prompts().warning(this, QStringLiteral("Export Failed"), QStringLiteral("Failed to export CSV file."));
}

void AppMainWindow::_import_csv() {
    _build_other_tabs();
    const auto outcome = run_csv_import(this, *db_timer);
    if (!outcome || outcome->report.imported == 0) return;
    tab_timer->reload_all_data();
    tab_timer->add_session_by_name(QString::fromStdString(outcome->session_name));
    tab_stats->mark_needs_update();
}

// The other tabs are built first because both statistics tabs are used directly afterwards. The
// inner block destroys the dialog before the reloads, so the session name is copied out of it, and
// the timer tab is reloaded before that session is added to it.
void AppMainWindow::_show_benchmark_dialog() {
    _build_other_tabs();
    std::optional<QString> session;
    {
        BenchmarkDialog dialog(db_timer.get(), this);
        dialog.db_replay = db_replay.get();
        dialog.exec();
        session = dialog.generated_session_name;
    }
    tab_timer->reload_all_data();
    tab_stats->reload_data();
    tab_graphic_stats->mark_needs_update();
    tab_graphic_stats->reload_data();
    if (session) tab_timer->add_session_by_name(*session);
}

void AppMainWindow::_show_data_management_dialog() {
    _build_other_tabs();
    {
        DataManagementDialog dialog(db_timer.get(), this);
        dialog.exec();
    }
    tab_timer->reload_all_data();
    tab_stats->reload_data();
}

void AppMainWindow::_show_rotation_debug_dialog() {
    RotationDebugDialog dialog(this);
    dialog.exec();
}

// Cleans one database file: timer_file true picks the timer file, false the replay file. The steps
// have an order: check that the file exists, ask, stop the statistics thread, gather the window's
// own open handles for clean_database, then report. Until the question is answered with Yes, no
// thread is stopped and no file is cleaned.
void AppMainWindow::_clean_database(bool timer_file) {
    _build_other_tabs();
    const QString path = timer_file ? DB_FILENAME_TIMER() : DB_FILENAME_REPLAY();
    if (!QFileInfo::exists(path)) {
        prompts().warning(this, QStringLiteral("Error"),
                          timer_file ? QStringLiteral("Timer database file not found.")
                                     : QStringLiteral("Replay database file not found."));
        return;
    }
    const QString size = format_megabytes(database_size_bytes(path));
    const QString question =
        QStringLiteral("Clean the %1 database (%2)?\n\nCurrent size (incl. WAL): %3 MB\n\n"
                       "This will reclaim unused space and may take a moment.")
            .arg(timer_file ? QStringLiteral("timer") : QStringLiteral("replay"), path, size);
    if (prompts().question(this, QStringLiteral("Confirm"), question) != QMessageBox::Yes) return;

    // A worker that still holds a connection of its own would keep VACUUM waiting.
    if (_shutdown.stats_thread && _shutdown.stats_thread->is_running()) {
        _shutdown.stats_thread->request_stop();
        _shutdown.stats_thread->wait(_shutdown.worker_wait_ms);
    }

    // For the timer file both db_timer and db can qualify, provided they are open and QFileInfo
    // finds that they point at the same file as path, which also covers two spellings of one path.
    // The replay file has the single handle db_replay.
    std::vector<DatabaseManager*> handles;
    if (timer_file) {
        for (DatabaseManager* handle : {db_timer.get(), db.get()})
            if (handle && handle->is_open() && QFileInfo(handle->DB_FILENAME()) == QFileInfo(path))
                handles.push_back(handle);
    } else if (db_replay && db_replay->is_open()) {
        handles.push_back(db_replay.get());
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const CleanupResult result = clean_database(path, handles);
    QApplication::restoreOverrideCursor();
    if (!result.ok) {
        prompts().warning(this, QStringLiteral("Error"), QStringLiteral("Failed to clean database: %1").arg(result.error));
        return;
    }
    prompts().information(
        this, QStringLiteral("Complete"),
        QStringLiteral("%1 database cleaned successfully!\n\nBefore: %2 MB\nAfter: %3 MB\nSaved: %4 MB")
            .arg(timer_file ? QStringLiteral("Timer") : QStringLiteral("Replay"), format_megabytes(result.before_bytes),
                 format_megabytes(result.after_bytes),
                 format_megabytes(result.before_bytes - result.after_bytes)));
}

// The first look avoids a retry when nothing is waiting. The retry may store some or all of the
// solves, so the count is taken after it: with three kept in memory and two stored by the retry,
// the message speaks of 1. If none is left, the user is not asked.
void AppMainWindow::_offer_export_of_unsaved_solves() {
    if (logic->unsaved_solves().empty()) return;
    logic->retry_unsaved_solves();
    const auto unsaved = static_cast<qsizetype>(logic->unsaved_solves().size());
    if (unsaved == 0) return;
    // The close itself goes on either way; only the solves kept in memory are at stake.
    const int answer = prompts().choice(
        this, QStringLiteral("Unsaved Solves"),
        QStringLiteral("%1 solve(s) could not be saved to %2:\n%3\n\n"
                       "They are lost when Korvane closes. Export them, with every stored solve, to a CSV file first?")
            .arg(unsaved)
            .arg(db_timer->DB_FILENAME(), logic->last_store_error()),
        {QStringLiteral("Export to CSV..."), QStringLiteral("Close Without Them")});
    if (answer == 0) _export_csv();
    if (!logic->unsaved_solves().empty())
        console_line(QStringLiteral("[Storage] %1 unsaved solve(s) were not stored at close.").arg(unsaved));
}

void AppMainWindow::_trace(const std::string& step) const {
    if (_shutdown.trace) _shutdown.trace(step);
}

// Accepts a null worker, as for a tab that was not built. The wait is bounded by wait_ms and may
// end with the thread still busy; _final_cleanup deals with such a worker later.
void AppMainWindow::_stop_worker(StoppableWorker* worker, int wait_ms) {
    if (!worker || !worker->is_running()) return;
    worker->request_stop();
    worker->wait(wait_ms);
}

// Order matters here. The close can still be refused in confirm_close, before this method has
// saved or stopped anything. After that the settings and session tabs are saved, the workers are
// stopped within their time limits, and the databases close last, so that the steps before can
// still use them.
void AppMainWindow::closeEvent(QCloseEvent* event) {
    if (_closed) {
        event->accept();
        return;
    }
    // A solve running now is stopped and kept, or left only when the user says so.
    if (tab_timer && !tab_timer->confirm_close()) {
        event->ignore();
        return;
    }
    // Set before the offer below opens a dialog, whose event loop can run queued steps: from here
    // on _build_other_tabs returns at once, and a second close event is accepted without going
    // through the shut-down again.
    _closed = true;
    _offer_export_of_unsaved_solves();
    _trace("save_settings");
    settings.window_width = width();
    settings.window_height = height();
    settings.save_settings();

    _trace("stop_timer_scramble");
    _stop_worker(_shutdown.timer_scramble, _shutdown.scramble_wait_ms);
    _trace("save_session_tabs");
    tab_timer->save_tab_state();
    _trace("stop_visualizer_scramble");
    _stop_worker(_shutdown.visualizer_scramble, _shutdown.scramble_wait_ms);
    _trace("abort_stats_thread");
    _stop_worker(_shutdown.stats_thread, _shutdown.worker_wait_ms);
    _trace("abort_cross_builder");
    _stop_worker(_shutdown.cross_builder, _shutdown.worker_wait_ms);
    _trace("disconnect_online");
    // Null when the online feature is off or the window closes before the other tabs were built.
    if (tab_online) tab_online->disconnect_from_server();
    _trace("close_databases");
    db_timer->close();
    db_replay->close();
    event->accept();
}

// In the first pass each worker that still runs is asked to stop and gets up to worker_wait_ms. In
// the second, -1 selects the branch without a time limit in the adapters, so this call can block
// until the thread ends. Workers that closeEvent already saw finish are skipped by the is_running
// tests.
void AppMainWindow::_final_cleanup() {
    StoppableWorker* workers[] = {_shutdown.timer_scramble, _shutdown.visualizer_scramble, _shutdown.stats_thread,
                                  _shutdown.cross_builder};
    for (StoppableWorker* worker : workers) _stop_worker(worker, _shutdown.worker_wait_ms);
    // Workers check their flags often; one that is still busy is waited for, so nothing it
    // uses is destroyed under it when the process ends.
    for (StoppableWorker* worker : workers)
        if (worker && worker->is_running()) worker->wait(-1);
    _trace("final_cleanup_done");
}

}  // namespace korvane
