#include "timer/main_timer_tab.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "puzzle/scramble_generator.h"
#include "stats/stats_calculator.h"
#include "storage/database_manager.h"
#include "timer/custom_stats_dialog.h"
#include "timer/manual_time_parser.h"
#include "timer/preview_moves.h"
#include "timer/scramble_area.h"
#include "timer/session_tab_manager.h"
#include "timer/tavrel_logic.h"
#include "timer/timer_stats_panel.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"
#include "widgets/prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace korvane {

namespace {

constexpr int PUZZLE_ROLE = Qt::UserRole;
constexpr int SIZE_ROLE = Qt::UserRole + 1;

constexpr const char* CUMULATIVE_TAB = "Cumulative";

QString dim_colour() { return SettingsManager::instance().dark_mode ? "#AAA" : "#666"; }
QString default_time_colour() { return SettingsManager::instance().dark_mode ? "white" : "black"; }

QFont mono_font(int point_size, bool bold) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setStyleHint(QFont::Monospace);
    f.setPointSize(point_size);
    f.setBold(bold);
    return f;
}

QFont sized_font(int point_size, bool bold) {
    QFont f;
    f.setPointSize(point_size);
    f.setBold(bold);
    return f;
}

QString manual_status_text() {
    return SettingsManager::instance().manual_input_decimal_digits == 3
               ? QString::fromUtf8("Enter time and press Enter (e.g. 4555→4.555, 1:30.555→90.555)")
               : QString::fromUtf8("Enter time and press Enter (e.g. 355→3.55, 1:30.55→90.55)");
}

// Sizes under `key` of splitter_sizes when they are at least `count` non-negative integers.
std::vector<int> stored_sizes(const char* key, std::size_t count) {
    const auto& all = SettingsManager::instance().splitter_sizes;
    if (!all.is_object() || !all.contains(key) || !all[key].is_array()) return {};
    std::vector<int> sizes;
    for (const auto& v : all[key]) {
        if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 100000) return {};
        sizes.push_back(v.get<int>());
    }
    return sizes.size() >= count ? sizes : std::vector<int>{};
}

}  // namespace

MainTimerTab::MainTimerTab(DatabaseManager& db_handle, TavrelLogic& timer_logic, QWidget* parent, const Clock& clock)
    : MainTab(parent), db(db_handle), logic(timer_logic), _clock(clock) {
    _init_ui();

    connect(&logic, &TavrelLogic::time_updated, _lbl_time, &QLabel::setText);
    connect(&logic, &TavrelLogic::scramble_generated, this, &MainTimerTab::_on_scramble_generated);
    connect(&logic, &TavrelLogic::state_changed, this, &MainTimerTab::_on_state_changed);
    connect(&logic, &TavrelLogic::solve_finished, this, &MainTimerTab::_on_solve_finished);
    // Queued: the box must not open inside the key handler that finished the solve.
    connect(&logic, &TavrelLogic::solve_not_stored, this, &MainTimerTab::_on_solve_not_stored, Qt::QueuedConnection);
    connect(&logic, &TavrelLogic::inspection_warning, this, &MainTimerTab::_on_inspection_warning);

    logic.generate_new_scramble();
    QTimer::singleShot(0, this, &MainTimerTab::refresh_stats);
}

MainTimerTab::~MainTimerTab() = default;

// ---- layout

void MainTimerTab::_init_ui() {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_build_choice_bar());

    _lbl_scramble = new QLabel(korvane::tr("scramble_loading"), this);
    _lbl_scramble->setObjectName(QStringLiteral("lbl_scramble"));
    _lbl_scramble->setTextFormat(Qt::PlainText);
    _lbl_scramble->setFont(mono_font(22, true));
    _lbl_scramble->setAlignment(Qt::AlignCenter);
    _lbl_scramble->setWordWrap(true);
    _scramble_area = new ScrambleArea(_lbl_scramble, this);
    layout->addWidget(_scramble_area);

    _lbl_scramble_type = new QLabel(this);
    _lbl_scramble_type->setObjectName(QStringLiteral("lbl_scramble_type"));
    _lbl_scramble_type->setTextFormat(Qt::PlainText);
    _lbl_scramble_type->setFont(sized_font(10, false));
    _lbl_scramble_type->setAlignment(Qt::AlignCenter);
    layout->addWidget(_lbl_scramble_type);

    _lbl_rev_scramble = new QLabel(this);
    _lbl_rev_scramble->setObjectName(QStringLiteral("lbl_rev_scramble"));
    _lbl_rev_scramble->setTextFormat(Qt::PlainText);
    _lbl_rev_scramble->setFont(mono_font(14, false));
    _lbl_rev_scramble->setAlignment(Qt::AlignCenter);
    _lbl_rev_scramble->setWordWrap(true);
    _lbl_rev_scramble->hide();
    layout->addWidget(_lbl_rev_scramble);

    _lbl_time = new QLabel(QString::fromLatin1(TavrelLogic::ZERO_TEXT), this);
    _lbl_time->setObjectName(QStringLiteral("lbl_time"));
    _lbl_time->setTextFormat(Qt::PlainText);
    _lbl_time->setFont(sized_font(120, true));
    _lbl_time->setAlignment(Qt::AlignCenter);
    layout->addWidget(_lbl_time);

    _input_manual = new QLineEdit(this);
    _input_manual->setObjectName(QStringLiteral("input_manual"));
    _input_manual->setFont(sized_font(80, true));
    _input_manual->setAlignment(Qt::AlignCenter);
    _input_manual->setMinimumWidth(400);
    _input_manual->setMaximumWidth(600);
    _input_manual->setPlaceholderText(SettingsManager::instance().manual_input_decimal_digits == 3
                                         ? QStringLiteral("0.000")
                                         : QStringLiteral("0.00"));
    _input_manual->hide();
    connect(_input_manual, &QLineEdit::returnPressed, this, &MainTimerTab::_on_manual_entered);
    layout->addWidget(_input_manual, 0, Qt::AlignHCenter);

    _lbl_status = new QLabel(korvane::tr("hold_space"), this);
    _lbl_status->setObjectName(QStringLiteral("lbl_status"));
    _lbl_status->setTextFormat(Qt::PlainText);
    _lbl_status->setAlignment(Qt::AlignCenter);
    _lbl_status->setStyleSheet(QStringLiteral("font-size: 16px;"));
    layout->addWidget(_lbl_status);

    _splitter = new QSplitter(Qt::Horizontal, this);
    _splitter->setObjectName(QStringLiteral("timer_splitter"));
    _splitter->addWidget(_build_stats_column());
    _attach_session_manager(new SessionTabManager(db, logic));
    _splitter->insertWidget(1, _session_manager);
    _splitter->addWidget(_build_preview_column());
    _splitter->setStretchFactor(0, 0);
    _splitter->setStretchFactor(1, 1);
    _splitter->setStretchFactor(2, 0);
    connect(_splitter, &QSplitter::splitterMoved, this, [this] { _store_splitter(_splitter, SPLITTER_KEY); });
    layout->addWidget(_splitter, 1);

    _update_size_row(_session_manager->tabs->currentIndex());
    _update_preview_visibility();
    _shape_preview_column();
    std::vector<int> sizes = stored_sizes(SPLITTER_KEY, 3);
    if (sizes.empty()) sizes = {180, 550, 220};
    _set_main_sizes(sizes);
}

QWidget* MainTimerTab::_build_choice_bar() {
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    const QString grey = QStringLiteral("color: %1;").arg(dim_colour());

    auto* lbl_puzzle = new QLabel(QStringLiteral("Puzzle:"), bar);
    lbl_puzzle->setStyleSheet(grey);
    _choice_captions.push_back(lbl_puzzle);
    _combo_puzzle = new QComboBox(bar);
    _combo_puzzle->setObjectName(QStringLiteral("combo_puzzle"));
    for (int n : SUPPORTED_CUBE_SIZES) {
        _combo_puzzle->addItem(QStringLiteral("%1x%1x%1").arg(n));
        _combo_puzzle->setItemData(_combo_puzzle->count() - 1, QStringLiteral("cube"), PUZZLE_ROLE);
        _combo_puzzle->setItemData(_combo_puzzle->count() - 1, n, SIZE_ROLE);
    }
    const std::pair<const char*, const char*> specials[] = {
        {"Square-1", "square1"}, {"Skewb", "skewb"}, {"Pyraminx", "pyraminx"}};
    for (const auto& [text, type] : specials) {
        _combo_puzzle->addItem(QString::fromLatin1(text));
        _combo_puzzle->setItemData(_combo_puzzle->count() - 1, QString::fromLatin1(type), PUZZLE_ROLE);
        _combo_puzzle->setItemData(_combo_puzzle->count() - 1, SPECIAL_PUZZLE_SIZES.at(type), SIZE_ROLE);
    }
    // The logic starts on the 3x3x3 too, so nobody needs telling.
    _combo_puzzle->setCurrentIndex(_combo_puzzle->findText(QStringLiteral("3x3x3")));
    connect(_combo_puzzle, &QComboBox::currentIndexChanged, this, &MainTimerTab::_on_puzzle_changed);

    auto* lbl_mode = new QLabel(QStringLiteral("Mode:"), bar);
    lbl_mode->setStyleSheet(grey);
    _choice_captions.push_back(lbl_mode);
    _combo_mode = new QComboBox(bar);
    _combo_mode->setObjectName(QStringLiteral("combo_mode"));
    _combo_mode->addItem(QStringLiteral("Inspection: WCA (15s)"), static_cast<int>(TimerMode::WCA_INSPECTION));
    _combo_mode->addItem(QStringLiteral("Inspection: None"), static_cast<int>(TimerMode::NO_INSPECTION));
    _combo_mode->addItem(QStringLiteral("Input: Stackmat"), static_cast<int>(TimerMode::STACKMAT));
    _combo_mode->addItem(QStringLiteral("Input: Manual"), static_cast<int>(TimerMode::MANUAL_INPUT));
    // Off until probe_input_devices has asked the audio facility.
    if (auto* model = qobject_cast<QStandardItemModel*>(_combo_mode->model())) model->item(2)->setEnabled(false);
    connect(_combo_mode, &QComboBox::currentIndexChanged, this, &MainTimerTab::_on_mode_changed);

    _combo_device = new QComboBox(bar);
    _combo_device->setObjectName(QStringLiteral("combo_device"));
    _combo_device->setMinimumWidth(200);
    _combo_device->hide();
    _combo_device->addItem(QStringLiteral("(Default Input)"), QVariant());
    connect(_combo_device, &QComboBox::currentIndexChanged, this, &MainTimerTab::_on_device_changed);

    for (QWidget* w : std::initializer_list<QWidget*>{_combo_puzzle, _combo_mode, _combo_device})
        w->setFocusPolicy(Qt::NoFocus);
    row->addWidget(lbl_puzzle);
    row->addWidget(_combo_puzzle);
    row->addSpacing(12);
    row->addWidget(lbl_mode);
    row->addWidget(_combo_mode);
    row->addWidget(_combo_device);
    row->addStretch(1);
    return bar;
}

QWidget* MainTimerTab::_build_stats_column() {
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("stats_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* column = new QWidget(scroll);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    _cube_size_row = new QWidget(column);
    auto* size_layout = new QHBoxLayout(_cube_size_row);
    size_layout->setContentsMargins(0, 0, 0, 0);
    size_layout->addWidget(new QLabel(QStringLiteral("Cube Size:"), _cube_size_row));
    _combo_cube_size = new QComboBox(_cube_size_row);
    _combo_cube_size->setObjectName(QStringLiteral("combo_cube_size"));
    _combo_cube_size->setFocusPolicy(Qt::NoFocus);
    // The column starts narrow (180 px): the choice must not widen it.
    _combo_cube_size->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _combo_cube_size->setMinimumWidth(60);
    for (int n : SUPPORTED_CUBE_SIZES) _combo_cube_size->addItem(QStringLiteral("%1x%1").arg(n), n);
    _combo_cube_size->addItem(QStringLiteral("Square-1"), -1);
    _combo_cube_size->addItem(QStringLiteral("Skewb"), -2);
    _combo_cube_size->addItem(QStringLiteral("Pyraminx"), -3);
    const int stored = _combo_cube_size->findData(SettingsManager::instance().timer_cumulative_cube_size);
    _combo_cube_size->setCurrentIndex(stored >= 0 ? stored : _combo_cube_size->findData(3));
    connect(_combo_cube_size, &QComboBox::currentIndexChanged, this, &MainTimerTab::_on_cube_size_changed);
    size_layout->addWidget(_combo_cube_size, 1);
    top->addWidget(_cube_size_row, 1);

    _btn_custom_stats = new QPushButton(QString::fromUtf8("⚙"), column);
    _btn_custom_stats->setObjectName(QStringLiteral("btn_custom_stats"));
    _btn_custom_stats->setFocusPolicy(Qt::NoFocus);
    _btn_custom_stats->setFixedWidth(28);
    _btn_custom_stats->setToolTip(QString::fromUtf8("統計の表示項目をカスタマイズ\nCustomize stats display items"));
    connect(_btn_custom_stats, &QPushButton::clicked, this, &MainTimerTab::_on_custom_stats_clicked);
    top->addWidget(_btn_custom_stats, 0, Qt::AlignRight);
    layout->addLayout(top);

    _txt_stats = new QLabel(column);
    _txt_stats->setObjectName(QStringLiteral("txt_stats"));
    _txt_stats->setTextFormat(Qt::RichText);
    _txt_stats->setWordWrap(true);
    _txt_stats->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    _txt_stats->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->addWidget(_txt_stats, 1);

    scroll->setWidget(column);
    return scroll;
}

QWidget* MainTimerTab::_build_preview_column() {
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("preview_column"));
    _preview_column = column;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    _cube_v_splitter = new QSplitter(Qt::Vertical, column);
    _cube_v_splitter->setObjectName(QStringLiteral("cube_v_splitter"));
    _cube_v_splitter->addWidget(new QWidget(_cube_v_splitter));  // empty room above the preview
    // The handle has nothing above it to divide from the preview, so it draws nothing:
    // the room can still be dragged, but no grip floats in the empty column.
    _cube_v_splitter->setStyleSheet(
        QStringLiteral("QSplitter#cube_v_splitter::handle { background: transparent; image: none; }"));

    auto* views = new QWidget(_cube_v_splitter);
    auto* views_layout = new QVBoxLayout(views);
    views_layout->setContentsMargins(0, 0, 0, 0);
    _cube_canvas = new Cube3DCanvas(DEFAULT_CUBE_SIZE, true, views);
    _cube_canvas->setObjectName(QStringLiteral("cube_canvas"));
    _cube_canvas->setMinimumSize(80, 80);
    _puzzle_canvas = new Puzzle3DCanvas("skewb", false, views);
    _puzzle_canvas->setObjectName(QStringLiteral("puzzle_canvas"));
    _puzzle_canvas->setMinimumSize(80, 80);
    _puzzle_canvas->hide();
    views_layout->addWidget(_cube_canvas, 1);
    views_layout->addWidget(_puzzle_canvas, 1);
    _cube_v_splitter->addWidget(views);
    _restore_splitter(_cube_v_splitter, CUBE_SPLITTER_KEY, {50, 200});
    connect(_cube_v_splitter, &QSplitter::splitterMoved, this,
            [this] { _store_splitter(_cube_v_splitter, CUBE_SPLITTER_KEY); });
    layout->addWidget(_cube_v_splitter, 1);
    // Takes the height only while the views are hidden, so that the boxes stay at the
    // bottom, where the user just clicked.
    layout->addStretch();

    // Side by side under the preview; stacked while the column is closed, so that it
    // narrows to the wider box.
    auto* boxes = new QBoxLayout(QBoxLayout::LeftToRight);
    _preview_boxes = boxes;
    _chk_show_cube = new QCheckBox(QStringLiteral("Show Cube"), column);
    _chk_show_cube->setObjectName(QStringLiteral("chk_show_cube"));
    _chk_show_cube->setChecked(SettingsManager::instance().cube_3d_visible);
    _chk_rev_scramble = new QCheckBox(QStringLiteral("Rev Scramble"), column);
    _chk_rev_scramble->setObjectName(QStringLiteral("chk_rev_scramble"));
    for (QCheckBox* box : {_chk_show_cube, _chk_rev_scramble}) {
        box->setFocusPolicy(Qt::NoFocus);
        boxes->addWidget(box);
    }
    connect(_chk_show_cube, &QCheckBox::toggled, this, &MainTimerTab::_on_show_cube_toggled);
    connect(_chk_rev_scramble, &QCheckBox::toggled, this, &MainTimerTab::_update_reverse);
    layout->addLayout(boxes);
    return column;
}

void MainTimerTab::_restore_splitter(QSplitter* target, const char* key, const std::vector<int>& defaults) {
    std::vector<int> sizes = stored_sizes(key, defaults.size());
    if (sizes.empty()) sizes = defaults;
    target->setSizes(QList<int>(sizes.begin(), sizes.end()));
}

std::vector<int> MainTimerTab::_sizes_to_store(QSplitter* source) const {
    const QList<int> now = source->sizes();
    std::vector<int> sizes(now.begin(), now.end());
    // A closed preview column is stored at its open width, so that the next start
    // opens it where it was.
    if (source == _splitter && _preview_width > 0 && sizes.size() == 3 && sizes[2] < _preview_width) {
        sizes[1] = std::max(0, sizes[1] - (_preview_width - sizes[2]));
        sizes[2] = _preview_width;
    }
    return sizes;
}

void MainTimerTab::_store_splitter(QSplitter* source, const char* key) {
    auto& s = SettingsManager::instance();
    if (!s.splitter_sizes.is_object()) s.splitter_sizes = nlohmann::ordered_json::object();
    auto list = nlohmann::ordered_json::array();
    for (int size : _sizes_to_store(source)) list.push_back(size);
    s.splitter_sizes[key] = std::move(list);
    s.save_settings();
}

void MainTimerTab::_attach_session_manager(SessionTabManager* manager) {
    _session_manager = manager;
    _session_manager->setObjectName(QStringLiteral("session_manager"));
    connect(_session_manager->tabs, &QTabWidget::currentChanged, this, &MainTimerTab::_on_session_tab_changed);
    connect(_session_manager, &SessionTabManager::solves_changed, this, &MainTimerTab::refresh_stats);
    // The full load swaps every tab's model.
    connect(_session_manager, &SessionTabManager::full_load_finished, this, &MainTimerTab::refresh_stats);
    connect(_session_manager, &SessionTabManager::stats_stale, this, &MainTimerTab::stats_stale);
    // The manager asking may be replaced by the reload; reload_all_data lets it return first.
    connect(_session_manager, &SessionTabManager::reload_requested, this, &MainTimerTab::reload_all_data);
}

// ---- public operations

void MainTimerTab::refresh_stats() {
    const auto& s = SettingsManager::instance();
    TimerStatsPanelInput in;
    std::vector<SolveData> solves;
    if (_session_manager) {
        if (const SolveTableModel* model = _session_manager->current_model()) {
            in.has_tab = true;
            solves = model->solve_values();
            in.solves = solves;
            in.tab_name = _session_manager->current_tab_name().toStdString();
            in.cumulative = in.tab_name == CUMULATIVE_TAB;
        }
    }
    in.cumulative_size = s.timer_cumulative_cube_size;
    in.limit = s.timer_stats_limit;
    in.items = s.custom_stats_items;
    in.dark_mode = s.dark_mode;
    _txt_stats->setText(build_timer_stats_html(in));
}

void MainTimerTab::update_language() {
    _lbl_status->setText(korvane::tr("hold_space"));
    if (!current_scramble_type_key.empty()) _lbl_scramble_type->setText(korvane::tr(current_scramble_type_key));
    if (_session_manager) _session_manager->input_session->setPlaceholderText(QStringLiteral("New Session Name"));
    refresh_stats();
}

void MainTimerTab::reload_all_data() {
    QString current_name;
    if (_session_manager) {
        const int index = _session_manager->tabs->currentIndex();
        current_name = _session_manager->tab_name(index >= 0 ? index : 0);
    }
    std::vector<int> sizes = stored_sizes(SPLITTER_KEY, 3);
    if (sizes.empty()) sizes = _sizes_to_store(_splitter);

    SessionTabManager* old = _session_manager;
    auto* fresh = new SessionTabManager(db, logic);
    if (old) {
        disconnect(old->tabs, nullptr, this, nullptr);
        disconnect(old, nullptr, this, nullptr);
        _splitter->replaceWidget(_splitter->indexOf(old), fresh);
        // The splitter lets go of the old manager; it stays this tab's child until it is
        // deleted, so it can never outlive the tab and the storage handle it reads (its
        // delayed full load would otherwise run on a handle already gone).
        old->setParent(this);
        old->hide();
        // The old manager may be the caller (a rename or merge reloads us): let it return first.
        old->deleteLater();
    } else {
        _splitter->insertWidget(1, fresh);
    }
    fresh->show();
    _attach_session_manager(fresh);

    if (sizes.size() >= 3) _set_main_sizes(sizes);
    const int wanted = current_name.isEmpty() ? -1 : fresh->find_tab(current_name);
    fresh->tabs->setCurrentIndex(wanted >= 0 ? wanted : 0);
    _on_session_tab_changed(fresh->tabs->currentIndex());
}

bool MainTimerTab::add_session_by_name(const QString& name) {
    return _session_manager && _session_manager->add_session_by_name(name);
}

void MainTimerTab::save_tab_state() {
    if (_session_manager) _session_manager->save_tab_state();
}

void MainTimerTab::apply_theme(const Theme& theme) {
    const bool light = theme.kind == ThemeKind::LIGHT;
    const bool colored = theme.kind == ThemeKind::COLORED;
    auto color = [&](const char* key, const char* dark, const char* light_value) {
        return colored ? theme.color(key) : QString::fromLatin1(light ? light_value : dark);
    };
    _lbl_scramble->setStyleSheet(QStringLiteral("color: %1;").arg(color("scramble_color", "#DDD", "#000")));
    _lbl_time->setStyleSheet(QStringLiteral("color: %1;").arg(color("timer_color", "white", "black")));
    _txt_stats->setStyleSheet(QStringLiteral("background: %1; padding: 10px; border-radius: 0px; color: %2;")
                                  .arg(color("stats_bg", "#222", "white"), color("text", "white", "#333")));
    const QString dim = color("dim_text", "#888", "#666");
    for (QLabel* label : {_lbl_scramble_type, _lbl_rev_scramble}) label->setStyleSheet(QStringLiteral("color: %1;").arg(dim));
    _lbl_status->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(dim));
    const QString caption = QStringLiteral("color: %1;").arg(color("dim_text", "#AAA", "#666"));
    for (QLabel* label : _choice_captions) label->setStyleSheet(caption);
    if (_session_manager) {
        // Coloured themes give the session tables the dark table style.
        const QString table = table_style(light ? ThemeKind::LIGHT : ThemeKind::DARK);
        QTabWidget* session_tabs = _session_manager->tabs;
        for (int i = 0; i < session_tabs->count(); ++i)
            if (QWidget* page = session_tabs->widget(i)) page->setStyleSheet(table);
    }
    // The statistics panel writes its colours (from dark_mode) into its text.
    refresh_stats();
}

void MainTimerTab::refresh_from_settings() {
    // The geometry reads the current piece gap.
    _cube_canvas->base_stickers = _cube_canvas->_init_geometry();
    _cube_canvas->reset();
    _cube_canvas->update();
    // New colours, gap and Square-1 starting rotation; the model starts solved.
    _puzzle_canvas->reset();
}

// ---- choices

void MainTimerTab::_on_puzzle_changed(int index) {
    if (index < 0) return;
    const std::string type = _combo_puzzle->itemData(index, PUZZLE_ROLE).toString().toStdString();
    const int size = _combo_puzzle->itemData(index, SIZE_ROLE).toInt();
    current_puzzle_type = type;
    _update_preview_visibility();
    if (type == "cube") {
        _cube_canvas->set_cube_size(size);
        logic.set_cube_size(size);
    } else {
        _puzzle_canvas->set_puzzle_type(type);
        const auto angles = view_settings::puzzle_default_angles(type);
        _puzzle_canvas->view_rot_x = angles.rot_x;
        _puzzle_canvas->view_rot_y = angles.rot_y;
        _puzzle_canvas->reset();
        logic.set_puzzle_type(type);
    }
}

void MainTimerTab::probe_input_devices() {
    const bool available = logic.stackmat_thread().is_available();
    if (!available) _combo_mode->setItemText(2, QStringLiteral("Stackmat (No Lib)"));
    if (auto* model = qobject_cast<QStandardItemModel*>(_combo_mode->model())) model->item(2)->setEnabled(available);
    if (available) _fill_devices();
}

void MainTimerTab::_fill_devices() {
    const QSignalBlocker block(_combo_device);
    _combo_device->clear();
    _combo_device->addItem(QStringLiteral("(Default Input)"), QVariant());
    for (const auto& device : logic.stackmat_thread().get_input_devices())
        _combo_device->addItem(QString::fromStdString(device.name), device.index);
    _combo_device->setCurrentIndex(0);
}

void MainTimerTab::_on_mode_changed(int index) {
    if (index < 0) return;
    const auto mode = static_cast<TimerMode>(_combo_mode->itemData(index).toInt());
    logic.set_mode(mode);
    if (mode == TimerMode::STACKMAT) _fill_devices();
    _combo_device->setVisible(mode == TimerMode::STACKMAT);
    const bool manual = mode == TimerMode::MANUAL_INPUT;
    _input_manual->setVisible(manual);
    _lbl_time->setVisible(!manual);
    if (manual) {
        _input_manual->clear();
        _input_manual->setFocus();
        _lbl_status->setText(manual_status_text());
    } else {
        _lbl_status->setText(korvane::tr("hold_space"));
    }
}

void MainTimerTab::_on_device_changed(int index) {
    if (index < 0) return;
    const QVariant data = _combo_device->itemData(index);
    auto& stackmat = logic.stackmat_thread();
    stackmat.set_device(data.isValid() ? std::optional<int>(data.toInt()) : std::nullopt);
    if (logic.mode() == TimerMode::STACKMAT) {
        stackmat.stop_listening();
        stackmat.start_listening();
    }
}

void MainTimerTab::_on_cube_size_changed(int index) {
    if (index < 0) return;
    auto& s = SettingsManager::instance();
    s.timer_cumulative_cube_size = _combo_cube_size->itemData(index).toInt();
    s.save_settings();
    refresh_stats();
}

void MainTimerTab::_on_custom_stats_clicked() {
    CustomStatsDialog dialog(this);
    const bool accepted =
        run_custom_stats_dialog ? run_custom_stats_dialog(dialog) : dialog.exec() == QDialog::Accepted;
    if (!accepted) return;
    auto& s = SettingsManager::instance();
    s.custom_stats_items = dialog.get_items();
    s.save_settings();
}

void MainTimerTab::_update_size_row(int index) {
    const bool cumulative = _session_manager && _session_manager->tab_name(index) == QLatin1String(CUMULATIVE_TAB);
    _cube_size_row->setVisible(cumulative);
}

void MainTimerTab::_on_session_tab_changed(int index) {
    _update_size_row(index);
    refresh_stats();
}

// ---- the logic's signals

void MainTimerTab::_on_scramble_generated(const std::string& scramble, const std::string& type_key,
                                          const StickerState& stickers) {
    _placeholder_shown = scramble == TavrelLogic::PLACEHOLDER_SCRAMBLE && type_key == TavrelLogic::PLACEHOLDER_TYPE;
    current_scramble_str = scramble;
    current_scramble_type_key = type_key;
    _current_stickers = stickers;
    _scramble_area->set_text(QString::fromStdString(scramble));
    _lbl_scramble_type->setText(korvane::tr(type_key));
    _update_reverse();
    if (_chk_show_cube->isChecked()) _update_preview();
}

void MainTimerTab::_update_reverse() {
    if (!_chk_rev_scramble->isChecked()) {
        _lbl_rev_scramble->hide();
        return;
    }
    std::string reverse;
    if (!_placeholder_shown) {
        reverse = _is_special() ? ScrambleGenerator::reverse_scramble(current_scramble_str, current_puzzle_type)
                                : NxNCubeModel::get_reverse_scramble(current_scramble_str);
    }
    _lbl_rev_scramble->setText(QStringLiteral("Reverse: ") + QString::fromStdString(reverse));
    _lbl_rev_scramble->show();
}

void MainTimerTab::_update_preview() {
    if (_is_special()) {
        _puzzle_canvas->reset();
        if (!_placeholder_shown)
            for (const PreviewMove& m : preview_moves(current_puzzle_type, current_scramble_str))
                _puzzle_canvas->apply_move_immediate(m.move, m.notation);
        _puzzle_canvas->update();
        return;
    }
    const int n = _cube_canvas->cube_size();
    if (_current_stickers.size() == static_cast<std::size_t>(6 * n * n)) {
        _cube_canvas->model.state = _current_stickers;
        _cube_canvas->update();
    } else {
        _cube_canvas->reset();
    }
}

void MainTimerTab::_update_preview_visibility() {
    const bool on = _chk_show_cube->isChecked();
    _cube_canvas->setVisible(on && !_is_special());
    _puzzle_canvas->setVisible(on && _is_special());
}

void MainTimerTab::_shape_preview_column() {
    const bool open = _chk_show_cube->isChecked();
    _cube_v_splitter->setVisible(open);
    _preview_boxes->setDirection(open ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Closed, only the check boxes are left: the column is no wider than they need.
    _preview_column->setMaximumWidth(open ? QWIDGETSIZE_MAX : _closed_preview_width());
}

int MainTimerTab::_closed_preview_width() const { return _preview_column->minimumSizeHint().width(); }

void MainTimerTab::_set_main_sizes(std::vector<int> sizes) {
    if (sizes.size() == 3 && !_chk_show_cube->isChecked()) {
        // The widths are those of the open column; the session tabs have its room
        // until it opens again.
        const int narrow = _closed_preview_width();
        _preview_width = sizes[2];
        if (sizes[2] > narrow) {
            sizes[1] += sizes[2] - narrow;
            sizes[2] = narrow;
        }
    } else {
        _preview_width = 0;
    }
    _splitter->setSizes(QList<int>(sizes.begin(), sizes.end()));
}

void MainTimerTab::_apply_preview_column() {
    _shape_preview_column();
    QList<int> sizes = _splitter->sizes();
    if (sizes.size() != 3) return;
    if (_chk_show_cube->isChecked()) {
        if (_preview_width > sizes[2]) {
            // Taken back from the session tabs, which had it while the column was closed.
            sizes[1] = std::max(0, sizes[1] - (_preview_width - sizes[2]));
            sizes[2] = _preview_width;
            _splitter->setSizes(sizes);
        }
        _preview_width = 0;
        return;
    }
    _set_main_sizes(std::vector<int>(sizes.begin(), sizes.end()));
}

void MainTimerTab::_on_show_cube_toggled(bool on) {
    _update_preview_visibility();
    _apply_preview_column();
    auto& s = SettingsManager::instance();
    s.cube_3d_visible = on;
    s.save_settings();
    // The preview was not kept up to date while hidden.
    if (on) _update_preview();
}

void MainTimerTab::_set_time_colour(const QString& colour) { _lbl_time->setStyleSheet(QStringLiteral("color: %1;").arg(colour)); }

void MainTimerTab::_on_inspection_warning(int level) {
    if (level == 1) _set_time_colour(QStringLiteral("#FFD700"));
    else if (level == 2) _set_time_colour(QStringLiteral("#FF5555"));
    else _set_time_colour(default_time_colour());
}

void MainTimerTab::_on_state_changed(int state) {
    switch (static_cast<TimerState>(state)) {
    case TimerState::IDLE:
        _set_time_colour(default_time_colour());
        _lbl_status->setText(korvane::tr("hold_space"));
        break;
    case TimerState::INSPECTION:
        _lbl_status->setText(QStringLiteral("Inspection Running"));
        _lbl_status->setStyleSheet(QStringLiteral("color: %1; font-size: 16px;").arg(dim_colour()));
        break;
    case TimerState::HOLDING:
        _set_time_colour(QStringLiteral("#FF5555"));
        _lbl_status->setText(korvane::tr("wait_green"));
        break;
    case TimerState::READY:
        _set_time_colour(QStringLiteral("#00FF00"));
        _lbl_status->setText(korvane::tr("release_start"));
        break;
    case TimerState::RUNNING:
        _set_time_colour(default_time_colour());
        _lbl_status->setText(korvane::tr("running"));
        break;
    case TimerState::FINISHED: _lbl_status->setText(korvane::tr("finished")); break;
    }
}

void MainTimerTab::_on_solve_finished(const SolveData& solve) {
    if (_session_manager) _session_manager->refresh_data(solve);
    refresh_stats_quick();
    _mark_stats_tab();
}

void MainTimerTab::_mark_stats_tab() { emit stats_stale(); }

// ---- typed times

CubeSizeCode MainTimerTab::_chosen_size_code() const {
    const int index = _combo_puzzle->currentIndex();
    return index < 0 ? 3 : _combo_puzzle->itemData(index, SIZE_ROLE).toInt();
}

void MainTimerTab::_on_manual_entered() {
    const QString text = _input_manual->text().trimmed();
    if (text.isEmpty()) return;
    const auto ms = parse_manual_time(text.toStdString(), SettingsManager::instance().manual_input_decimal_digits);
    if (!ms || *ms <= 0) {
        _input_manual->selectAll();
        return;
    }
    SolveData solve;
    solve.timestamp = _clock.wall_seconds();
    solve.time_ms = *ms;
    // While the placeholder shows there is no scramble to keep.
    solve.scramble = _placeholder_shown ? std::string() : current_scramble_str;
    solve.penalty = Penalty::NONE;
    solve.session_name = logic.current_session_name;
    solve.cube_size = _chosen_size_code();
    // A solve that cannot be stored is kept by the logic, which also shows why.
    const bool stored = logic.store_solve(solve);
    _lbl_status->setText(stored ? QStringLiteral("Recorded: ") + QString::fromStdString(StatsCalculator::format_time(*ms))
                                : QStringLiteral("Not saved: %1 (kept in memory)").arg(QString::fromStdString(solve.display_text())));
    _input_manual->clear();
    logic.generate_new_scramble();
    if (stored) {
        if (_session_manager) _session_manager->refresh_data(solve);
        refresh_stats_quick();
        _mark_stats_tab();
    }
    _input_manual->setFocus();
}

void MainTimerTab::_on_solve_not_stored(const SolveData& solve, const QString& reason) {
    // A retry of a later box may already have stored it.
    if (logic.unsaved_solves().empty()) return;
    _lbl_status->setText(QStringLiteral("Not saved: %1 (kept in memory)").arg(QString::fromStdString(solve.display_text())));
    QString why = reason;
    while (true) {
        const auto unsaved = static_cast<qsizetype>(logic.unsaved_solves().size());
        const QString text =
            QStringLiteral("The solve %1 could not be saved to %2:\n%3\n\n"
                           "It is kept in memory (%4 unsaved) and Tools > Export All to CSV still writes it. "
                           "Retry once the file can be written again.")
                .arg(QString::fromStdString(solve.display_text()), db.DB_FILENAME(), why)
                .arg(unsaved);
        const int answer = prompts().choice(this, QStringLiteral("Solve Not Saved"), text,
                                            {QStringLiteral("Retry"), QStringLiteral("Keep in Memory")});
        if (answer != 0) return;
        logic.retry_unsaved_solves();
        if (logic.unsaved_solves().empty()) {
            _lbl_status->setText(QStringLiteral("Saved: %1").arg(QString::fromStdString(solve.display_text())));
            return;
        }
        why = logic.last_store_error();
    }
}

}  // namespace korvane
