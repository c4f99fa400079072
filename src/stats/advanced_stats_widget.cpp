#include "stats/advanced_stats_widget.h"

#include "core/console.h"
#include "core/db_error.h"
#include "core/settings_manager.h"
#include "core/solve_columns.h"
#include "core/translation_manager.h"
#include "puzzle/nxn_cube_model.h"
#include "stats/graph_model.h"
#include "stats/log_edit_rules.h"
#include "stats/performance_graph_widget.h"
#include "stats/stats_calculator.h"
#include "stats/stats_period.h"
#include "stats/virtualized_solve_table_model.h"
#include "storage/database_manager.h"
#include "widgets/fitted_text.h"
#include "widgets/main_window_lookup.h"
#include "widgets/prompts.h"
#include "widgets/themes.h"
#include "storage/solve_store.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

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

AdvancedStatsWidget::AdvancedStatsWidget(DatabaseManager& db, QWidget* parent) : MainTab(parent), db_manager(db) {
    setObjectName(QStringLiteral("tab_stats"));
    _stat_calc_thread = new StatCalcThread(&db_manager, this);
    connect(_stat_calc_thread, &StatCalcThread::calculation_finished, this, &AdvancedStatsWidget::_on_stats_calculated);
    _deferred_timer = new QTimer(this);
    _deferred_timer->setSingleShot(true);
    _deferred_timer->setInterval(DEFERRED_RELOAD_MS);
    connect(_deferred_timer, &QTimer::timeout, this, &AdvancedStatsWidget::_deferred_reload);
    _init_ui();
    _update_recalc_button_state();
}

AdvancedStatsWidget::~AdvancedStatsWidget() {
    // The run reads the storage handle: it ends before the page goes.
    _stat_calc_thread->abort();
    _stat_calc_thread->wait();
}

// ---- building

void AdvancedStatsWidget::_init_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_build_top_bar());
    layout->addWidget(_build_graph_area(), 4);
    _build_log();
    layout->addWidget(splitter, 5);
}

QWidget* AdvancedStatsWidget::_build_top_bar() {
    const SettingsManager& settings = SettingsManager::instance();
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);

    auto* period = new QGroupBox(QStringLiteral("Filter Period"), bar);
    auto* period_row = new QHBoxLayout(period);
    edit_start = new QLineEdit(period);
    edit_end = new QLineEdit(period);
    edit_start->setObjectName(QStringLiteral("edit_start"));
    edit_end->setObjectName(QStringLiteral("edit_end"));
    for (QLineEdit* field : {edit_start, edit_end}) {
        field->setFixedWidth(140);
        field->setPlaceholderText(QStringLiteral("YYYY/MM/DD HH:MM:SS"));
        // The whole placeholder (and a date typed in its form) in the fixed width.
        fit_font_to_text(*field, field->placeholderText());
    }
    btn_apply = new QPushButton(QStringLiteral("Apply"), period);
    btn_reset = new QPushButton(QStringLiteral("Reset"), period);
    btn_apply->setObjectName(QStringLiteral("btn_apply"));
    btn_reset->setObjectName(QStringLiteral("btn_reset"));
    period_row->addWidget(new QLabel(QStringLiteral("Start:"), period));
    period_row->addWidget(edit_start);
    period_row->addWidget(new QLabel(QStringLiteral("End:"), period));
    period_row->addWidget(edit_end);
    period_row->addWidget(btn_apply);
    period_row->addWidget(btn_reset);
    connect(btn_apply, &QPushButton::clicked, this, &AdvancedStatsWidget::_apply_filter);
    connect(btn_reset, &QPushButton::clicked, this, &AdvancedStatsWidget::_reset_filter);
    row->addWidget(period);

    auto* size_box = new QGroupBox(QStringLiteral("Cube Size"), bar);
    auto* size_row = new QHBoxLayout(size_box);
    combo_size = new QComboBox(size_box);
    combo_size->setObjectName(QStringLiteral("combo_size"));
    for (const SizeChoice& c : SIZE_CHOICES) combo_size->addItem(QString::fromLatin1(c.text), c.value);
    int preset = combo_size->findData(settings.stats_tab_cube_size);
    if (preset < 0) preset = combo_size->findData(3);
    combo_size->setCurrentIndex(preset);
    size_row->addWidget(combo_size);
    connect(combo_size, &QComboBox::currentIndexChanged, this, &AdvancedStatsWidget::_on_size_changed);
    row->addWidget(size_box);

    auto* session_box = new QGroupBox(QStringLiteral("Session"), bar);
    auto* session_row = new QHBoxLayout(session_box);
    combo_session = new QComboBox(session_box);
    combo_session->setObjectName(QStringLiteral("combo_session"));
    combo_session->setMinimumWidth(120);
    combo_session->addItem(QStringLiteral("All Sessions"), QString());
    session_row->addWidget(combo_session);
    connect(combo_session, &QComboBox::currentIndexChanged, this, &AdvancedStatsWidget::_on_session_changed);
    row->addWidget(session_box);

    btn_recalc = new QPushButton(recalc_text(), bar);
    btn_recalc->setObjectName(QStringLiteral("btn_recalc"));
    connect(btn_recalc, &QPushButton::clicked, this, &AdvancedStatsWidget::_recalculate_all);
    row->addWidget(btn_recalc);
    row->addStretch(1);
    return bar;
}

QWidget* AdvancedStatsWidget::_build_graph_area() {
    return build_graph_area(this, *this, [this] { _update_graph_config(); });
}

void AdvancedStatsWidget::_build_log() {
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("stats_tab_splitter"));
    splitter->setHandleWidth(1);

    txt_stats = new QTextBrowser(splitter);
    txt_stats->setObjectName(QStringLiteral("txt_stats"));
    // A click on a value selects its solves instead of following the link.
    txt_stats->setOpenLinks(false);
    txt_stats->setOpenExternalLinks(false);
    connect(txt_stats, &QTextBrowser::anchorClicked, this, &AdvancedStatsWidget::_on_stat_link_clicked);

    view_log = new QTableView(splitter);
    view_log->setObjectName(QStringLiteral("view_log"));
    view_log->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_log->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_log->verticalHeader()->setVisible(false);
    QHeaderView* header = view_log->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    view_log->setWordWrap(false);
    view_log->setTextElideMode(Qt::ElideNone);
    view_log->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The log opens newest first ("#" descending); the indicator says so before the first click.
    header->setSortIndicator(0, Qt::DescendingOrder);
    header->setSortIndicatorShown(true);
    view_log->setSortingEnabled(true);
    view_log->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_log, &QWidget::customContextMenuRequested, this, &AdvancedStatsWidget::_show_context_menu);
    connect(header, &QHeaderView::sectionResized, this, [this] {
        if (!_applying_widths) _store_column_widths();
    });
    view_log->installEventFilter(this);

    splitter->addWidget(txt_stats);
    splitter->addWidget(view_log);
    std::vector<int> sizes;
    const auto& stored = SettingsManager::instance().splitter_sizes;
    if (stored.is_object() && stored.contains(SPLITTER_KEY) && stored[SPLITTER_KEY].is_array()) {
        for (const auto& v : stored[SPLITTER_KEY])
            if (v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() <= 100000)
                sizes.push_back(v.get<int>());
        if (sizes.size() != 2) sizes.clear();
    }
    if (sizes.empty()) sizes = {180, 800};
    splitter->setSizes(QList<int>(sizes.begin(), sizes.end()));
    connect(splitter, &QSplitter::splitterMoved, this, &AdvancedStatsWidget::_store_splitter_sizes);
}

// ---- tab contract

void AdvancedStatsWidget::apply_theme(const Theme& theme) {
    const bool light = theme.kind == ThemeKind::LIGHT;
    const bool colored = theme.kind == ThemeKind::COLORED;
    auto color = [&](const char* key, const char* dark, const char* light_value) {
        return colored ? theme.color(key) : QString::fromLatin1(light ? light_value : dark);
    };
    txt_stats->setStyleSheet(QStringLiteral("background: %1; padding: 5px; border: none; color: %2;")
                                 .arg(color("stats_bg", "#222", "white"), color("text", "white", "#333")));
    view_log->setStyleSheet(table_style(theme.kind, theme.colors));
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
        _last_solve_count = db_manager.get_solve_count();
        _initial_load_done = true;
        _needs_update = false;
        _start_run(filter, PLAIN_LOADING);
    } catch (const std::exception& e) {
        txt_stats->setHtml(StatsRun::error_html(e.what()));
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
        const std::int64_t count = db_manager.get_solve_count();
        if (!_needs_update && _initial_load_done && count == _last_solve_count) return;
        _update_session_combo();
        if (!_initial_load_done) _restore_saved_session();
        const StatsFilter filter = _read_filter();
        _last_solve_count = count;
        _needs_update = false;
        // This run is the first load: the deferred one after the show has nothing left to do.
        _initial_load_done = true;
        _start_run(filter, PLAIN_LOADING);
    } catch (const std::exception& e) {
        txt_stats->setHtml(StatsRun::error_html(e.what()));
    }
}

void AdvancedStatsWidget::_update_session_combo() {
    const QString chosen = combo_session->currentData().toString();
    const std::vector<std::string> names = db_manager.get_session_names();
    const QSignalBlocker block(combo_session);
    combo_session->clear();
    combo_session->addItem(QStringLiteral("All Sessions"), QString());
    for (const std::string& name : names) {
        const QString text = QString::fromStdString(name);
        combo_session->addItem(text, text);
    }
    const int again = combo_session->findData(chosen);
    combo_session->setCurrentIndex(again >= 0 ? again : 0);
}

void AdvancedStatsWidget::_restore_saved_session() {
    const std::string& saved = SettingsManager::instance().stats_tab_session;
    if (saved.empty()) return;
    const int index = combo_session->findData(QString::fromStdString(saved));
    if (index < 0) return;
    const QSignalBlocker block(combo_session);
    combo_session->setCurrentIndex(index);
}

// ---- filter

StatsFilter AdvancedStatsWidget::_read_filter() {
    const StatsPeriod period = parse_stats_period(edit_start->text(), edit_end->text());
    if (!period.unreadable.isEmpty())
        prompts().warning(this, QStringLiteral("Date Format Error"), period_warning_text(period));
    StatsFilter filter;
    filter.start_ts = period.start_ts;
    filter.end_ts = period.end_ts;
    filter.cube_size = combo_size->currentData().toInt();
    filter.session = combo_session->currentData().toString().toStdString();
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
    _stat_calc_thread->restart(filter.start_ts, filter.end_ts, filter.cube_size, filter.session,
                               SettingsManager::instance().stats_snapshot());
    _show_loading(loading_html);
}

void AdvancedStatsWidget::_show_loading(const QString& html) { txt_stats->setHtml(html); }

void AdvancedStatsWidget::_apply_filter() { _start_run(_read_filter(), _loading_heading()); }

void AdvancedStatsWidget::_on_size_changed() {
    SettingsManager& settings = SettingsManager::instance();
    settings.stats_tab_cube_size = combo_size->currentData().toInt();
    settings.save_settings();
    _apply_filter();
}

void AdvancedStatsWidget::_on_session_changed() {
    SettingsManager& settings = SettingsManager::instance();
    settings.stats_tab_session = combo_session->currentData().toString().toStdString();
    settings.save_settings();
    _apply_filter();
}

void AdvancedStatsWidget::_reset_filter() {
    edit_start->clear();
    edit_end->clear();
    // Both choices go back at once and the filter is applied once: a run
    // started for the first choice would only be aborted by the second.
    SettingsManager& settings = SettingsManager::instance();
    bool changed = false;
    const int size_3x3 = combo_size->findData(3);
    if (combo_size->currentIndex() != size_3x3) {
        const QSignalBlocker block(combo_size);
        combo_size->setCurrentIndex(size_3x3);
        settings.stats_tab_cube_size = 3;
        changed = true;
    }
    if (combo_session->currentIndex() != 0) {
        const QSignalBlocker block(combo_session);
        combo_session->setCurrentIndex(0);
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
        const std::vector<SolveData> solves = db_manager.solves().get_solves_by_ids(_log_model->get_ids_at_rows(rows));
        if (solves.empty()) return;
        const auto [first, last] = std::minmax_element(
            solves.begin(), solves.end(), [](const SolveData& a, const SolveData& b) { return a.timestamp < b.timestamp; });
        edit_start->setText(period_field_text(first->timestamp));
        edit_end->setText(period_field_text(last->timestamp));
    } catch (const std::exception& e) {
        _show_error(QStringLiteral("read the selected solves"), e);
        return;
    }
    _apply_filter();
}

bool AdvancedStatsWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_log && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            _period_from_selection();
            return true;
        }
    }
    return MainTab::eventFilter(watched, event);
}

// ---- a run's result

void AdvancedStatsWidget::_on_stats_calculated(const QString& html, const StatHighlights& highlights,
                                               const std::vector<SolveData>&) {
    stat_highlights = highlights;
    const StatsFilter& f = _run_filter;
    const StatCalcThread::Figures& figures = _stat_calc_thread->last_figures();
    try {
        // The run has counted the filter and taken its mean; only a run that
        // failed before that leaves them to be read here.
        std::int64_t total = 0;
        std::optional<double> mean_ms;
        if (figures.total) {
            total = *figures.total;
            mean_ms = figures.mean_ms;
        } else {
            total = db_manager.get_total_count(f.session, f.cube_size, f.start_ts, f.end_ts);
            mean_ms = db_manager.get_basic_stats_sql(f.session, f.cube_size, f.start_ts, f.end_ts).mean;
        }
        const int rate = total > GRAPH_SAMPLE_TARGET ? static_cast<int>(total / GRAPH_SAMPLE_TARGET) : 1;
        const std::vector<SolveGraphRow> rows =
            total > 0 ? db_manager.get_solves_for_graph_filtered(f.session, f.cube_size, f.start_ts, f.end_ts, rate)
                      : std::vector<SolveGraphRow>{};
        graph_widget->set_lightweight_data(to_graph_rows(rows), graph_mode_for_page(graph_options->currentIndex()),
                                           mean_ms, total);

        auto* model = new VirtualizedSolveTableModel(
            db_manager, std::nullopt, f.session.empty() ? std::nullopt : std::optional<std::string>(f.session),
            f.cube_size == 0 ? std::nullopt : std::optional<CubeSizeCode>(f.cube_size),
            f.start_ts == 0.0 ? std::nullopt : std::optional<double>(f.start_ts),
            std::isinf(f.end_ts) ? std::nullopt : std::optional<double>(f.end_ts), this);
        _set_log_model(model);
    } catch (const std::exception& e) {
        console_line(std::string("[Stats] Error: ") + e.what());
    }
    txt_stats->setHtml(html);
}

void AdvancedStatsWidget::_set_log_model(VirtualizedSolveTableModel* model) {
    VirtualizedSolveTableModel* old_model = _log_model;
    QItemSelectionModel* old_selection = view_log->selectionModel();
    _log_model = model;
    view_log->setModel(model);
    delete old_selection;
    delete old_model;
    // A sort chosen in the header stays across reloads; a new model starts as "#" descending.
    const QHeaderView* header = view_log->horizontalHeader();
    model->sort(header->sortIndicatorSection(), header->sortIndicatorOrder());
    _apply_column_widths();
    if (model->rowCount() > 0) view_log->scrollToTop();
}

void AdvancedStatsWidget::_apply_column_widths() {
    std::vector<int> widths(std::begin(DEFAULT_COLUMN_WIDTHS), std::end(DEFAULT_COLUMN_WIDTHS));
    const auto& stored = SettingsManager::instance().column_widths;
    if (stored.is_object() && stored.contains(COLUMN_WIDTHS_KEY) && stored[COLUMN_WIDTHS_KEY].is_array() &&
        stored[COLUMN_WIDTHS_KEY].size() >= SOLVE_COLUMN_COUNT) {
        std::vector<int> read;
        for (const auto& w : stored[COLUMN_WIDTHS_KEY])
            if (w.is_number_integer() && w.get<long long>() > 0 && w.get<long long>() <= 100000)
                read.push_back(w.get<int>());
        if (read.size() >= static_cast<std::size_t>(SOLVE_COLUMN_COUNT)) widths = read;
    }
    _applying_widths = true;
    const int columns = _log_model ? _log_model->columnCount() : 0;
    for (int i = 0; i < columns && i < static_cast<int>(widths.size()); ++i)
        view_log->setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
    // "#" runs up to the row count.
    if (columns > 0) widen_to_fit_number(*view_log, 0, _log_model->rowCount());
    _applying_widths = false;
}

void AdvancedStatsWidget::_store_column_widths() {
    const QHeaderView* header = view_log->horizontalHeader();
    if (header->count() < SOLVE_COLUMN_COUNT) return;
    nlohmann::ordered_json widths = nlohmann::ordered_json::array();
    for (int i = 0; i < SOLVE_COLUMN_COUNT; ++i) widths.push_back(header->sectionSize(i));
    SettingsManager& settings = SettingsManager::instance();
    if (!settings.column_widths.is_object()) settings.column_widths = nlohmann::ordered_json::object();
    settings.column_widths[COLUMN_WIDTHS_KEY] = std::move(widths);
    settings.save_settings();
}

void AdvancedStatsWidget::_store_splitter_sizes() {
    nlohmann::ordered_json sizes = nlohmann::ordered_json::array();
    for (int size : splitter->sizes()) sizes.push_back(size);
    SettingsManager& settings = SettingsManager::instance();
    if (!settings.splitter_sizes.is_object()) settings.splitter_sizes = nlohmann::ordered_json::object();
    settings.splitter_sizes[SPLITTER_KEY] = std::move(sizes);
    settings.save_settings();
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

// ---- statistics links

void AdvancedStatsWidget::_on_stat_link_clicked(const QUrl& url) {
    QString target = url.scheme().isEmpty() ? url.toString(QUrl::FullyEncoded) : url.path(QUrl::FullyEncoded);
    while (target.startsWith(QLatin1Char('/'))) target.remove(0, 1);
    const std::string label = StatsCalculator::label_from_stat_link(target);
    const auto it = stat_highlights.find(label);
    if (it == stat_highlights.end() || !it->second || it->second->empty() || !_log_model) return;
    std::vector<std::int64_t> ids;
    for (const SolveData& s : *it->second)
        if (s.id) ids.push_back(*s.id);
    QPointer<VirtualizedSolveTableModel> model = _log_model;
    std::vector<std::pair<int, std::int64_t>> found;
    try {
        found = model->find_rows_by_ids(ids);
    } catch (const std::exception& e) {
        _show_error(QStringLiteral("find the solves"), e);
        return;
    }
    view_log->selectionModel()->clearSelection();
    if (found.empty()) return;
    std::vector<int> rows;
    for (const auto& [row, id] : found) rows.push_back(row);
    const auto [lowest, highest] = std::minmax_element(rows.begin(), rows.end());
    const int first_row = std::max(0, *lowest - 10);
    try {
        model->_fetch_range(first_row, *highest + 20 - first_row);
    } catch (const std::exception& e) {
        _show_error(QStringLiteral("read the solves"), e);
        return;
    }
    view_log->scrollTo(model->index(rows.front(), 0), QAbstractItemView::PositionAtCenter);
    QCoreApplication::processEvents();
    // A new result may have replaced the log meanwhile; its rows are others.
    if (model != _log_model) return;
    QItemSelectionModel* selection = view_log->selectionModel();
    selection->setCurrentIndex(model->index(rows.front(), 0), QItemSelectionModel::NoUpdate);
    selection->select(model->selection_of_rows(rows), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view_log->setFocus();
    view_log->viewport()->update();
}

// ---- log edits

std::vector<int> AdvancedStatsWidget::selected_rows() const {
    if (!_log_model || !view_log->selectionModel()) return {};
    return VirtualizedSolveTableModel::rows_of_selection(view_log->selectionModel()->selection());
}

std::vector<std::int64_t> AdvancedStatsWidget::_selected_ids() {
    if (!_log_model) return {};
    return _log_model->get_ids_at_rows(selected_rows());
}

QMenu* AdvancedStatsWidget::_build_context_menu() {
    auto* menu = new QMenu(this);
    if (selected_rows().empty()) return menu;
    menu->addAction(QStringLiteral("Copy Scramble"), this, [this] { _copy_scramble(false); });
    menu->addAction(QStringLiteral("Copy Reverse Scramble"), this, [this] { _copy_scramble(true); });
    menu->addSeparator();
    QMenu* status = menu->addMenu(QStringLiteral("Status"));
    status->addAction(QStringLiteral("OK"), this, [this] { _set_penalty(Penalty::NONE); });
    status->addAction(QStringLiteral("+2"), this, [this] { _set_penalty(Penalty::PLUS_2); });
    status->addAction(QStringLiteral("DNF"), this, [this] { _set_penalty(Penalty::DNF); });
    menu->addAction(QStringLiteral("Edit Time..."), this, &AdvancedStatsWidget::_edit_time);
    menu->addAction(QStringLiteral("Change Session..."), this, &AdvancedStatsWidget::_change_session);
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), this, &AdvancedStatsWidget::_delete_selected);
    return menu;
}

void AdvancedStatsWidget::_show_context_menu(const QPoint& pos) {
    if (selected_rows().empty()) return;
    QMenu* menu = _build_context_menu();
    menu->exec(view_log->viewport()->mapToGlobal(pos));
    delete menu;
}

void AdvancedStatsWidget::_copy_scramble(bool reverse) {
    const std::vector<int> rows = selected_rows();
    if (rows.empty()) return;
    try {
        const auto solve = _log_model->get_solve_at_index(_log_model->index(rows.front(), 0));
        if (!solve) return;
        const std::string text = reverse ? NxNCubeModel::get_reverse_scramble(solve->scramble) : solve->scramble;
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    } catch (const std::exception& e) {
        _show_error(QStringLiteral("read the solve"), e);
    }
}

void AdvancedStatsWidget::_set_penalty(Penalty penalty) {
    try {
        const std::vector<std::int64_t> ids = _selected_ids();
        if (ids.empty()) return;
        db_manager.solves().bulk_update_penalty(ids, penalty);
    } catch (const std::exception& e) {
        _show_error(QStringLiteral("change the status"), e);
        return;
    }
    _reload_after_edit();
}

void AdvancedStatsWidget::_edit_time() {
    const std::vector<int> rows = selected_rows();
    if (rows.empty()) return;
    std::optional<SolveData> solve;
    try {
        solve = _log_model->get_solve_at_index(_log_model->index(rows.front(), 0));
    } catch (const std::exception& e) {
        _show_error(QStringLiteral("read the solve"), e);
        return;
    }
    if (!solve || !solve->id) return;
    const auto entry = prompts().get_text(this, QStringLiteral("Edit Time"), QStringLiteral("Time (seconds):"),
                                          edit_time_initial_text(*solve));
    if (!entry || entry->trimmed().isEmpty()) return;
    // Text that is no usable time changes nothing, without a word.
    const auto time_ms = edit_time_entry_ms(*entry);
    if (!time_ms) return;
    try {
        db_manager.solves().update_time(*solve->id, *time_ms);
    } catch (const std::exception& e) {
        _show_error(QStringLiteral("change the time"), e);
        return;
    }
    _reload_after_edit();
}

void AdvancedStatsWidget::_change_session() {
    if (selected_rows().empty()) return;
    const auto entry = prompts().get_text(this, QStringLiteral("Change Session"), QStringLiteral("New Session Name:"));
    if (!entry) return;
    const QString name = entry->trimmed();
    if (name.isEmpty()) return;
    try {
        const std::vector<std::int64_t> ids = _selected_ids();
        if (ids.empty()) return;
        db_manager.solves().bulk_update_session(ids, name.toStdString());
    } catch (const std::exception& e) {
        _show_error(QStringLiteral("change the session"), e);
        return;
    }
    _reload_after_edit();
}

void AdvancedStatsWidget::_delete_selected() {
    const std::vector<int> rows = selected_rows();
    if (rows.empty()) return;
    const auto answer = prompts().question(this, QStringLiteral("Delete"),
                                           delete_question_text(static_cast<std::int64_t>(rows.size())),
                                           QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool deleted = false;
    QString failure;
    try {
        deleted = db_manager.bulk_delete_solves(_log_model->get_ids_at_rows(rows));
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    QApplication::restoreOverrideCursor();
    if (!deleted) {
        // The store has printed what went wrong; nothing was deleted.
        prompts().warning(this, QStringLiteral("Error"),
                          failure.isEmpty() ? QStringLiteral("The solves could not be deleted.")
                                            : QStringLiteral("The solves could not be deleted: %1").arg(failure));
        return;
    }
    _reload_after_edit();
}

void AdvancedStatsWidget::_reload_after_edit() {
    _needs_update = true;
    reload_data();
    if (MainWindowServices* services = main_window_services(this)) services->reload_timer_tab();
}

void AdvancedStatsWidget::_show_error(const QString& what, const std::exception& e) {
    prompts().warning(this, QStringLiteral("Error"),
                      QStringLiteral("Could not %1: %2").arg(what, QString::fromUtf8(e.what())));
}

// ---- Recalculate All

void AdvancedStatsWidget::_update_recalc_button_state() {
    const bool manual = SettingsManager::instance().stats_calc_mode == "manual";
    btn_recalc->setVisible(manual);
    btn_recalc->setEnabled(manual);
    btn_recalc->setToolTip(manual ? QString::fromUtf8("Recalculate all statistics from entire dataset\n"
                                                      "全データから統計を再計算します")
                                  : QString());
}

void AdvancedStatsWidget::_recalculate_all() {
    if (prompts().question(this, korvane::tr("stats_recalc_all"), korvane::tr("stats_recalc_confirm"),
                           QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    btn_recalc->setEnabled(false);
    btn_recalc->setText(korvane::tr("stats_recalc_running"));
    QCoreApplication::processEvents();
    const std::string session = combo_session->currentData().toString().toStdString();
    const CubeSizeCode size = combo_size->currentData().toInt();
    QString failure;
    try {
        if (db_manager.clear_stats_cache(session, size)) {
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
    btn_recalc->setText(recalc_text());
    _update_recalc_button_state();
}

}  // namespace korvane
