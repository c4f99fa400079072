#include "stats/advanced_stats_widget.h"

#include "core/console.h"
#include "core/db_error.h"
#include "core/settings_manager.h"
#include "core/solve_columns.h"
#include "core/translation_manager.h"
#include "stats/graph_model.h"
#include "stats/layout_memory.h"
#include "stats/performance_graph_widget.h"
#include "stats/period_filter_bar.h"
#include "stats/solve_log_view.h"
#include "stats/stats_calculator.h"
#include "stats/stats_period.h"
#include "stats/timer_log_actions.h"
#include "stats/virtualized_solve_table_model.h"
#include "storage/database_manager.h"
#include "widgets/prompts.h"
#include "widgets/themes.h"
#include "storage/solve_store.h"

#include <QHeaderView>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

namespace korvane {

namespace {

constexpr const char* SPLITTER_KEY = "stats_tab";
constexpr const char* COLUMN_WIDTHS_KEY = "stats_log_table";
constexpr int DEFAULT_COLUMN_WIDTHS[] = {60, 140, 70, 50, 70, 450};

struct SizeChoice {
    const char* text;
    CubeSizeCode value;
};
constexpr SizeChoice SIZE_CHOICES[] = {
    {"2x2", 2},       {"3x3", 3},     {"4x4", 4},        {"5x5", 5},        {"6x6", 6},
    {"7x7", 7},       {"Square-1", -1}, {"Skewb", -2}, {"Pyraminx", -3}, {"All Sizes", 0},
};

const QString PLAIN_LOADING = QStringLiteral("<h3>Loading...</h3>");

QString recalc_text() { return QStringLiteral("🔄 ") + korvane::tr("stats_recalc_all"); }


// Sets the latch for the lifetime of the scope: reload_data and _initial_load
// must not start a second run while they are setting up one.
class LoadingScope {
public:
    explicit LoadingScope(bool& flag) : _flag(flag) { _flag = true; }
    ~LoadingScope() { _flag = false; }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    bool& _flag;
};

}  // namespace

AdvancedStatsWidget::AdvancedStatsWidget(DatabaseManager& db, QWidget* parent) : MainTab(parent), _db(db) {
    setObjectName(QStringLiteral("tab_stats"));
    _stat_calc_thread = new StatCalcThread(&_db, this);
    connect(_stat_calc_thread, &StatCalcThread::calculation_finished, this, &AdvancedStatsWidget::_on_stats_calculated);
    _deferred_timer = new QTimer(this);
    _deferred_timer->setObjectName(QStringLiteral("deferred_reload_timer"));
    _deferred_timer->setSingleShot(true);
    _deferred_timer->setInterval(DEFERRED_RELOAD_MS);
    connect(_deferred_timer, &QTimer::timeout, this, &AdvancedStatsWidget::_deferred_reload);
    _init_ui();
    _update_recalc_button_state();
}

AdvancedStatsWidget::~AdvancedStatsWidget() {
    // The run and the counts' read use the storage handle: they end before the page goes.
    _stop_counts_reader();
    _stat_calc_thread->abort();
    _stat_calc_thread->wait();
}

// ---- building

void AdvancedStatsWidget::_init_ui() {
    auto* layout = new QVBoxLayout(this);
    _build_top_bar();
    layout->addWidget(_filter);
    layout->addWidget(build_graph_area(this, *this, [this] { _update_graph_config(); }), 4);
    _build_log();
    layout->addWidget(_splitter, 5);
}

void AdvancedStatsWidget::_build_top_bar() {
    _filter = new PeriodFilterBar(this);
    std::vector<PeriodFilterBar::Choice> sizes;
    for (const SizeChoice& c : SIZE_CHOICES) sizes.push_back({QString::fromLatin1(c.text), c.value});
    _size_box = _filter->add_choice(QStringLiteral("Cube Size"), QStringLiteral("combo_size"), sizes);
    int preset = _filter->find(_size_box, SettingsManager::instance().stats_tab_cube_size);
    if (preset < 0) preset = _filter->find(_size_box, 3);
    _filter->set_index_quietly(_size_box, preset);
    _session_box = _filter->add_choice(QStringLiteral("Session"), QStringLiteral("combo_session"),
                                       {{QStringLiteral("All Sessions"), QString()}}, 120);
    connect(_filter, &PeriodFilterBar::apply_clicked, this, &AdvancedStatsWidget::_apply_filter);
    connect(_filter, &PeriodFilterBar::reset_clicked, this, &AdvancedStatsWidget::_reset_filter);
    connect(_filter, &PeriodFilterBar::choice_changed, this, &AdvancedStatsWidget::_on_choice_changed);

    _btn_recalc = new QPushButton(recalc_text(), _filter);
    _btn_recalc->setObjectName(QStringLiteral("btn_recalc"));
    connect(_btn_recalc, &QPushButton::clicked, this, &AdvancedStatsWidget::_recalculate_all);
    _filter->add_widget(_btn_recalc);
    _filter->add_stretch();
}

void AdvancedStatsWidget::_build_log() {
    _splitter = new QSplitter(Qt::Horizontal, this);
    _splitter->setObjectName(QStringLiteral("stats_tab_splitter"));
    _splitter->setHandleWidth(1);

    _txt_stats = new StatsTextPanel(_splitter);
    connect(_txt_stats, &StatsTextPanel::value_clicked, this, &AdvancedStatsWidget::_on_stat_link_clicked);

    _view_log = new SolveLogView(
        QStringLiteral("view_log"),
        {COLUMN_WIDTHS_KEY, std::vector<int>(std::begin(DEFAULT_COLUMN_WIDTHS), std::end(DEFAULT_COLUMN_WIDTHS)),
         SOLVE_COLUMN_COUNT, 0},
        _splitter);
    _actions = new TimerLogActions(_db, *_view_log, this);
    _view_log->set_menu_builder([this] { return _actions->build_menu(); });
    connect(_actions, &TimerLogActions::solves_edited, this, &AdvancedStatsWidget::_reload_after_edit);
    connect(_view_log, &SolveLogView::enter_pressed, this, &AdvancedStatsWidget::_period_from_selection);

    _splitter->addWidget(_txt_stats);
    _splitter->addWidget(_view_log);
    keep_splitter_sizes(*_splitter, SPLITTER_KEY, {180, 800});
}

// ---- tab contract

void AdvancedStatsWidget::apply_theme(const Theme& theme) {
    _txt_stats->apply_theme(theme);
    _view_log->apply_theme(theme);
    // The graph reads dark_mode as it paints; the statistics text has its colours written
    // in by the run, so a change between light and dark runs it again (now or when shown).
    graph_widget->update();
    if (_initial_load_done && SettingsManager::instance().dark_mode != _html_dark) {
        _needs_update = true;
        reload_data();
    }
}

void AdvancedStatsWidget::tab_shown() {
    if (_needs_update || !_initial_load_done) reload_data();
}

void AdvancedStatsWidget::showEvent(QShowEvent* event) {
    MainTab::showEvent(event);
    _is_visible = true;
    if ((_needs_update || !_initial_load_done) && !_deferred_timer->isActive()) _deferred_timer->start();
}

void AdvancedStatsWidget::hideEvent(QHideEvent* event) {
    MainTab::hideEvent(event);
    _is_visible = false;
}

// ---- lazy loading

void AdvancedStatsWidget::_deferred_reload() {
    if (!_initial_load_done)
        _initial_load();
    else if (_needs_update)
        reload_data();
}

void AdvancedStatsWidget::_initial_load() {
    if (_is_loading || !_is_visible) return;
    LoadingScope loading(_is_loading);
    try {
        _update_session_combo();
        _restore_saved_session();
        const StatsFilter filter = _read_filter();
        _note_solve_count(filter, std::nullopt);
        _initial_load_done = true;
        _needs_update = false;
        _start_run(filter, PLAIN_LOADING);
    } catch (const std::exception& e) {
        _txt_stats->setHtml(StatsRun::error_html(e.what()));
    }
}

void AdvancedStatsWidget::reload_data() {
    if (_is_loading) return;
    if (!_is_visible) {
        _needs_update = true;
        return;
    }
    LoadingScope loading(_is_loading);
    try {
        // A load nobody asked for runs only when the file's count has moved.
        std::optional<std::int64_t> count;
        if (!_needs_update && _initial_load_done) {
            count = _db.get_solve_count();
            if (*count == _last_solve_count) return;
        }
        _update_session_combo();
        if (!_initial_load_done) _restore_saved_session();
        const StatsFilter filter = _read_filter();
        _note_solve_count(filter, count);
        _needs_update = false;
        // This run is the first load: the deferred one after the show has nothing left to do.
        _initial_load_done = true;
        _start_run(filter, PLAIN_LOADING);
    } catch (const std::exception& e) {
        _txt_stats->setHtml(StatsRun::error_html(e.what()));
    }
}

void AdvancedStatsWidget::_note_solve_count(const StatsFilter& filter, std::optional<std::int64_t> known) {
    // A run of every solve counts them all. A count here walks a whole index on
    // the GUI thread while the file holds no current aggregates of every solve
    // (after an import or a delete): on a million solves not yet read from the
    // disk, a fifth of a second before the run could start.
    _count_from_run = !known && filter.session.empty() && filter.cube_size == 0 && !filter.has_period();
    if (!_count_from_run) _last_solve_count = known ? *known : _db.get_solve_count();
}

void AdvancedStatsWidget::_update_session_combo() {
    std::vector<PeriodFilterBar::Choice> choices = {{QStringLiteral("All Sessions"), QString()}};
    for (const std::string& name : _db.get_session_names()) {
        const QString text = QString::fromStdString(name);
        choices.push_back({text, text});
    }
    _filter->set_choices_quietly(_session_box, choices);
}

void AdvancedStatsWidget::_restore_saved_session() {
    const std::string& saved = SettingsManager::instance().stats_tab_session;
    if (saved.empty()) return;
    const int index = _filter->find(_session_box, QString::fromStdString(saved));
    if (index < 0) return;
    _filter->set_index_quietly(_session_box, index);
}

// ---- filter

StatsFilter AdvancedStatsWidget::_read_filter() {
    const StatsPeriod period = parse_stats_period(_filter->start_text(), _filter->end_text());
    if (!period.unreadable.isEmpty())
        prompts().warning(this, QStringLiteral("Date Format Error"), period_warning_text(period));
    StatsFilter filter;
    filter.start_ts = period.start_ts;
    filter.end_ts = period.end_ts;
    filter.cube_size = _filter->value(_size_box).toInt();
    filter.session = _filter->value(_session_box).toString().toStdString();
    return filter;
}

QString AdvancedStatsWidget::_loading_heading() const {
    const bool dark = SettingsManager::instance().dark_mode;
    return QStringLiteral("<h3 style='color: %1;'>Loading...</h3>")
        .arg(dark ? QStringLiteral("#00BCD4") : QStringLiteral("#00796B"));
}

void AdvancedStatsWidget::_start_run(const StatsFilter& filter, const QString& loading_html) {
    // The result is shown for these filters, whatever the fields hold by then.
    _run_filter = filter;
    _html_dark = SettingsManager::instance().dark_mode;
    _stat_calc_thread->set_keeps_time_counts(_counts_wanted);
    _stat_calc_thread->restart(filter.start_ts, filter.end_ts, filter.cube_size, filter.session,
                               SettingsManager::instance().stats_snapshot());
    _txt_stats->setHtml(loading_html);
}

void AdvancedStatsWidget::_apply_filter() { _start_run(_read_filter(), _loading_heading()); }

void AdvancedStatsWidget::_on_choice_changed(int box) {
    SettingsManager& settings = SettingsManager::instance();
    if (box == _size_box)
        settings.stats_tab_cube_size = _filter->value(_size_box).toInt();
    else
        settings.stats_tab_session = _filter->value(_session_box).toString().toStdString();
    settings.save_settings();
    _apply_filter();
}

void AdvancedStatsWidget::_reset_filter() {
    _filter->clear_period();
    // Both choices go back at once and the filter is applied once: a run
    // started for the first choice would only be aborted by the second.
    SettingsManager& settings = SettingsManager::instance();
    bool changed = false;
    const int size_3x3 = _filter->find(_size_box, 3);
    if (_filter->index(_size_box) != size_3x3) {
        _filter->set_index_quietly(_size_box, size_3x3);
        settings.stats_tab_cube_size = 3;
        changed = true;
    }
    if (_filter->index(_session_box) != 0) {
        _filter->set_index_quietly(_session_box, 0);
        settings.stats_tab_session.clear();
        changed = true;
    }
    if (changed) settings.save_settings();
    _apply_filter();
}

void AdvancedStatsWidget::_period_from_selection() {
    if (!_log_model) return;
    const std::vector<int> rows = selected_rows();
    if (rows.empty()) return;
    try {
        const std::vector<SolveData> solves = _db.solves().get_solves_by_ids(_log_model->get_ids_at_rows(rows));
        if (solves.empty()) return;
        const auto [first, last] = std::minmax_element(
            solves.begin(), solves.end(), [](const SolveData& a, const SolveData& b) { return a.timestamp < b.timestamp; });
        _filter->set_period(period_field_text(first->timestamp), period_field_text(last->timestamp));
    } catch (const std::exception& e) {
        warn_could_not(this, QStringLiteral("read the selected solves"), e);
        return;
    }
    _apply_filter();
}

// ---- a run's result

void AdvancedStatsWidget::_on_stats_calculated(const QString& html, const StatHighlights& highlights,
                                               const std::vector<SolveData>&) {
    _stat_highlights = highlights;
    const StatsFilter& f = _run_filter;
    const StatCalcThread::Figures& figures = _stat_calc_thread->last_figures();
    const std::shared_ptr<const std::vector<std::int64_t>> filter_ids = _stat_calc_thread->take_filter_ids();
    if (_count_from_run && figures.total && f.session.empty() && f.cube_size == 0 && !f.has_period()) {
        _last_solve_count = *figures.total;
        _count_from_run = false;
    }
    try {
        // The run has counted the filter and taken its mean; only a run that
        // failed before that leaves them to be read here.
        std::int64_t total = 0;
        std::optional<double> mean_ms;
        if (figures.total) {
            total = *figures.total;
            mean_ms = figures.mean_ms;
        } else {
            total = _db.get_total_count(f.session, f.cube_size, f.start_ts, f.end_ts);
            mean_ms = _db.get_basic_stats_sql(f.session, f.cube_size, f.start_ts, f.end_ts).mean;
        }
        const int rate = StatsRun::graph_sample_rate(total);
        // A completed run hands over the graph's sample and the filter's ids,
        // so nothing here walks the filter's solves. Without them the graph's
        // sample is read on a thread of its own (with its own connection) while
        // the log counts its rows here: each read walks the whole filter.
        // Joined before anything else happens, and shown in the same order as
        // before: the graph, then the log; a failed graph read shows neither.
        std::vector<SolveGraphRow> rows;
        TimeCountsPtr counts;
        std::exception_ptr graph_failure;
        std::unique_ptr<VirtualizedSolveTableModel> model;
        std::exception_ptr log_failure;
        {
            const bool counted = _counts_wanted;
            const auto read_graph = [&] {
                try {
                    if (counted) {
                        // Every solve is read: the histogram counts them all, the time
                        // series keeps every rate-th.
                        const std::vector<SolveGraphRow> every =
                            _db.solves().get_solve_times(f.session, f.cube_size, f.start_ts, f.end_ts);
                        rows = StatsRun::graph_sample_of(every, rate);
                        counts = std::make_shared<const TimeCounts>(time_counts_of(every));
                    } else {
                        rows = _db.get_solves_for_graph_filtered(f.session, f.cube_size, f.start_ts, f.end_ts, rate);
                    }
                } catch (...) {
                    graph_failure = std::current_exception();
                }
            };
            std::optional<std::thread> graph_reader;
            if (figures.graph_sample && figures.total) {
                rows = *figures.graph_sample;
                counts = figures.time_counts;
            } else if (total > 0) {
                try {
                    graph_reader.emplace(read_graph);
                } catch (const std::system_error&) {
                    read_graph();  // no thread to be had: one read after the other
                }
            }
            try {
                const auto session = f.session.empty() ? std::nullopt : std::optional<std::string>(f.session);
                const auto size = f.cube_size == 0 ? std::nullopt : std::optional<CubeSizeCode>(f.cube_size);
                const auto start = f.start_ts == 0.0 ? std::nullopt : std::optional<double>(f.start_ts);
                const auto end = std::isinf(f.end_ts) ? std::nullopt : std::optional<double>(f.end_ts);
                // The run has read every solve of the filter: the log is indexed
                // from their ids instead of walking them all again.
                if (filter_ids && figures.total && static_cast<std::int64_t>(filter_ids->size()) == *figures.total)
                    model = std::make_unique<VirtualizedSolveTableModel>(_db, session, size, start, end, *filter_ids,
                                                                         this);
                else
                    model = std::make_unique<VirtualizedSolveTableModel>(_db, std::nullopt, session, size, start, end,
                                                                         this);
            } catch (...) {
                log_failure = std::current_exception();
            }
            if (graph_reader) graph_reader->join();
        }
        if (graph_failure) std::rethrow_exception(graph_failure);
        // A read of the counts for the data shown until now has no use any more.
        if (_counts_reader) _counts_stop = true;
        ++_graph_data;
        _graph_filter = f;
        _graph_lacks_counts = !counts && static_cast<std::int64_t>(rows.size()) < total;
        graph_widget->set_lightweight_data(to_graph_rows(rows), graph_mode_for_page(graph_options->currentIndex()),
                                           mean_ms, total, std::move(counts));
        _read_time_counts_if_needed();
        if (log_failure) std::rethrow_exception(log_failure);
        _set_log_model(model.release());
    } catch (const std::exception& e) {
        console_line(std::string("[Stats] Error: ") + e.what());
    }
    _txt_stats->setHtml(html);
}

void AdvancedStatsWidget::_set_log_model(VirtualizedSolveTableModel* model) {
    VirtualizedSolveTableModel* old_model = _log_model;
    _log_model = model;
    _actions->set_model(model);
    _view_log->show_model(model);
    delete old_model;
    // A sort chosen in the header stays across reloads; a new model starts as "#" descending.
    const QHeaderView* header = _view_log->horizontalHeader();
    model->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    _view_log->apply_column_widths();
    if (model->rowCount() > 0) _view_log->scrollToTop();
}

// ---- graph options

void AdvancedStatsWidget::_update_graph_config() {
    const GraphMode mode = graph_mode_for_page(graph_options->currentIndex());
    const std::optional<double> fields[] = {graph_field_number(edit_min), graph_field_number(edit_max),
                                            graph_field_number(edit_bin_width), graph_field_number(edit_hist_min),
                                            graph_field_number(edit_hist_max)};
    double min_val = 0.0, max_val = 30.0, bin_width = 1.0, hist_min = 0.0, hist_max = 30.0;
    if (std::all_of(std::begin(fields), std::end(fields), [](const auto& v) { return v.has_value(); })) {
        min_val = *fields[0];
        max_val = *fields[1];
        bin_width = *fields[2];
        hist_min = *fields[3];
        hist_max = *fields[4];
    }
    const bool histogram = mode == GraphMode::HISTOGRAM;
    if (histogram && !_counts_wanted) {
        _counts_wanted = true;
        _stat_calc_thread->set_keeps_time_counts(true);
        _read_time_counts_if_needed();
    }
    GraphSettings settings;
    settings.mode = mode;
    settings.outlier = chk_outlier->isChecked();
    settings.auto_range = histogram ? chk_hist_auto_range->isChecked() : chk_auto_range->isChecked();
    settings.min_val = histogram ? hist_min : min_val;
    settings.max_val = histogram ? hist_max : max_val;
    settings.show_ao5 = chk_ao5->isChecked();
    settings.show_ao12 = chk_ao12->isChecked();
    settings.show_mean = chk_mean->isChecked();
    settings.auto_bin = bin_width <= 0.0;
    settings.bin_width = bin_width;
    // Recomputes the held rows with the held mean, and repaints.
    graph_widget->set_graph_settings(settings);
}

void AdvancedStatsWidget::_read_time_counts_if_needed() {
    if (!_counts_wanted || !_graph_lacks_counts || _counts_reader) return;
    // On a thread of its own (with its own connections): a million solves not yet in
    // the page cache take a good part of a second, which the window does not wait for.
    // Until they come the bars are the sample's.
    _counts_stop = false;
    const std::uint64_t graph_data = _graph_data;
    const StatsFilter f = _graph_filter;
    DatabaseManager* db = &_db;
    _counts_reader.reset(QThread::create([this, db, f, graph_data] {
        TimeCountsPtr counts;
        std::optional<KeptPageData> page;
        try {
            // Before the rows, as a run reads it: an edit after it makes them stale.
            const std::uint64_t generation = db->solves().stats_cache_generation();
            const std::vector<SolveGraphRow> every = db->solves().get_solve_times(
                f.session, f.cube_size, f.start_ts, f.end_ts, [this] { return _counts_stop.load(); });
            counts = std::make_shared<const TimeCounts>(time_counts_of(every));
            if (!f.has_period()) {
                // What a run keeps of the same rows: the next run extends these
                // instead of reading every solve again for its counts.
                auto ids = std::make_shared<std::vector<std::int64_t>>();
                ids->reserve(every.size());
                for (const SolveGraphRow& r : every) ids->push_back(r.id);
                const int rate = StatsRun::graph_sample_rate(static_cast<std::int64_t>(every.size()));
                page = KeptPageData{f.session, f.cube_size, generation, rate, std::move(ids),
                                    std::make_shared<const std::vector<SolveGraphRow>>(StatsRun::graph_sample_of(every, rate)),
                                    counts};
            }
        } catch (const std::exception& e) {
            if (!_counts_stop) console_line(std::string("[Stats] Error: ") + e.what());
            counts.reset();
            page.reset();
        } catch (...) {
            counts.reset();
            page.reset();
        }
        QMetaObject::invokeMethod(
            this, [this, graph_data, counts, page] { _on_time_counts_read(graph_data, counts, page); },
            Qt::QueuedConnection);
    }));
    _counts_reader->start();
}

void AdvancedStatsWidget::_on_time_counts_read(std::uint64_t graph_data, TimeCountsPtr counts,
                                               std::optional<KeptPageData> page) {
    _stop_counts_reader();  // it has posted its counts and is ending
    if (graph_data != _graph_data) {
        // A newer result is on the graph: its counts, where it lacks them, are read now.
        _read_time_counts_if_needed();
        return;
    }
    if (!counts) return;
    _graph_lacks_counts = false;
    graph_widget->set_time_counts(std::move(counts));
    if (page) _stat_calc_thread->offer_page_data(std::move(*page));
}

void AdvancedStatsWidget::_stop_counts_reader() {
    if (!_counts_reader) return;
    _counts_stop = true;
    _counts_reader->wait();
    _counts_reader.reset();
}

// ---- statistics links

void AdvancedStatsWidget::_on_stat_link_clicked(const std::string& label) {
    const auto it = _stat_highlights.find(label);
    if (it == _stat_highlights.end() || !it->second || it->second->empty() || !_log_model) return;
    std::vector<std::int64_t> ids;
    for (const SolveData& s : *it->second)
        if (s.id) ids.push_back(*s.id);
    std::vector<std::pair<int, std::int64_t>> found;
    try {
        found = _log_model->find_rows_by_ids(ids);
    } catch (const std::exception& e) {
        warn_could_not(this, QStringLiteral("find the solves"), e);
        return;
    }
    _view_log->clearSelection();
    if (found.empty()) return;
    std::vector<int> rows;
    for (const auto& [row, id] : found) rows.push_back(row);
    const auto [lowest, highest] = std::minmax_element(rows.begin(), rows.end());
    const int first_row = std::max(0, *lowest - 10);
    try {
        _log_model->_fetch_range(first_row, *highest + 20 - first_row);
    } catch (const std::exception& e) {
        warn_could_not(this, QStringLiteral("read the solves"), e);
        return;
    }
    _view_log->select_rows_centred(rows);
}

// ---- log edits

std::vector<int> AdvancedStatsWidget::selected_rows() const { return _actions->selected_rows(); }

void AdvancedStatsWidget::_reload_after_edit() {
    _needs_update = true;
    reload_data();
    emit solves_edited();
}

// ---- Recalculate All

void AdvancedStatsWidget::_update_recalc_button_state() {
    const bool manual = SettingsManager::instance().stats_calc_mode == "manual";
    _btn_recalc->setVisible(manual);
    _btn_recalc->setEnabled(manual);
    _btn_recalc->setToolTip(manual ? QString::fromUtf8("Recalculate all statistics from entire dataset\n"
                                                      "全データから統計を再計算します")
                                  : QString());
}

void AdvancedStatsWidget::update_language() {
    _btn_recalc->setText(_recalculating ? korvane::tr("stats_recalc_running") : recalc_text());
}

void AdvancedStatsWidget::_recalculate_all() {
    if (prompts().question(this, korvane::tr("stats_recalc_all"), korvane::tr("stats_recalc_confirm"),
                           QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    _btn_recalc->setEnabled(false);
    _recalculating = true;
    _btn_recalc->setText(korvane::tr("stats_recalc_running"));
    QCoreApplication::processEvents();
    const std::string session = _filter->value(_session_box).toString().toStdString();
    const CubeSizeCode size = _filter->value(_size_box).toInt();
    QString failure;
    try {
        if (_db.clear_stats_cache(session, size)) {
            _stat_calc_thread->set_force_full_scan(true);
            _needs_update = true;
            reload_data();
        } else {
            failure = QStringLiteral("the statistics cache could not be cleared");
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!failure.isEmpty())
        prompts().warning(this, QStringLiteral("Error"), QStringLiteral("Recalculation failed: %1").arg(failure));
    _recalculating = false;
    _btn_recalc->setText(recalc_text());
    _update_recalc_button_state();
}

}  // namespace korvane
