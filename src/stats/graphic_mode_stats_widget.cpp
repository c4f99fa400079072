#include "stats/graphic_mode_stats_widget.h"

#include "core/console.h"
#include "core/settings_manager.h"
#include "puzzle/nxn_cube_model.h"
#include "stats/graph_model.h"
#include "stats/graphic_solve_table_model.h"
#include "stats/graphic_stats_filter.h"
#include "stats/performance_graph_widget.h"
#include "stats/stats_calculator.h"
#include "stats/stats_period.h"
#include "storage/database_manager.h"
#include "widgets/fitted_text.h"
#include "widgets/prompts.h"
#include "widgets/themes.h"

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
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <unordered_set>

namespace korvane {

namespace {

constexpr const char* MAIN_SPLITTER_KEY = "graphic_stats_main";
constexpr const char* BOTTOM_SPLITTER_KEY = "graphic_stats_bottom";
constexpr const char* COLUMN_WIDTHS_KEY = "graphic_stats_log_table";
// The last column stretches; these are the first five.
constexpr int DEFAULT_COLUMN_WIDTHS[] = {60, 80, 70, 100, 500};

struct Choice {
    const char* text;
    const char* value;
};
constexpr Choice SOURCE_CHOICES[] = {
    {"All (excl. Benchmark)", "all_excl_bench"},
    {"Graphic Mode (Solo)", "solo"},
    {"Online Mode", "online"},
    {"Benchmark", "benchmark"},
};

struct SizeChoice {
    const char* text;
    CubeSizeCode value;
};
constexpr SizeChoice SIZE_CHOICES[] = {
    {"2x2", 2},       {"3x3", 3},       {"4x4", 4},     {"5x5", 5},        {"6x6", 6},
    {"7x7", 7},       {"Square-1", -1}, {"Skewb", -2},  {"Pyraminx", -3},  {"All Sizes", 0},
};

QColor color_setting(const std::string& value, const char* fallback) {
    QColor c(QString::fromStdString(value));
    return c.isValid() ? c : QColor(QString::fromLatin1(fallback));
}


// Two stored splitter sizes, or nothing when the entry is missing or odd.
std::vector<int> stored_splitter_sizes(const char* key) {
    std::vector<int> sizes;
    const auto& stored = SettingsManager::instance().splitter_sizes;
    if (!stored.is_object() || !stored.contains(key) || !stored[key].is_array()) return sizes;
    for (const auto& v : stored[key])
        if (v.is_number_integer() && v.get<long long>() >= 0 && v.get<long long>() <= 100000)
            sizes.push_back(v.get<int>());
    if (sizes.size() != 2) sizes.clear();
    return sizes;
}

// Whole rows of a view, runs of consecutive rows joined into one range.
QItemSelection selection_of_rows(const QAbstractItemModel& model, const std::vector<int>& sorted_rows) {
    QItemSelection selection;
    const int last_column = model.columnCount() - 1;
    for (std::size_t i = 0; i < sorted_rows.size();) {
        std::size_t j = i;
        while (j + 1 < sorted_rows.size() && sorted_rows[j + 1] == sorted_rows[j] + 1) ++j;
        selection.select(model.index(sorted_rows[i], 0), model.index(sorted_rows[j], last_column));
        i = j + 1;
    }
    return selection;
}

}  // namespace

GraphicModeStatsWidget::GraphicModeStatsWidget(DatabaseManager& db, QWidget* parent)
    : MainTab(parent), db_manager(db), _current_solves(std::make_shared<const std::vector<GraphicSolveRow>>()) {
    setObjectName(QStringLiteral("tab_graphic_stats"));
    _init_ui();
}

GraphicModeStatsWidget::~GraphicModeStatsWidget() = default;

// ---- building

void GraphicModeStatsWidget::_init_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_build_top_bar());
    main_splitter = new QSplitter(Qt::Vertical, this);
    main_splitter->setObjectName(QStringLiteral("graphic_stats_main_splitter"));
    main_splitter->addWidget(_build_graph_area());
    _build_bottom();
    main_splitter->addWidget(bottom_splitter);
    layout->addWidget(main_splitter, 1);

    for (auto [splitter, key, fallback] :
         {std::tuple{main_splitter, MAIN_SPLITTER_KEY, std::vector<int>{300, 400}},
          std::tuple{bottom_splitter, BOTTOM_SPLITTER_KEY, std::vector<int>{200, 600}}}) {
        std::vector<int> sizes = stored_splitter_sizes(key);
        if (sizes.empty()) sizes = fallback;
        splitter->setSizes(QList<int>(sizes.begin(), sizes.end()));
        QSplitter* s = splitter;
        const char* k = key;
        connect(splitter, &QSplitter::splitterMoved, this, [this, s, k] { _store_splitter_sizes(s, k); });
    }
}

QWidget* GraphicModeStatsWidget::_build_top_bar() {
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
    connect(btn_apply, &QPushButton::clicked, this, &GraphicModeStatsWidget::_reload);
    connect(btn_reset, &QPushButton::clicked, this, &GraphicModeStatsWidget::_reset_filter);
    row->addWidget(period);

    auto* source_box = new QGroupBox(QStringLiteral("Session"), bar);
    auto* source_row = new QHBoxLayout(source_box);
    combo_source = new QComboBox(source_box);
    combo_source->setObjectName(QStringLiteral("combo_source"));
    for (const Choice& c : SOURCE_CHOICES)
        combo_source->addItem(QString::fromLatin1(c.text), QString::fromLatin1(c.value));
    source_row->addWidget(combo_source);
    connect(combo_source, &QComboBox::currentIndexChanged, this, &GraphicModeStatsWidget::_reload);
    row->addWidget(source_box);

    auto* size_box = new QGroupBox(QStringLiteral("Cube Size"), bar);
    auto* size_row = new QHBoxLayout(size_box);
    combo_size = new QComboBox(size_box);
    combo_size->setObjectName(QStringLiteral("combo_size"));
    for (const SizeChoice& c : SIZE_CHOICES) combo_size->addItem(QString::fromLatin1(c.text), c.value);
    // Always 3x3 at start: this page does not remember its size.
    combo_size->setCurrentIndex(combo_size->findData(3));
    size_row->addWidget(combo_size);
    connect(combo_size, &QComboBox::currentIndexChanged, this, &GraphicModeStatsWidget::_reload);
    row->addWidget(size_box);

    btn_recalc = new QPushButton(QString::fromUtf8("🔄 全件再計算"), bar);
    btn_recalc->setObjectName(QStringLiteral("btn_recalc"));
    btn_recalc->setToolTip(QString::fromUtf8("全ソルブの統計を再計算します"));
    connect(btn_recalc, &QPushButton::clicked, this, &GraphicModeStatsWidget::_recalculate_all);
    row->addWidget(btn_recalc);
    row->addStretch(1);
    return bar;
}

QWidget* GraphicModeStatsWidget::_build_graph_area() {
    return build_graph_area(this, *this, [this] { _update_graph_config(); });
}

void GraphicModeStatsWidget::_build_bottom() {
    bottom_splitter = new QSplitter(Qt::Horizontal, this);
    bottom_splitter->setObjectName(QStringLiteral("graphic_stats_bottom_splitter"));

    txt_stats = new QTextBrowser(bottom_splitter);
    txt_stats->setObjectName(QStringLiteral("txt_stats"));
    // A click on a value selects its solves instead of following the link.
    txt_stats->setOpenLinks(false);
    txt_stats->setOpenExternalLinks(false);
    connect(txt_stats, &QTextBrowser::anchorClicked, this, &GraphicModeStatsWidget::_on_stat_link_clicked);

    log_table = new QTableView(bottom_splitter);
    log_table->setObjectName(QStringLiteral("log_table"));
    log_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    log_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    log_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    log_table->verticalHeader()->setVisible(false);
    QHeaderView* header = log_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    log_table->setWordWrap(false);
    log_table->setTextElideMode(Qt::ElideNone);
    log_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    header->setSortIndicator(GraphicSolveTableModel::NUMBER, Qt::DescendingOrder);
    header->setSortIndicatorShown(true);
    log_table->setSortingEnabled(true);
    log_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(log_table, &QWidget::customContextMenuRequested, this, &GraphicModeStatsWidget::_show_context_menu);
    connect(header, &QHeaderView::sectionResized, this, [this] {
        if (!_applying_widths) _store_column_widths();
    });
    log_table->installEventFilter(this);

    bottom_splitter->addWidget(txt_stats);
    bottom_splitter->addWidget(log_table);
}

// ---- tab contract

void GraphicModeStatsWidget::apply_theme(const Theme& theme) {
    const bool light = theme.kind == ThemeKind::LIGHT;
    const bool colored = theme.kind == ThemeKind::COLORED;
    auto color = [&](const char* key, const char* dark, const char* light_value) {
        return colored ? theme.color(key) : QString::fromLatin1(light ? light_value : dark);
    };
    txt_stats->setStyleSheet(QStringLiteral("background: %1; padding: 5px; border: none; color: %2;")
                                 .arg(color("stats_bg", "#222", "white"), color("text", "white", "#333")));
    log_table->setStyleSheet(table_style(theme.kind, theme.colors));
    // The graph reads dark_mode as it paints; the statistics text has its colours written
    // in, so it is written again from the rows already read.
    graph_widget->update();
    if (_current_solves && SettingsManager::instance().dark_mode != _html_dark) _calc_stats();
}

void GraphicModeStatsWidget::tab_shown() {
    if (_needs_update) _reload();
}

void GraphicModeStatsWidget::showEvent(QShowEvent* event) {
    MainTab::showEvent(event);
    if (_needs_update) _reload();
}

// ---- reload

void GraphicModeStatsWidget::_reload() {
    try {
        const QString source = combo_source->currentData().toString();
        const CubeSizeCode size = combo_size->currentData().toInt();
        const GraphicPeriod period = parse_graphic_period(edit_start->text(), edit_end->text());
        const GraphicSolveQuery q = graphic_solve_query(source, size);
        // A failed read prints its line and gives no rows.
        std::vector<GraphicSolveRow> rows =
            db_manager.get_graphic_solves(q.source, q.cube_size, q.session_name, q.exclude_benchmark);
        _current_solves = std::make_shared<const std::vector<GraphicSolveRow>>(rows_within(std::move(rows), period));
        _update_log_table();
        _calc_stats();
        _update_graph();
    } catch (const std::exception& e) {
        console_line(std::string("[Graphic Stats] Error: ") + e.what());
    }
    _needs_update = false;
}

void GraphicModeStatsWidget::_update_log_table() {
    const SettingsManager& settings = SettingsManager::instance();
    auto* model = new GraphicSolveTableModel(_current_solves, color_setting(settings.dnf_color, "#FF5555"),
                                             color_setting(settings.plus2_color, "#FFAA00"), this);
    auto* proxy = new GraphicSolveSortProxy(this);
    proxy->setSourceModel(model);
    // Sorted before the view sees it: the view's own sort for the same indicator is then free.
    proxy->sort(GraphicSolveTableModel::NUMBER, Qt::DescendingOrder);
    log_table->horizontalHeader()->setSortIndicator(GraphicSolveTableModel::NUMBER, Qt::DescendingOrder);

    GraphicSolveTableModel* old_model = _model;
    GraphicSolveSortProxy* old_proxy = _proxy;
    QItemSelectionModel* old_selection = log_table->selectionModel();
    _model = model;
    _proxy = proxy;
    log_table->setModel(proxy);
    delete old_selection;
    delete old_proxy;
    delete old_model;
    _apply_column_widths();
    if (proxy->rowCount() > 0) {
        log_table->scrollToTop();
        log_table->selectRow(0);
    }
}

void GraphicModeStatsWidget::_calc_stats() {
    const SettingsManager& settings = SettingsManager::instance();
    const StatsHtmlOptions options{settings.dark_mode, settings.custom_stats_items};
    _html_dark = settings.dark_mode;
    GraphicStats stats = calculate_graphic_stats(*_current_solves, options);
    stat_highlights = std::move(stats.highlights);
    _stats_html = std::move(stats.html);
    txt_stats->setHtml(_stats_html);
}

void GraphicModeStatsWidget::_update_graph() {
    if (_current_solves->empty()) {
        graph_widget->set_lightweight_data({}, GraphMode::TIME_SERIES);
        return;
    }
    graph_widget->set_lightweight_data(graphic_graph_rows(*_current_solves),
                                       graph_mode_for_page(graph_options->currentIndex()));
}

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
    if (const auto width = graph_field_number(edit_bin_width)) {
        s.bin_width = *width;
        s.auto_bin = *width <= 0.0;
    }
    // Recomputes the held rows with their own mean, and repaints.
    graph_widget->set_graph_settings(s);
}

// ---- settings

void GraphicModeStatsWidget::_apply_column_widths() {
    std::vector<int> widths(std::begin(DEFAULT_COLUMN_WIDTHS), std::end(DEFAULT_COLUMN_WIDTHS));
    const auto& stored = SettingsManager::instance().column_widths;
    if (stored.is_object() && stored.contains(COLUMN_WIDTHS_KEY) && stored[COLUMN_WIDTHS_KEY].is_array() &&
        stored[COLUMN_WIDTHS_KEY].size() >= GraphicSolveTableModel::COLUMN_COUNT) {
        std::vector<int> read;
        for (const auto& w : stored[COLUMN_WIDTHS_KEY])
            if (w.is_number_integer() && w.get<long long>() > 0 && w.get<long long>() <= 100000)
                read.push_back(w.get<int>());
        if (read.size() >= static_cast<std::size_t>(GraphicSolveTableModel::COLUMN_COUNT)) widths = read;
    }
    _applying_widths = true;
    for (int i = 0; i < GraphicSolveTableModel::COLUMN_COUNT && i < static_cast<int>(widths.size()); ++i)
        log_table->setColumnWidth(i, widths[static_cast<std::size_t>(i)]);
    // "#" runs up to the row count.
    if (log_table->model()) widen_to_fit_number(*log_table, 0, log_table->model()->rowCount());
    _applying_widths = false;
}

void GraphicModeStatsWidget::_store_column_widths() {
    const QHeaderView* header = log_table->horizontalHeader();
    if (header->count() < GraphicSolveTableModel::COLUMN_COUNT) return;
    nlohmann::ordered_json widths = nlohmann::ordered_json::array();
    for (int i = 0; i < GraphicSolveTableModel::COLUMN_COUNT; ++i) widths.push_back(header->sectionSize(i));
    SettingsManager& settings = SettingsManager::instance();
    if (!settings.column_widths.is_object()) settings.column_widths = nlohmann::ordered_json::object();
    settings.column_widths[COLUMN_WIDTHS_KEY] = std::move(widths);
    settings.save_settings();
}

void GraphicModeStatsWidget::_store_splitter_sizes(const QSplitter* splitter, const char* key) {
    nlohmann::ordered_json sizes = nlohmann::ordered_json::array();
    for (int size : splitter->sizes()) sizes.push_back(size);
    SettingsManager& settings = SettingsManager::instance();
    if (!settings.splitter_sizes.is_object()) settings.splitter_sizes = nlohmann::ordered_json::object();
    settings.splitter_sizes[key] = std::move(sizes);
    settings.save_settings();
}

// ---- filter

void GraphicModeStatsWidget::_reset_filter() {
    edit_start->clear();
    edit_end->clear();
    _reload();
}

void GraphicModeStatsWidget::_recalculate_all() {
    edit_start->clear();
    edit_end->clear();
    {
        // One reload for both changes.
        const QSignalBlocker block(combo_source);
        combo_source->setCurrentIndex(0);
    }
    _reload();
    prompts().information(this, QString::fromUtf8("再計算完了"), QString::fromUtf8("全件の統計を再計算しました。"));
}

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
    edit_start->setText(period_field_text(first));
    edit_end->setText(period_field_text(last));
    _reload();
}

bool GraphicModeStatsWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == log_table && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            _period_from_selection();
            return true;
        }
    }
    return MainTab::eventFilter(watched, event);
}

// ---- statistics links

void GraphicModeStatsWidget::_on_stat_link_clicked(const QUrl& url) {
    QString target = url.scheme().isEmpty() ? url.toString(QUrl::FullyEncoded) : url.path(QUrl::FullyEncoded);
    while (target.startsWith(QLatin1Char('/'))) target.remove(0, 1);
    const std::string label = StatsCalculator::label_from_stat_link(target);
    const auto it = stat_highlights.find(label);
    if (it == stat_highlights.end() || !it->second || it->second->empty() || !_proxy) return;
    const std::unordered_set<std::int64_t> ids(it->second->begin(), it->second->end());

    // The few rows behind a value are found in the list and then placed in the view.
    std::vector<int> view_rows;
    const std::vector<GraphicSolveRow>& rows = current_solves();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!ids.count(rows[i].id)) continue;
        const QModelIndex at = _proxy->mapFromSource(_model->index(static_cast<int>(i), 0));
        if (at.isValid()) view_rows.push_back(at.row());
    }
    std::sort(view_rows.begin(), view_rows.end());
    log_table->selectionModel()->clearSelection();
    if (view_rows.empty()) return;

    QPointer<GraphicSolveSortProxy> proxy = _proxy;
    log_table->scrollTo(proxy->index(view_rows.front(), 0), QAbstractItemView::PositionAtCenter);
    QCoreApplication::processEvents();
    // A reload meanwhile has replaced the rows.
    if (proxy != _proxy) return;
    QItemSelectionModel* selection = log_table->selectionModel();
    selection->setCurrentIndex(proxy->index(view_rows.front(), 0), QItemSelectionModel::NoUpdate);
    selection->select(selection_of_rows(*proxy, view_rows), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    log_table->setFocus();
    log_table->viewport()->update();
}

// ---- log actions

std::vector<int> GraphicModeStatsWidget::selected_rows() const {
    if (!_proxy || !log_table->selectionModel()) return {};
    // Read from the ranges, so a selection of every row costs no index per cell.
    std::vector<int> view_rows;
    for (const QItemSelectionRange& range : log_table->selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r) view_rows.push_back(r);
    std::sort(view_rows.begin(), view_rows.end());
    view_rows.erase(std::unique(view_rows.begin(), view_rows.end()), view_rows.end());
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

void GraphicModeStatsWidget::_show_context_menu(const QPoint& pos) {
    if (selected_rows().empty()) return;
    QMenu* menu = _build_context_menu();
    menu->exec(log_table->viewport()->mapToGlobal(pos));
    delete menu;
}

void GraphicModeStatsWidget::_copy_scramble() {
    QStringList scrambles;
    for (const int r : selected_rows()) {
        const std::string& s = current_solves()[static_cast<std::size_t>(r)].scramble;
        if (!s.empty()) scrambles.append(QString::fromStdString(s));
    }
    if (scrambles.isEmpty()) return;
    QGuiApplication::clipboard()->setText(scrambles.join(QLatin1Char('\n')));
}

void GraphicModeStatsWidget::_copy_reverse_scramble() {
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
    if (!db_manager.update_graphic_solves_penalty(ids, graphic_penalty))
        prompts().warning(this, QStringLiteral("Error"), QStringLiteral("The status could not be changed."));
    _reload();
}

void GraphicModeStatsWidget::_delete_selected() {
    const std::vector<std::int64_t> ids = _selected_ids();
    if (ids.empty()) return;
    const auto answer = prompts().question(this, QStringLiteral("Delete"),
                                           QStringLiteral("Delete %1 solve(s)?").arg(ids.size()),
                                           QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    if (!db_manager.delete_graphic_solves(ids))
        prompts().warning(this, QStringLiteral("Error"), QStringLiteral("The solves could not be deleted."));
    _reload();
}

}  // namespace korvane
