/*
 * Shows stored graphic-mode solves under a source, size and period filter as a graph, a statistics
 * text and a sortable log. Control converges on _reload, which reads the filter, queries the
 * database and replaces _current_solves; the log, the statistics and the graph are then rebuilt
 * from that one list. Edits from the log write to the database by row id and reload, so the shown
 * rows are not patched in place. Selections and statistics links cross between view rows and list
 * rows through the sort proxy, which therefore has to belong to the same reload as _current_solves
 * and _stat_highlights.
 */
#include "stats/graphic_mode_stats_widget.h"

#include "core/console.h"
#include "core/settings_manager.h"
#include "puzzle/nxn_cube_model.h"
#include "stats/graph_model.h"
#include "stats/layout_memory.h"
#include "stats/graphic_solve_table_model.h"
#include "stats/graphic_stats_filter.h"
#include "stats/performance_graph_widget.h"
#include "stats/period_filter_bar.h"
#include "stats/solve_log_view.h"
#include "stats/stats_period.h"
#include "storage/database_manager.h"
#include "widgets/prompts.h"
#include "widgets/themes.h"

#include <QAction>
#include <QHeaderView>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace korvane {

namespace {

// Keys under which the two splitters and the log's columns keep their layout. They have to differ
// from each other, and sizes stored under an old key are not found once its text changes.
constexpr const char* MAIN_SPLITTER_KEY = "graphic_stats_main";
constexpr const char* BOTTOM_SPLITTER_KEY = "graphic_stats_bottom";
constexpr const char* GRAPHIC_COLUMN_WIDTHS_KEY = "graphic_stats_log_table";
// The last column stretches; these are the first five.
constexpr int GRAPHIC_DEFAULT_COLUMN_WIDTHS[] = {60, 80, 70, 100, 500};

// The text is what the box shows; the value is what _reload reads back and hands to
// graphic_solve_query.
struct Choice {
    const char* text;
    const char* value;
};
// The first entry has to stay the default source: _recalculate_all selects index 0 and relies on
// it being the choice without benchmarks.
constexpr Choice SOURCE_CHOICES[] = {
    {"All (excl. Benchmark)", "all_excl_bench"},
    {"Graphic Mode (Solo)", "solo"},
    {"Online Mode", "online"},
    {"Benchmark", "benchmark"},
};

// Sizes are codes, not edge lengths alone: a positive value is an NxN cube, a negative one another
// puzzle, and 0 stands for all sizes.
struct GraphicSizeChoice {
    const char* text;
    CubeSizeCode value;
};
constexpr GraphicSizeChoice GRAPHIC_SIZE_CHOICES[] = {
    {"2x2", 2},       {"3x3", 3},       {"4x4", 4},     {"5x5", 5},        {"6x6", 6},
    {"7x7", 7},       {"Square-1", -1}, {"Skewb", -2},  {"Pyraminx", -3},  {"All Sizes", 0},
};

// Text that Qt cannot read as a colour gives an invalid QColor, and the fallback takes its place,
// so a mistyped setting such as "#GG0000" still leaves the log with a usable colour.
QColor color_setting(const std::string& value, const char* fallback) {
    QColor c(QString::fromStdString(value));
    return c.isValid() ? c : QColor(QString::fromLatin1(fallback));
}


}  // namespace

// The row list starts as an empty vector and not as a null pointer, because current_solves()
// dereferences it without a check, even before the first reload.
GraphicModeStatsWidget::GraphicModeStatsWidget(DatabaseManager& db, QWidget* parent)
    : MainTab(parent), _db(db), _current_solves(std::make_shared<const std::vector<GraphicSolveRow>>()) {
    setObjectName(QStringLiteral("tab_graphic_stats"));
    _init_ui();
}

// Nothing is deleted by hand: the widgets, the log model and its proxy have the page or one of its
// children as parent, and Qt deletes them with it.
GraphicModeStatsWidget::~GraphicModeStatsWidget() = default;

// ---- building

void GraphicModeStatsWidget::_init_ui() {
    auto* layout = new QVBoxLayout(this);
    // Has to run before the next line, since it creates _filter; in the same way _build_bottom
    // creates _bottom_splitter before that is added below the graph.
    _build_top_bar();
    layout->addWidget(_filter);
    _main_splitter = new QSplitter(Qt::Vertical, this);
    _main_splitter->setObjectName(QStringLiteral("graphic_stats_main_splitter"));
    // The page passes itself as the GraphOptionControls, whose check boxes and fields
    // _update_graph_config reads when the callback runs.
    _main_splitter->addWidget(build_graph_area(this, *this, [this] { _update_graph_config(); }));
    _build_bottom();
    _main_splitter->addWidget(_bottom_splitter);
    // The stretch factor gives spare height to the splitter, so the filter bar keeps its own
    // height when the window grows.
    layout->addWidget(_main_splitter, 1);
    // Called once both splitters hold their two panes, so each of the two sizes has a pane to go
    // to: graph and lower half here, statistics and log in the next call.
    keep_splitter_sizes(*_main_splitter, MAIN_SPLITTER_KEY, {300, 400});
    keep_splitter_sizes(*_bottom_splitter, BOTTOM_SPLITTER_KEY, {200, 600});
}

void GraphicModeStatsWidget::_build_top_bar() {
    _filter = new PeriodFilterBar(this);
    std::vector<PeriodFilterBar::Choice> sources;
    for (const Choice& c : SOURCE_CHOICES) sources.push_back({QString::fromLatin1(c.text), QString::fromLatin1(c.value)});
    // The returned number is the handle of this box; value, find and set_index_quietly take it to
    // tell the source box from the size box.
    _source_box = _filter->add_choice(QStringLiteral("Session"), QStringLiteral("combo_source"), sources);
    std::vector<PeriodFilterBar::Choice> sizes;
    for (const GraphicSizeChoice& c : GRAPHIC_SIZE_CHOICES) sizes.push_back({QString::fromLatin1(c.text), c.value});
    _size_box = _filter->add_choice(QStringLiteral("Cube Size"), QStringLiteral("combo_size"), sizes);
    // Always 3x3 at start: this page does not remember its size.
    _filter->set_index_quietly(_size_box, _filter->find(_size_box, 3));
    // Apply and a changed choice go straight to _reload, while Reset first has to clear the
    // period. Programmatic changes use set_index_quietly, so that they do not start a reload of
    // their own.
    connect(_filter, &PeriodFilterBar::apply_clicked, this, &GraphicModeStatsWidget::_reload);
    connect(_filter, &PeriodFilterBar::reset_clicked, this, &GraphicModeStatsWidget::_reset_filter);
    connect(_filter, &PeriodFilterBar::choice_changed, this, &GraphicModeStatsWidget::_reload);

    auto* recalc = new QPushButton(QString::fromUtf8("🔄 全件再計算"), _filter);
    recalc->setObjectName(QStringLiteral("btn_recalc"));
    recalc->setToolTip(QString::fromUtf8("全ソルブの統計を再計算します"));
    connect(recalc, &QPushButton::clicked, this, &GraphicModeStatsWidget::_recalculate_all);
    _filter->add_widget(recalc);
    _filter->add_stretch();
}

void GraphicModeStatsWidget::_build_bottom() {
    _bottom_splitter = new QSplitter(Qt::Horizontal, this);
    _bottom_splitter->setObjectName(QStringLiteral("graphic_stats_bottom_splitter"));

    _txt_stats = new StatsTextPanel(_bottom_splitter);
    connect(_txt_stats, &StatsTextPanel::value_clicked, this, &GraphicModeStatsWidget::_on_stat_link_clicked);

    _log_table = new SolveLogView(
        QStringLiteral("log_table"),
        {GRAPHIC_COLUMN_WIDTHS_KEY, std::vector<int>(std::begin(GRAPHIC_DEFAULT_COLUMN_WIDTHS), std::end(GRAPHIC_DEFAULT_COLUMN_WIDTHS)),
         GraphicSolveTableModel::COLUMN_COUNT, GraphicSolveTableModel::NUMBER},
        _bottom_splitter);
    _log_table->set_menu_builder([this] { return _build_context_menu(); });
    // Enter in the log narrows the period to the time span of the selected solves.
    connect(_log_table, &SolveLogView::enter_pressed, this, &GraphicModeStatsWidget::_period_from_selection);

    _bottom_splitter->addWidget(_txt_stats);
    _bottom_splitter->addWidget(_log_table);
}

// ---- tab contract

void GraphicModeStatsWidget::apply_theme(const Theme& theme) {
    _txt_stats->apply_theme(theme);
    _log_table->apply_theme(theme);
    // The graph reads dark_mode as it paints; the statistics text has its colours written
    // in, so it is written again from the rows already read.
    graph_widget->update();
    // _html_dark records the mode of the text on show, so a theme change that keeps the same
    // dark_mode does not cost a new calculation over all rows.
    if (_current_solves && SettingsManager::instance().dark_mode != _html_dark) _calc_stats();
}

// A tab change can reach both this method and showEvent. Whichever comes first reloads and clears
// the flag, and the other then does nothing.
void GraphicModeStatsWidget::tab_shown() {
    if (_needs_update) _reload();
}

void GraphicModeStatsWidget::showEvent(QShowEvent* event) {
    MainTab::showEvent(event);
    if (_needs_update) _reload();
}

// ---- reload

void GraphicModeStatsWidget::_reload() {
    // The new list is assigned only after the query and the period filter have succeeded. An
    // exception before that leaves the previous rows, log, statistics and graph in place; one
    // thrown later can leave the views partly updated.
    try {
        const QString source = _filter->value(_source_box).toString();
        const CubeSizeCode size = _filter->value(_size_box).toInt();
        const GraphicPeriod period = parse_graphic_period(_filter->start_text(), _filter->end_text());
        const GraphicSolveQuery q = graphic_solve_query(source, size);
        // A failed read prints its line and gives no rows.
        std::vector<GraphicSolveRow> rows =
            _db.get_graphic_solves(q.source, q.cube_size, q.session_name, q.exclude_benchmark);
        // The rows are moved through the period filter and then frozen as a shared const vector. A
        // reload swaps in a new vector and never changes the old one under a model that was given
        // it.
        _current_solves = std::make_shared<const std::vector<GraphicSolveRow>>(rows_within(std::move(rows), period));
        _update_log_table();
        _calc_stats();
        _update_graph();
    } catch (const std::exception& e) {
        console_line(std::string("[Graphic Stats] Error: ") + e.what());
    }
    // Cleared after a failure too, so a lasting error is printed once per request and not again
    // each time the page is shown.
    _needs_update = false;
}

void GraphicModeStatsWidget::_update_log_table() {
    const SettingsManager& settings = SettingsManager::instance();
    // Each reload makes a new model and proxy instead of resetting the old pair, so source row i
    // is always entry i of the _current_solves it was built from.
    auto* model = new GraphicSolveTableModel(_current_solves, color_setting(settings.dnf_color, "#FF5555"),
                                             color_setting(settings.plus2_color, "#FFAA00"), this);
    auto* proxy = new GraphicSolveSortProxy(this);
    proxy->setSourceModel(model);
    // Sorted before the view sees it: the view's own sort for the same indicator is then free.
    proxy->sort(GraphicSolveTableModel::NUMBER, Qt::DescendingOrder);
    _log_table->horizontalHeader()->setSortIndicator(GraphicSolveTableModel::NUMBER, Qt::DescendingOrder);

    // The old pair is kept until the view has switched to the new proxy, because the view still
    // uses it up to show_model. The proxy is then deleted before the model it reads from.
    GraphicSolveTableModel* old_model = _model;
    GraphicSolveSortProxy* old_proxy = _proxy;
    _model = model;
    _proxy = proxy;
    _log_table->show_model(proxy);
    delete old_proxy;
    delete old_model;
    _log_table->apply_column_widths();
    // An empty result has no row to select. Otherwise the selection starts on the top row, which
    // is the highest number under the descending sort.
    if (proxy->rowCount() > 0) {
        _log_table->scrollToTop();
        _log_table->selectRow(0);
    }
}

void GraphicModeStatsWidget::_calc_stats() {
    const SettingsManager& settings = SettingsManager::instance();
    const StatsHtmlOptions options{settings.dark_mode, settings.custom_stats_items};
    // Stored together with the text it describes; apply_theme compares it with the setting to
    // decide whether the text must be written again.
    _html_dark = settings.dark_mode;
    GraphicStats stats = calculate_graphic_stats(*_current_solves, options);
    // Highlights and text come from the same calculation and are replaced together, so a clicked
    // label is looked up among the row ids of the values on show.
    _stat_highlights = std::move(stats.highlights);
    _stats_html = std::move(stats.html);
    _txt_stats->setHtml(_stats_html);
}

void GraphicModeStatsWidget::_update_graph() {
    // Without rows the graph is given an empty set, which removes the curve or bars of the
    // previous filter.
    if (_current_solves->empty()) {
        graph_widget->set_lightweight_data({}, GraphMode::TIME_SERIES);
        return;
    }
    graph_widget->set_lightweight_data(graphic_graph_rows(*_current_solves),
                                       graph_mode_for_page(graph_options->currentIndex()));
}

// Builds a complete GraphSettings from the controls each time. The histogram page has its own
// range fields and auto-range box, so the mode is settled first and picks which set is read.
void GraphicModeStatsWidget::_update_graph_config() {
    const GraphMode mode = graph_mode_for_page(graph_options->currentIndex());
    const bool histogram = mode == GraphMode::HISTOGRAM;
    GraphSettings s;
    s.mode = mode;
    s.show_ao5 = chk_ao5->isChecked();
    s.show_ao12 = chk_ao12->isChecked();
    s.show_mean = chk_mean->isChecked();
    s.outlier = chk_outlier->isChecked();
    s.auto_range = histogram ? chk_hist_auto_range->isChecked() : chk_auto_range->isChecked();
    // A field that does not read as a number leaves its value as it was.
    s.min_val = graph_field_number(histogram ? edit_hist_min : edit_min);
    s.max_val = graph_field_number(histogram ? edit_hist_max : edit_max);
    // A width of zero or less asks for automatic bins: 0 sets auto_bin, while 0.5 sets a fixed bin
    // width of 0.5 and clears it.
    if (const auto width = graph_field_number(edit_bin_width)) {
        s.bin_width = *width;
        s.auto_bin = *width <= 0.0;
    }
    // Recomputes the held rows with their own mean, and repaints.
    graph_widget->set_graph_settings(s);
}

// ---- filter

void GraphicModeStatsWidget::_reset_filter() {
    _filter->clear_period();
    _reload();
}

void GraphicModeStatsWidget::_recalculate_all() {
    _filter->clear_period();
    // One reload for both changes.
    _filter->set_index_quietly(_source_box, 0);
    _reload();
    prompts().information(this, QString::fromUtf8("再計算完了"), QString::fromUtf8("全件の統計を再計算しました。"));
}

// Selected rows arrive in view order, which follows the sorted column and not time, so the
// earliest and latest timestamps are searched for. A single selected row gives the same start and
// end.
void GraphicModeStatsWidget::_period_from_selection() {
    const std::vector<int> rows = selected_rows();
    if (rows.empty()) return;
    double first = current_solves()[static_cast<std::size_t>(rows.front())].timestamp;
    double last = first;
    for (const int r : rows) {
        const double ts = current_solves()[static_cast<std::size_t>(r)].timestamp;
        first = std::min(first, ts);
        last = std::max(last, ts);
    }
    _filter->set_period(period_field_text(first), period_field_text(last));
    _reload();
}

// ---- statistics links

void GraphicModeStatsWidget::_on_stat_link_clicked(const std::string& label) {
    // A label may be unknown, or known without rows behind it, as for a best window that was not
    // found; the click then leaves the selection alone. _proxy is null until the first reload.
    const auto it = _stat_highlights.find(label);
    if (it == _stat_highlights.end() || !it->second || it->second->empty() || !_proxy) return;
    const std::unordered_set<std::int64_t> ids(it->second->begin(), it->second->end());

    // The few rows behind a value are found in the list and then placed in the view.
    std::vector<int> view_rows;
    const std::vector<GraphicSolveRow>& rows = current_solves();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!ids.count(rows[i].id)) continue;
        const QModelIndex at = _proxy->mapFromSource(_model->index(static_cast<int>(i), 0));
        if (at.isValid()) view_rows.push_back(at.row());
    }
    // List order and view order can run opposite ways: in a ten-row log shown in reverse, list
    // rows 0, 1, 2 map to view rows 9, 8, 7 and are sorted to 7, 8, 9 here.
    std::sort(view_rows.begin(), view_rows.end());
    _log_table->clearSelection();
    _log_table->select_rows_centred(view_rows);
}

// ---- log actions

std::vector<int> GraphicModeStatsWidget::selected_rows() const {
    // Before the first reload there is no proxy, hence no selection. The results index
    // current_solves() directly and are valid only until the next reload replaces that list.
    if (!_proxy) return {};
    const std::vector<int> view_rows = _log_table->selected_view_rows();
    std::vector<int> out;
    out.reserve(view_rows.size());
    for (const int r : view_rows) {
        const QModelIndex source = _proxy->mapToSource(_proxy->index(r, 0));
        if (source.isValid()) out.push_back(source.row());
    }
    return out;
}

std::vector<std::int64_t> GraphicModeStatsWidget::_selected_ids() const {
    std::vector<std::int64_t> ids;
    for (const int r : selected_rows()) ids.push_back(current_solves()[static_cast<std::size_t>(r)].id);
    return ids;
}

// The actions look up the selection when they are triggered, not when the menu is built. With
// nothing selected the menu comes back without actions.
QMenu* GraphicModeStatsWidget::_build_context_menu() {
    auto* menu = new QMenu(this);
    if (selected_rows().empty()) return menu;
    menu->addAction(QStringLiteral("Copy Scramble"), this, &GraphicModeStatsWidget::_copy_scramble);
    menu->addAction(QStringLiteral("Copy Reverse Scramble"), this, &GraphicModeStatsWidget::_copy_reverse_scramble);
    menu->addSeparator();
    QMenu* status = menu->addMenu(QStringLiteral("Status"));
    status->addAction(QStringLiteral("OK"), this, [this] { _set_status(static_cast<int>(GraphicPenalty::OK)); });
    status->addAction(QStringLiteral("+2"), this, [this] { _set_status(static_cast<int>(GraphicPenalty::PLUS_2)); });
    status->addAction(QStringLiteral("DNF"), this, [this] { _set_status(static_cast<int>(GraphicPenalty::DNF)); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Delete"), this, &GraphicModeStatsWidget::_delete_selected);
    return menu;
}

void GraphicModeStatsWidget::_copy_scramble() {
    // Scrambles are joined one per line in view order. Rows without one are skipped, and if none
    // is left the clipboard keeps its content.
    QStringList scrambles;
    for (const int r : selected_rows()) {
        const std::string& s = current_solves()[static_cast<std::size_t>(r)].scramble;
        if (!s.empty()) scrambles.append(QString::fromStdString(s));
    }
    if (scrambles.isEmpty()) return;
    QGuiApplication::clipboard()->setText(scrambles.join(QLatin1Char('\n')));
}

void GraphicModeStatsWidget::_copy_reverse_scramble() {
    // Takes the first selected row in view order alone, unlike the plain copy, which covers the
    // whole selection.
    const std::vector<int> rows = selected_rows();
    if (rows.empty()) return;
    const std::string& s = current_solves()[static_cast<std::size_t>(rows.front())].scramble;
    if (s.empty()) return;
    QGuiApplication::clipboard()->setText(QString::fromStdString(NxNCubeModel::get_reverse_scramble(s)));
}

void GraphicModeStatsWidget::_set_status(int graphic_penalty) {
    const std::vector<std::int64_t> ids = _selected_ids();
    if (ids.empty()) return;
    // One transaction: the store has printed what went wrong, and no row changed.
    if (!_db.update_graphic_solves_penalty(ids, graphic_penalty))
        prompts().warning(this, QStringLiteral("Error"), QStringLiteral("The status could not be changed."));
    // Runs after a failed write as well, so the log shows what the database holds.
    _reload();
}

void GraphicModeStatsWidget::_delete_selected() {
    // The ids are collected before the question is asked, so the rows deleted are the ones counted
    // in it, even if the selection changes while the box is open.
    const std::vector<std::int64_t> ids = _selected_ids();
    if (ids.empty()) return;
    const auto answer = prompts().question(this, QStringLiteral("Delete"),
                                           QStringLiteral("Delete %1 solve(s)?").arg(ids.size()),
                                           QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    if (!_db.delete_graphic_solves(ids))
        prompts().warning(this, QStringLiteral("Error"), QStringLiteral("The solves could not be deleted."));
    _reload();
}

}  // namespace korvane
