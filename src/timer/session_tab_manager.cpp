#include "timer/session_tab_manager.h"

#include "core/console.h"
#include "core/number_range.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "storage/database_manager.h"
#include "timer/tavrel_logic.h"
#include "widgets/fitted_text.h"
#include "widgets/prompts.h"
#include "storage/solve_store.h"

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
#include <QThread>
#include <QVBoxLayout>

#include <stdexcept>
#include <unordered_set>

namespace korvane {

namespace {

constexpr int WIDTH_COLUMNS = 5;
// Room for new solves in every list, so that appending to a list of a million
// does not copy it.
constexpr std::size_t APPEND_HEADROOM = 4096;
// Room reserved per solve for its scramble text before the full load (a 3x3
// scramble of 20 moves takes about 60 bytes); the buffer grows past it if needed.
constexpr std::size_t SCRAMBLE_BYTES_GUESS = 64;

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
        const std::vector<SolveData> newest = db.get_all_solves_lightweight(INITIAL_LOAD_LIMIT);
        _rows->reserve(newest.size() + APPEND_HEADROOM, 0);
        for (const SolveData& s : newest) _rows->append(s);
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

SessionTabManager::~SessionTabManager() {
    _stop_full_load_reader();
    flush_settings();
}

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

SolveTableModel* SessionTabManager::_make_model(Records records) {
    return new SolveTableModel(_rows, std::move(records), SolveTableModel::SESSION_HEADERS(), false);
}

void SessionTabManager::_show_records(QTableView* view, Records records) {
    // The view's header keeps one record per row. The first row inserted at the
    // top of a long table makes it copy them all into a new block with room in
    // front (for a million rows, megabytes of memory touched for the first
    // time); later ones go into that room. So the newest row goes in as a new
    // solve would, here while the tab is built, and the first solve of the day
    // does not pay for that copy.
    std::optional<std::uint32_t> newest;
    if (!records.empty()) {
        newest = records.back();
        records.pop_back();
    }
    SolveTableModel* model = _make_model(std::move(records));
    model->setParent(view);
    view->setModel(model);
    if (newest) model->append_record(*newest);
}

int SessionTabManager::_add_tab(const QString& name, Records records) {
    auto* view = new QTableView;
    _show_records(view, std::move(records));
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

void SessionTabManager::_set_model(int index, Records records) {
    QTableView* view = view_at(index);
    if (!view) return;
    QAbstractItemModel* old_model = view->model();
    QItemSelectionModel* old_selection = view->selectionModel();
    _show_records(view, std::move(records));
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
    // The last column (Scramble) stretches to the table's right edge. Its stored width is
    // the one it stretched to in the last run's window; given back, it would hold the
    // column at that width in a narrower table, past the edge, and the scrambles would no
    // longer wrap there. It keeps following the table instead.
    const int last = view->horizontalHeader()->stretchLastSection() ? columns - 1 : columns;
    for (int i = 0; i < WIDTH_COLUMNS && i < columns && i < last; ++i)
        view->setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
    // "#" runs up to the row count.
    if (columns > 0 && view->model()) widen_to_fit_number(*view, 0, view->model()->rowCount());
    _applying_widths = false;
}

SessionTabManager::Records SessionTabManager::_cumulative_solves() const {
    const SolveRows& rows = *_rows;
    Records out;
    out.reserve(rows.live_count() + APPEND_HEADROOM);
    // The loaded rows normally come in id order, which makes the check trivial.
    bool strictly_increasing = true;
    std::optional<std::int64_t> last;
    for (std::size_t r = 0; r < rows.size() && strictly_increasing; ++r) {
        if (rows.removed(r)) continue;
        const std::optional<std::int64_t> id = rows.id(r);
        if (!id || (last && !(*last < *id))) strictly_increasing = false;
        last = id;
    }
    std::unordered_set<std::int64_t> seen;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows.removed(r)) continue;
        if (!strictly_increasing) {
            const std::optional<std::int64_t> id = rows.id(r);
            if (id && !seen.insert(*id).second) continue;
        }
        out.push_back(static_cast<std::uint32_t>(r));
    }
    return out;
}

SessionTabManager::Records SessionTabManager::_session_solves(const QString& name) const {
    const std::string key = name.toStdString();
    const SolveRows& rows = *_rows;
    Records out;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (!rows.removed(r) && rows.in_session(r, key)) out.push_back(static_cast<std::uint32_t>(r));
    out.reserve(out.size() + APPEND_HEADROOM);
    return out;
}

std::vector<std::size_t> SessionTabManager::_records_of(const SolveRef& solve) const {
    std::vector<std::size_t> out;
    if (!solve) return out;
    const std::optional<std::int64_t> id = solve.id();
    const bool ours = solve.rows == _rows;
    if (!id) {
        if (ours && !_rows->removed(solve.record)) out.push_back(solve.record);
        return out;
    }
    // A record of our rows holds its own id, so the search finds it too.
    for (std::size_t r : _rows->records_with_id(*id))
        if (!_rows->removed(r)) out.push_back(r);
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

void SessionTabManager::_reload_timer_tab() { emit reload_requested(); }

void SessionTabManager::_mark_stats() { emit stats_stale(); }

// ---- loading

void SessionTabManager::_on_full_load() {
    _full_load_timer.stop();
    if (_full_load_reader) return;  // a read is under way; its rows arrive soon
    _row_edits_at_read = _row_edits;
    _rows_at_read = _rows->size();
    _full_load_stop = false;
    // The count and the room for the rows are taken here: the rows' buffers
    // then come from the GUI thread's heap, where they stay, and not from a
    // heap of the reader's thread, which would hold on to the memory after it.
    std::shared_ptr<SolveRows> loaded;
    try {
        const std::int64_t stored = db.get_solve_count();
        if (stored > static_cast<std::int64_t>(_rows->live_count())) {
            loaded = std::make_shared<SolveRows>();
            const std::size_t expected = static_cast<std::size_t>(stored) + APPEND_HEADROOM;
            loaded->reserve(expected, expected * SCRAMBLE_BYTES_GUESS);
        }
    } catch (const std::exception& e) {
        report("Full load failed", e);
        _full_load_done = true;
        Q_EMIT full_load_finished();
        return;
    }
    if (!loaded) {
        _full_load_done = true;
        Q_EMIT full_load_finished();
        return;
    }
    DatabaseManager* store = &db;
    // The reader uses a connection of its own thread (closed as the thread
    // ends) and touches nothing of this object but the stop flag; its rows
    // come back by a queued call, which Qt drops should this object go first.
    _full_load_reader.reset(QThread::create([this, store, loaded] {
        struct Stopped {};
        std::shared_ptr<SolveRows> rows = loaded;
        std::string error;
        try {
            // Read straight into the compact rows: no list of full solves in between.
            store->solves().for_each_solve([&](const SolveRowView& s) {
                if (_full_load_stop.load(std::memory_order_relaxed)) throw Stopped{};
                rows->append(s);
            });
        } catch (const Stopped&) {
            return;
        } catch (const std::exception& e) {
            rows.reset();
            error = e.what();
            if (error.empty()) error = "unknown error";
        } catch (...) {
            rows.reset();
            error = "unknown error";
        }
        QMetaObject::invokeMethod(
            this, [this, rows, error] { _apply_full_load(rows, error); }, Qt::QueuedConnection);
    }));
    _full_load_reader->start();
}

bool SessionTabManager::full_load_reading() const {
    return _full_load_reader && !_full_load_reader->isFinished();
}

void SessionTabManager::_stop_full_load_reader() {
    if (!_full_load_reader) return;
    _full_load_stop = true;
    _full_load_reader->wait();
    _full_load_reader.reset();
}

void SessionTabManager::_apply_full_load(std::shared_ptr<SolveRows> loaded, const std::string& error) {
    _stop_full_load_reader();  // it has posted its rows and is ending
    if (!error.empty()) {
        report("Full load failed", std::runtime_error(error));
    } else if (loaded) {
        if (_row_edits != _row_edits_at_read) {
            // A penalty, deletion or rename came while the file was read: the
            // read may hold the rows from before it.
            _on_full_load();
            return;
        }
        // Solves added while the file was read follow the ones it held.
        std::int64_t newest_read = 0;
        if (loaded->size() > 0) newest_read = loaded->id(loaded->size() - 1).value_or(0);
        for (std::size_t r = _rows_at_read; r < _rows->size(); ++r) {
            if (_rows->removed(r)) continue;
            const std::optional<std::int64_t> id = _rows->id(r);
            if (!id || *id > newest_read) loaded->append(_rows->solve(r));
        }
        _rows = std::move(loaded);
        for (int i = 0; i < tabs->count(); ++i) {
            const QString name = tab_name(i);
            _set_model(i, name == QLatin1String(CUMULATIVE) ? _cumulative_solves() : _session_solves(name));
        }
    }
    _full_load_done = true;
    Q_EMIT full_load_finished();
}

void SessionTabManager::refresh_data(const SolveData& new_solve) {
    const auto record = static_cast<std::uint32_t>(_rows->append(new_solve));
    const int cumulative = cumulative_index();
    if (SolveTableModel* m = model_at(cumulative)) {
        m->append_record(record);
        view_at(cumulative)->scrollToTop();
    }
    // Also when that tab is not current: its list must not go stale.
    const int own = find_tab(QString::fromStdString(new_solve.session_name));
    if (own >= 0 && own != cumulative) {
        model_at(own)->append_record(record);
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
    db.solves().rename_session_solves(from.toStdString(), to.toStdString());
}

void SessionTabManager::_rename_in_memory(const QString& from, const QString& to) {
    ++_row_edits;
    _rows->rename_session(from.toStdString(), to.toStdString());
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
        ++_row_edits;
        for (std::size_t r = 0; r < _rows->size(); ++r)
            if (_rows->in_session(r, session)) _rows->mark_removed(r);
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

bool SessionTabManager::set_solve_penalty(const SolveRef& solve, Penalty penalty) {
    if (!solve) return false;
    if (const std::optional<std::int64_t> id = solve.id()) {
        try {
            db.update_penalty(*id, penalty);
        } catch (const std::exception& e) {
            report("Penalty change failed", e);
            return false;
        }
    }
    // The full load may have replaced the loaded rows while a menu was open.
    ++_row_edits;
    for (std::size_t r : _records_of(solve)) _rows->set_penalty(r, penalty);
    solve.rows->set_penalty(solve.record, penalty);
    _redraw_all();
    emit solves_changed();
    _mark_stats();
    return true;
}

void SessionTabManager::delete_solve_entry(const SolveRef& solve) {
    if (!solve) return;
    const std::optional<std::int64_t> id = solve.id();
    // The store has printed why; the row stays where the file still has it.
    if (id && !db.delete_solve(*id)) {
        console_line("[Sessions] Delete failed: solve " + std::to_string(*id) + " was kept");
        return;
    }
    ++_row_edits;
    for (std::size_t r : _records_of(solve)) {
        _rows->mark_removed(r);
        for (int i = 0; i < tabs->count(); ++i)
            if (SolveTableModel* m = model_at(i)) m->remove_record(r);
    }
    emit solves_changed();
    _mark_stats();
}

std::unique_ptr<QMenu> SessionTabManager::build_row_menu(int tab_index, int row) {
    SolveTableModel* model = model_at(tab_index);
    if (!model || row < 0 || row >= model->rowCount()) return nullptr;
    const SolveRef solve = model->get_solve_at_index(model->index(row, 0));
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
