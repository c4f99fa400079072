#include "timer/session_tab_manager.h"

#include "core/console.h"
#include "core/number_range.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "storage/database_manager.h"
#include "timer/tavrel_logic.h"
#include "widgets/main_window_lookup.h"
#include "widgets/prompts.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <unordered_set>

namespace korvane {

namespace {

constexpr int WIDTH_COLUMNS = 5;
// Room for new solves in every list, so that appending to a list of a million
// does not copy it.
constexpr std::size_t APPEND_HEADROOM = 4096;

// Tab texts treat '&' as a mnemonic marker; names are shown as they are.
QString tab_label(const QString& name) {
    QString label = name;
    label.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return label;
}

QString table_style(bool dark) {
    const char* bg = dark ? "#1e1e1e" : "white";
    const char* fg = dark ? "white" : "black";
    const char* grid = dark ? "#444" : "#ccc";
    const char* header_bg = dark ? "#333" : "#f0f0f0";
    return QStringLiteral("QTableView { background-color: %1; color: %2; gridline-color: %3; }"
                          " QTableView::item:selected { background-color: #0078d7; color: white; }"
                          " QHeaderView::section { background-color: %4; color: %2; border: 1px solid %3; }")
        .arg(QLatin1String(bg), QLatin1String(fg), QLatin1String(grid), QLatin1String(header_bg));
}

void report(const char* what, const std::exception& e) {
    console_line(std::string("[Sessions] ") + what + ": " + e.what());
}

}  // namespace

const std::vector<int>& SessionTabManager::DEFAULT_COLUMN_WIDTHS() {
    static const std::vector<int> widths{50, 130, 70, 50, 190};
    return widths;
}

SessionTabManager::SessionTabManager(DatabaseManager& db_, TavrelLogic& logic_, QWidget* parent)
    : QWidget(parent), db(db_), logic(logic_) {
    SettingsManager& settings = SettingsManager::instance();
    const std::vector<std::string> saved_tabs = settings.open_tabs;
    const int saved_index = settings.last_active_tab_index;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("session_tabs"));
    tabs->setTabsClosable(true);
    tabs->setMovable(true);
    layout->addWidget(tabs);

    auto* row = new QHBoxLayout;
    input_session = new QLineEdit(this);
    input_session->setObjectName(QStringLiteral("input_session"));
    input_session->setPlaceholderText(QStringLiteral("New Session Name"));
    btn_add_session = new QPushButton(QStringLiteral("Add Session"), this);
    btn_add_session->setObjectName(QStringLiteral("btn_add_session"));
    row->addWidget(input_session);
    row->addWidget(btn_add_session);
    layout->addLayout(row);

    try {
        for (SolveData& s : db.get_all_solves_lightweight(INITIAL_LOAD_LIMIT))
            all_solves.push_back(std::make_shared<SolveData>(std::move(s)));
    } catch (const std::exception& e) {
        report("Initial load failed", e);
    }

    // The restored current tab is applied below; nobody should hear the tabs appear.
    tabs->blockSignals(true);
    _add_tab(QString::fromLatin1(CUMULATIVE), _cumulative_solves());
    for (const std::string& saved : saved_tabs) {
        const QString name = QString::fromStdString(saved);
        // A hand-edited or older file may repeat a name; one tab per session.
        if (name.trimmed().isEmpty() || find_tab(name) >= 0) continue;
        _add_tab(name, _session_solves(name));
    }
    const int current = saved_index >= 0 && saved_index < tabs->count() ? saved_index : cumulative_index();
    tabs->setCurrentIndex(current);
    logic.current_session_name = tab_name(current).toStdString();
    tabs->blockSignals(false);

    connect(tabs, &QTabWidget::currentChanged, this, &SessionTabManager::_on_tab_changed);
    connect(tabs, &QTabWidget::tabCloseRequested, this, &SessionTabManager::_on_tab_close_requested);
    connect(tabs, &QTabWidget::tabBarDoubleClicked, this, &SessionTabManager::_on_tab_double_clicked);
    connect(tabs->tabBar(), &QTabBar::tabMoved, this, &SessionTabManager::_on_tab_moved);
    connect(input_session, &QLineEdit::returnPressed, this, &SessionTabManager::open_session_from_input);
    connect(btn_add_session, &QPushButton::clicked, this, &SessionTabManager::open_session_from_input);

    _settings_save_timer.setSingleShot(true);
    _settings_save_timer.setInterval(SETTINGS_SAVE_DELAY_MS);
    connect(&_settings_save_timer, &QTimer::timeout, this, &SessionTabManager::flush_settings);

    _full_load_timer.setSingleShot(true);
    _full_load_timer.setInterval(FULL_LOAD_DELAY_MS);
    connect(&_full_load_timer, &QTimer::timeout, this, &SessionTabManager::_on_full_load);
    _full_load_timer.start();
}

SessionTabManager::~SessionTabManager() { flush_settings(); }

void SessionTabManager::closeEvent(QCloseEvent* event) {
    flush_settings();
    QWidget::closeEvent(event);
}

// ---- tabs and models

int SessionTabManager::_current_index() const { return tabs->currentIndex(); }

QString SessionTabManager::tab_name(int index) const {
    if (index < 0 || index >= tabs->count()) return {};
    return tabs->tabBar()->tabData(index).toString();
}

int SessionTabManager::find_tab(const QString& name) const {
    for (int i = 0; i < tabs->count(); ++i)
        if (tab_name(i) == name) return i;
    return -1;
}

QTableView* SessionTabManager::view_at(int index) const { return qobject_cast<QTableView*>(tabs->widget(index)); }

SolveTableModel* SessionTabManager::model_at(int index) const {
    QTableView* view = view_at(index);
    return view ? qobject_cast<SolveTableModel*>(view->model()) : nullptr;
}

SolveTableModel* SessionTabManager::current_model() const { return model_at(_current_index()); }

SolveTableModel* SessionTabManager::_make_model(SolveList solves) {
    return new SolveTableModel(std::move(solves), SolveTableModel::SESSION_HEADERS(), false);
}

int SessionTabManager::_add_tab(const QString& name, SolveList solves) {
    auto* view = new QTableView;
    SolveTableModel* model = _make_model(std::move(solves));
    model->setParent(view);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setStretchLastSection(true);
    view->verticalHeader()->hide();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    _style_view(view);
    _apply_column_widths(view);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& pos) { _on_context_menu(view, pos); });
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, &SessionTabManager::_on_section_resized);

    const int index = tabs->addTab(view, tab_label(name));
    tabs->tabBar()->setTabData(index, name);
    if (name == QLatin1String(CUMULATIVE)) {
        QTabBar* bar = tabs->tabBar();
        const auto side = static_cast<QTabBar::ButtonPosition>(
            bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
        bar->setTabButton(index, side, nullptr);
    }
    return index;
}

void SessionTabManager::_set_model(int index, SolveList solves) {
    QTableView* view = view_at(index);
    if (!view) return;
    QAbstractItemModel* old_model = view->model();
    QItemSelectionModel* old_selection = view->selectionModel();
    SolveTableModel* model = _make_model(std::move(solves));
    model->setParent(view);
    view->setModel(model);
    // A new model resets the header's sections.
    _apply_column_widths(view);
    // Later: a caller up the stack may still hold the old model.
    if (old_selection) old_selection->deleteLater();
    if (old_model) old_model->deleteLater();
}

void SessionTabManager::_style_view(QTableView* view) {
    view->setStyleSheet(table_style(SettingsManager::instance().dark_mode));
}

void SessionTabManager::_apply_column_widths(QTableView* view) {
    std::vector<int> widths = DEFAULT_COLUMN_WIDTHS();
    const auto& stored = SettingsManager::instance().column_widths;
    if (stored.is_object()) {
        auto it = stored.find(COLUMN_WIDTHS_KEY);
        if (it != stored.end() && it->is_array() && it->size() >= WIDTH_COLUMNS) {
            // A width that no screen could show means the stored list is not ours to trust.
            std::vector<int> read;
            bool usable = true;
            for (const auto& w : *it) {
                if (!w.is_number()) continue;
                const auto width = json_int_within(w, 0, 100000);
                if (!width) {
                    usable = false;
                    break;
                }
                read.push_back(*width);
            }
            if (usable && read.size() >= WIDTH_COLUMNS) widths = read;
        }
    }
    _applying_widths = true;
    const int columns = view->model() ? view->model()->columnCount() : 0;
    for (int i = 0; i < WIDTH_COLUMNS && i < columns; ++i) view->setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
    _applying_widths = false;
}

SolveList SessionTabManager::_cumulative_solves() const {
    // The loaded list normally comes in id order, which makes the check trivial.
    bool strictly_increasing = true;
    for (std::size_t i = 0; i < all_solves.size() && strictly_increasing; ++i) {
        if (!all_solves[i]->id || (i > 0 && !(*all_solves[i - 1]->id < *all_solves[i]->id)))
            strictly_increasing = false;
    }
    SolveList out;
    out.reserve(all_solves.size() + APPEND_HEADROOM);
    if (strictly_increasing) {
        out.insert(out.end(), all_solves.begin(), all_solves.end());
        return out;
    }
    std::unordered_set<std::int64_t> seen;
    for (const SolvePtr& s : all_solves) {
        if (s->id && !seen.insert(*s->id).second) continue;
        out.push_back(s);
    }
    return out;
}

SolveList SessionTabManager::_session_solves(const QString& name) const {
    const std::string key = name.toStdString();
    SolveList out;
    for (const SolvePtr& s : all_solves)
        if (s->session_name == key) out.push_back(s);
    out.reserve(out.size() + APPEND_HEADROOM);
    return out;
}

QString SessionTabManager::_free_session_name() const {
    for (int n = 1;; ++n) {
        QString name = QStringLiteral("Session %1").arg(n);
        if (find_tab(name) < 0) return name;
    }
}

void SessionTabManager::_redraw_all() {
    for (int i = 0; i < tabs->count(); ++i)
        if (SolveTableModel* m = model_at(i)) m->refresh_all();
}

void SessionTabManager::_reload_timer_tab() {
    if (MainWindowServices* services = main_window_services(this)) services->reload_timer_tab();
}

void SessionTabManager::_mark_stats() {
    if (MainWindowServices* services = main_window_services(this)) services->mark_stats_needs_update();
}

// ---- loading

void SessionTabManager::_on_full_load() {
    _full_load_timer.stop();
    try {
        if (db.get_solve_count() > static_cast<std::int64_t>(all_solves.size())) {
            SolveList loaded;
            {
                std::vector<SolveData> rows = db.get_all_solves();
                loaded.reserve(rows.size() + APPEND_HEADROOM);
                for (SolveData& s : rows) loaded.push_back(std::make_shared<SolveData>(std::move(s)));
            }
            all_solves = std::move(loaded);
            for (int i = 0; i < tabs->count(); ++i) {
                const QString name = tab_name(i);
                _set_model(i, name == QLatin1String(CUMULATIVE) ? _cumulative_solves() : _session_solves(name));
            }
        }
    } catch (const std::exception& e) {
        report("Full load failed", e);
    }
    _full_load_done = true;
    Q_EMIT full_load_finished();
}

void SessionTabManager::refresh_data(const SolveData& new_solve) {
    auto solve = std::make_shared<SolveData>(new_solve);
    all_solves.push_back(solve);
    const int cumulative = cumulative_index();
    if (SolveTableModel* m = model_at(cumulative)) {
        m->append_solve(solve);
        view_at(cumulative)->scrollToTop();
    }
    // Also when that tab is not current: its list must not go stale.
    const int own = find_tab(QString::fromStdString(new_solve.session_name));
    if (own >= 0 && own != cumulative) {
        model_at(own)->append_solve(solve);
        view_at(own)->scrollToTop();
    }
}

// ---- opening and tab state

bool SessionTabManager::add_session_by_name(const QString& name) {
    if (name.trimmed().isEmpty()) return false;
    const int open = find_tab(name);
    if (open >= 0) {
        tabs->setCurrentIndex(open);
        return true;
    }
    const int index = _add_tab(name, _session_solves(name));
    tabs->setCurrentIndex(index);
    _save_tab_state();
    return true;
}

void SessionTabManager::open_session_from_input() {
    QString name = input_session->text().trimmed();
    if (name.isEmpty()) name = _free_session_name();
    add_session_by_name(name);
    input_session->clear();
    input_session->clearFocus();
}

void SessionTabManager::_on_tab_changed(int index) {
    if (index < 0) return;
    const QString name = tab_name(index);
    logic.current_session_name = name.toStdString();
    SettingsManager::instance().last_session_name = name.toStdString();
    _save_tab_state();
    emit session_changed(name);
}

void SessionTabManager::_store_tab_state() {
    SettingsManager& settings = SettingsManager::instance();
    std::vector<std::string> names;
    for (int i = 0; i < tabs->count(); ++i) {
        const QString name = tab_name(i);
        if (name != QLatin1String(CUMULATIVE)) names.push_back(name.toStdString());
    }
    settings.open_tabs = std::move(names);
    settings.last_active_tab_index = _current_index();
}

void SessionTabManager::_save_tab_state() {
    _store_tab_state();
    // This save carries any change still waiting for its delay too.
    _settings_save_timer.stop();
    _settings_pending = false;
    SettingsManager::instance().save_settings();
}

void SessionTabManager::_schedule_settings_save() {
    _settings_pending = true;
    _settings_save_timer.start();
}

void SessionTabManager::flush_settings() {
    _settings_save_timer.stop();
    if (!_settings_pending) return;
    _settings_pending = false;
    SettingsManager::instance().save_settings();
}

void SessionTabManager::_on_tab_moved(int, int) {
    _store_tab_state();
    _schedule_settings_save();
}

void SessionTabManager::_on_section_resized() {
    if (_applying_widths) return;
    QTableView* view = view_at(_current_index());
    if (!view) return;
    nlohmann::ordered_json widths = nlohmann::ordered_json::array();
    for (int i = 0; i < WIDTH_COLUMNS && i < view->horizontalHeader()->count(); ++i)
        widths.push_back(view->horizontalHeader()->sectionSize(i));
    auto& stored = SettingsManager::instance().column_widths;
    if (!stored.is_object()) stored = nlohmann::ordered_json::object();
    stored[COLUMN_WIDTHS_KEY] = std::move(widths);
    _schedule_settings_save();
}

// ---- rename, merge, close

void SessionTabManager::_move_session_in_file(const QString& from, const QString& to) {
    db.rename_session_solves(from.toStdString(), to.toStdString());
}

void SessionTabManager::_rename_in_memory(const QString& from, const QString& to) {
    const std::string old_name = from.toStdString();
    const std::string new_name = to.toStdString();
    for (const SolvePtr& s : all_solves)
        if (s->session_name == old_name) s->session_name = new_name;
}

void SessionTabManager::_on_tab_double_clicked(int index) { rename_session(index); }

void SessionTabManager::rename_session(int index) {
    const QString old_name = tab_name(index);
    if (old_name.isEmpty() || old_name == QLatin1String(CUMULATIVE)) return;
    const std::optional<QString> answer = prompts().get_text(this, korvane::tr("session_rename_title"),
                                                             korvane::tr("session_rename_msg"), old_name);
    if (!answer) return;
    const QString new_name = answer->trimmed();
    if (new_name.isEmpty() || new_name == old_name) return;
    if (new_name == QLatin1String(CUMULATIVE)) {
        prompts().warning(this, QStringLiteral("Error"), QStringLiteral("'Cumulative' is reserved and cannot be used."));
        return;
    }
    if (find_tab(new_name) >= 0) {
        prompts().warning(this, QStringLiteral("Error"), QStringLiteral("Session '%1' already exists.").arg(new_name));
        return;
    }
    try {
        _move_session_in_file(old_name, new_name);
    } catch (const std::exception& e) {
        report("Rename failed", e);
        return;
    }
    _rename_in_memory(old_name, new_name);
    tabs->setTabText(index, tab_label(new_name));
    tabs->tabBar()->setTabData(index, new_name);
    const std::string old_std = old_name.toStdString();
    if (logic.current_session_name == old_std) logic.current_session_name = new_name.toStdString();
    SettingsManager& settings = SettingsManager::instance();
    if (settings.last_session_name == old_std) settings.last_session_name = new_name.toStdString();
    _save_tab_state();
    _mark_stats();
    _reload_timer_tab();
}

void SessionTabManager::_on_tab_close_requested(int index) { close_session_tab(index); }

void SessionTabManager::close_session_tab(int index) {
    const QString name = tab_name(index);
    if (name.isEmpty() || name == QLatin1String(CUMULATIVE)) return;
    QTableView* view = view_at(index);
    const int count = model_at(index) ? model_at(index)->rowCount() : 0;
    auto remove_tab = [&] {
        tabs->removeTab(tabs->indexOf(view));
        view->deleteLater();
        _save_tab_state();
    };
    if (count == 0) {
        remove_tab();
        return;
    }
    QString text = korvane::tr("session_delete_msg");
    text.replace(QStringLiteral("{name}"), name).replace(QStringLiteral("{count}"), QString::number(count));
    const int chosen = prompts().choice(this, korvane::tr("session_delete_title"), text,
                                        {korvane::tr("session_delete_merge"), korvane::tr("session_delete_tab_only"),
                                         korvane::tr("session_delete_all"), QStringLiteral("Cancel")});
    switch (chosen) {
    case 0:  // merge into Cumulative
        try {
            _move_session_in_file(name, QString::fromLatin1(CUMULATIVE));
        } catch (const std::exception& e) {
            report("Merge failed", e);
            return;
        }
        _rename_in_memory(name, QString::fromLatin1(CUMULATIVE));
        remove_tab();
        _mark_stats();
        _reload_timer_tab();
        return;
    case 1:  // close the tab only
        remove_tab();
        return;
    case 2: {  // delete the session's solves
        const Prompts::Button sure = prompts().question(this, korvane::tr("session_delete_title"),
                                                        korvane::tr("session_delete_confirm"),
                                                        Prompts::Buttons(QMessageBox::Yes | QMessageBox::No),
                                                        QMessageBox::No);
        if (sure != QMessageBox::Yes) return;
        const std::string session = name.toStdString();
        // The store has printed why; the tab and its solves stay as the file has them.
        if (!db.delete_session_solves_and_reindex(session)) {
            console_line("[Sessions] Session delete failed: the solves of " + session + " were kept");
            return;
        }
        std::erase_if(all_solves, [&](const SolvePtr& s) { return s->session_name == session; });
        _set_model(cumulative_index(), _cumulative_solves());
        remove_tab();
        _mark_stats();
        _reload_timer_tab();
        return;
    }
    default:
        return;
    }
}

// ---- single solves

bool SessionTabManager::set_solve_penalty(const SolvePtr& solve, Penalty penalty) {
    if (!solve) return false;
    if (solve->id) {
        try {
            db.update_penalty(*solve->id, penalty);
        } catch (const std::exception& e) {
            report("Penalty change failed", e);
            return false;
        }
        // The full load may have replaced the loaded objects while a menu was open.
        for (const SolvePtr& s : all_solves)
            if (s->id == solve->id) s->penalty = penalty;
    }
    solve->penalty = penalty;
    _redraw_all();
    emit solves_changed();
    _mark_stats();
    return true;
}

void SessionTabManager::delete_solve_entry(const SolvePtr& solve) {
    if (!solve) return;
    // The store has printed why; the row stays where the file still has it.
    if (solve->id && !db.delete_solve(*solve->id)) {
        console_line("[Sessions] Delete failed: solve " + std::to_string(*solve->id) + " was kept");
        return;
    }
    auto same = [&](const SolvePtr& s) { return s == solve || (solve->id && s->id == solve->id); };
    std::erase_if(all_solves, same);
    for (int i = 0; i < tabs->count(); ++i)
        if (SolveTableModel* m = model_at(i)) m->remove_solve(solve);
    emit solves_changed();
    _mark_stats();
}

std::unique_ptr<QMenu> SessionTabManager::build_row_menu(int tab_index, int row) {
    SolveTableModel* model = model_at(tab_index);
    if (!model || row < 0 || row >= model->rowCount()) return nullptr;
    SolvePtr solve = model->get_solve_at_index(model->index(row, 0));
    auto menu = std::make_unique<QMenu>(this);
    const std::pair<const char*, Penalty> statuses[] = {
        {"Status: OK", Penalty::NONE}, {"Status: +2", Penalty::PLUS_2}, {"Status: DNF", Penalty::DNF}};
    for (const auto& [text, penalty] : statuses) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        connect(action, &QAction::triggered, this, [this, solve, p = penalty] { set_solve_penalty(solve, p); });
    }
    menu->addSeparator();
    QAction* del = menu->addAction(QStringLiteral("Delete Log"));
    connect(del, &QAction::triggered, this, [this, solve] { delete_solve_entry(solve); });
    return menu;
}

void SessionTabManager::_on_context_menu(QTableView* view, const QPoint& pos) {
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid()) return;
    std::unique_ptr<QMenu> menu = build_row_menu(tabs->indexOf(view), index.row());
    if (menu) menu->exec(view->viewport()->mapToGlobal(pos));
}

}  // namespace korvane
