/*
 * Builds the session tabs from the saved settings and connects the shared solves, the pages, the
 * settings saves and the user's actions. Switching tabs moves the timer logic to that session and
 * saves the state before listeners hear of it. A new solve is appended once to the shared rows,
 * and the pages receive its record number. When the full load replaces those rows, the pages
 * rebuild their lists, and the load is announced only when no page is stale. Tab switches,
 * openings, renames and closings are saved at once, while tab moves and column widths go through a
 * delayed save.
 */
#include "timer/session_tab_manager.h"

#include "core/settings_manager.h"
#include "timer/delayed_settings_save.h"
#include "timer/session_actions.h"
#include "timer/session_solves.h"
#include "timer/solve_row_actions.h"
#include "timer/tavrel_logic.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <string>
#include <vector>

namespace korvane {

SessionTabManager::SessionTabManager(DatabaseManager& db, TavrelLogic& logic, QWidget* parent)
    : QWidget(parent), _logic(logic) {
    SettingsManager& settings = SettingsManager::instance();
    const std::vector<std::string> saved_tabs = settings.open_tabs;
    const int saved_index = settings.last_active_tab_index;

    // Children go in the order they were made: the full load's reader has
    // stopped before the settings still waiting are written.
    _solves = new SessionSolves(db, this);
    _settings_save = new DelayedSettingsSave(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _pages = new SessionTabPages(*_solves, this);
    tabs = _pages;
    layout->addWidget(_pages);

    auto* row = new QHBoxLayout;
    input_session = new QLineEdit(this);
    input_session->setObjectName(QStringLiteral("input_session"));
    input_session->setPlaceholderText(QStringLiteral("New Session Name"));
    auto* btn_add_session = new QPushButton(QStringLiteral("Add Session"), this);
    btn_add_session->setObjectName(QStringLiteral("btn_add_session"));
    row->addWidget(input_session);
    row->addWidget(btn_add_session);
    layout->addLayout(row);

    // The restored current tab is applied below; nobody should hear the tabs appear.
    _pages->blockSignals(true);
    // Added before the saved names, so the page exists even when none were saved, and a saved
    // entry with the same name is skipped as already open.
    _pages->add_page(QString::fromLatin1(CUMULATIVE));
    for (const std::string& saved : saved_tabs) {
        const QString name = QString::fromStdString(saved);
        // A hand-edited or older file may repeat a name; one tab per session.
        if (name.trimmed().isEmpty() || find_tab(name) >= 0) continue;
        _pages->add_page(name);
    }
    // Skipped names can leave fewer pages than when the index was saved. With three pages, 0 to 2
    // are accepted, while -1 or 3 selects the cumulative page.
    const int current = saved_index >= 0 && saved_index < _pages->count() ? saved_index : cumulative_index();
    _pages->setCurrentIndex(current);
    // Set by hand because _on_tab_changed is not connected yet and the pages' signals are blocked.
    _logic.current_session_name = tab_name(current).toStdString();
    _pages->blockSignals(false);

    _row_actions = new SolveRowActions(db, *_solves, *_pages, *this);
    auto* actions = new SessionActions(db, logic, *_solves, *_pages, *this);

    // Connected only after the tabs are restored, so that restoring them neither saves settings
    // nor reports a session change.
    connect(_pages, &QTabWidget::currentChanged, this, &SessionTabManager::_on_tab_changed);
    connect(_pages->tabBar(), &QTabBar::tabMoved, this, &SessionTabManager::_on_tab_moved);
    connect(_pages, &SessionTabPages::column_widths_changed, _settings_save, &DelayedSettingsSave::schedule);
    connect(input_session, &QLineEdit::returnPressed, this, &SessionTabManager::_open_session_from_input);
    connect(btn_add_session, &QPushButton::clicked, this, &SessionTabManager::_open_session_from_input);

    connect(_solves, &SessionSolves::rows_replaced, this, &SessionTabManager::_on_rows_replaced);
    // The full load has landed once every page has its list of the new rows.
    connect(_solves, &SessionSolves::full_load_finished, this, [this] {
        // full_load_finished follows directly on rows_replaced, when pages may still hold old
        // lists; the connection below then reports the landing. If the file had nothing more to
        // load, no rows were replaced and this is where it lands.
        if (!_pages->has_stale_pages()) _on_full_load_landed();
    });
    connect(_pages, &SessionTabPages::stale_pages_reloaded, this, [this] {
        // Pages that finish reloading inside rows_replaced come too early, as the done flag is set
        // after that signal; the handler above then reports the landing.
        if (_solves->full_load_done()) _on_full_load_landed();
    });
    connect(_row_actions, &SolveRowActions::solves_changed, this, &SessionTabManager::solves_changed);
    connect(_row_actions, &SolveRowActions::stats_stale, this, &SessionTabManager::stats_stale);
    connect(actions, &SessionActions::tabs_changed, this, &SessionTabManager::_save_tab_state);
    connect(actions, &SessionActions::stats_stale, this, &SessionTabManager::stats_stale);
    connect(actions, &SessionActions::reload_requested, this, &SessionTabManager::reload_requested);
}

SessionTabManager::~SessionTabManager() = default;

void SessionTabManager::closeEvent(QCloseEvent* event) {
    // A tab move or a column resize may still be waiting for its delayed save at this point.
    _settings_save->flush();
    QWidget::closeEvent(event);
}

// ---- loading and new solves

bool SessionTabManager::full_load_done() const { return _solves->full_load_done() && !_pages->has_stale_pages(); }

// Starts the read without waiting for the timer. While a reader is already running, load_all
// starts no second one.
void SessionTabManager::_on_full_load() { _solves->load_all(); }

// The pages' lists hold record numbers of the replaced rows, which need not mean the same solves
// in the new ones.
void SessionTabManager::_on_rows_replaced() { _pages->reload_all_pages(); }

void SessionTabManager::_on_full_load_landed() {
    // Held until now because pages build their lists from these on later turns of the event loop;
    // dropped sooner, the remaining pages would have to scan every row.
    _solves->drop_read_lists();
    emit full_load_finished();
}

void SessionTabManager::refresh_data(const SolveData& new_solve) {
    // The append comes first, as the pages refer to the solve by the record number it returns.
    // This adds the solve to the loaded rows and writes nothing to the file.
    const std::uint32_t record = _solves->append(new_solve);
    const int cumulative = cumulative_index();
    _pages->show_new_record(cumulative, record);
    // Also when that tab is not current: its list must not go stale.
    const int own = find_tab(QString::fromStdString(new_solve.session_name));
    // A solve whose session is the cumulative one finds the same page twice, and this test keeps
    // it from being shown there a second time.
    if (own >= 0 && own != cumulative) _pages->show_new_record(own, record);
}

void SessionTabManager::delete_solve_entry(const SolveRef& solve) { _row_actions->delete_solve_entry(solve); }

// ---- opening and tab state

bool SessionTabManager::add_session_by_name(const QString& name) {
    // Trimming serves only this test; the name is used as given, so callers trim it themselves if
    // they want that. True means the session is open, whether its tab is new or was there before.
    if (name.trimmed().isEmpty()) return false;
    const int open = find_tab(name);
    if (open >= 0) {
        _pages->setCurrentIndex(open);
        return true;
    }
    // Making the page current runs _on_tab_changed, which moves the logic to the new session.
    _pages->setCurrentIndex(_pages->add_page(name));
    _save_tab_state();
    return true;
}

void SessionTabManager::_open_session_from_input() {
    QString name = input_session->text().trimmed();
    if (name.isEmpty()) name = _free_session_name();
    add_session_by_name(name);
    input_session->clear();
    input_session->clearFocus();
}

QString SessionTabManager::_free_session_name() const {
    // Takes the lowest number without an open tab: with "Session 1" and "Session 3" open, the
    // result is "Session 2". The name of a closed tab counts as free.
    for (int n = 1;; ++n) {
        QString name = QStringLiteral("Session %1").arg(n);
        if (find_tab(name) < 0) return name;
    }
}

void SessionTabManager::_on_tab_changed(int index) {
    // QTabWidget reports -1 when no tab is left, and there is no session to switch to then.
    if (index < 0) return;
    const QString name = tab_name(index);
    _logic.current_session_name = name.toStdString();
    SettingsManager::instance().last_session_name = name.toStdString();
    _save_tab_state();
    emit session_changed(name);
}

// Updates the settings in memory only; each caller decides whether they are written now or after
// the delay.
void SessionTabManager::_store_tab_state() {
    SettingsManager& settings = SettingsManager::instance();
    settings.open_tabs = _pages->session_names();
    settings.last_active_tab_index = _pages->currentIndex();
}

void SessionTabManager::_save_tab_state() {
    _store_tab_state();
    // This save carries any change still waiting for its delay too.
    _settings_save->save_now();
}

void SessionTabManager::_on_tab_moved() {
    // One drag can report several moves, so the write is delayed. The order is stored right away,
    // so an earlier save for another reason already includes it.
    _store_tab_state();
    _settings_save->schedule();
}

}  // namespace korvane
