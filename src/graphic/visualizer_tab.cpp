#include "graphic/visualizer_tab.h"

#include "core/console.h"
#include "core/cube_sizes.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "graphic/cross_hints_widget.h"
#include "graphic/session_stage_stats.h"
#include "graphic/session_tree_model.h"
#include "graphic/splitter_sizes.h"
#include "puzzle/scramble_manager.h"
#include "storage/database_manager.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/virtual_keyboard_widget.h"
#include "widgets/prompts.h"
#include "storage/time_attack_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <map>

namespace korvane {

namespace {

QString fixed(const char* text) { return QString::fromUtf8(text); }
QString trq(const char* key) { return korvane::tr(key); }

bool supported_size(int size) {
    return std::find(SUPPORTED_CUBE_SIZES.begin(), SUPPORTED_CUBE_SIZES.end(), size) != SUPPORTED_CUBE_SIZES.end();
}

QList<int> to_qlist(const std::vector<int>& sizes) { return QList<int>(sizes.begin(), sizes.end()); }

QPushButton* unfocused_button(const QString& text, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QCheckBox* unfocused_check(const QString& text, bool checked, QWidget* parent) {
    auto* c = new QCheckBox(text, parent);
    c->setChecked(checked);
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

}  // namespace

VisualizerTab::VisualizerTab(DatabaseManager& db, QWidget* parent, const Clock& clock)
    : MainTab(parent), db_manager(db), _clock(clock) {
    setObjectName(QStringLiteral("tab_visualizer"));
    SettingsManager& settings = SettingsManager::instance();
    // A size from the settings file builds the models and views below: anything but a
    // cube size falls back to the default cube rather than failing the whole tab.
    current_cube_size = supported_size(settings.visualizer_cube_size) ? settings.visualizer_cube_size : DEFAULT_CUBE_SIZE;
    logic_model = NxNCubeModel(current_cube_size);
    _dark_at_build = settings.dark_mode;
    engine_wait = new ScrambleEngineWait(this);

    _read_sessions();
    _init_ui();
    _load_sessions_to_tree();

    cube_target = std::make_unique<CubeViewTarget>(canvas);
    special_target = std::make_unique<SpecialViewTarget>(puzzle_canvas);
    controller = new ReplayController(cube_target.get(), _clock, this);
    controller->set_puzzle_canvas(special_target.get());
    connect(controller, &ReplayController::time_updated, this, &VisualizerTab::_on_replay_time_update);
    connect(controller, &ReplayController::list_scroll_requested, this, &VisualizerTab::_on_list_scroll);
    connect(controller, &ReplayController::replay_finished, this, &VisualizerTab::_on_replay_finished);
    _init_move_list_editor();

    ui_timer.setInterval(15);
    connect(&ui_timer, &QTimer::timeout, this, &VisualizerTab::_on_ui_tick);
    next_solve_timer.setSingleShot(true);
    next_solve_timer.setInterval(500);
    connect(&next_solve_timer, &QTimer::timeout, this, &VisualizerTab::_scramble_and_reset);
    // Connected after the initial selection, so building the tab changes no puzzle.
    connect(combo_puzzle, &QComboBox::currentIndexChanged, this, &VisualizerTab::_on_puzzle_changed);
    connect(btn_apply_scramble, &QPushButton::clicked, this, &VisualizerTab::_apply_manual_scramble);
    connect(puzzle_canvas, &Puzzle3DCanvas::animation_finished, this, &VisualizerTab::_on_puzzle_anim_finished);

    _init_stage_time_editor();

    setFocusPolicy(Qt::StrongFocus);
    _update_session_stats_table();

    scramble_thread = new ScrambleManager(this);
    connect(scramble_thread, &ScrambleManager::scramble_ready, this, &VisualizerTab::_on_async_scramble_ready);
    connect(scramble_thread, &ScrambleManager::error_occurred, this, [](const std::string& e) {
        console_line("Visualizer Scramble Error: " + e);
    });
    scramble_thread->start();
}

VisualizerTab::~VisualizerTab() {
    if (scramble_thread) scramble_thread->stop();
}

void VisualizerTab::_read_sessions() {
    try {
        std::vector<TimeAttackSessionRow> sessions = db_manager.get_ta_sessions_all();
        if (sessions.empty()) {
            db_manager.create_ta_session(DEFAULT_SESSION_NAME);
            sessions = db_manager.get_ta_sessions_all();
        }
        current_session_id = sessions.empty() ? 1 : sessions.front().id;
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Error loading sessions: ") + e.what());
    }
}

// ---- layout

void VisualizerTab::_init_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSpacing(5);

    main_splitter = new QSplitter(Qt::Horizontal, this);
    main_splitter->setObjectName(QStringLiteral("visualizer_main_splitter"));
    main_splitter->addWidget(_build_left_column());
    main_splitter->addWidget(_build_center_column());
    main_splitter->addWidget(_build_right_column());
    layout->addWidget(main_splitter, 1);

    visualizer_status_bar = new QLabel(this);
    visualizer_status_bar->setObjectName(QStringLiteral("visualizer_status_bar"));
    visualizer_status_bar->setTextFormat(Qt::PlainText);
    visualizer_status_bar->setFixedHeight(22);
    _style_status_bar(_dark_at_build);
    layout->addWidget(visualizer_status_bar);

    _restore_splitters();
    connect(main_splitter, &QSplitter::splitterMoved, this, &VisualizerTab::_on_main_splitter_moved);
    connect(center_splitter, &QSplitter::splitterMoved, this, &VisualizerTab::_on_center_splitter_moved);
    connect(splitter_visualizer, &QSplitter::splitterMoved, this, &VisualizerTab::_on_splitter_moved);
    _update_visualizer_status_bar();
}

QWidget* VisualizerTab::_build_left_column() {
    auto* column = new QWidget(this);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);

    auto* row = new QHBoxLayout;
    input_session = new QLineEdit(column);
    input_session->setObjectName(QStringLiteral("input_session"));
    input_session->setPlaceholderText(fixed("New Session / Search..."));
    input_session->setFocusPolicy(Qt::ClickFocus);
    auto* btn_add = unfocused_button(QStringLiteral("+"), column);
    btn_add->setObjectName(QStringLiteral("btn_add_session"));
    btn_add->setFixedWidth(30);
    btn_tree_toggle = unfocused_button(fixed("▼"), column);
    btn_tree_toggle->setObjectName(QStringLiteral("btn_tree_toggle"));
    btn_tree_toggle->setFixedWidth(30);
    btn_tree_toggle->setToolTip(fixed("Expand/Collapse All / 全展開・全閉じ"));
    row->addWidget(input_session);
    row->addWidget(btn_add);
    row->addWidget(btn_tree_toggle);
    v->addLayout(row);

    tree = new SessionTreeWidget(db_manager, column);
    tree->setObjectName(QStringLiteral("tree"));
    // The tab keeps the focus, so its keys drive the solve; it hands F1/F2/F3 to the tree.
    tree->setFocusPolicy(Qt::NoFocus);
    tree->set_change_callback([this] { _load_sessions_to_tree(); });
    connect(tree, &QTreeWidget::itemClicked, this, &VisualizerTab::_on_tree_item_clicked);
    connect(tree, &QTreeWidget::itemExpanded, this, [this] { _save_tree_expanded_state(); });
    connect(tree, &QTreeWidget::itemCollapsed, this, [this] { _save_tree_expanded_state(); });
    connect(btn_tree_toggle, &QPushButton::clicked, this, &VisualizerTab::_toggle_tree_expand_collapse);
    connect(btn_add, &QPushButton::clicked, this, &VisualizerTab::_create_session);
    connect(input_session, &QLineEdit::textChanged, this, &VisualizerTab::_on_search_text_changed);
    v->addWidget(tree, 1);

    btn_import_replay = unfocused_button(trq("import_replay"), column);
    btn_import_replay->setObjectName(QStringLiteral("btn_import_replay"));
    btn_export = unfocused_button(QStringLiteral("Export"), column);
    btn_export->setObjectName(QStringLiteral("btn_export"));
    connect(btn_import_replay, &QPushButton::clicked, this, &VisualizerTab::_import_replay_data);
    connect(btn_export, &QPushButton::clicked, this, &VisualizerTab::_export_replay_data);
    v->addWidget(btn_import_replay);
    v->addWidget(btn_export);
    return column;
}

QWidget* VisualizerTab::_build_center_column() {
    SettingsManager& settings = SettingsManager::instance();
    auto* column = new QWidget(this);
    auto* v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);

    auto* puzzle_row = new QHBoxLayout;
    puzzle_row->addWidget(new QLabel(QStringLiteral("Puzzle:"), column));
    combo_puzzle = new QComboBox(column);
    combo_puzzle->setObjectName(QStringLiteral("combo_puzzle"));
    combo_puzzle->setFocusPolicy(Qt::NoFocus);
    for (int size : SUPPORTED_CUBE_SIZES) {
        combo_puzzle->addItem(QStringLiteral("%1x%1x%1").arg(size), QVariantList{QStringLiteral("cube"), size});
    }
    combo_puzzle->addItem(QStringLiteral("Square-1"), QVariantList{QStringLiteral("square1"), 0});
    combo_puzzle->addItem(QStringLiteral("Skewb"), QVariantList{QStringLiteral("skewb"), 0});
    combo_puzzle->addItem(QStringLiteral("Pyraminx"), QVariantList{QStringLiteral("pyraminx"), 0});
    const auto size_it = std::find(SUPPORTED_CUBE_SIZES.begin(), SUPPORTED_CUBE_SIZES.end(), current_cube_size);
    combo_puzzle->setCurrentIndex(static_cast<int>(size_it - SUPPORTED_CUBE_SIZES.begin()));
    puzzle_row->addWidget(combo_puzzle, 1);
    v->addLayout(puzzle_row);

    auto* scramble_row = new QHBoxLayout;
    input_scramble = new QLineEdit(column);
    input_scramble->setObjectName(QStringLiteral("input_scramble"));
    input_scramble->setPlaceholderText(QStringLiteral("Scramble"));
    input_scramble->setFocusPolicy(Qt::ClickFocus);
    btn_apply_scramble = unfocused_button(QStringLiteral("Apply"), column);
    btn_apply_scramble->setObjectName(QStringLiteral("btn_apply_scramble"));
    chk_show_rev = unfocused_check(QStringLiteral("Rev"), false, column);
    chk_show_rev->setObjectName(QStringLiteral("chk_show_rev"));
    chk_show_rev->setToolTip(QStringLiteral("Show Reverse Scramble"));
    scramble_row->addWidget(input_scramble, 1);
    scramble_row->addWidget(btn_apply_scramble);
    scramble_row->addWidget(chk_show_rev);
    v->addLayout(scramble_row);

    lbl_rev_scramble = new QLabel(column);
    lbl_rev_scramble->setObjectName(QStringLiteral("lbl_rev_scramble"));
    lbl_rev_scramble->setTextFormat(Qt::PlainText);
    lbl_rev_scramble->setWordWrap(true);
    lbl_rev_scramble->setStyleSheet(_dark_at_build ? QStringLiteral("font-size: 11px; color: #AAA;")
                                                   : QStringLiteral("font-size: 11px; color: #666;"));
    lbl_rev_scramble->hide();
    connect(chk_show_rev, &QCheckBox::toggled, lbl_rev_scramble, &QWidget::setVisible);
    v->addWidget(lbl_rev_scramble);

    center_splitter = new QSplitter(Qt::Vertical, column);
    center_splitter->setObjectName(QStringLiteral("visualizer_center_splitter"));

    auto* upper = new QWidget(center_splitter);
    auto* uv = new QVBoxLayout(upper);
    uv->setContentsMargins(0, 0, 0, 0);
    canvas_container = new QWidget(upper);
    canvas_container->setObjectName(QStringLiteral("canvas_container"));
    auto* cv = new QVBoxLayout(canvas_container);
    cv->setContentsMargins(0, 0, 0, 0);
    canvas = new Cube3DCanvas(current_cube_size, false, canvas_container);
    canvas->setObjectName(QStringLiteral("canvas"));
    canvas->view_rot_x = settings.cube_3d_default_rot_x;
    canvas->view_rot_y = settings.cube_3d_default_rot_y;
    canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    puzzle_canvas = new Puzzle3DCanvas("skewb", false, canvas_container);
    puzzle_canvas->setObjectName(QStringLiteral("puzzle_canvas"));
    puzzle_canvas->view_rot_x = settings.skewb_3d_default_rot_x;
    puzzle_canvas->view_rot_y = settings.skewb_3d_default_rot_y;
    puzzle_canvas->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    puzzle_canvas->hide();
    cv->addWidget(canvas);
    cv->addWidget(puzzle_canvas);
    connect(canvas, &PuzzleView::view_changed, this, &VisualizerTab::_update_visualizer_status_bar);
    connect(puzzle_canvas, &PuzzleView::view_changed, this, &VisualizerTab::_update_visualizer_status_bar);
    uv->addWidget(canvas_container, 10);

    lbl_debug_status = new QLabel(QStringLiteral("Status: Ready"), upper);
    lbl_debug_status->setObjectName(QStringLiteral("lbl_debug_status"));
    lbl_debug_status->setAlignment(Qt::AlignCenter);
    uv->addWidget(lbl_debug_status);

    lbl_timer = new QLabel(QStringLiteral("0.00"), upper);
    lbl_timer->setObjectName(QStringLiteral("lbl_timer"));
    QFont timer_font(QStringLiteral("Arial"), 48);
    timer_font.setBold(true);
    lbl_timer->setFont(timer_font);
    lbl_timer->setAlignment(Qt::AlignCenter);
    uv->addWidget(lbl_timer);

    lbl_tps_mini = new QLabel(QStringLiteral("TPS: -"), upper);
    lbl_tps_mini->setObjectName(QStringLiteral("lbl_tps_mini"));
    lbl_tps_mini->setAlignment(Qt::AlignCenter);
    uv->addWidget(lbl_tps_mini);

    auto* mode_row = new QHBoxLayout;
    chk_timer_mode = unfocused_check(QStringLiteral("Timer Mode"), true, upper);
    chk_timer_mode->setObjectName(QStringLiteral("chk_timer_mode"));
    connect(chk_timer_mode, &QCheckBox::toggled, this, &VisualizerTab::_on_mode_toggled);
    mode_row->addWidget(chk_timer_mode);
    mode_row->addStretch(1);
    btn_first = unfocused_button(QStringLiteral("|<"), upper);
    btn_prev = unfocused_button(QStringLiteral("<"), upper);
    btn_play = unfocused_button(QStringLiteral("Play"), upper);
    btn_next = unfocused_button(QStringLiteral(">"), upper);
    btn_last = unfocused_button(QStringLiteral(">|"), upper);
    btn_first->setObjectName(QStringLiteral("btn_first"));
    btn_prev->setObjectName(QStringLiteral("btn_prev"));
    btn_play->setObjectName(QStringLiteral("btn_play"));
    btn_next->setObjectName(QStringLiteral("btn_next"));
    btn_last->setObjectName(QStringLiteral("btn_last"));
    for (QPushButton* b : {btn_first, btn_prev, btn_play, btn_next, btn_last}) mode_row->addWidget(b);
    connect(btn_prev, &QPushButton::clicked, this, [this] { controller->step_backward(); });
    connect(btn_next, &QPushButton::clicked, this, [this] { controller->step_forward(); });
    connect(btn_play, &QPushButton::clicked, this, &VisualizerTab::_on_play_clicked);
    connect(btn_first, &QPushButton::clicked, this, &VisualizerTab::_on_first_clicked);
    connect(btn_last, &QPushButton::clicked, this, &VisualizerTab::_on_last_clicked);
    uv->addLayout(mode_row);

    auto* lower = new QWidget(center_splitter);
    auto* lv = new QVBoxLayout(lower);
    lv->setContentsMargins(0, 0, 0, 0);
    keyboard = new VirtualKeyboardWidget(lower);
    keyboard->setObjectName(QStringLiteral("keyboard"));
    keyboard->setMinimumHeight(80);
    keyboard->set_puzzle_type("cube", current_cube_size);
    lv->addWidget(keyboard, 1);
    btn_reset_keymap = unfocused_button(QStringLiteral("Reset Key Mapping"), lower);
    btn_reset_keymap->setObjectName(QStringLiteral("btn_reset_keymap"));
    connect(btn_reset_keymap, &QPushButton::clicked, this, &VisualizerTab::_reset_keymap);
    lv->addWidget(btn_reset_keymap, 0, Qt::AlignHCenter);

    center_splitter->addWidget(upper);
    center_splitter->addWidget(lower);
    v->addWidget(center_splitter, 1);
    return column;
}

QWidget* VisualizerTab::_build_right_column() {
    splitter_visualizer = new QSplitter(Qt::Vertical, this);
    splitter_visualizer->setObjectName(QStringLiteral("visualizer_tab_splitter"));

    auto* analysis = new QGroupBox(QStringLiteral("Analysis"), splitter_visualizer);
    auto* av = new QVBoxLayout(analysis);
    av->setContentsMargins(4, 4, 4, 4);
    chk_wca_opt = unfocused_check(QStringLiteral("WCA Opt"), true, analysis);
    chk_wca_opt->setObjectName(QStringLiteral("chk_wca_opt"));
    chk_wca_opt->setToolTip(QStringLiteral(
        "Count moves in the WCA outer block turn metric: two identical turns in a row count as one, "
        "outer-face turns count one and slice turns (M, E, S) count two.\nUnchecked: every turn counts one."));
    av->addWidget(chk_wca_opt);
    // A solve under way (its inspection included) keeps its live rows; the count
    // follows the box once it has ended.
    connect(chk_wca_opt, &QCheckBox::toggled, this, [this] {
        if (state == TimeAttackState::IDLE) _refresh_display();
    });

    tabs_analysis = new QTabWidget(analysis);
    tabs_analysis->setObjectName(QStringLiteral("tabs_analysis"));
    tabs_analysis->setFocusPolicy(Qt::NoFocus);
    // Every sub-tab stays in sight with its whole title: the bar asks for the width of
    // all four, and the splitter gives the column at least that, instead of hiding the
    // last tabs behind scroll arrows on a narrow window.
    tabs_analysis->setUsesScrollButtons(false);
    tabs_analysis->setElideMode(Qt::ElideNone);

    // 1. Current Solve
    auto* current = new QWidget(tabs_analysis);
    auto* cv = new QVBoxLayout(current);
    auto* edit_row = new QHBoxLayout;
    btn_edit_start = unfocused_button(trq("edit_times"), current);
    btn_edit_start->setObjectName(QStringLiteral("btn_edit_start"));
    btn_edit_start->setToolTip(QStringLiteral("Start editing lap times"));
    btn_edit_save = unfocused_button(trq("save"), current);
    btn_edit_save->setObjectName(QStringLiteral("btn_edit_save"));
    btn_edit_save->setToolTip(QStringLiteral("Save edited times"));
    btn_edit_save->hide();
    btn_edit_cancel = unfocused_button(trq("cancel"), current);
    btn_edit_cancel->setObjectName(QStringLiteral("btn_edit_cancel"));
    btn_edit_cancel->setToolTip(QStringLiteral("Cancel editing"));
    btn_edit_cancel->hide();
    btn_undo = unfocused_button(QStringLiteral("Undo"), current);
    btn_undo->setObjectName(QStringLiteral("btn_undo"));
    btn_undo->setToolTip(QStringLiteral("Undo last save"));
    btn_undo->setEnabled(false);
    chk_move_edit = unfocused_check(QStringLiteral("Move Edit"), false, current);
    chk_move_edit->setObjectName(QStringLiteral("chk_move_edit"));
    chk_move_edit->setToolTip(QStringLiteral("Enable individual move time editing (locks all stages)"));
    chk_move_edit->hide();
    lbl_edit_info = new QLabel(current);
    lbl_edit_info->setObjectName(QStringLiteral("lbl_edit_info"));
    lbl_edit_info->setTextFormat(Qt::PlainText);
    lbl_edit_info->setStyleSheet(QStringLiteral("color: #888; font-size: 10px;"));
    lbl_edit_info->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{btn_edit_start, btn_edit_save, btn_edit_cancel, btn_undo,
                                                      chk_move_edit})
        edit_row->addWidget(w);
    edit_row->addStretch(1);
    cv->addLayout(edit_row);
    // A line of its own: beside the buttons the editor's totals would be cut off.
    cv->addWidget(lbl_edit_info);
    tbl_splits = new QTableWidget(0, 4, current);
    tbl_splits->setObjectName(QStringLiteral("tbl_splits"));
    tbl_splits->setHorizontalHeaderLabels({QStringLiteral("Stage"), QStringLiteral("Time (Lap)"),
                                           QStringLiteral("TPS(moves)"), QStringLiteral("Lock")});
    tbl_splits->setFocusPolicy(Qt::NoFocus);
    for (int c = 0; c < 3; ++c) tbl_splits->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Stretch);
    tbl_splits->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Fixed);
    tbl_splits->setColumnWidth(3, 40);
    cv->addWidget(tbl_splits, 1);
    tabs_analysis->addTab(current, trq("current_solve"));

    // 2. Session Stats
    auto* stats = new QWidget(tabs_analysis);
    auto* sv = new QVBoxLayout(stats);
    auto* note = new QLabel(QStringLiteral("* 3x3 data only (CFOP analysis)"), stats);
    note->setStyleSheet(QStringLiteral("color: #888; font-size: 11px;"));
    sv->addWidget(note);
    tbl_sess_stats = new QTableWidget(0, 5, stats);
    tbl_sess_stats->setObjectName(QStringLiteral("tbl_sess_stats"));
    tbl_sess_stats->setHorizontalHeaderLabels({QStringLiteral("Stage"), QStringLiteral("Current"),
                                               QStringLiteral("Mean"), QStringLiteral("Best"),
                                               QStringLiteral("Cur TPS")});
    tbl_sess_stats->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    tbl_sess_stats->verticalHeader()->setVisible(false);
    tbl_sess_stats->setFocusPolicy(Qt::NoFocus);
    tbl_sess_stats->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sv->addWidget(tbl_sess_stats, 1);
    tabs_analysis->addTab(stats, trq("session_stats"));

    // 3. Cross Hints
    cross_hints_widget = new CrossHintsWidget(tabs_analysis);
    cross_hints_widget->set_cube_size_warning(current_cube_size != 3);
    connect(cross_hints_widget, &CrossHintsWidget::solution_selected, this, &VisualizerTab::_on_cross_hint_selected);
    tabs_analysis->addTab(cross_hints_widget, trq("cross_hints"));

    // 4. Copy
    auto* copy = new QWidget(tabs_analysis);
    auto* pv = new QVBoxLayout(copy);
    struct CopyBox {
        QCheckBox** field;
        const char* name;
        const char* text;
        bool on;
    };
    const CopyBox boxes[] = {
        {&chk_copy_datetime, "chk_copy_datetime", "Date / Time (計測日時)", true},
        {&chk_copy_puzzle, "chk_copy_puzzle", "Puzzle Type (パズル種類)", true},
        {&chk_copy_scramble, "chk_copy_scramble", "Scramble (スクランブル)", true},
        {&chk_copy_time, "chk_copy_time", "Time (タイム)", true},
        {&chk_copy_recon, "chk_copy_recon", "Reconstruction (リコンストラクション)", true},
        {&chk_copy_timestamp, "chk_copy_timestamp", "Timestamps (タイムスタンプ付き)", false},
        {&chk_copy_splits, "chk_copy_splits", "Splits (工程タイム)", false},
        {&chk_copy_stats, "chk_copy_stats", "Stats (TPS / Move Count)", false},
    };
    for (const CopyBox& b : boxes) {
        *b.field = new QCheckBox(fixed(b.text), copy);
        (*b.field)->setObjectName(QString::fromLatin1(b.name));
        (*b.field)->setChecked(b.on);
        pv->addWidget(*b.field);
        connect(*b.field, &QCheckBox::toggled, this, [this] { _update_copy_text(); });
    }
    btn_copy_clipboard = new QPushButton(fixed("📋 Copy to Clipboard / クリップボードにコピー"), copy);
    btn_copy_clipboard->setObjectName(QStringLiteral("btn_copy_clipboard"));
    pv->addWidget(btn_copy_clipboard);
    connect(btn_copy_clipboard, &QPushButton::clicked, this, [this] { _on_copy_to_clipboard(); });
    txt_copy_preview = new QTextEdit(copy);
    txt_copy_preview->setObjectName(QStringLiteral("txt_copy_preview"));
    txt_copy_preview->setReadOnly(true);
    txt_copy_preview->setAcceptRichText(false);
    QFont mono;
    mono.setFamilies({QStringLiteral("Consolas"), QStringLiteral("Monaco"), QStringLiteral("monospace")});
    mono.setPointSize(10);
    txt_copy_preview->setFont(mono);
    txt_copy_preview->setPlaceholderText(QStringLiteral("Select a solve to generate copy text..."));
    pv->addWidget(txt_copy_preview, 1);
    tabs_analysis->addTab(copy, QStringLiteral("Copy"));
    connect(tabs_analysis, &QTabWidget::currentChanged, this, &VisualizerTab::_on_analysis_tab_changed);
    av->addWidget(tabs_analysis, 1);

    auto* history = new QGroupBox(QStringLiteral("History"), splitter_visualizer);
    auto* hvl = new QVBoxLayout(history);
    auto* hrow = new QHBoxLayout;
    btn_history_edit_mode = new QPushButton(QStringLiteral("Edit Mode"), history);
    btn_history_edit_mode->setObjectName(QStringLiteral("btn_history_edit_mode"));
    btn_history_edit_mode->setCheckable(true);
    btn_history_edit_mode->setToolTip(QStringLiteral("Switch to text edit mode for bulk editing"));
    btn_history_save = new QPushButton(QStringLiteral("Save"), history);
    btn_history_save->setObjectName(QStringLiteral("btn_history_save"));
    btn_history_save->hide();
    btn_history_cancel = new QPushButton(QStringLiteral("Cancel"), history);
    btn_history_cancel->setObjectName(QStringLiteral("btn_history_cancel"));
    btn_history_cancel->hide();
    hrow->addWidget(btn_history_edit_mode);
    hrow->addWidget(btn_history_save);
    hrow->addWidget(btn_history_cancel);
    hrow->addStretch(1);
    hvl->addLayout(hrow);
    history_stack = new QStackedWidget(history);
    history_stack->setObjectName(QStringLiteral("history_stack"));
    lst_moves = new QListWidget(history_stack);
    lst_moves->setObjectName(QStringLiteral("lst_moves"));
    lst_moves->setFocusPolicy(Qt::NoFocus);
    lst_moves->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lst_moves, &QListWidget::itemDoubleClicked, this, &VisualizerTab::_on_history_double_clicked);
    txt_history_edit = new QTextEdit(history_stack);
    txt_history_edit->setObjectName(QStringLiteral("txt_history_edit"));
    txt_history_edit->setAcceptRichText(false);
    txt_history_edit->setFontFamily(QStringLiteral("monospace"));
    txt_history_edit->setPlaceholderText(QStringLiteral("Edit moves here...\nFormat: TIME MOVE (e.g., 0.150 R')"));
    history_stack->addWidget(lst_moves);
    history_stack->addWidget(txt_history_edit);
    hvl->addWidget(history_stack, 1);

    splitter_visualizer->addWidget(analysis);
    splitter_visualizer->addWidget(history);
    return splitter_visualizer;
}

// ---- splitters

void VisualizerTab::_restore_splitters() {
    const nlohmann::ordered_json& saved = SettingsManager::instance().splitter_sizes;
    // The defaults are proportions (20/50/30 of the width, a taller upper centre); the
    // splitters scale them to their real size once the tab is laid out.
    restored_splitter_sizes.main = choose_splitter_sizes(saved, MAIN_SPLITTER_KEY, 3, {200, 500, 300});
    restored_splitter_sizes.center = choose_splitter_sizes(saved, CENTER_SPLITTER_KEY, 2, {400, 180});
    // Without saved sizes the Analysis and History panes keep the splitter's own share.
    restored_splitter_sizes.tab = choose_splitter_sizes(saved, TAB_SPLITTER_KEY, 2, {});
    main_splitter->setSizes(to_qlist(restored_splitter_sizes.main));
    center_splitter->setSizes(to_qlist(restored_splitter_sizes.center));
    if (!restored_splitter_sizes.tab.empty()) splitter_visualizer->setSizes(to_qlist(restored_splitter_sizes.tab));
}

void VisualizerTab::_store_splitter(QSplitter* splitter, const char* key) {
    try {
        SettingsManager& s = SettingsManager::instance();
        if (!s.splitter_sizes.is_object()) s.splitter_sizes = nlohmann::ordered_json::object();
        auto list = nlohmann::ordered_json::array();
        for (int size : splitter->sizes()) list.push_back(size);
        s.splitter_sizes[key] = std::move(list);
        s.save_settings();
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Error saving splitter sizes: ") + e.what());
    }
}

void VisualizerTab::_on_main_splitter_moved() { _store_splitter(main_splitter, MAIN_SPLITTER_KEY); }
void VisualizerTab::_on_center_splitter_moved() { _store_splitter(center_splitter, CENTER_SPLITTER_KEY); }
void VisualizerTab::_on_splitter_moved() { _store_splitter(splitter_visualizer, TAB_SPLITTER_KEY); }

// ---- status bar, texts, theme

QString VisualizerTab::status_bar_text() const {
    const PuzzleView* view = puzzle_canvas->isVisibleTo(this) ? static_cast<const PuzzleView*>(puzzle_canvas)
                                                              : static_cast<const PuzzleView*>(canvas);
    return QString::fromLatin1(STATUS_GUIDE) + QStringLiteral("  |  ") +
           fixed("3D View: RotX=%1° RotY=%2°").arg(view->view_rot_x, 0, 'f', 1).arg(view->view_rot_y, 0, 'f', 1);
}

void VisualizerTab::_update_visualizer_status_bar() { visualizer_status_bar->setText(status_bar_text()); }

void VisualizerTab::update_ui_text() {
    btn_first->setText(trq("btn_reset"));
    btn_prev->setText(trq("btn_prev"));
    btn_next->setText(trq("btn_next"));
    btn_last->setText(trq("btn_end"));
    btn_play->setText(controller->is_playing ? trq("btn_pause") : trq("btn_play"));
    tabs_analysis->setTabText(0, trq("current_solve"));
    tabs_analysis->setTabText(1, trq("session_stats"));
    btn_edit_start->setText(trq("edit_times"));
    btn_edit_save->setText(trq("save"));
    btn_edit_cancel->setText(trq("cancel"));
    const int hints = tabs_analysis->indexOf(cross_hints_widget);
    if (hints >= 0) tabs_analysis->setTabText(hints, trq("cross_hints"));
}

void VisualizerTab::_style_timer_label(bool dark) {
    if (!_timer_rest_style.isEmpty())
        lbl_timer->setStyleSheet(_timer_rest_style);
    else
        lbl_timer->setStyleSheet(dark ? QStringLiteral("color: white;") : QStringLiteral("color: black;"));
}

void VisualizerTab::_style_status_bar(bool dark) {
    visualizer_status_bar->setStyleSheet(
        dark ? QStringLiteral("QLabel { font-size: 11px; padding: 2px 8px; border-top: 1px solid #444; "
                              "background-color: #2a2a2a; color: #aaa; }")
             : QStringLiteral("QLabel { font-size: 11px; padding: 2px 8px; border-top: 1px solid #ccc; "
                              "background-color: #f0f0f0; color: #555; }"));
}

void VisualizerTab::apply_theme(const Theme& theme) {
    const bool light = theme.kind == ThemeKind::LIGHT;
    const bool colored = theme.kind == ThemeKind::COLORED;
    keyboard->update();
    _style_status_bar(!light);
    // The clock goes back to this colour whenever a solve is reset.
    _timer_rest_style = QStringLiteral("color: %1;")
                            .arg(colored ? theme.color("timer_color")
                                         : QString::fromLatin1(light ? "black" : "white"));
    _style_timer_label(!light);
    lbl_rev_scramble->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;")
                                        .arg(colored ? theme.color("dim_text")
                                                     : QString::fromLatin1(light ? "#666" : "#AAA")));
}

void VisualizerTab::refresh_from_settings() {
    const SettingsManager& s = SettingsManager::instance();
    canvas->view_rot_x = s.cube_3d_default_rot_x;
    canvas->view_rot_y = s.cube_3d_default_rot_y;
    canvas->base_stickers = canvas->_init_geometry();
    controller->stop_all();
    // The views go back to solved, so a solve in progress ends here unstored and the
    // model follows the view; Space then restarts the current scramble.
    ui_timer.stop();
    state = TimeAttackState::IDLE;
    _pending_check_time_ms.reset();
    logic_model.reset();
    analyzer.reset();
    canvas->reset();
    puzzle_canvas->reset();
    canvas->update();
    puzzle_canvas->update();
    _update_visualizer_status_bar();
}

// ---- Timer Mode and key map

void VisualizerTab::_on_mode_toggled(bool checked) {
    // Either way a solve in progress is abandoned and stores nothing: with the mode
    // off its moves go unrecorded, and a Skewb ending solved after an animation would
    // otherwise be stored with the time spent free-turning.
    ui_timer.stop();
    state = TimeAttackState::IDLE;
    _pending_check_time_ms.reset();
    controller->stop_all();
    btn_play->setText(trq("btn_play"));
    if (checked) {
        if (is_time_edit_mode) _exit_edit_mode();
        input_scramble->clear();
        lbl_rev_scramble->clear();
        lst_moves->clear();
        tbl_splits->setRowCount(0);
        lbl_timer->setText(QStringLiteral("0.00"));
        _style_timer_label(SettingsManager::instance().dark_mode);
        canvas->reset();
        // The model follows the view, so that the status line and the next solve
        // never judge a cube that is not shown.
        logic_model.reset();
        analyzer.reset();
    }
    setFocus();
}

void VisualizerTab::_reset_keymap() {
    const auto answer = prompts().question(this, QStringLiteral("Confirm"), QStringLiteral("Reset keyboard mapping to default?"),
                                           QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    keyboard->reset_to_default();
    prompts().information(this, QStringLiteral("Done"), QStringLiteral("Keyboard mapping has been reset."));
}

// ---- replay signals

void VisualizerTab::_on_replay_time_update(const QString& text) {
    lbl_timer->setText(text);
    lbl_timer->setStyleSheet(SettingsManager::instance().dark_mode ? QStringLiteral("color: cyan;")
                                                                   : QStringLiteral("color: #0078d7;"));
}

void VisualizerTab::_on_list_scroll(int row) {
    if (row < 0 || row >= lst_moves->count()) return;
    lst_moves->setCurrentRow(row);
    lst_moves->scrollToItem(lst_moves->item(row), QAbstractItemView::PositionAtCenter);
}

void VisualizerTab::_on_replay_finished() { btn_play->setText(trq("btn_play")); }

// ---- cross hints

void VisualizerTab::_on_analysis_tab_changed(int index) {
    if (tabs_analysis->tabText(index) == QStringLiteral("Copy")) {
        _update_copy_text();
        return;
    }
    if (tabs_analysis->widget(index) != cross_hints_widget) return;
    if (current_puzzle_type != "cube" || current_cube_size != 3) return;
    cross_hints_widget->check_and_load_table();
    if (!current_scramble.empty()) cross_hints_widget->set_scramble(QString::fromStdString(current_scramble));
}

void VisualizerTab::_on_cross_hint_selected(const QString& scramble, const QString& setup, const QString& y_setup,
                                            const QString& solution, const QString& converted_solution) {
    if (solution == QLatin1String(CROSS_ALREADY_SOLVED)) return;
    _load_cross_hint_replay(scramble, setup, y_setup, converted_solution);
}

void VisualizerTab::_load_cross_hint_replay(const QString& scramble, const QString& setup, const QString& y_setup,
                                            const QString& converted_solution) {
    const QString combined = (setup + QLatin1Char(' ') + y_setup).trimmed();
    const QStringList moves = converted_solution.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const double speed = cross_hints_widget->get_move_speed();

    lst_moves->clear();
    lst_moves->addItem(QStringLiteral("--- SCRAMBLE: %1 ---").arg(scramble));
    if (!combined.isEmpty()) {
        auto* row = new QListWidgetItem(QStringLiteral("Setup (Inspection): %1").arg(combined), lst_moves);
        row->setData(Qt::UserRole, -1);
    }
    std::vector<ReplayEvent> events;
    for (int i = 0; i < moves.size(); ++i) {
        auto* row = new QListWidgetItem(QStringLiteral("Move %1: %2").arg(i + 1).arg(moves[i]), lst_moves);
        row->setData(Qt::UserRole, i);
        ReplayEvent e;
        e.type = "move";
        e.data = moves[i].toStdString();
        e.time = static_cast<std::int64_t>(i * speed * 1000.0);
        e.row_idx = lst_moves->count() - 1;
        events.push_back(std::move(e));
    }

    controller->stop_all();
    btn_play->setText(trq("btn_play"));
    controller->current_scramble =
        combined.isEmpty() ? scramble.toStdString() : (scramble + QLatin1Char(' ') + combined).toStdString();
    controller->events = std::move(events);
    controller->current_idx = 0;
    controller->start_offset_time = 0;
    controller->total_replay_time = controller->events.empty() ? 0 : controller->events.back().time;
    controller->final_display_time = controller->total_replay_time;
    controller->replay_current_offset = 0;

    ReplayViewTarget* view = controller->canvas;
    view->reset_model();
    for (const QString& part : {scramble, combined})
        for (const QString& token : part.split(QLatin1Char(' '), Qt::SkipEmptyParts)) view->apply_move(token.toStdString(), std::nullopt);
    view->repaint();

    emit controller->time_updated(QStringLiteral("0.00"));
    // Each turn takes four fifths of the gap between moves, so turns never overlap.
    controller->set_anim_duration(0.8 * speed);
}

// ---- sessions

namespace {

// The texts every item of a kind shares, made once (an item keeps a shared copy).
struct TreeItemTexts {
    QVariant session = QString::fromLatin1(session_tree_kind_word(SessionTreeKind::SESSION));
    QVariant size_group = QString::fromLatin1(session_tree_kind_word(SessionTreeKind::SIZE_GROUP));
    QVariant log = QString::fromLatin1(session_tree_kind_word(SessionTreeKind::LOG));
    QIcon folder = QIcon::fromTheme(QStringLiteral("folder"));
    QIcon folder_open = QIcon::fromTheme(QStringLiteral("folder-open"));
};

QTreeWidgetItem* make_tree_item(const SessionTreeNode& node, const TreeItemTexts& texts) {
    auto* item = new QTreeWidgetItem;
    item->setText(0, QString::fromStdString(node.label));
    item->setData(0, Qt::UserRole, QVariant::fromValue<qlonglong>(node.id));
    switch (node.kind) {
    case SessionTreeKind::SESSION:
        item->setData(0, VisualizerTab::TREE_KIND_ROLE, texts.session);
        item->setIcon(0, texts.folder);
        break;
    case SessionTreeKind::SIZE_GROUP:
        item->setData(0, VisualizerTab::TREE_KIND_ROLE, texts.size_group);
        item->setIcon(0, texts.folder_open);
        break;
    case SessionTreeKind::LOG:
        item->setData(0, VisualizerTab::TREE_KIND_ROLE, texts.log);
        break;
    }
    if (node.size_code) item->setData(0, VisualizerTab::TREE_SIZE_ROLE, *node.size_code);
    if (!node.children.empty()) {
        // Handed over in one call: adding them one by one tells the item about each.
        QList<QTreeWidgetItem*> children;
        children.reserve(static_cast<qsizetype>(node.children.size()));
        for (const SessionTreeNode& child : node.children) children.push_back(make_tree_item(child, texts));
        item->addChildren(children);
    }
    return item;
}

void expand_as_stored(QTreeWidgetItem* item, const SessionTreeNode& node, const TreeExpansion& expansion) {
    if (expansion.expands(node)) item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        expand_as_stored(item->child(i), node.children[static_cast<std::size_t>(i)], expansion);
}

void collect_expanded(QTreeWidgetItem* item, std::vector<std::int64_t>& sessions, std::vector<std::string>& groups) {
    // A log (the one kind of item without children that carries a size) is never
    // expanded: the many of them are passed by.
    if (item->childCount() == 0 && item->data(0, VisualizerTab::TREE_SIZE_ROLE).isValid()) return;
    if (item->isExpanded()) {
        const QString kind = item->data(0, VisualizerTab::TREE_KIND_ROLE).toString();
        const std::int64_t id = item->data(0, Qt::UserRole).toLongLong();
        if (kind == QLatin1String("session")) sessions.push_back(id);
        if (kind == QLatin1String("size_group"))
            groups.push_back(size_group_key(id, item->data(0, VisualizerTab::TREE_SIZE_ROLE).toInt()));
    }
    for (int i = 0; i < item->childCount(); ++i) collect_expanded(item->child(i), sessions, groups);
}

}  // namespace

void VisualizerTab::_load_sessions_to_tree() {
    _save_tree_expanded_state();
    std::vector<TimeAttackSessionRow> sessions;
    std::vector<TimeAttackLogLabel> logs;
    try {
        sessions = db_manager.get_ta_sessions_all();
        // The current session is gone when it or an ancestor was deleted: new solves and
        // imports would belong to no session, so the lowest remaining one takes over, a
        // new "Default Session" when none is left.
        const auto current = [this](const TimeAttackSessionRow& s) { return s.id == current_session_id; };
        if (std::none_of(sessions.begin(), sessions.end(), current)) {
            if (sessions.empty()) {
                db_manager.create_ta_session(DEFAULT_SESSION_NAME);
                sessions = db_manager.get_ta_sessions_all();
            }
            if (!sessions.empty()) current_session_id = sessions.front().id;
        }
        logs = db_manager.time_attack().get_ta_log_labels();
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Error loading sessions: ") + e.what());
        return;
    }
    const std::vector<SessionTreeNode> nodes = build_session_tree_from_labels(sessions, std::move(logs));
    const TreeExpansion expansion = read_tree_expansion(SettingsManager::instance().visualizer_tree_expanded_ids);
    {
        // Restoring the stored state must not store it again once per item.
        const QSignalBlocker quiet(tree);
        tree->clear();
        const TreeItemTexts texts;
        for (const SessionTreeNode& node : nodes) {
            QTreeWidgetItem* item = make_tree_item(node, texts);
            tree->addTopLevelItem(item);
            expand_as_stored(item, node, expansion);
        }
    }
    _update_session_stats_table();
}

void VisualizerTab::_save_tree_expanded_state() {
    if (tree == nullptr || tree->topLevelItemCount() == 0) return;
    std::vector<std::int64_t> sessions;
    std::vector<std::string> groups;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) collect_expanded(tree->topLevelItem(i), sessions, groups);
    try {
        SettingsManager& s = SettingsManager::instance();
        nlohmann::ordered_json expanded = write_tree_expansion(sessions, groups);
        // Each rebuild stores the state first: the file is written only when it changed.
        if (expanded == s.visualizer_tree_expanded_ids) return;
        s.visualizer_tree_expanded_ids = std::move(expanded);
        s.save_settings();
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Error saving the tree state: ") + e.what());
    }
}

void VisualizerTab::_toggle_tree_expand_collapse() {
    {
        // One store below, not one per item.
        const QSignalBlocker quiet(tree);
        if (_tree_expanded)
            tree->collapseAll();
        else
            tree->expandAll();
    }
    _tree_expanded = !_tree_expanded;
    btn_tree_toggle->setText(QString::fromUtf8(_tree_expanded ? "▼" : "▶"));
    _save_tree_expanded_state();
}

void VisualizerTab::_on_search_text_changed(const QString& text) {
    _filter_tree_items(tree->invisibleRootItem(), text.trimmed().toLower());
}

bool VisualizerTab::_filter_tree_items(QTreeWidgetItem* parent_item, const QString& search_text) {
    bool any_visible = false;
    for (int i = 0; i < parent_item->childCount(); ++i) {
        QTreeWidgetItem* child = parent_item->child(i);
        const bool child_visible = child->childCount() > 0 && _filter_tree_items(child, search_text);
        if (search_text.isEmpty()) {
            child->setHidden(false);
            any_visible = true;
            continue;
        }
        const bool matches = child->text(0).toLower().contains(search_text);
        child->setHidden(!matches && !child_visible);
        if (matches)
            for (QTreeWidgetItem* up = child->parent(); up != nullptr; up = up->parent()) up->setExpanded(true);
        any_visible = any_visible || !child->isHidden();
    }
    return any_visible;
}

void VisualizerTab::_create_session() {
    const QString name = input_session->text().trimmed();
    if (name.isEmpty()) return;
    try {
        db_manager.create_ta_session(name.toStdString());
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Error creating session: ") + e.what());
        return;
    }
    _load_sessions_to_tree();
    input_session->clear();
}

void VisualizerTab::_focus_tree_item_by_log_id(std::optional<std::int64_t> log_id) {
    if (!log_id) return;
    tree->_reselect_item(SessionTreeKind::LOG, *log_id);
}

void VisualizerTab::_on_tree_item_clicked(QTreeWidgetItem* item, int) {
    if (item == nullptr) return;
    const QString kind = item->data(0, TREE_KIND_ROLE).toString();
    if (kind == QLatin1String("log")) {
        active_log_id = item->data(0, Qt::UserRole).toLongLong();
        _load_replay(*active_log_id);
        return;
    }
    if (kind == QLatin1String("size_group")) return;
    current_session_id = item->data(0, Qt::UserRole).toLongLong();
    _update_session_stats_table();
}

std::vector<std::int64_t> VisualizerTab::_get_all_descendant_session_ids(std::int64_t session_id) {
    return descendant_session_ids(session_id, [this](std::int64_t id) { return db_manager.time_attack().get_child_session_ids(id); });
}

void VisualizerTab::_update_session_stats_table() {
    if (tbl_sess_stats == nullptr) return;
    std::vector<TimeAttackSplitsRow> logs;
    try {
        logs = db_manager.time_attack().get_ta_log_splits(_get_all_descendant_session_ids(current_session_id), 3);
    } catch (const std::exception& e) {
        console_line(std::string("[Visualizer] Error loading session stats: ") + e.what());
        return;
    }
    std::vector<SplitsTableRow> table;
    for (int r = 0; r < tbl_splits->rowCount(); ++r) {
        const QTableWidgetItem* stage = tbl_splits->item(r, 0);
        const QTableWidgetItem* tps = tbl_splits->item(r, 2);
        table.push_back({stage ? stage->text().toStdString() : std::string(),
                         tps ? tps->text().toStdString() : std::string()});
    }
    const std::vector<SessionStatsRow> rows = session_stage_stats(splits, moves_log, logs, table);
    tbl_sess_stats->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        const SessionStatsRow& row = rows[static_cast<std::size_t>(r)];
        const std::string* cells[] = {&row.stage, &row.current, &row.mean, &row.best, &row.cur_tps};
        for (int c = 0; c < 5; ++c) tbl_sess_stats->setItem(r, c, new QTableWidgetItem(QString::fromStdString(*cells[c])));
    }
}

}  // namespace korvane
