#include "algdb/algorithm_database_tab.h"

#include "algdb/alg_color_delegate.h"
#include "algdb/alg_color_edit_dialog.h"
#include "algdb/alg_collection_file.h"
#include "algdb/alg_database_tree_widget.h"
#include "algdb/alg_list_editing.h"
#include "algdb/alg_phase_descriptions.h"
#include "algdb/alg_thumbnail_widget.h"
#include "algdb/alg_top_page_guide.h"
#include "algdb/builtin_algorithms.h"
#include "algdb/case_start_state.h"
#include "algdb/move_colors.h"
#include "core/console.h"
#include "core/db_error.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "storage/database_manager.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"
#include "widgets/prompts.h"
#include "storage/algorithm_store.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include <map>
#include <memory>
#include <stdexcept>
#include <tuple>

namespace korvane {

namespace {

void show_all(QTreeWidgetItem* node) {
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        child->setHidden(false);
        show_all(child);
    }
}

}  // namespace

AlgorithmDatabaseTab::AlgorithmDatabaseTab(DatabaseManager* db, QWidget* parent) : MainTab(parent), db_replay(db) {
    if (db_replay) {
        // A store that cannot be seeded leaves the tab usable with what it holds.
        try {
            _ensure_default_data();
        } catch (const std::exception& e) {
            console_line(std::string("[AlgDB] Seeding the built-in algorithms failed: ") + e.what());
        }
    }
    _init_ui();
    _show_top_page();
}

std::vector<AlgCollectionRecord> AlgorithmDatabaseTab::_get_default_algorithms() { return builtin_algorithms(); }

void AlgorithmDatabaseTab::_ensure_default_data() {
    if (!db_replay) return;
    const std::vector<AlgCollectionRecord> builtin = _get_default_algorithms();
    if (builtin.empty()) return;
    // One count per category: a category decided once keeps that decision for
    // every later list that names it (5x5+ ep has two).
    std::map<std::tuple<std::string, std::string, std::string>, bool> seed;
    std::vector<AlgCollectionRecord> collected;
    for (const AlgCollectionRecord& r : builtin) {
        const auto key = std::make_tuple(r.cube_size, r.method, r.category);
        auto it = seed.find(key);
        if (it == seed.end())
            it = seed.emplace(key, db_replay->alg_count(r.cube_size, r.method, r.category, "default") == 0).first;
        if (it->second) collected.push_back(r);
    }
    if (!collected.empty()) db_replay->alg_bulk_insert(collected, "default");
}

void AlgorithmDatabaseTab::_init_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);

    algdb_outer_splitter = new QSplitter(Qt::Vertical, this);
    algdb_outer_splitter->setObjectName(QStringLiteral("algdb_outer_splitter"));
    algdb_outer_splitter->setOpaqueResize(true);
    algdb_main_splitter = new QSplitter(Qt::Horizontal, algdb_outer_splitter);
    algdb_main_splitter->setObjectName(QStringLiteral("algdb_main_splitter"));
    algdb_main_splitter->setOpaqueResize(true);

    auto* left = new QWidget(algdb_main_splitter);
    auto* left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(0, 0, 0, 0);
    _input_search = new QLineEdit(left);
    _input_search->setObjectName(QStringLiteral("input_search"));
    _input_search->setPlaceholderText(QStringLiteral("Search algorithms... / 手順を検索..."));
    _input_search->setFocusPolicy(Qt::ClickFocus);
    left_layout->addWidget(_input_search);
    _tree = new AlgDatabaseTreeWidget(left);
    _tree->setObjectName(QStringLiteral("tree"));
    _tree->setFocusPolicy(Qt::NoFocus);
    left_layout->addWidget(_tree);

    algdb_main_splitter->addWidget(left);
    algdb_main_splitter->addWidget(_build_centre_pane());
    algdb_main_splitter->addWidget(_build_right_pane());
    algdb_main_splitter->setSizes({200, 450, 250});
    algdb_outer_splitter->addWidget(algdb_main_splitter);
    algdb_outer_splitter->addWidget(_build_thumbnail_strip());
    algdb_outer_splitter->setSizes({500, 180});
    layout->addWidget(algdb_outer_splitter);

    _replay_timer = new QTimer(this);
    _replay_timer->setInterval(400);
    _algdb_anim_timer = new QTimer(this);
    _algdb_anim_timer->setInterval(16);

    connect(_input_search, &QLineEdit::textChanged, this, &AlgorithmDatabaseTab::_on_search_text_changed);
    connect(_tree, &AlgDatabaseTreeWidget::category_selected, this, &AlgorithmDatabaseTab::_on_category_selected);
    connect(_tree, &AlgDatabaseTreeWidget::pattern_selected, this, &AlgorithmDatabaseTab::_on_pattern_selected);
    connect(_tree, &AlgDatabaseTreeWidget::top_page_selected, this, &AlgorithmDatabaseTab::_show_top_page);
    connect(alg_table, &QTableWidget::cellClicked, this, [this](int row, int) { _on_alg_clicked(row); });
    connect(alg_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { _on_alg_double_clicked(row); });
    connect(btn_add_alg, &QPushButton::clicked, this, &AlgorithmDatabaseTab::_on_add_algorithm);
    connect(btn_edit_alg, &QPushButton::clicked, this, &AlgorithmDatabaseTab::_on_edit_algorithm);
    connect(btn_del_alg, &QPushButton::clicked, this, &AlgorithmDatabaseTab::_on_delete_algorithm);
    connect(btn_color_alg, &QPushButton::clicked, this, &AlgorithmDatabaseTab::_on_edit_colors);
    connect(btn_move_up, &QPushButton::clicked, this, &AlgorithmDatabaseTab::_on_move_alg_up);
    connect(btn_move_down, &QPushButton::clicked, this, &AlgorithmDatabaseTab::_on_move_alg_down);
    connect(combo_collection, &QComboBox::currentTextChanged, this, &AlgorithmDatabaseTab::_on_collection_changed);
    connect(btn_export_alg, &QPushButton::clicked, this, &AlgorithmDatabaseTab::_on_export_collection);
    connect(btn_import_alg, &QPushButton::clicked, this, &AlgorithmDatabaseTab::_on_import_collection);
    connect(btn_del_collection, &QPushButton::clicked, this, &AlgorithmDatabaseTab::_on_delete_collection);
    connect(_algdb_anim_timer, &QTimer::timeout, this, &AlgorithmDatabaseTab::_on_algdb_anim_tick);
    connect(_replay_timer, &QTimer::timeout, this, &AlgorithmDatabaseTab::_on_replay_tick);
    connect(btn_reset, &QPushButton::clicked, this, &AlgorithmDatabaseTab::_on_replay_reset);
    connect(btn_prev, &QPushButton::clicked, this, &AlgorithmDatabaseTab::_on_replay_prev);
    connect(btn_play, &QPushButton::clicked, this, &AlgorithmDatabaseTab::_on_replay_play);
    connect(btn_next, &QPushButton::clicked, this, &AlgorithmDatabaseTab::_on_replay_next);
    connect(btn_last, &QPushButton::clicked, this, &AlgorithmDatabaseTab::_on_replay_last);
    connect(history_list, &QListWidget::itemDoubleClicked, this,
            &AlgorithmDatabaseTab::_on_history_move_double_clicked);
    for (QSplitter* splitter : {algdb_main_splitter, algdb_outer_splitter, algdb_right_splitter})
        connect(splitter, &QSplitter::splitterMoved, this, [this](int, int) { _on_algdb_splitter_moved(); });

    _restore_splitter_positions();
    _load_algdb_settings();
}

QWidget* AlgorithmDatabaseTab::_build_centre_pane() {
    auto* centre_widget = new QWidget(this);
    auto* centre = new QVBoxLayout(centre_widget);
    centre->setContentsMargins(0, 0, 0, 0);

    const SettingsManager& settings = SettingsManager::instance();
    canvas = new Cube3DCanvas(3, false, centre_widget);
    canvas->setObjectName(QStringLiteral("canvas"));
    canvas->view_rot_x = settings.cube_3d_default_rot_x;
    canvas->view_rot_y = settings.cube_3d_default_rot_y;
    canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    centre->addWidget(canvas, 1);
    puzzle_canvas = new Puzzle3DCanvas("skewb", false, centre_widget);
    puzzle_canvas->setObjectName(QStringLiteral("puzzle_canvas"));
    puzzle_canvas->view_rot_x = settings.skewb_3d_default_rot_x;
    puzzle_canvas->view_rot_y = settings.skewb_3d_default_rot_y;
    puzzle_canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    puzzle_canvas->hide();
    centre->addWidget(puzzle_canvas, 1);

    auto* buttons = new QHBoxLayout;
    const auto make_button = [&](QPushButton*& field, const char* name, const QString& text) {
        field = new QPushButton(text, centre_widget);
        field->setObjectName(QString::fromLatin1(name));
        field->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(field);
    };
    make_button(btn_reset, "btn_reset", QStringLiteral("|<"));
    make_button(btn_prev, "btn_prev", QStringLiteral("<"));
    make_button(btn_play, "btn_play", QStringLiteral("▶ Play"));
    make_button(btn_next, "btn_next", QStringLiteral(">"));
    make_button(btn_last, "btn_last", QStringLiteral(">|"));
    centre->addLayout(buttons);

    lbl_current_alg = new QLabel(centre_widget);
    lbl_current_alg->setObjectName(QStringLiteral("lbl_current_alg"));
    // Names and moves may come from an imported file.
    lbl_current_alg->setTextFormat(Qt::PlainText);
    lbl_current_alg->setAlignment(Qt::AlignCenter);
    lbl_current_alg->setWordWrap(true);
    lbl_current_alg->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: bold; padding: 4px;"));
    centre->addWidget(lbl_current_alg);

    _lbl_phase_desc = new QLabel(centre_widget);
    _lbl_phase_desc->setObjectName(QStringLiteral("lbl_phase_desc"));
    _lbl_phase_desc->setTextFormat(Qt::PlainText);
    _lbl_phase_desc->setAlignment(Qt::AlignCenter);
    _lbl_phase_desc->setWordWrap(true);
    _lbl_phase_desc->setStyleSheet(
        QStringLiteral("font-size: 11px; color: #AAA; padding: 2px 8px; border: 1px solid #555; border-radius: 4px;"
                       " margin: 2px 20px;"));
    _lbl_phase_desc->hide();
    centre->addWidget(_lbl_phase_desc);

    top_page_widget = new QWidget(centre_widget);
    top_page_widget->setObjectName(QStringLiteral("top_page_widget"));
    auto* top = new QVBoxLayout(top_page_widget);
    top->setContentsMargins(10, 10, 10, 10);
    auto* title = new QLabel(QStringLiteral("<h2>📚 ") + korvane::tr("db_top_title").toHtmlEscaped() +
                                 QStringLiteral("</h2>"),
                             top_page_widget);
    title->setTextFormat(Qt::RichText);
    title->setAlignment(Qt::AlignCenter);
    top->addWidget(title);
    auto* scroll = new QScrollArea(top_page_widget);
    scroll->setWidgetResizable(true);
    lbl_top_guide = new QLabel(scroll);
    lbl_top_guide->setObjectName(QStringLiteral("lbl_top_guide"));
    lbl_top_guide->setTextFormat(Qt::RichText);
    lbl_top_guide->setWordWrap(true);
    lbl_top_guide->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(lbl_top_guide);
    top->addWidget(scroll, 1);
    top_page_widget->hide();
    centre->addWidget(top_page_widget, 1);
    return centre_widget;
}

QWidget* AlgorithmDatabaseTab::_build_right_pane() {
    algdb_right_splitter = new QSplitter(Qt::Vertical, this);
    algdb_right_splitter->setObjectName(QStringLiteral("algdb_right_splitter"));
    algdb_right_splitter->setOpaqueResize(true);
    // No minimum of its own: the pane keeps the width its rows of buttons need, so that no
    // button text is cut however the splitter is dragged.

    auto* list_group = new QGroupBox(korvane::tr("db_alg_list"), algdb_right_splitter);
    auto* list_layout = new QVBoxLayout(list_group);
    list_layout->setContentsMargins(5, 5, 5, 5);

    auto* collection_row = new QHBoxLayout;
    collection_row->addWidget(new QLabel(QStringLiteral("Collection:"), list_group));
    combo_collection = new QComboBox(list_group);
    combo_collection->setObjectName(QStringLiteral("combo_collection"));
    combo_collection->setMinimumWidth(120);
    combo_collection->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    combo_collection->setFocusPolicy(Qt::NoFocus);
    combo_collection->addItem(QStringLiteral("default"));
    collection_row->addWidget(combo_collection, 1);
    const auto make_button = [&](QPushButton*& field, const char* name, const QString& text, const QString& tip,
                                 QBoxLayout* row) {
        field = new QPushButton(text, list_group);
        field->setObjectName(QString::fromLatin1(name));
        field->setFocusPolicy(Qt::NoFocus);
        if (!tip.isEmpty()) field->setToolTip(tip);
        if (row) row->addWidget(field);
    };
    make_button(btn_export_alg, "btn_export_alg", QStringLiteral("📤 Export"),
                QStringLiteral("現在のコレクションをJSONファイルにエクスポート"), collection_row);
    make_button(btn_import_alg, "btn_import_alg", QStringLiteral("📥 Import"),
                QStringLiteral("JSONファイルから手順コレクションをインポート"), collection_row);
    make_button(btn_del_collection, "btn_del_collection", QStringLiteral("🗑"),
                QStringLiteral("選択中のコレクションを削除"), collection_row);
    btn_del_collection->setMaximumWidth(30);
    list_layout->addLayout(collection_row);

    // Two rows of three: one row of six is wider than the pane at the usual window sizes.
    auto* button_row = new QGridLayout;
    make_button(btn_add_alg, "btn_add_alg", QStringLiteral("+ ") + korvane::tr("db_add_alg"), QString(), nullptr);
    make_button(btn_edit_alg, "btn_edit_alg", QStringLiteral("✏ ") + korvane::tr("db_edit_alg"), QString(), nullptr);
    make_button(btn_del_alg, "btn_del_alg", QStringLiteral("🗑 ") + korvane::tr("db_delete_alg"), QString(), nullptr);
    make_button(btn_color_alg, "btn_color_alg", QStringLiteral("🎨 Color"),
                QStringLiteral("手順内の一手ごとの文字色を変更"), nullptr);
    make_button(btn_move_up, "btn_move_up", QStringLiteral("⬆ Up"), QStringLiteral("選択した手順を上に移動"), nullptr);
    make_button(btn_move_down, "btn_move_down", QStringLiteral("⬇ Down"), QStringLiteral("選択した手順を下に移動"),
                nullptr);
    QPushButton* record[] = {btn_add_alg, btn_edit_alg, btn_del_alg, btn_color_alg, btn_move_up, btn_move_down};
    for (int i = 0; i < 6; ++i) button_row->addWidget(record[i], i / 3, i % 3);
    list_layout->addLayout(button_row);

    alg_table = new QTableWidget(0, 4, list_group);
    alg_table->setObjectName(QStringLiteral("alg_table"));
    alg_table->setHorizontalHeaderLabels(
        {QStringLiteral("#"), QStringLiteral("Name"), QStringLiteral("Algorithm"), QStringLiteral("Note")});
    alg_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    alg_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    alg_table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    alg_table->horizontalHeader()->setStretchLastSection(true);
    // The "#" column numbers the rows already.
    alg_table->verticalHeader()->hide();
    alg_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    alg_table->setSelectionMode(QAbstractItemView::SingleSelection);
    alg_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    alg_table->setFocusPolicy(Qt::NoFocus);
    alg_table->setItemDelegateForColumn(2, new AlgColorDelegate(alg_table));
    list_layout->addWidget(alg_table, 1);

    auto* history_group = new QGroupBox(QStringLiteral("History / 手順"), algdb_right_splitter);
    history_group->setMinimumHeight(60);
    auto* history_layout = new QVBoxLayout(history_group);
    history_layout->setContentsMargins(5, 5, 5, 5);
    history_list = new QListWidget(history_group);
    history_list->setObjectName(QStringLiteral("history_list"));
    history_list->setFocusPolicy(Qt::NoFocus);
    history_layout->addWidget(history_list);

    algdb_right_splitter->addWidget(list_group);
    algdb_right_splitter->addWidget(history_group);
    algdb_right_splitter->setSizes({400, 200});
    return algdb_right_splitter;
}

QWidget* AlgorithmDatabaseTab::_build_thumbnail_strip() {
    auto* strip = new QWidget(this);
    auto* layout = new QVBoxLayout(strip);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("🖼 Thumbnails / サムネイル"), strip);
    title->setStyleSheet(QStringLiteral("font-weight: bold; padding: 2px;"));
    layout->addWidget(title);
    thumbnail_scroll = new QScrollArea(strip);
    thumbnail_scroll->setObjectName(QStringLiteral("thumbnail_scroll"));
    thumbnail_scroll->setWidgetResizable(true);
    thumbnail_scroll->setMinimumHeight(100);
    thumb_grid_widget = new QWidget(thumbnail_scroll);
    thumb_grid_widget->setObjectName(QStringLiteral("thumb_grid_widget"));
    thumbnail_grid_layout = new QGridLayout(thumb_grid_widget);
    thumbnail_grid_layout->setSpacing(THUMB_GRID_SPACING);
    thumbnail_grid_layout->setContentsMargins(THUMB_GRID_MARGIN, THUMB_GRID_MARGIN, THUMB_GRID_MARGIN,
                                              THUMB_GRID_MARGIN);
    // Cells keep the thumbnails' size, so row r starts at a known height
    // (which the lazy drawing relies on) however tall the strip is.
    thumbnail_grid_layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    thumbnail_scroll->setWidget(thumb_grid_widget);
    layout->addWidget(thumbnail_scroll, 1);
    connect(thumbnail_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int) { _render_visible_thumbnails(); });
    thumbnail_scroll->viewport()->installEventFilter(this);
    return strip;
}

void AlgorithmDatabaseTab::apply_theme(const Theme& theme) {
    const QString dim = theme.kind == ThemeKind::COLORED ? theme.color("dim_text")
                        : theme.kind == ThemeKind::LIGHT ? QStringLiteral("#666")
                                                         : QStringLiteral("#AAA");
    const QString border = theme.kind == ThemeKind::COLORED ? theme.color("border")
                           : theme.kind == ThemeKind::LIGHT ? QStringLiteral("#CCC")
                                                            : QStringLiteral("#555");
    _lbl_phase_desc->setStyleSheet(
        QStringLiteral("font-size: 11px; color: %1; padding: 2px 8px; border: 1px solid %2; border-radius: 4px;"
                       " margin: 2px 20px;")
            .arg(dim, border));
    // The guide and the thumbnails carry the colours they were made in: made again.
    const bool dark = SettingsManager::instance().dark_mode;
    if (!top_page_widget->isHidden()) _show_top_guide(dark);
    if (!_thumb_widgets.empty()) {
        const QString sheet = thumbnail_style_sheet(dark);
        if (thumb_grid_widget->styleSheet() != sheet) thumb_grid_widget->setStyleSheet(sheet);
        for (AlgThumbnailWidget* thumb : _thumb_widgets)
            if (thumb) _draw_thumbnail_picture(thumb);
    }
}

void AlgorithmDatabaseTab::_show_top_guide(bool dark) {
    lbl_top_guide->setText(build_top_page_html(dark));
    // The page's own ground: its rows of light or dark text stay readable whatever the
    // window's palette.
    lbl_top_guide->setStyleSheet(
        QStringLiteral("QLabel#lbl_top_guide { background-color: %1; }").arg(top_page_background(dark)));
}

void AlgorithmDatabaseTab::refresh_from_settings() {
    // Colours, the orientation offset and the piece gaps may have changed; the
    // cache keys hold none of them.
    _thumb_pixmap_cache.clear();
    _load_algdb_settings();
    if (!_current_pattern.isEmpty())
        _on_pattern_selected(_current_size, _current_method, _current_category, _current_pattern);
    else if (!_current_category.isEmpty())
        _on_category_selected(_current_size, _current_method, _current_category);
}

void AlgorithmDatabaseTab::_on_search_text_changed(const QString& text) {
    const QString search = text.trimmed().toLower();
    QTreeWidgetItem* root = _tree->invisibleRootItem();
    if (search.isEmpty())
        show_all(root);
    else
        _filter_tree_item(root, search);
}

bool AlgorithmDatabaseTab::_filter_tree_item(QTreeWidgetItem* node, const QString& search) {
    bool any_shown = false;
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        const bool child_has_shown = _filter_tree_item(child, search);
        const bool shown = child_has_shown || child->text(0).toLower().contains(search);
        child->setHidden(!shown);
        any_shown = any_shown || shown;
    }
    return any_shown;
}

void AlgorithmDatabaseTab::_set_selection(const QString& size, const QString& method, const QString& category) {
    _current_size = size;
    _current_method = method;
    _current_category = category;
}

void AlgorithmDatabaseTab::_show_case_view() {
    top_page_widget->hide();
    lbl_current_alg->show();
    for (QPushButton* b : {btn_reset, btn_prev, btn_play, btn_next, btn_last}) b->show();
    // The record buttons act on a category, which the top page does not have.
    for (QPushButton* b : {btn_add_alg, btn_edit_alg, btn_del_alg, btn_color_alg, btn_move_up, btn_move_down})
        b->setEnabled(true);
}

QString AlgorithmDatabaseTab::_get_alg_key() const {
    return _current_size + QLatin1Char('/') + _current_method + QLatin1Char('/') + _current_category;
}

void AlgorithmDatabaseTab::_load_category_data() {
    const QString key = _get_alg_key();
    std::vector<AlgRecord> records;
    if (db_replay) {
        records = db_replay->alg_get_all(_current_size.toStdString(), _current_method.toStdString(),
                                         _current_category.toStdString(), _current_collection.toStdString());
    } else if (const std::vector<AlgRecord>* cached = _cached_category()) {
        records = *cached;
    }
    QStringList names = _names_of(records);
    _alg_data[_current_collection][key] = std::move(records);
    _pattern_names = std::move(names);
}

QStringList AlgorithmDatabaseTab::_names_of(const std::vector<AlgRecord>& records) {
    QStringList names;
    for (const AlgRecord& r : records) {
        const QString name = QString::fromStdString(r.name);
        if (!name.isEmpty() && !names.contains(name)) names.push_back(name);
    }
    return names;
}

bool AlgorithmDatabaseTab::_try_load_category_data() {
    try {
        _load_category_data();
        return true;
    } catch (const std::exception& e) {
        console_line(std::string("[AlgDB] Loading a category failed: ") + e.what());
        prompts().warning(this, QStringLiteral("Error"),
                          QStringLiteral("Failed to load the algorithms: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

void AlgorithmDatabaseTab::_fill_alg_table(const std::vector<AlgRecord>& records) {
    alg_table->setRowCount(0);
    alg_table->setRowCount(static_cast<int>(records.size()));
    for (int row = 0; row < static_cast<int>(records.size()); ++row) {
        const AlgRecord& r = records[static_cast<std::size_t>(row)];
        auto* number = new QTableWidgetItem(QString::number(row + 1));
        number->setTextAlignment(Qt::AlignCenter);
        alg_table->setItem(row, 0, number);
        alg_table->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(r.name)));
        auto* moves = new QTableWidgetItem(QString::fromStdString(r.moves));
        moves->setData(ALG_COLOR_RUNS_ROLE, move_color_runs_to_variant(r.colors));
        alg_table->setItem(row, 2, moves);
        alg_table->setItem(row, 3, new QTableWidgetItem(QString::fromStdString(r.note)));
    }
}

const std::map<QString, std::vector<AlgRecord>>& AlgorithmDatabaseTab::alg_data() const {
    static const std::map<QString, std::vector<AlgRecord>> none;
    const auto it = _alg_data.find(_current_collection);
    return it != _alg_data.end() ? it->second : none;
}

const std::vector<AlgRecord>* AlgorithmDatabaseTab::_cached_category() const {
    const std::map<QString, std::vector<AlgRecord>>& cache = alg_data();
    const auto it = cache.find(_get_alg_key());
    return it != cache.end() ? &it->second : nullptr;
}

std::vector<AlgRecord> AlgorithmDatabaseTab::_get_current_pattern_algs() const {
    const std::vector<AlgRecord>* cached = _cached_category();
    if (!cached) return {};
    if (_current_pattern.isEmpty()) return *cached;
    std::vector<AlgRecord> out;
    const std::string name = _current_pattern.toStdString();
    for (const AlgRecord& r : *cached)
        if (r.name == name) out.push_back(r);
    return out;
}

void AlgorithmDatabaseTab::_load_pattern_algorithms(const QString& name) {
    const QString saved = _current_pattern;
    _current_pattern = name;
    _fill_alg_table(_get_current_pattern_algs());
    _current_pattern = saved;
}

void AlgorithmDatabaseTab::_load_algorithms() {
    if (!_try_load_category_data()) return;
    const std::vector<AlgRecord>* cached = _cached_category();
    _fill_alg_table(cached ? *cached : std::vector<AlgRecord>{});
}

void AlgorithmDatabaseTab::_setup_canvas_for_category(const QString& size_key) {
    const std::string size = size_key.toStdString();
    if (case_start::is_special_size(size)) {
        canvas->hide();
        puzzle_canvas->set_puzzle_type(size);
        puzzle_canvas->reset();
        const view_settings::ViewAngles angles = view_settings::puzzle_default_angles(size);
        puzzle_canvas->view_rot_x = angles.rot_x;
        puzzle_canvas->view_rot_y = angles.rot_y;
        puzzle_canvas->show();
        puzzle_canvas->update();
        return;
    }
    puzzle_canvas->hide();
    canvas->show();
    const int n = _get_cube_n(size_key);
    if (canvas->cube_size() != n) canvas->set_cube_size(n);
    canvas->reset_cube();
    _apply_orientation_offset();
    canvas->update();
}

void AlgorithmDatabaseTab::_show_record(const AlgRecord& record, const QString& label_name) {
    _replay_current_alg = record;
    lbl_current_alg->setText(label_name + QStringLiteral(" : ") + QString::fromStdString(record.moves));
    _set_cube_to_start_state(record);
    _populate_history_moves(record);
}

void AlgorithmDatabaseTab::_on_category_selected(const QString& size, const QString& method,
                                                 const QString& category) {
    _algdb_finish_current_animation();
    const QString old_size = _current_size, old_method = _current_method, old_category = _current_category;
    _set_selection(size, method, category);
    if (!_try_load_category_data()) {
        // The tab stays as it was, selection included.
        _set_selection(old_size, old_method, old_category);
        return;
    }
    _current_pattern.clear();
    _show_case_view();
    _setup_canvas_for_category(size);
    _tree->populate_patterns(size, method, category, _pattern_names);
    _update_phase_description(category);
    _load_thumbnails();
    if (!_pattern_names.isEmpty()) {
        _current_pattern = _pattern_names.front();
        const std::vector<AlgRecord> shown = _get_current_pattern_algs();
        _fill_alg_table(shown);
        if (!shown.empty()) _show_record(shown.front(), _current_pattern);
    } else {
        _fill_alg_table({});
        lbl_current_alg->setText(category.toUpper() + QStringLiteral(" - パターンを左のツリーから選択してください"));
        _clear_history_moves();
    }
}

void AlgorithmDatabaseTab::_on_pattern_selected(const QString& size, const QString& method, const QString& category,
                                                const QString& pattern) {
    _algdb_finish_current_animation();
    const QString old_size = _current_size, old_method = _current_method, old_category = _current_category;
    _set_selection(size, method, category);
    if (const std::vector<AlgRecord>* cached = _cached_category()) {
        _pattern_names = _names_of(*cached);
    } else if (!_try_load_category_data()) {
        // A case node of a category that the current collection has not
        // loaded yet (the collection changed since the node was made).
        _set_selection(old_size, old_method, old_category);
        return;
    }
    _current_pattern = pattern;
    _show_case_view();
    _setup_canvas_for_category(size);
    const std::vector<AlgRecord> shown = _get_current_pattern_algs();
    _fill_alg_table(shown);
    _update_phase_description(category);
    if (!shown.empty())
        _show_record(shown.front(), pattern);
    else
        lbl_current_alg->setText(pattern);
}

void AlgorithmDatabaseTab::_on_alg_clicked(int row) {
    const std::vector<AlgRecord> shown = _get_current_pattern_algs();
    if (row < 0 || row >= static_cast<int>(shown.size())) return;
    _algdb_finish_current_animation();
    const AlgRecord& r = shown[static_cast<std::size_t>(row)];
    _show_record(r, QString::fromStdString(r.name));
}

void AlgorithmDatabaseTab::_on_alg_double_clicked(int row) {
    const std::vector<AlgRecord> shown = _get_current_pattern_algs();
    if (row < 0 || row >= static_cast<int>(shown.size())) return;
    _algdb_finish_current_animation();
    _replay_timer->stop();
    btn_play->setText(QStringLiteral("▶ Play"));
    const AlgRecord& r = shown[static_cast<std::size_t>(row)];
    _show_record(r, QString::fromStdString(r.name));
}

std::optional<AlgRecord> AlgorithmDatabaseTab::_get_current_alg_for_replay() const {
    const int row = alg_table->currentRow();
    const std::vector<AlgRecord> shown = _get_current_pattern_algs();
    if (row >= 0 && row < static_cast<int>(shown.size())) return shown[static_cast<std::size_t>(row)];
    return _replay_current_alg;
}

void AlgorithmDatabaseTab::_reload_current_view() {
    _invalidate_thumb_cache_for_current();
    if (!_try_load_category_data()) return;
    _fill_alg_table(_get_current_pattern_algs());
    _tree->populate_patterns(_current_size, _current_method, _current_category, _pattern_names);
    _load_thumbnails();
}

void AlgorithmDatabaseTab::_populate_history_moves(const AlgRecord& record) {
    history_list->clear();
    _replay.load(playback::history_tokens(record.moves, _current_size.toStdString()));
    for (std::size_t i = 0; i < _replay.moves().size(); ++i)
        history_list->addItem(QString::fromStdString(playback::history_row_text(i, _replay.moves()[i])));
}

void AlgorithmDatabaseTab::_clear_history_moves() {
    history_list->clear();
    _replay.clear();
    _replay_current_alg.reset();
}

void AlgorithmDatabaseTab::_show_replay_start_state() {
    // The algorithm whose moves make up the playback list, not the table's
    // current row: after a refill that row can still point at another
    // algorithm of the case, and its start state would not fit the moves played.
    if (_replay_current_alg) {
        _set_cube_to_start_state(*_replay_current_alg);
        return;
    }
    PuzzleView* view = _get_algdb_active_canvas();
    view->reset();
    view->update();
}

void AlgorithmDatabaseTab::_set_history_row(int row) {
    if (row >= 0 && row < history_list->count())
        history_list->setCurrentRow(row);
    else
        history_list->setCurrentRow(-1);
}

void AlgorithmDatabaseTab::_stop_playback() {
    _replay_timer->stop();
    btn_play->setText(QStringLiteral("▶ Play"));
}

void AlgorithmDatabaseTab::_algdb_apply_move_to_model(const std::string& move) {
    const std::string size = _current_size.toStdString();
    if (size == "skewb") {
        for (const std::string& part : _expand_skewb_shorthand(move))
            puzzle_canvas->apply_move_immediate(part, _get_algdb_notation_mode());
    } else if (case_start::is_special_size(size)) {
        puzzle_canvas->apply_move_immediate(move);
    } else {
        canvas->model.apply_move(move);
    }
}

bool AlgorithmDatabaseTab::_algdb_animating() const {
    if (case_start::is_special_size(_current_size.toStdString()))
        return puzzle_canvas->anim_active() || _algdb_anim.active();
    return canvas->anim_move.has_value();
}

void AlgorithmDatabaseTab::_algdb_apply_move_animated(const std::string& move, std::function<void()> callback) {
    const std::string size = _current_size.toStdString();
    const auto trimmed = QString::fromStdString(move).trimmed();
    const bool shorthand = size == "skewb" && (trimmed == QLatin1String("S") || trimmed == QLatin1String("S'") ||
                                               trimmed == QLatin1String("H") || trimmed == QLatin1String("H'"));
    PuzzleView* view = _get_algdb_active_canvas();
    if (!shorthand && !view->isVisible()) {
        try {
            _algdb_apply_move_to_model(move);
        } catch (const std::exception&) {
            // A mistyped move is skipped; the rest still plays.
        }
        view->update();
        if (callback) callback();
        return;
    }
    _algdb_anim.start(move, size);
    _algdb_anim_callback = std::move(callback);
    if (case_start::is_special_size(size)) {
        puzzle_canvas->set_animation_state(*_algdb_anim.pending_move(), 0.0, _get_algdb_notation_mode());
    } else {
        canvas->anim_move = *_algdb_anim.pending_move();
        canvas->anim_progress = 0.0;
        canvas->update();
    }
    _algdb_anim_timer->start();
}

void AlgorithmDatabaseTab::_on_algdb_anim_tick() {
    const double step = playback::frame_step(_algdb_anim_speed);
    const auto call_back = [this] {
        if (!_algdb_anim_callback) return;
        std::function<void()> callback = std::move(_algdb_anim_callback);
        _algdb_anim_callback = nullptr;
        callback();
    };
    if (case_start::is_special_size(_current_size.toStdString())) {
        if (!puzzle_canvas->anim_active() && !_algdb_anim.active()) {
            _algdb_anim_timer->stop();
            return;
        }
        const std::optional<std::string> done = _algdb_anim.advance(step);
        if (!done) {
            // Eased, so the turn starts fast and settles into place.
            puzzle_canvas->set_animation_state(*_algdb_anim.pending_move(),
                                               playback::eased_progress(_algdb_anim.progress()),
                                               _get_algdb_notation_mode());
            return;
        }
        // Dropping the shown turn first keeps the view from applying it a second time.
        puzzle_canvas->clear_animation_state();
        try {
            puzzle_canvas->apply_move_immediate(*done, _get_algdb_notation_mode());
        } catch (const std::exception&) {
            // Skipped like any failing move.
        }
        puzzle_canvas->update();
        if (_algdb_anim.active()) {
            // The next part of a Skewb shorthand, for a full move time of its own.
            puzzle_canvas->set_animation_state(*_algdb_anim.pending_move(), 0.0, _get_algdb_notation_mode());
            return;
        }
        _algdb_anim_timer->stop();
        call_back();
        return;
    }
    if (!canvas->anim_move) {
        _algdb_anim_timer->stop();
        return;
    }
    const std::optional<std::string> done = _algdb_anim.advance(step);
    if (!done) {
        // The cube view turns its layer by anim_progress of the move's angle: linear.
        canvas->anim_progress = _algdb_anim.progress();
        canvas->update();
        return;
    }
    canvas->anim_move.reset();
    canvas->anim_progress = 0.0;
    _algdb_anim_timer->stop();
    try {
        canvas->model.apply_move(*done);
    } catch (const std::exception&) {
        // Skipped like any failing move.
    }
    canvas->update();
    call_back();
}

void AlgorithmDatabaseTab::_algdb_finish_current_animation() {
    _algdb_anim_timer->stop();
    const std::vector<std::string> rest = _algdb_anim.finish();
    _algdb_anim_callback = nullptr;
    const bool special = case_start::is_special_size(_current_size.toStdString());
    if (special) {
        puzzle_canvas->clear_animation_state();
    } else {
        canvas->anim_move.reset();
        canvas->anim_progress = 0.0;
    }
    for (const std::string& move : rest) {
        try {
            if (special)
                puzzle_canvas->apply_move_immediate(move, _get_algdb_notation_mode());
            else
                canvas->model.apply_move(move);
        } catch (const std::exception&) {
            // Skipped like any failing move.
        }
    }
    canvas->finish_animation();
    puzzle_canvas->finish_animation();
    _get_algdb_active_canvas()->update();
}

void AlgorithmDatabaseTab::_on_replay_tick() {
    if (_algdb_animating()) return;  // dropped, not queued
    const std::optional<std::string> move = _replay.step_forward();
    if (!move) {
        _stop_playback();
        return;
    }
    if (_replay.current_row() < history_list->count()) history_list->setCurrentRow(_replay.current_row());
    _algdb_apply_move_animated(*move);
}

void AlgorithmDatabaseTab::_on_replay_reset() {
    _replay_timer->stop();
    _algdb_finish_current_animation();
    _replay.rewind();
    btn_play->setText(QStringLiteral("▶ Play"));
    _show_replay_start_state();
    if (history_list->count() > 0) history_list->setCurrentRow(-1);
}

void AlgorithmDatabaseTab::_on_replay_prev() {
    _stop_playback();
    _algdb_finish_current_animation();
    const std::optional<std::string> inverse = _replay.step_back(_current_size.toStdString());
    if (!inverse) return;
    _algdb_apply_move_animated(*inverse);
    _set_history_row(_replay.current_row());
}

void AlgorithmDatabaseTab::_on_replay_play() {
    if (_replay_timer->isActive()) {
        // Pause; the move being animated completes on its own.
        _stop_playback();
        return;
    }
    _algdb_finish_current_animation();
    if (_replay.at_end()) {
        _replay.rewind();
        _show_replay_start_state();
    }
    _replay_timer->setInterval(playback::play_interval_ms(_algdb_anim_speed));
    _replay_timer->start();
    btn_play->setText(QStringLiteral("⏸ Pause"));
}

void AlgorithmDatabaseTab::_on_replay_next() {
    _stop_playback();
    _algdb_finish_current_animation();
    const std::optional<std::string> move = _replay.step_forward();
    if (!move) return;
    _set_history_row(_replay.current_row());
    _algdb_apply_move_animated(*move);
}

void AlgorithmDatabaseTab::_on_replay_last() {
    _replay_timer->stop();
    _algdb_finish_current_animation();
    btn_play->setText(QStringLiteral("▶ Play"));
    _show_replay_start_state();
    for (const std::string& move : _replay.jump_to_end()) {
        try {
            _algdb_apply_move_to_model(move);
        } catch (const std::exception&) {
            // Skipped; the index still counts it as played.
        }
    }
    _get_algdb_active_canvas()->update();
    _set_history_row(history_list->count() - 1);
}

void AlgorithmDatabaseTab::_on_history_move_double_clicked(QListWidgetItem* item) {
    if (!item) return;
    const int row = history_list->row(item);
    if (row < 0 || row >= static_cast<int>(_replay.moves().size())) return;
    _stop_playback();
    _algdb_finish_current_animation();
    _show_replay_start_state();
    const std::vector<std::string> moves = _replay.jump_to_row(row).value_or(std::vector<std::string>{});
    for (const std::string& move : moves) {
        try {
            _algdb_apply_move_to_model(move);
        } catch (const std::exception&) {
            // Skipped; the index still counts it as played.
        }
    }
    _get_algdb_active_canvas()->update();
}

void AlgorithmDatabaseTab::_on_algdb_splitter_moved() {
    SettingsManager& settings = SettingsManager::instance();
    const auto sizes = [](QSplitter* s) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (int v : s->sizes()) list.push_back(v);
        return list;
    };
    settings.splitter_sizes["algdb_main"] = sizes(algdb_main_splitter);
    settings.splitter_sizes["algdb_outer"] = sizes(algdb_outer_splitter);
    settings.splitter_sizes["algdb_right"] = sizes(algdb_right_splitter);
    settings.save_settings();
}

void AlgorithmDatabaseTab::_restore_splitter_positions() {
    const nlohmann::ordered_json& stored = SettingsManager::instance().splitter_sizes;
    const std::pair<const char*, QSplitter*> keys[] = {
        {"algdb_main", algdb_main_splitter}, {"algdb_outer", algdb_outer_splitter}, {"algdb_right", algdb_right_splitter}};
    for (auto [key, splitter] : keys) {
        if (!stored.is_object() || !stored.contains(key)) continue;
        const nlohmann::ordered_json& list = stored[key];
        if (!list.is_array() || list.empty()) continue;
        QList<int> sizes;
        bool ok = true;
        for (const auto& v : list) {
            if (v.is_number_integer()) {
                sizes.push_back(v.get<int>());
            } else if (v.is_number()) {
                sizes.push_back(static_cast<int>(v.get<double>()));
            } else if (bool whole = false; v.is_string()) {
                // A size written as text ("200") still reads as its number.
                const int parsed = QString::fromStdString(v.get<std::string>()).trimmed().toInt(&whole);
                if (!whole) {
                    ok = false;
                    break;
                }
                sizes.push_back(parsed);
            } else {
                ok = false;
                break;
            }
        }
        if (ok) splitter->setSizes(sizes);
    }
}

void AlgorithmDatabaseTab::_load_algdb_settings() {
    const nlohmann::ordered_json& stored = SettingsManager::instance().splitter_sizes;
    _algdb_anim_speed = 0.5;
    _algdb_orientation_offset.clear();
    if (stored.is_object()) {
        if (const auto it = stored.find("algdb_anim_speed"); it != stored.end()) {
            if (it->is_number()) {
                _algdb_anim_speed = it->get<double>();
            } else if (it->is_string()) {
                bool ok = false;
                const double v = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
                if (ok) _algdb_anim_speed = v;
            }
        }
        if (const auto it = stored.find("algdb_orientation_offset"); it != stored.end() && it->is_string())
            _algdb_orientation_offset = it->get<std::string>();
    }
    _replay_timer->setInterval(playback::settings_interval_ms(_algdb_anim_speed));
}

int AlgorithmDatabaseTab::_get_cube_n(const QString& size_key) {
    if (size_key == QLatin1String("2x2")) return 2;
    if (size_key == QLatin1String("4x4")) return 4;
    if (size_key == QLatin1String("5x5+")) return 5;
    return 3;
}

void AlgorithmDatabaseTab::_set_cube_to_start_state(const AlgRecord& alg) {
    const std::string size = _current_size.toStdString();
    if (case_start::is_special_size(size)) {
        puzzle_canvas->set_puzzle_type(size);
        puzzle_canvas->reset();
        case_start::apply_special_start_state(puzzle_canvas->model(), alg.moves, size);
        puzzle_canvas->update();
        return;
    }
    canvas->reset_cube();
    case_start::apply_cube_start_state(canvas->model, alg.moves, _current_category.toStdString(), size,
                                       _algdb_orientation_offset, view_settings::cube_colors());
    canvas->update();
}

void AlgorithmDatabaseTab::_apply_category_mask(NxNCubeModel& model, int n) const {
    case_start::apply_category_mask(model, n, _current_category.toStdString(), _current_size.toStdString(),
                                    view_settings::cube_colors());
}

void AlgorithmDatabaseTab::_apply_orientation_offset() {
    if (case_start::is_special_size(_current_size.toStdString())) return;
    case_start::apply_orientation_offset(canvas->model, _algdb_orientation_offset);
}

std::vector<std::string> AlgorithmDatabaseTab::_reverse_moves(const std::vector<std::string>& moves) const {
    return case_start::reverse_moves(moves, _current_size.toStdString());
}

std::vector<std::string> AlgorithmDatabaseTab::_parse_square1_moves(const std::string& text) {
    return case_start::parse_square1_moves(text);
}

std::vector<std::string> AlgorithmDatabaseTab::_expand_skewb_shorthand(const std::string& move) {
    return case_start::expand_skewb_shorthand(move);
}

RigidPuzzleModel::NotationMode AlgorithmDatabaseTab::_get_algdb_notation_mode() const {
    return case_start::notation_mode(_current_size.toStdString());
}

PuzzleView* AlgorithmDatabaseTab::_get_algdb_active_canvas() const {
    if (case_start::is_special_size(_current_size.toStdString()) && puzzle_canvas->isVisible()) return puzzle_canvas;
    return canvas;
}

void AlgorithmDatabaseTab::_show_top_page() {
    canvas->hide();
    puzzle_canvas->hide();
    lbl_current_alg->hide();
    _lbl_phase_desc->hide();
    for (QPushButton* b : {btn_reset, btn_prev, btn_play, btn_next, btn_last}) b->hide();
    for (QPushButton* b : {btn_add_alg, btn_edit_alg, btn_del_alg, btn_color_alg, btn_move_up, btn_move_down})
        b->setEnabled(false);
    _show_top_guide(SettingsManager::instance().dark_mode);
    top_page_widget->show();
    _clear_thumbnails();
    _fill_alg_table({});
    _refresh_collection_combo();
}

void AlgorithmDatabaseTab::_refresh_collection_combo() {
    const QSignalBlocker block(combo_collection);
    std::vector<std::string> stored;
    if (db_replay) {
        try {
            stored = db_replay->alg_get_collections();
        } catch (const std::exception& e) {
            // The list keeps "default" and the current one; the records themselves still load.
            console_line(std::string("[AlgDB] Reading the collection names failed: ") + e.what());
        }
    }
    combo_collection->clear();
    // A collection whose last record was deleted is no longer stored, but the
    // table still shows it: it stays listed and selected until the user leaves it.
    combo_collection->addItems(alg_edit::collection_list(stored, _current_collection));
    const int current = combo_collection->findText(_current_collection);
    if (current >= 0) combo_collection->setCurrentIndex(current);
}

void AlgorithmDatabaseTab::_update_phase_description(const QString& category) {
    const std::string_view text = alg_phase_description(_current_size.toStdString(), category.toStdString());
    if (text.empty()) {
        _lbl_phase_desc->hide();
        return;
    }
    _lbl_phase_desc->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    _lbl_phase_desc->show();
}

MoveColorRuns AlgorithmDatabaseTab::_auto_color_moves(const std::string& moves) const {
    return auto_color_moves(moves, SettingsManager::instance().dark_mode);
}

void AlgorithmDatabaseTab::_edit_colors_of(const AlgRecord& record) {
    if (split_moves(record.moves).empty()) return;
    const MoveColorRuns start = record.colors.empty() ? _auto_color_moves(record.moves) : record.colors;
    auto* dialog = new AlgColorEditDialog(QString::fromStdString(record.moves), start,
                                          SettingsManager::instance().dark_mode, this);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // The record is copied: the list it came from may be reloaded while the dialog is open.
    connect(dialog, &QDialog::accepted, this, [this, dialog, record] { _store_colors(record, dialog->get_colors()); });
    dialog->open();
}

void AlgorithmDatabaseTab::_store_colors(const AlgRecord& record, const MoveColorRuns& runs) {
    if (!db_replay) {
        // Without a store the category cache holds the records.
        auto& list = _alg_data[_current_collection][_get_alg_key()];
        const auto it = std::find(list.begin(), list.end(), record);
        if (it == list.end()) return;
        it->colors = runs;
        _fill_alg_table(_get_current_pattern_algs());
        return;
    }
    if (!record.id) return;
    try {
        db_replay->alg_update(*record.id, std::nullopt, std::nullopt, runs, std::nullopt);
    } catch (const std::exception& e) {
        prompts().warning(this, QStringLiteral("Error"),
                          QStringLiteral("Failed to save the move colors: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    _reload_current_view();
}

// ---- Thumbnails -------------------------------------------------------------

void AlgorithmDatabaseTab::_clear_thumbnails() {
    while (QLayoutItem* item = thumbnail_grid_layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Hidden now: the deletion waits for the event loop.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    _thumb_widgets.clear();
    _thumb_entries.clear();
    _thumb_row_spacers.clear();
    _thumb_names.clear();
    _thumb_size.clear();
    _thumb_method.clear();
    _thumb_category.clear();
}

void AlgorithmDatabaseTab::_load_thumbnails() {
    _clear_thumbnails();
    if (_current_category.isEmpty()) return;
    const std::vector<AlgRecord>* cached_records = _cached_category();
    const std::vector<AlgRecord> algs = cached_records ? *cached_records : std::vector<AlgRecord>{};

    std::map<QString, const AlgRecord*> first_of;
    for (const AlgRecord& r : algs)
        if (!r.name.empty()) first_of.emplace(QString::fromStdString(r.name), &r);

    _thumb_columns = thumbnail_columns(thumbnail_scroll->width());
    _thumb_size = _current_size;
    _thumb_method = _current_method;
    _thumb_category = _current_category;
    _thumb_names = _pattern_names;
    const QString sheet = thumbnail_style_sheet(SettingsManager::instance().dark_mode);
    if (thumb_grid_widget->styleSheet() != sheet) thumb_grid_widget->setStyleSheet(sheet);

    // A name without an algorithm takes no cell.
    for (int i = 0; i < _pattern_names.size(); ++i)
        if (const auto found = first_of.find(_pattern_names[i]); found != first_of.end())
            _thumb_entries.push_back({i, *found->second});
    _thumb_widgets.assign(_thumb_entries.size(), nullptr);
    // Frames are built as their rows come into view (ZBLL has 472 cases); until
    // then one empty widget of a frame's size holds each row's height (a
    // spacer item would not: the grid puts no spacing around empty rows).
    const int rows = (static_cast<int>(_thumb_entries.size()) + _thumb_columns - 1) / _thumb_columns;
    for (int r = 0; r < rows; ++r) {
        auto* holder = new QWidget(thumb_grid_widget);
        holder->setFixedSize(THUMB_WIDTH, THUMB_HEIGHT);
        thumbnail_grid_layout->addWidget(holder, r, 0);
        holder->show();
        _thumb_row_spacers.push_back(holder);
    }
    thumbnail_scroll->verticalScrollBar()->setValue(0);
    _render_visible_thumbnails();
}

void AlgorithmDatabaseTab::_ensure_thumbnail_rows(int first, int last) {
    const int n = _get_cube_n(_thumb_size);
    const bool special = case_start::is_special_size(_thumb_size.toStdString());
    const bool dark = SettingsManager::instance().dark_mode;
    last = std::min(last, static_cast<int>(_thumb_row_spacers.size()));
    for (int r = std::max(first, 0); r < last; ++r) {
        QWidget*& holder = _thumb_row_spacers[static_cast<std::size_t>(r)];
        if (!holder) continue;
        thumbnail_grid_layout->removeWidget(holder);
        holder->hide();
        holder->deleteLater();
        holder = nullptr;
        const std::size_t begin = static_cast<std::size_t>(r * _thumb_columns);
        const std::size_t end = std::min(_thumb_entries.size(), begin + static_cast<std::size_t>(_thumb_columns));
        for (std::size_t cell = begin; cell < end; ++cell) {
            const ThumbEntry& entry = _thumb_entries[cell];
            const QString name = _thumb_names[entry.index];
            const ThumbCacheKey key{_thumb_size, _thumb_method, _thumb_category, name,
                                    QString::fromStdString(entry.alg.moves), dark};
            const auto hit = _thumb_pixmap_cache.find(key);
            const QPixmap* cached = hit != _thumb_pixmap_cache.end() ? &hit->second : nullptr;
            AlgThumbnailWidget* thumb = special ? _create_text_thumbnail_widget(entry.alg, entry.index, cached)
                                                : _create_thumbnail_widget(entry.alg, entry.index, n, cached);
            thumbnail_grid_layout->addWidget(thumb, r, static_cast<int>(cell - begin));
            // Shown now rather than by the layout's queued show.
            thumb->show();
            _thumb_widgets[cell] = thumb;
            if (!cached) _draw_thumbnail_picture(thumb);
        }
    }
}

AlgThumbnailWidget* AlgorithmDatabaseTab::_create_thumbnail_widget(const AlgRecord& alg, int index, int /*n*/,
                                                                   const QPixmap* cached) {
    auto* thumb = new AlgThumbnailWidget(index, alg, _thumb_key_of(index, alg), false, thumb_grid_widget);
    if (cached) thumb->set_picture(*cached);
    connect(thumb, &AlgThumbnailWidget::pressed, this, &AlgorithmDatabaseTab::_on_thumbnail_clicked);
    return thumb;
}

AlgThumbnailWidget* AlgorithmDatabaseTab::_create_text_thumbnail_widget(const AlgRecord& alg, int index,
                                                                        const QPixmap* cached) {
    auto* thumb = new AlgThumbnailWidget(index, alg, _thumb_key_of(index, alg), true, thumb_grid_widget);
    if (cached) thumb->set_picture(*cached);
    connect(thumb, &AlgThumbnailWidget::pressed, this, &AlgorithmDatabaseTab::_on_thumbnail_clicked);
    return thumb;
}

ThumbCacheKey AlgorithmDatabaseTab::_thumb_key_of(int index, const AlgRecord& alg) const {
    const QString name = index >= 0 && index < _thumb_names.size() ? _thumb_names[index] : QString::fromStdString(alg.name);
    return {_thumb_size, _thumb_method, _thumb_category, name, QString::fromStdString(alg.moves),
            SettingsManager::instance().dark_mode};
}

void AlgorithmDatabaseTab::_render_visible_thumbnails() {
    if (_thumb_row_spacers.empty()) return;
    const auto [first, last] =
        thumbnail_rows_in_view(thumbnail_scroll->verticalScrollBar()->value(), thumbnail_scroll->viewport()->height(),
                               static_cast<int>(_thumb_row_spacers.size()));
    _ensure_thumbnail_rows(first, last);
}

void AlgorithmDatabaseTab::_draw_thumbnail_picture(AlgThumbnailWidget* thumb) {
    const ThumbCacheKey& built = thumb->cache_key();
    const auto& [size, method, category, name, moves, built_dark] = built;
    // Drawn in the theme of now, and cached under it: a theme change since the
    // strip was built must not leave a picture under the other theme's key.
    const bool dark = SettingsManager::instance().dark_mode;
    ThumbCacheKey key = built;
    std::get<5>(key) = dark;
    QPixmap picture;
    if (const auto hit = _thumb_pixmap_cache.find(key); hit != _thumb_pixmap_cache.end()) {
        picture = hit->second;
    } else {
        if (thumb->is_special()) {
            picture = _render_special_picture(thumb->alg(), size.toStdString(), dark);
        } else {
            const int n = _get_cube_n(size);
            const ColorMap colors = view_settings::cube_colors();
            NxNCubeModel model(n, colors);
            case_start::apply_cube_start_state(model, thumb->alg().moves, category.toStdString(), size.toStdString(),
                                               _algdb_orientation_offset, colors);
            picture = _render_mini_cube_picture(model, n, dark);
        }
        if (!picture.isNull()) _thumb_pixmap_cache[key] = picture;
    }
    thumb->set_picture(picture);
}

QPixmap AlgorithmDatabaseTab::_render_mini_cube_3d(const NxNCubeModel& model, int n) const {
    return _render_mini_cube_picture(model, n, SettingsManager::instance().dark_mode);
}

QPixmap AlgorithmDatabaseTab::_render_mini_cube_picture(const NxNCubeModel& model, int n, bool dark) const {
    QPixmap picture(CUBE_THUMB_PICTURE);
    picture.fill(QColor(dark ? "#1E1E1E" : "#FFFFFF"));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    for (const MiniCubeSticker& st : mini_cube_stickers(n, view_settings::cube_piece_gap(), model.state.size())) {
        painter.setBrush(QColor(QString::fromStdString(model.state[st.index])));
        painter.drawPolygon(st.corners.data(), static_cast<int>(st.corners.size()));
    }
    return picture;
}

QPixmap AlgorithmDatabaseTab::_render_special_puzzle_3d_thumbnail(const AlgRecord& alg) const {
    return _render_special_picture(alg, _current_size.toStdString(), SettingsManager::instance().dark_mode);
}

QPixmap AlgorithmDatabaseTab::_render_special_picture(const AlgRecord& alg, const std::string& puzzle_type,
                                                      bool dark) const {
    try {
        // A view of its own, never shown: the preview's angles and state stay.
        const auto later = [](Puzzle3DCanvas* v) { v->deleteLater(); };
        std::unique_ptr<Puzzle3DCanvas, decltype(later)> view(new Puzzle3DCanvas(puzzle_type, false), later);
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->setFixedSize(SPECIAL_THUMB_PICTURE);
        const view_settings::ViewAngles angles = view_settings::puzzle_default_angles(puzzle_type);
        view->view_rot_x = angles.rot_x;
        view->view_rot_y = angles.rot_y;
        // From the model the view was made with: no reset, so a Square-1 case
        // is drawn without the preview's starting rotation.
        case_start::apply_special_start_state(view->model(), alg.moves, puzzle_type);
        // On the ground of the cube pictures, not the window colour the palette gives the
        // unshown view, which need not be the theme's.
        QPixmap drawn(view->size());
        drawn.fill(QColor(dark ? "#1E1E1E" : "#FFFFFF"));
        view->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
        if (drawn.isNull()) throw std::runtime_error("the view drew nothing");
        return drawn.scaled(SPECIAL_THUMB_PICTURE, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } catch (const std::exception& e) {
        console_line(std::string("[AlgDB] Thumbnail render error: ") + e.what());
    }
    QPixmap picture(SPECIAL_THUMB_PICTURE);
    picture.fill(QColor(dark ? "#1E1E1E" : "#FFFFFF"));
    QPainter painter(&picture);
    QFont font = painter.font();
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(QColor("#AAAAAA"));
    const QString label = puzzle_type == "pyraminx" ? QStringLiteral("Pyraminx")
                          : puzzle_type == "square1" ? QStringLiteral("Square-1")
                          : puzzle_type == "skewb"   ? QStringLiteral("Skewb")
                                                     : QStringLiteral("?");
    painter.drawText(picture.rect(), Qt::AlignCenter, label);
    return picture;
}

void AlgorithmDatabaseTab::_on_thumbnail_clicked(int index) {
    if (index < 0 || index >= _thumb_names.size()) return;
    _on_pattern_selected(_thumb_size, _thumb_method, _thumb_category, _thumb_names[index]);
}

void AlgorithmDatabaseTab::_invalidate_thumb_cache_for_current() {
    for (auto it = _thumb_pixmap_cache.begin(); it != _thumb_pixmap_cache.end();) {
        const auto& [size, method, category, name, moves, dark] = it->first;
        if (size == _current_size && method == _current_method && category == _current_category)
            it = _thumb_pixmap_cache.erase(it);
        else
            ++it;
    }
}

bool AlgorithmDatabaseTab::eventFilter(QObject* watched, QEvent* event) {
    // A taller strip (the tab shown, the splitter dragged) shows more rows.
    if (thumbnail_scroll && watched == thumbnail_scroll->viewport() && event->type() == QEvent::Resize)
        _render_visible_thumbnails();
    return MainTab::eventFilter(watched, event);
}

// ---- Editing the list and the collections -----------------------------------

bool AlgorithmDatabaseTab::_category_shown() const {
    return !_current_category.isEmpty() && top_page_widget->isHidden();
}

std::vector<AlgRecord>& AlgorithmDatabaseTab::_cache_of_current_category() {
    return _alg_data[_current_collection][_get_alg_key()];
}

std::optional<std::size_t> AlgorithmDatabaseTab::_selected_cache_index() const {
    const std::vector<AlgRecord>* cached = _cached_category();
    if (!cached) return std::nullopt;
    const std::vector<std::size_t> shown = alg_edit::shown_indexes(*cached, _current_pattern.toStdString());
    const int row = alg_table->currentRow();
    if (row < 0 || row >= static_cast<int>(shown.size())) return std::nullopt;
    return shown[static_cast<std::size_t>(row)];
}

std::optional<std::array<std::string, 3>> AlgorithmDatabaseTab::_ask_record_fields(const QString& title,
                                                                                     const AlgRecord& start,
                                                                                     bool add) {
    const std::vector<PromptField> fields = {
        {QStringLiteral("Name / 名前:"), QString::fromStdString(start.name), QString()},
        {QStringLiteral("Moves / 手順:"), QString::fromStdString(start.moves),
         add ? QStringLiteral("e.g. R U R' U'") : QString()},
        {QStringLiteral("Note / メモ:"), QString::fromStdString(start.note), QString()},
    };
    const std::optional<QStringList> texts = prompts().get_form_texts(this, title, fields, 400);
    if (!texts || texts->size() != 3) return std::nullopt;
    return std::array<std::string, 3>{(*texts)[0].trimmed().toStdString(), (*texts)[1].trimmed().toStdString(),
                                      (*texts)[2].trimmed().toStdString()};
}

void AlgorithmDatabaseTab::_report_edit_failure(const std::exception& e) {
    console_line(std::string("[AlgDB] Saving an algorithm failed: ") + e.what());
    if (dynamic_cast<const AlgKeyConflict*>(&e)) {
        prompts().warning(this, QStringLiteral("Error"),
                          QStringLiteral("This category already holds an algorithm with the same name and moves."));
        return;
    }
    prompts().warning(this, QStringLiteral("Error"),
                      QStringLiteral("Failed to save the algorithm: %1").arg(QString::fromUtf8(e.what())));
}

void AlgorithmDatabaseTab::_on_add_algorithm() {
    if (!_category_shown()) return;
    AlgRecord start;
    start.name = _current_pattern.toStdString();
    const auto fields = _ask_record_fields(korvane::tr("db_add_alg"), start, true);
    if (!fields) return;
    const auto& [name, moves, note] = *fields;
    if (name.empty() || moves.empty()) return;
    if (db_replay) {
        try {
            db_replay->alg_add(_current_size.toStdString(), _current_method.toStdString(),
                               _current_category.toStdString(), name, moves, std::nullopt, note,
                               _current_collection.toStdString());
        } catch (const std::exception& e) {
            _report_edit_failure(e);
            return;
        }
    } else {
        AlgRecord added;
        added.name = name;
        added.moves = moves;
        added.note = note;
        _cache_of_current_category().push_back(std::move(added));
    }
    _reload_current_view();
}

void AlgorithmDatabaseTab::_on_edit_algorithm() {
    const std::optional<std::size_t> index = _selected_cache_index();
    if (!index) return;
    const AlgRecord record = _cache_of_current_category()[*index];
    const auto fields = _ask_record_fields(korvane::tr("db_edit_alg"), record, false);
    if (!fields) return;
    const auto& [name, moves, note] = *fields;
    if (moves.empty()) return;
    if (db_replay && record.id) {
        try {
            // New moves, or only a new note: the stored colours no longer belong to them.
            db_replay->alg_update(*record.id, name, moves, MoveColorRuns{}, note);
        } catch (const std::exception& e) {
            _report_edit_failure(e);
            return;
        }
    } else {
        // The cache may have been reloaded while the dialog was open.
        std::vector<AlgRecord>& list = _cache_of_current_category();
        if (*index >= list.size() || list[*index] != record) return;
        AlgRecord& r = list[*index];
        r.name = name;
        r.moves = moves;
        r.note = note;
        r.colors.clear();
    }
    _reload_current_view();
}

void AlgorithmDatabaseTab::_on_delete_algorithm() {
    const std::optional<std::size_t> index = _selected_cache_index();
    if (!index) return;
    std::vector<AlgRecord>& list = _cache_of_current_category();
    if (db_replay && list[*index].id) {
        try {
            db_replay->alg_delete(*list[*index].id);
        } catch (const std::exception& e) {
            _report_edit_failure(e);
            return;
        }
    } else {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(*index));
    }
    _reload_current_view();
}

void AlgorithmDatabaseTab::_on_edit_colors() {
    const std::optional<std::size_t> index = _selected_cache_index();
    if (!index) return;
    _edit_colors_of(_cache_of_current_category()[*index]);
}

void AlgorithmDatabaseTab::_on_move_alg_up() {
    const int row = alg_table->currentRow();
    const std::optional<int> other = alg_edit::neighbour_row(row, alg_table->rowCount(), -1);
    if (other && _swap_alg_rows(row, *other)) alg_table->setCurrentCell(*other, 0);
}

void AlgorithmDatabaseTab::_on_move_alg_down() {
    const int row = alg_table->currentRow();
    const std::optional<int> other = alg_edit::neighbour_row(row, alg_table->rowCount(), +1);
    if (other && _swap_alg_rows(row, *other)) alg_table->setCurrentCell(*other, 0);
}

bool AlgorithmDatabaseTab::_swap_alg_rows(int row_a, int row_b) {
    const std::vector<AlgRecord>* cached = _cached_category();
    if (!cached) return false;
    const std::vector<std::size_t> shown = alg_edit::shown_indexes(*cached, _current_pattern.toStdString());
    const auto in_range = [&](int row) { return row >= 0 && row < static_cast<int>(shown.size()); };
    if (!in_range(row_a) || !in_range(row_b) || row_a == row_b) return false;
    const std::size_t a = shown[static_cast<std::size_t>(row_a)], b = shown[static_cast<std::size_t>(row_b)];
    if (db_replay) {
        const std::optional<std::int64_t> id_a = (*cached)[a].id, id_b = (*cached)[b].id;
        if (!id_a || !id_b) return false;
        try {
            if (alg_edit::sort_orders_distinct(*cached)) {
                db_replay->alg_swap_sort_order(*id_a, *id_b);
            } else {
                std::vector<std::pair<std::int64_t, std::int64_t>> orders;
                for (const alg_edit::SortOrderChange& c : alg_edit::renumbered_with_swap(*cached, *id_a, *id_b))
                    orders.emplace_back(c.id, c.sort_order);
                db_replay->algorithms().alg_set_sort_orders(orders);
            }
        } catch (const std::exception& e) {
            _report_edit_failure(e);
            return false;
        }
    } else {
        // Without a store the cache is the list, in the order it is shown.
        std::vector<AlgRecord>& list = _cache_of_current_category();
        std::swap(list[a], list[b]);
    }
    _reload_current_view();
    return true;
}

void AlgorithmDatabaseTab::_on_collection_changed(const QString& text) {
    if (text.isEmpty()) return;
    _current_collection = text;
    if (_category_shown()) _reload_current_view();
}

void AlgorithmDatabaseTab::_on_export_collection() {
    if (!db_replay) return;
    const std::optional<QString> path =
        prompts().get_save_file_name(this, QStringLiteral("Export Algorithm Collection"),
                                     alg_edit::export_file_name(_current_collection),
                                     QStringLiteral("JSON Files (*.json)"));
    if (!path || path->isEmpty()) return;
    std::vector<AlgCollectionRecord> records;
    try {
        records = db_replay->alg_export_collection(_current_collection.toStdString());
    } catch (const std::exception& e) {
        prompts().warning(this, QStringLiteral("Export Error"), QString::fromUtf8(e.what()));
        return;
    }
    if (const std::optional<std::string> error =
            write_alg_collection_file(*path, _current_collection.toStdString(), records)) {
        prompts().warning(this, QStringLiteral("Export Error"), QString::fromStdString(*error));
        return;
    }
    prompts().information(this, QStringLiteral("Export"),
                          QStringLiteral("エクスポート完了: ") + QString::number(records.size()) +
                              QStringLiteral("件 → ") + *path);
}

void AlgorithmDatabaseTab::_on_import_collection() {
    if (!db_replay) return;
    const std::optional<QString> path =
        prompts().get_open_file_name(this, QStringLiteral("Import Algorithm Collection"), QString(),
                                     QStringLiteral("JSON Files (*.json);;All Files (*)"));
    if (!path || path->isEmpty()) return;
    const AlgCollectionReadResult read = read_alg_collection_file(*path);
    if (read.error == AlgCollectionReadError::NO_ALGORITHMS) {
        prompts().warning(this, QStringLiteral("Import Error"), QStringLiteral("手順データが見つかりません。"));
        return;
    }
    if (!read.file) {
        prompts().warning(this, QStringLiteral("Import Error"),
                          QStringLiteral("ファイル読み込みエラー: ") + QString::fromStdString(read.detail));
        return;
    }
    const AlgCollectionFile& file = *read.file;
    const QString source = QString::fromStdString(file.collection_name);
    try {
        const std::vector<std::string> stored = db_replay->alg_get_collections();
        const QStringList items = alg_edit::import_mode_items(source, stored);
        const std::optional<QString> chosen = prompts().get_item(
            this, QStringLiteral("Import Mode / インポート方法"),
            QStringLiteral("手順 ") + QString::number(file.algorithms.size()) +
                QStringLiteral("件 をどこにインポートしますか？"),
            items, 0);
        if (!chosen) return;
        // By position, so that no collection name can pass for the new-collection choice.
        const qsizetype choice = items.indexOf(*chosen);
        if (choice < 0) return;
        AlgImportCounts counts;
        if (choice == 0) {
            const std::optional<QString> name =
                prompts().get_text(this, QStringLiteral("Collection Name"), QStringLiteral("コレクション名:"), source);
            if (!name || name->trimmed().isEmpty()) return;
            counts = db_replay->alg_import_collection(file.algorithms, name->trimmed().toStdString(), std::nullopt);
        } else {
            counts = db_replay->alg_import_collection(file.algorithms, file.collection_name,
                                                      stored[static_cast<std::size_t>(choice - 1)]);
        }
        prompts().information(this, QStringLiteral("Import Complete"),
                              QStringLiteral("インポート完了!\n追加: %1件\nスキップ(重複): %2件")
                                  .arg(counts.inserted)
                                  .arg(counts.skipped));
    } catch (const std::exception& e) {
        console_line(std::string("[AlgDB] Importing a collection failed: ") + e.what());
        prompts().warning(this, QStringLiteral("Import Error"), QString::fromUtf8(e.what()));
        return;
    }
    _refresh_collection_combo();
    if (_category_shown()) _reload_current_view();
}

void AlgorithmDatabaseTab::_on_delete_collection() {
    if (_current_collection == QLatin1String("default")) {
        prompts().warning(this, QStringLiteral("Error"), QStringLiteral("'default' コレクションは削除できません。"));
        return;
    }
    const QString name = _current_collection;
    if (prompts().question(this, QStringLiteral("Delete Collection"),
                           QStringLiteral("コレクション '") + name +
                               QStringLiteral("' を完全に削除しますか？\nこの操作は元に戻せません。"),
                           Prompts::Buttons(QMessageBox::Yes | QMessageBox::No), QMessageBox::No) != QMessageBox::Yes)
        return;
    if (db_replay) {
        try {
            db_replay->alg_delete_collection(name.toStdString());
        } catch (const std::exception& e) {
            console_line(std::string("[AlgDB] Deleting a collection failed: ") + e.what());
            prompts().warning(this, QStringLiteral("Error"),
                              QStringLiteral("Failed to delete the collection: %1").arg(QString::fromUtf8(e.what())));
            return;
        }
    }
    _alg_data.erase(name);
    _current_collection = QStringLiteral("default");
    _refresh_collection_combo();
    if (_category_shown()) _reload_current_view();
}

}  // namespace korvane
