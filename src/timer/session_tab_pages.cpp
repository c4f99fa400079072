#include "timer/session_tab_pages.h"

#include "core/number_range.h"
#include "core/settings_manager.h"
#include "timer/session_solves.h"
#include "widgets/fitted_text.h"
#include "widgets/plain_tool_tip.h"

#include <QFontMetrics>

#include <QHeaderView>
#include <QStyle>
#include <QTabBar>
#include <QTableView>

#include <algorithm>
#include <optional>

namespace korvane {

namespace {

constexpr int WIDTH_COLUMNS = 5;

// Tab texts treat '&' as a mnemonic marker; names are shown as they are, cut to the
// width of a tab so that one long name leaves room for the others.
QString tab_label(const QString& name, const QFontMetrics& metrics) {
    QString label = metrics.elidedText(name, Qt::ElideRight, SessionTabPages::MAX_TAB_TEXT_WIDTH);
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

}  // namespace

const std::vector<int>& SessionTabPages::DEFAULT_COLUMN_WIDTHS() {
    static const std::vector<int> widths{50, 130, 70, 50, 190};
    return widths;
}

SessionTabPages::SessionTabPages(const SessionSolves& solves, QWidget* parent) : QTabWidget(parent), _solves(solves) {
    setObjectName(QStringLiteral("session_tabs"));
    setTabsClosable(true);
    setMovable(true);
    // A timer, not a queued call: the event loop hands out queued calls before the
    // input that came meanwhile, timers after it, so the window answers between pages.
    _stale_turn.setSingleShot(true);
    _stale_turn.setInterval(0);
    connect(&_stale_turn, &QTimer::timeout, this, &SessionTabPages::_reload_next_stale);
}

// ---- pages

SessionTabPages::Records SessionTabPages::_records_for(const QString& name) const {
    return name == QLatin1String(CUMULATIVE) ? _solves.cumulative_records() : _solves.session_records(name);
}

void SessionTabPages::_show_records(QTableView* view, const QString& name, Records records) {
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
    auto* model =
        new SolveTableModel(_solves.shared_rows(), std::move(records), SolveTableModel::SESSION_HEADERS(), false);
    // Before the full load the file's older solves count in the numbers and the panel.
    if (const OlderSolvesPtr older = _solves.older_solves()) {
        const std::string session = name == QLatin1String(CUMULATIVE) ? std::string() : name.toStdString();
        model->set_older_solves([older, session](std::optional<CubeSizeCode> size) { return older->of(session, size); });
    }
    model->setParent(view);
    view->setModel(model);
    if (newest) model->append_record(*newest);
}

int SessionTabPages::add_page(const QString& name) {
    auto* view = new QTableView;
    _show_records(view, name, _records_for(name));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view->horizontalHeader()->setStretchLastSection(true);
    view->verticalHeader()->hide();
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    view->setStyleSheet(table_style(SettingsManager::instance().dark_mode));
    _apply_column_widths(view);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& pos) { _on_context_menu(view, pos); });
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, &SessionTabPages::_on_section_resized);

    const int index = addTab(view, QString());
    _show_name(index, name);
    if (name == QLatin1String(CUMULATIVE)) {
        QTabBar* bar = tabBar();
        const auto side = static_cast<QTabBar::ButtonPosition>(
            bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
        bar->setTabButton(index, side, nullptr);
    }
    return index;
}

void SessionTabPages::remove_page(QWidget* page) {
    _drop_stale(page);
    removeTab(indexOf(page));
    page->deleteLater();
}

void SessionTabPages::rename_page(int index, const QString& name) {
    // A stale page would show its solves under the old name.
    _reload_stale_pages();
    _show_name(index, name);
}

void SessionTabPages::_show_name(int index, const QString& name) {
    const QString label = tab_label(name, tabBar()->fontMetrics());
    setTabText(index, label);
    // A cut name is read whole in the tab's tool tip.
    const bool cut = QString(label).replace(QStringLiteral("&&"), QStringLiteral("&")) != name;
    setTabToolTip(index, cut ? plain_tool_tip(name) : QString());
    tabBar()->setTabData(index, name);
}

void SessionTabPages::reload_page(int index) {
    QTableView* view = view_at(index);
    if (!view) return;
    QAbstractItemModel* old_model = view->model();
    QItemSelectionModel* old_selection = view->selectionModel();
    _show_records(view, name_at(index), _records_for(name_at(index)));
    // A new model resets the header's sections.
    _apply_column_widths(view);
    // Later: a caller up the stack may still hold the old model.
    if (old_selection) old_selection->deleteLater();
    if (old_model) old_model->deleteLater();
    // Last: the last stale page's list tells that the full load has landed.
    _drop_stale(view);
}

void SessionTabPages::reload_all_pages() {
    const int current = currentIndex();
    for (int i = 0; i < count(); ++i)
        if (i != current && !_is_stale(widget(i))) _stale.emplace_back(widget(i));
    reload_page(current);
    if (!_stale.empty()) _stale_turn.start();
}

bool SessionTabPages::_is_stale(const QWidget* page) const {
    return page && std::any_of(_stale.begin(), _stale.end(), [page](const QPointer<QWidget>& p) { return p == page; });
}

void SessionTabPages::_drop_stale(const QWidget* page) {
    if (_stale.empty()) return;
    // A page closed meanwhile leaves an entry with no list to make.
    std::erase_if(_stale, [this, page](const QPointer<QWidget>& p) { return !p || p == page || indexOf(p) < 0; });
    if (_stale.empty()) emit stale_pages_reloaded();
}

void SessionTabPages::_reload_next_stale() {
    _drop_stale(nullptr);
    if (_stale.empty()) return;  // given their lists meanwhile, or closed
    const QPointer<QWidget> next = _stale.front();
    reload_page(indexOf(next));
    _drop_stale(next);
    if (!_stale.empty()) _stale_turn.start();
}

void SessionTabPages::_reload_stale_pages() {
    _drop_stale(nullptr);
    while (!_stale.empty()) {
        const QPointer<QWidget> next = _stale.front();
        reload_page(indexOf(next));
        _drop_stale(next);
    }
}

QString SessionTabPages::name_at(int index) const {
    if (index < 0 || index >= count()) return {};
    return tabBar()->tabData(index).toString();
}

int SessionTabPages::find(const QString& name) const {
    for (int i = 0; i < count(); ++i)
        if (name_at(i) == name) return i;
    return -1;
}

std::vector<std::string> SessionTabPages::session_names() const {
    std::vector<std::string> names;
    for (int i = 0; i < count(); ++i) {
        const QString name = name_at(i);
        if (name != QLatin1String(CUMULATIVE)) names.push_back(name.toStdString());
    }
    return names;
}

QTableView* SessionTabPages::view_at(int index) const { return qobject_cast<QTableView*>(widget(index)); }

SolveTableModel* SessionTabPages::model_at(int index) const {
    QTableView* view = view_at(index);
    return view ? qobject_cast<SolveTableModel*>(view->model()) : nullptr;
}

// ---- rows

void SessionTabPages::show_new_record(int index, std::uint32_t record) {
    SolveTableModel* model = model_at(index);
    if (!model) return;
    if (_is_stale(widget(index))) {
        // Its list of the new rows, made now, holds the record already.
        reload_page(index);
    } else {
        model->append_record(record);
    }
    view_at(index)->scrollToTop();
}

void SessionTabPages::remove_record(std::size_t record) {
    // The record is one of the new rows, already marked removed in them.
    _reload_stale_pages();
    for (int i = 0; i < count(); ++i)
        if (SolveTableModel* m = model_at(i)) m->remove_record(record);
}

void SessionTabPages::redraw_all() {
    _reload_stale_pages();
    for (int i = 0; i < count(); ++i)
        if (SolveTableModel* m = model_at(i)) m->refresh_all();
}

void SessionTabPages::_on_context_menu(QTableView* view, const QPoint& pos) {
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid()) return;
    emit row_menu_requested(indexOf(view), index.row(), view->viewport()->mapToGlobal(pos));
}

// ---- column widths

void SessionTabPages::_apply_column_widths(QTableView* view) {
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

void SessionTabPages::_on_section_resized() {
    if (_applying_widths) return;
    // The current page's widths are the ones kept.
    QTableView* view = view_at(currentIndex());
    if (!view) return;
    nlohmann::ordered_json widths = nlohmann::ordered_json::array();
    for (int i = 0; i < WIDTH_COLUMNS && i < view->horizontalHeader()->count(); ++i)
        widths.push_back(view->horizontalHeader()->sectionSize(i));
    auto& stored = SettingsManager::instance().column_widths;
    if (!stored.is_object()) stored = nlohmann::ordered_json::object();
    stored[COLUMN_WIDTHS_KEY] = std::move(widths);
    emit column_widths_changed();
}

}  // namespace korvane
