#include "online/battle_widget.h"

#include "core/cube_sizes.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/admin_login_dialog.h"
#include "online/announcement_marquee.h"
#include "online/chat_line.h"
#include "protocol/online_codes.h"
#include "online/remote_cube_widget.h"
#include "online/remote_view_rules.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"
#include "view3d/virtual_keyboard_widget.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>

#include <set>

namespace korvane {

namespace {

constexpr int SEAT_SETTINGS_DELAY_MS = 200;
constexpr int SEAT_REENABLE_DELAY_MS = 500;
constexpr int KEY_HIGHLIGHT_MS = 300;

const QString WAITING_COLOR = QStringLiteral("#888");
const QString NOTICE_GREY = QStringLiteral("#AAAAAA");

QString qtext(const std::string& text) { return QString::fromStdString(text); }
std::string utf8(const QString& text) { return text.toStdString(); }

QLabel* plain_label(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Stored splitter sizes apply only when they fit: one non-negative size per pane, not all zero.
bool apply_sizes(QSplitter* splitter, const std::vector<int>& stored) {
    if (stored.empty() || static_cast<int>(stored.size()) != splitter->count()) return false;
    bool any = false;
    for (const int s : stored) {
        if (s < 0) return false;
        any = any || s > 0;
    }
    if (!any) return false;
    splitter->setSizes(QList<int>(stored.begin(), stored.end()));
    return true;
}

std::vector<int> sizes_of(const QSplitter* splitter) {
    const QList<int> sizes = splitter->sizes();
    return {sizes.begin(), sizes.end()};
}

// Out of its layout and out of sight at once; destroyed once control is back in the
// event loop, since the widget may be the sender of the signal being handled.
void retire(QWidget* widget) {
    if (!widget) return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

QString group_style(const QString& color, int border_px, int title_px = 0) {
    QString style = QStringLiteral("QGroupBox { border: %1px solid %2; border-radius: 4px; margin-top: 12px; }"
                                   "QGroupBox::title { color: %2; subcontrol-origin: margin; left: 6px; }")
                        .arg(border_px)
                        .arg(color);
    if (title_px > 0) style += QStringLiteral("QGroupBox::title { font-size: %1px; }").arg(title_px);
    return style;
}

// The own puzzle view of a room: the special-puzzle view for a special code, the cube view
// of the size otherwise, at the puzzle's default angles and solved; null for a code that
// no view can show.
PuzzleView* make_own_view(int cube_size, QWidget* parent) {
    if (!RemoteViewRules::is_showable_size(cube_size)) return nullptr;
    const auto special = CUBE_SIZE_TO_PUZZLE.find(cube_size);
    if (special != CUBE_SIZE_TO_PUZZLE.end()) {
        auto* view = new Puzzle3DCanvas(special->second, false, parent);
        const auto angles = view_settings::puzzle_default_angles(special->second);
        view->view_rot_x = angles.rot_x;
        view->view_rot_y = angles.rot_y;
        view->reset();
        return view;
    }
    auto* view = new Cube3DCanvas(cube_size, false, parent);
    const auto angles = view_settings::default_angles();
    view->view_rot_x = angles.rot_x;
    view->view_rot_y = angles.rot_y;
    view->reset();
    return view;
}

// The keyboard's puzzle for a room: the type of a special code, else a cube of the size.
void set_keyboard_puzzle(VirtualKeyboardWidget* keyboard, int cube_size) {
    const auto special = CUBE_SIZE_TO_PUZZLE.find(cube_size);
    if (special != CUBE_SIZE_TO_PUZZLE.end())
        keyboard->set_puzzle_type(special->second, cube_size);
    else
        keyboard->set_puzzle_type("cube", cube_size);
}

QString unshowable_notice(int cube_size) {
    return QStringLiteral("This puzzle cannot be shown (size code %1) / このパズルは表示できません（サイズコード %1）")
        .arg(cube_size);
}

}  // namespace

BattleWidget::BattleWidget(OnlineNetworkManager* network, DatabaseManager* db_replay, QWidget* parent)
    : QWidget(parent), _network(network), _db_replay(db_replay), _settings(SettingsManager::instance()) {
    _init_ui();
    set_flow_timing(system_clock(), std::make_unique<QtIntervalTimer>(), std::make_unique<QtIntervalTimer>(),
                    std::make_unique<QtIntervalTimer>());
    _connect_network();
}

BattleWidget::~BattleWidget() {
    if (_marquee_timer) _marquee_timer->stop();
    _stop_flow_timers();
    if (_my_anim_timer) _my_anim_timer->stop();
}

// ---- layout

void BattleWidget::_init_ui() {
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    layout->addWidget(_build_header());

    _lbl_announcement = plain_label(QString(), this);
    _lbl_announcement->setObjectName(QStringLiteral("battle_announcement"));
    _lbl_announcement->setWordWrap(false);
    _lbl_announcement->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _lbl_announcement->setFixedHeight(28);
    // The bar takes the width it is given: the text and the moving indent would otherwise
    // widen its minimum, and with it the window, at every step.
    _lbl_announcement->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _lbl_announcement->setStyleSheet(QStringLiteral(
        "QLabel { background-color: #336699; color: white; font-weight: bold; font-size: 12px; border-radius: 4px; }"));
    _lbl_announcement->hide();
    layout->addWidget(_lbl_announcement);
    set_marquee_timer(std::make_unique<QtIntervalTimer>());
    set_seat_leave_timer(std::make_unique<QtIntervalTimer>());

    auto* scramble_box = new QGroupBox(korvane::tr("online_scramble_label"), this);
    scramble_box->setObjectName(QStringLiteral("battle_scramble_box"));
    auto* scramble_layout = new QVBoxLayout(scramble_box);
    _lbl_scramble = plain_label(QString(), scramble_box);
    _lbl_scramble->setObjectName(QStringLiteral("battle_scramble"));
    _lbl_scramble->setAlignment(Qt::AlignCenter);
    _lbl_scramble->setWordWrap(true);
    _lbl_scramble->setStyleSheet(QStringLiteral("font-size: 13px;"));
    scramble_layout->addWidget(_lbl_scramble);
    layout->addWidget(scramble_box);

    auto* time_row = new QWidget(this);
    time_row->setObjectName(QStringLiteral("battle_time_row"));
    _time_row = new QHBoxLayout(time_row);
    _time_row->setContentsMargins(4, 4, 4, 4);
    _time_row->setSpacing(8);
    _time_row->addStretch();
    _time_row->addStretch();
    layout->addWidget(time_row);

    _main_splitter = new QSplitter(Qt::Vertical, this);
    _main_splitter->setObjectName(QStringLiteral("battle_main_splitter"));
    _battle_splitter = new QSplitter(Qt::Horizontal, _main_splitter);
    _battle_splitter->setObjectName(QStringLiteral("battle_splitter"));
    _bottom_splitter = new QSplitter(Qt::Horizontal, _main_splitter);
    _bottom_splitter->setObjectName(QStringLiteral("battle_bottom_splitter"));
    _bottom_splitter->addWidget(_build_chat_box());
    _bottom_splitter->addWidget(_build_keyboard_area());
    _main_splitter->addWidget(_battle_splitter);
    _main_splitter->addWidget(_bottom_splitter);
    _main_splitter->setSizes({600, 150});
    layout->addWidget(_main_splitter, 1);

    _keyboard = new VirtualKeyboardWidget(this);
    _keyboard->setObjectName(QStringLiteral("battle_hidden_keyboard"));
    _keyboard->hide();

    if (!apply_sizes(_bottom_splitter, _settings.online_battle_bottom_splitter_sizes))
        _bottom_splitter->setSizes({300, 300});
    apply_sizes(_kb_outer_splitter, _settings.online_battle_kb_outer_splitter_sizes);

    _set_chat_hidden_views(_chk_hide_chat->isChecked());

    connect(_battle_splitter, &QSplitter::splitterMoved, this, &BattleWidget::_on_main_splitters_moved);
    connect(_bottom_splitter, &QSplitter::splitterMoved, this, &BattleWidget::_on_main_splitters_moved);
    // The keyboards splitter lives as long as the screen; only its keyboards are rebuilt,
    // so this is connected once.
    connect(_kb_splitter, &QSplitter::splitterMoved, this, &BattleWidget::_on_kb_splitter_moved);
    connect(_kb_outer_splitter, &QSplitter::splitterMoved, this, &BattleWidget::_on_kb_outer_splitter_moved);
}

QWidget* BattleWidget::_build_header() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("battle_header"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);

    _lbl_room_name = plain_label(QString(), header);
    _lbl_room_name->setObjectName(QStringLiteral("battle_room_name"));
    _lbl_room_name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
    row->addWidget(_lbl_room_name);
    row->addStretch();

    _lbl_phase = plain_label(korvane::tr("online_room_waiting"), header);
    _lbl_phase->setObjectName(QStringLiteral("battle_phase"));
    _lbl_phase->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; color: %1;").arg(WAITING_COLOR));
    row->addWidget(_lbl_phase);
    row->addStretch();

    _btn_ready = new QPushButton(korvane::tr("online_ready"), header);
    _btn_ready->setObjectName(QStringLiteral("btn_battle_ready"));
    _btn_ready->setCheckable(true);
    _btn_ready->setMinimumWidth(100);
    _btn_ready->setEnabled(false);
    row->addWidget(_btn_ready);

    _btn_force_start = new QPushButton(korvane::tr("online_force_start"), header);
    _btn_force_start->setObjectName(QStringLiteral("btn_battle_force_start"));
    _btn_force_start->setMinimumWidth(120);
    _btn_force_start->setStyleSheet(QStringLiteral(
        "QPushButton { background-color: #cc6600; color: white; font-weight: bold; }"
        "QPushButton:hover { background-color: #ff8800; }"
        "QPushButton:disabled { background-color: #555555; color: grey; }"));
    _btn_force_start->hide();
    row->addWidget(_btn_force_start);

    _btn_dnf = new QPushButton(korvane::tr("online_dnf_declare"), header);
    _btn_dnf->setObjectName(QStringLiteral("btn_battle_dnf"));
    _btn_dnf->setMinimumWidth(80);
    _btn_dnf->setStyleSheet(QStringLiteral("QPushButton { background-color: #882222; color: white; font-weight: bold; }"
                                           "QPushButton:hover { background-color: #aa3333; }"));
    _btn_dnf->hide();
    row->addWidget(_btn_dnf);

    _btn_seat = new QPushButton(korvane::tr("online_seat_take"), header);
    _btn_seat->setObjectName(QStringLiteral("btn_battle_seat"));
    _btn_seat->setCheckable(true);
    _btn_seat->setMinimumWidth(100);
    _btn_seat->setStyleSheet(QStringLiteral("QPushButton { background-color: #335533; }"
                                            "QPushButton:checked { background-color: #553333; }"));
    row->addWidget(_btn_seat);

    _btn_leave = new QPushButton(korvane::tr("online_leave_room"), header);
    _btn_leave->setObjectName(QStringLiteral("btn_battle_leave"));
    row->addWidget(_btn_leave);

    _chk_hide_names = new QCheckBox(korvane::tr("online_hide_names"), header);
    _chk_hide_names->setObjectName(QStringLiteral("chk_battle_hide_names"));
    _chk_hide_names->setChecked(_settings.online_hide_names);
    row->addWidget(_chk_hide_names);
    _chk_hide_chat = new QCheckBox(korvane::tr("online_hide_chat"), header);
    _chk_hide_chat->setObjectName(QStringLiteral("chk_battle_hide_chat"));
    _chk_hide_chat->setChecked(_settings.online_hide_chat);
    row->addWidget(_chk_hide_chat);

    _lbl_chat_notice = plain_label(QString(), header);
    _lbl_chat_notice->setObjectName(QStringLiteral("battle_chat_notice"));
    _lbl_chat_notice->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; color: #FF5555;"));
    _lbl_chat_notice->hide();
    row->addWidget(_lbl_chat_notice);

    _lbl_own_name = plain_label(QString::fromUtf8("👤 "), header);
    _lbl_own_name->setObjectName(QStringLiteral("battle_own_name"));
    _lbl_own_name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12px; color: #4488FF;"));
    row->addWidget(_lbl_own_name);

    _lbl_admin_badge = plain_label(QString::fromUtf8("🛡️ Admin"), header);
    _lbl_admin_badge->setObjectName(QStringLiteral("battle_admin_badge"));
    _lbl_admin_badge->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 12px; color: #FFD700;"));
    _lbl_admin_badge->hide();
    row->addWidget(_lbl_admin_badge);

    connect(_btn_ready, &QPushButton::clicked, this, &BattleWidget::_on_ready_toggle);
    connect(_btn_force_start, &QPushButton::clicked, this, &BattleWidget::_on_force_start);
    connect(_btn_dnf, &QPushButton::clicked, this, &BattleWidget::_on_dnf_declare);
    connect(_btn_seat, &QPushButton::clicked, this, &BattleWidget::_on_seat_toggle);
    connect(_btn_leave, &QPushButton::clicked, this, &BattleWidget::_on_leave);
    connect(_chk_hide_names, &QCheckBox::toggled, this, &BattleWidget::_on_hide_names_toggled);
    connect(_chk_hide_chat, &QCheckBox::toggled, this, &BattleWidget::_on_hide_chat_toggled);
    return header;
}

QGroupBox* BattleWidget::_build_chat_box() {
    _chat_box = new QGroupBox(korvane::tr("online_chat") + QStringLiteral(" / ") + korvane::tr("online_players"));
    _chat_box->setObjectName(QStringLiteral("battle_chat_box"));
    _chat_box->setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid #666; margin-top: 12px; }"
                                            "QGroupBox::title { subcontrol-origin: margin; left: 6px; }"));
    auto* row = new QHBoxLayout(_chat_box);

    auto* left = new QVBoxLayout();
    _chat_display = new QTextBrowser(_chat_box);
    _chat_display->setObjectName(QStringLiteral("battle_chat_display"));
    _chat_display->setStyleSheet(QStringLiteral("font-size: 11px;"));
    _chat_display->setOpenLinks(false);
    // As in the lobby: a talkative room cannot grow the view without bound.
    _chat_display->document()->setMaximumBlockCount(CHAT_BUFFER_MAX_LINES);
    left->addWidget(_chat_display, 1);
    auto* input_row = new QHBoxLayout();
    _txt_chat_input = new QLineEdit(_chat_box);
    _txt_chat_input->setObjectName(QStringLiteral("battle_chat_input"));
    _txt_chat_input->setPlaceholderText(korvane::tr("online_chat_placeholder"));
    _btn_chat_send = new QPushButton(korvane::tr("online_chat_send"), _chat_box);
    _btn_chat_send->setObjectName(QStringLiteral("btn_battle_chat_send"));
    _btn_chat_send->setFixedWidth(50);
    input_row->addWidget(_txt_chat_input, 1);
    input_row->addWidget(_btn_chat_send);
    left->addLayout(input_row);
    row->addLayout(left, 2);

    _players_display = new QTextBrowser(_chat_box);
    _players_display->setObjectName(QStringLiteral("battle_players_display"));
    _players_display->setStyleSheet(QStringLiteral("font-size: 11px;"));
    _players_display->setOpenLinks(false);
    row->addWidget(_players_display, 1);

    connect(_txt_chat_input, &QLineEdit::returnPressed, this, &BattleWidget::_on_room_chat_send);
    connect(_btn_chat_send, &QPushButton::clicked, this, &BattleWidget::_on_room_chat_send);
    return _chat_box;
}

QWidget* BattleWidget::_build_keyboard_area() {
    _kb_outer_splitter = new QSplitter(Qt::Horizontal);
    _kb_outer_splitter->setObjectName(QStringLiteral("battle_kb_outer_splitter"));
    auto* group = new QGroupBox(QString::fromUtf8("⌨ ") + korvane::tr("online_show_keyboard"), _kb_outer_splitter);
    group->setObjectName(QStringLiteral("battle_kb_group"));
    group->setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid #666; margin-top: 12px; }"
                                        "QGroupBox::title { subcontrol-origin: margin; left: 6px; }"));
    auto* group_layout = new QVBoxLayout(group);
    _kb_splitter = new QSplitter(Qt::Horizontal, group);
    _kb_splitter->setObjectName(QStringLiteral("battle_kb_splitter"));
    group_layout->addWidget(_kb_splitter);
    auto* spacer = new QWidget(_kb_outer_splitter);
    spacer->setMinimumWidth(0);
    _kb_outer_splitter->addWidget(group);
    _kb_outer_splitter->addWidget(spacer);
    _kb_outer_splitter->setStretchFactor(0, 1);
    _kb_outer_splitter->setStretchFactor(1, 0);
    _kb_outer_splitter->setSizes({10000, 0});
    return _kb_outer_splitter;
}

void BattleWidget::_connect_network() {
    connect(_network, &OnlineNetworkManager::room_updated, this, &BattleWidget::_on_room_updated);
    connect(_network, &OnlineNetworkManager::player_settings_received, this,
            &BattleWidget::_on_player_settings_received);
    connect(_network, &OnlineNetworkManager::announcement_received, this, &BattleWidget::_on_announcement_received);
    connect(_network, &OnlineNetworkManager::admin_status_received, this, &BattleWidget::_on_admin_status_received);
    connect(_network, &OnlineNetworkManager::chat_received, this, &BattleWidget::_on_room_chat_received);
    connect(_network, &OnlineNetworkManager::battle_countdown, this, &BattleWidget::_on_battle_countdown);
    connect(_network, &OnlineNetworkManager::battle_inspection, this, &BattleWidget::_on_battle_inspection);
    connect(_network, &OnlineNetworkManager::battle_start, this, &BattleWidget::_on_battle_start);
    connect(_network, &OnlineNetworkManager::battle_abort, this, &BattleWidget::_on_battle_abort);
    connect(_network, &OnlineNetworkManager::battle_result, this, &BattleWidget::_on_battle_result);
    connect(_network, &OnlineNetworkManager::move_received, this, &BattleWidget::_on_move_received);
    connect(_network, &OnlineNetworkManager::solve_started, this, &BattleWidget::_on_solve_started);
    connect(_network, &OnlineNetworkManager::player_finished, this, &BattleWidget::_on_player_finished);
    connect(_network, &OnlineNetworkManager::player_dnf, this, &BattleWidget::_on_player_dnf);
    connect(_network, &OnlineNetworkManager::kicked, this, &BattleWidget::_on_kicked);
}

void BattleWidget::set_marquee_timer(std::unique_ptr<IntervalTimer> timer) {
    const bool was_active = _marquee_timer && _marquee_timer->is_active();
    if (_marquee_timer) _marquee_timer->stop();
    _marquee_timer = std::move(timer);
    _marquee_timer->set_callback([this] { _on_marquee_tick(); });
    if (was_active) _marquee_timer->start(MARQUEE_PERIOD_MS);
}

void BattleWidget::set_hide_toggles(bool hide_chat, bool hide_names) {
    _chk_hide_chat->setChecked(hide_chat);
    _chk_hide_names->setChecked(hide_names);
}

// ---- small reads

bool BattleWidget::_seated() const { return holds_seat(_room_info, _my_name); }

bool BattleWidget::_hide_names() const { return _chk_hide_names->isChecked(); }

bool BattleWidget::_use_their_colors() const {
    const std::string& choice = _seated() ? _settings.online_opponent_colors : _settings.online_spectator_colors;
    return choice != "mine";
}

int BattleWidget::_chat_font_size() const { return _settings.online_chat_font_size; }

// ---- entering a room

void BattleWidget::enter_room(const RoomInfo& room_info) {
    _room_info = room_info;
    _my_name = utf8(_network->player_name());

    _lbl_room_name->setText(qtext(_room_info.room_name));
    _lbl_own_name->setText(QString::fromUtf8("👤 ") + qtext(_my_name));
    _phase = BattlePhase::IDLE;
    _stop_flow_timers();
    _is_solving = false;
    _battle_result_taken = false;
    // A seat leave still pending from the last room's battle is not this room's.
    _seat_leave_timer->stop();
    _lbl_phase->setText(korvane::tr("online_room_waiting"));
    _lbl_phase->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px; color: %1;").arg(WAITING_COLOR));
    _lbl_scramble->clear();

    set_keyboard_puzzle(_keyboard, _room_info.cube_size);

    const bool seated = _seated();
    _set_ready_button(false, seated && RemoteViewRules::is_showable_size(_room_info.cube_size));
    _set_seat_button(seated, true);
    _btn_force_start->hide();

    _chat_display->clear();
    _unread_chat_count = 0;
    _lbl_chat_notice->clear();
    _lbl_chat_notice->hide();
    _room_info_last_players.clear();
    _remote_player_settings.clear();

    _update_players_display();
    _room_info_last_players = _room_info.players;
    _setup_competitor_panels();

    setFocus(Qt::OtherFocusReason);
    _network->send_player_settings();
}

// ---- panels

void BattleWidget::_clear_panels() {
    _stop_my_animation();
    for (auto& [name, view] : _remote_cubes) view->stop_animation();

    for (QWidget* w : _battle_widgets) retire(w);
    _battle_widgets.clear();
    for (QWidget* w : _time_frames) retire(w);
    _time_frames.clear();
    for (QWidget* w : _placeholders) retire(w);
    _placeholders.clear();

    _competitor_panels.clear();
    _panel_order.clear();
    _built_competitors.clear();
    _panel_numbers.clear();
    _remote_cubes.clear();
    _time_labels.clear();
    _time_name_labels.clear();
    _my_canvas = nullptr;
    _my_time_label = nullptr;
    _my_name_label = nullptr;
    _my_history_list = nullptr;
    _spectate_blocked_label = nullptr;
}

QListWidget* BattleWidget::_make_history_list(const QString& color, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("battle_history"));
    list->setFocusPolicy(Qt::NoFocus);
    list->setStyleSheet(
        QStringLiteral("QListWidget { font-family: monospace; font-size: 10px; border: 1px solid %1; }").arg(color));
    return list;
}

QGroupBox* BattleWidget::_make_remote_group(const Competitor& competitor, bool hide_names, QWidget* parent) {
    auto* group = new QGroupBox(competitor_label(competitor, hide_names), parent);
    group->setObjectName(QStringLiteral("battle_panel"));
    group->setStyleSheet(group_style(competitor.color, 2));
    auto* row = new QHBoxLayout(group);
    auto* view = new RemoteCubeWidget(qtext(competitor.name), _room_info.cube_size, group, *_clock);
    view->setObjectName(QStringLiteral("battle_remote_view"));
    view->set_display_name(competitor_label(competitor, hide_names));
    const auto known = _remote_player_settings.find(competitor.name);
    if (known != _remote_player_settings.end() && _use_their_colors())
        view->set_custom_colors({known->second.cube_colors.begin(), known->second.cube_colors.end()});
    auto* history = _make_history_list(competitor.color, group);
    row->addWidget(view, 3);
    row->addWidget(history, 1);

    _remote_cubes[competitor.name] = view;
    CompetitorPanel panel;
    panel.group = group;
    panel.canvas = view;
    panel.history_list = history;
    panel.color = competitor.color;
    panel.is_me = false;
    auto name_label = _competitor_panels.find(competitor.name);
    if (name_label != _competitor_panels.end()) panel.name_label = name_label->second.name_label;
    _competitor_panels[competitor.name] = panel;
    return group;
}

void BattleWidget::_make_placeholders(int cube_size) {
    // The battle flow writes to the own time, name, list and view whether or not the user
    // holds a seat; without one they exist but are never shown.
    if (!_my_time_label) {
        _my_time_label = plain_label(QStringLiteral("0.000"), this);
        _my_time_label->setObjectName(QStringLiteral("battle_my_time_placeholder"));
        _my_time_label->hide();
        _placeholders.push_back(_my_time_label);
    }
    if (!_my_name_label) {
        _my_name_label = plain_label(QString::fromUtf8("🎮 ") + qtext(_my_name), this);
        _my_name_label->hide();
        _placeholders.push_back(_my_name_label);
    }
    if (!_my_history_list) {
        _my_history_list = _make_history_list(competitor_color(0), this);
        _my_history_list->hide();
        _placeholders.push_back(_my_history_list);
    }
    if (_competitor_panels.count(_my_name) != 0) return;  // seated: the own view stands
    _my_canvas = make_own_view(cube_size, this);
    if (_my_canvas) {
        _my_canvas->setObjectName(QStringLiteral("battle_my_canvas_placeholder"));
        _my_canvas->hide();
        _placeholders.push_back(_my_canvas);
    }
}

void BattleWidget::_setup_competitor_panels() {
    _clear_panels();

    const int cube_size = _room_info.cube_size;
    const bool hide_names = _hide_names();
    const bool seated = _seated();
    const std::vector<Competitor> competitors = panel_competitors(_room_info, _my_name);
    for (const Competitor& c : competitors) _built_competitors.push_back(c.name);

    // Time row: one frame per competitor between the two stretches.
    int insert_at = 1;
    for (const Competitor& c : competitors) {
        auto* frame = new QFrame();
        frame->setObjectName(QStringLiteral("battle_time_frame"));
        frame->setStyleSheet(
            QStringLiteral("QFrame#battle_time_frame { border: 2px solid %1; border-radius: 4px; }").arg(c.color));
        auto* column = new QVBoxLayout(frame);
        auto* name = plain_label(c.is_me ? QString::fromUtf8("🎮 ") + qtext(c.name) : competitor_label(c, hide_names),
                                 frame);
        name->setObjectName(QStringLiteral("battle_time_name"));
        name->setAlignment(Qt::AlignCenter);
        name->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 11px; color: %1;").arg(c.color));
        auto* time = plain_label(QStringLiteral("0.000"), frame);
        time->setObjectName(QStringLiteral("battle_time_value"));
        time->setAlignment(Qt::AlignCenter);
        time->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 28px; color: %1;").arg(c.color));
        // Wide enough for a running time from the start: the frame neither clips the
        // digits nor jumps in width as they change.
        QFont time_font = time->font();
        time_font.setPixelSize(28);
        time_font.setBold(true);
        time->setMinimumWidth(QFontMetrics(time_font).horizontalAdvance(QStringLiteral("888.888")) + 8);
        column->addWidget(name);
        column->addWidget(time);
        _time_row->insertWidget(insert_at++, frame);
        _time_frames.push_back(frame);
        _time_labels[c.name] = time;
        _time_name_labels[c.name] = name;
        _competitor_panels[c.name].name_label = name;
        _panel_numbers[c.name] = c.number();
        if (c.is_me) {
            _my_time_label = time;
            _my_name_label = name;
        }
    }

    // Own panel.
    if (seated) {
        const auto me = std::find_if(competitors.begin(), competitors.end(), [](const Competitor& c) { return c.is_me; });
        // Seated beyond the panel cap: the user still solves, in a panel of its own colour.
        const QString color = me != competitors.end() ? me->color : competitor_color(BATTLE_MAX_PANELS);
        auto* group = new QGroupBox(qtext(_my_name));
        group->setObjectName(QStringLiteral("battle_own_panel"));
        group->setStyleSheet(group_style(color, 2));
        auto* row = new QHBoxLayout(group);
        _my_canvas = make_own_view(cube_size, group);
        if (_my_canvas) {
            _my_canvas->setObjectName(QStringLiteral("battle_my_canvas"));
            _my_canvas->setMinimumSize(200, 200);
            _my_canvas->set_interactive(false);
            _my_canvas->setFocusPolicy(Qt::NoFocus);
            row->addWidget(_my_canvas, 3);
        } else {
            auto* notice = plain_label(unshowable_notice(cube_size), group);
            notice->setObjectName(QStringLiteral("battle_my_canvas_notice"));
            notice->setAlignment(Qt::AlignCenter);
            notice->setWordWrap(true);
            notice->setMinimumSize(200, 200);
            row->addWidget(notice, 3);
        }
        _my_history_list = _make_history_list(color, group);
        row->addWidget(_my_history_list, 1);
        _battle_splitter->addWidget(group);
        _battle_widgets.push_back(group);

        CompetitorPanel& panel = _competitor_panels[_my_name];
        panel.group = group;
        panel.canvas = _my_canvas;
        panel.history_list = _my_history_list;
        panel.color = color;
        panel.is_me = true;
        _panel_order.push_back(_my_name);
        if (!_my_time_label) _make_placeholders(cube_size);  // beyond the cap: no time frame
    }

    // Opponents' area.
    std::vector<Competitor> others;
    for (const Competitor& c : competitors)
        if (!c.is_me) others.push_back(c);
    if (!others.empty() || (!seated && !competitors.empty())) {
        auto* area = new QWidget();
        area->setObjectName(QStringLiteral("battle_opponents_area"));
        if (seated) {
            auto* column = new QVBoxLayout(area);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(2);
            for (const Competitor& c : others) {
                column->addWidget(_make_remote_group(c, hide_names, area));
                _panel_order.push_back(c.name);
            }
        } else if (_room_info.allow_spectators) {
            auto* grid = new QGridLayout(area);
            grid->setContentsMargins(0, 0, 0, 0);
            grid->setSpacing(4);
            for (const Competitor& c : competitors) {
                grid->addWidget(_make_remote_group(c, hide_names, area), c.index / 2, c.index % 2);
                _panel_order.push_back(c.name);
            }
        } else {
            auto* column = new QVBoxLayout(area);
            column->setContentsMargins(40, 40, 40, 40);
            _spectate_blocked_label = plain_label(korvane::tr("online_no_spectators"), area);
            _spectate_blocked_label->setObjectName(QStringLiteral("battle_spectate_blocked"));
            _spectate_blocked_label->setAlignment(Qt::AlignCenter);
            _spectate_blocked_label->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px; color: #FF5555;"));
            column->addWidget(_spectate_blocked_label);
        }
        _battle_splitter->addWidget(area);
        _battle_widgets.push_back(area);
    }
    // Time frames of competitors without a panel (spectating forbidden) keep no entry.
    for (auto it = _competitor_panels.begin(); it != _competitor_panels.end();) {
        if (!it->second.group) {
            it = _competitor_panels.erase(it);
        } else {
            ++it;
        }
    }

    if (!seated) _make_placeholders(cube_size);
    apply_sizes(_battle_splitter, _settings.online_battle_splitter_sizes);
    _setup_player_keyboards();
}

// ---- keyboards

void BattleWidget::_setup_player_keyboards() {
    for (QGroupBox* g : _keyboard_groups) retire(g);
    _keyboard_groups.clear();
    _player_keyboards.clear();

    for (const std::string& name : _panel_order) {
        const CompetitorPanel& panel = _competitor_panels.at(name);
        auto* group = new QGroupBox(qtext(name));
        group->setObjectName(QStringLiteral("battle_kb_player"));
        group->setStyleSheet(group_style(panel.color, 2, 10));
        auto* layout = new QVBoxLayout(group);
        auto* keyboard = new VirtualKeyboardWidget(group);
        keyboard->setObjectName(QStringLiteral("battle_player_keyboard"));
        set_keyboard_puzzle(keyboard, _room_info.cube_size);
        keyboard->setMinimumHeight(100);
        keyboard->setMaximumHeight(200);
        layout->addWidget(keyboard);
        _kb_splitter->addWidget(group);
        _keyboard_groups.push_back(group);
        _player_keyboards[name] = keyboard;
        if (!panel.is_me) _apply_remote_key_maps(name);
    }
    if (static_cast<std::size_t>(_kb_splitter->count()) == _keyboard_groups.size())
        apply_sizes(_kb_splitter, _settings.online_battle_kb_splitter_sizes);
}

void BattleWidget::_apply_remote_key_maps(const std::string& player_name) {
    const auto keyboard = _player_keyboards.find(player_name);
    const auto settings = _remote_player_settings.find(player_name);
    if (keyboard == _player_keyboards.end() || settings == _remote_player_settings.end()) return;
    std::optional<KeyMap> key_map = remote_key_map_for_room(settings->second, _room_info.cube_size);
    if (!key_map) return;
    keyboard->second->set_custom_key_maps(std::move(key_map), settings->second.shift_key_map);
}

// ---- players list and buttons

void BattleWidget::_update_players_display() {
    _players_display->setHtml(players_list_html(_room_info, _my_name, _hide_names()));
}

void BattleWidget::_set_ready_button(bool ready, bool enabled) {
    const QSignalBlocker block(_btn_ready);
    _btn_ready->setChecked(ready);
    _btn_ready->setText(korvane::tr(ready ? "online_unready" : "online_ready"));
    _btn_ready->setEnabled(enabled);
}

void BattleWidget::_set_seat_button(bool seated, bool enabled) {
    const QSignalBlocker block(_btn_seat);
    _btn_seat->setChecked(seated);
    _btn_seat->setText(korvane::tr(seated ? "online_seat_leave" : "online_seat_take"));
    _btn_seat->setEnabled(enabled);
}

void BattleWidget::_update_room_buttons() {
    const bool idle = _phase == BattlePhase::IDLE;
    const bool seated = _seated();
    const bool playable = RemoteViewRules::is_showable_size(_room_info.cube_size);
    _set_ready_button(is_ready(_room_info, _my_name), seated && idle && playable);
    _set_seat_button(seated, idle);
    _btn_force_start->setVisible(_room_info.can_force_start && _room_info.host_name == _my_name && idle);
}

// ---- room updates

void BattleWidget::_on_room_updated(const OnlinePayload& payload) {
    _room_info = RoomInfo::from_payload(payload);
    _update_players_display();
    if (_phase == BattlePhase::IDLE &&
        panels_need_rebuild(_room_info, _my_name, _built_competitors, _room_info_last_players)) {
        _room_info_last_players = _room_info.players;
        _setup_competitor_panels();
    }
    _update_room_buttons();
}

void BattleWidget::_on_player_settings_received(const OnlinePayload& payload) {
    PlayerSettings settings = PlayerSettings::from_payload(payload);
    if (settings.player_name.empty() || settings.player_name == _my_name) return;
    const std::string name = settings.player_name;
    _remote_player_settings[name] = std::move(settings);
    const PlayerSettings& stored = _remote_player_settings.at(name);
    const auto view = _remote_cubes.find(name);
    if (view != _remote_cubes.end() && _use_their_colors())
        view->second->set_custom_colors({stored.cube_colors.begin(), stored.cube_colors.end()});
    _apply_remote_key_maps(name);
}

// ---- announcement and badge

void BattleWidget::_on_announcement_received(const OnlinePayload& payload) {
    const QString message = qtext(Announcement::from_payload(payload).message);
    if (message.isEmpty()) {
        _stop_marquee();
        return;
    }
    _marquee_text = marquee_text(message);
    _marquee_offset = 0;
    // An indent left by an earlier scroll would push a short text out of place.
    _lbl_announcement->setIndent(-1);
    _lbl_announcement->setText(_marquee_text);
    if (_lbl_announcement->isHidden()) {
        _lbl_announcement->show();
        // A bar that was hidden has no width of its own yet; lay it out now.
        if (layout()) layout()->activate();
    }
    if (!_marquee_timer->is_active()) {
        _marquee_offset = 0;
        _marquee_timer->start(MARQUEE_PERIOD_MS);
    }
}

void BattleWidget::_on_marquee_tick() {
    if (_marquee_text.isEmpty()) {
        _marquee_timer->stop();
        return;
    }
    _lbl_announcement->ensurePolished();
    const int text_width = QFontMetrics(_lbl_announcement->font()).horizontalAdvance(_marquee_text);
    const int bar_width = _lbl_announcement->width();
    if (text_width <= bar_width) {
        _lbl_announcement->setIndent(-1);
        _lbl_announcement->setText(_marquee_text);
        _marquee_timer->stop();
        return;
    }
    const MarqueeStep step = marquee_step(_marquee_offset, text_width, bar_width);
    _marquee_offset = step.offset;
    _lbl_announcement->setIndent(step.indent);
    _lbl_announcement->setText(_marquee_text);
}

void BattleWidget::_stop_marquee() {
    _marquee_timer->stop();
    _marquee_text.clear();
    _marquee_offset = 0;
    _lbl_announcement->clear();
    _lbl_announcement->hide();
}

void BattleWidget::_on_admin_status_received(const OnlinePayload& payload) {
    _lbl_admin_badge->setVisible(AdminStatus::from_payload(payload).is_admin);
}

// ---- room chat

void BattleWidget::_on_room_chat_send() {
    const QString text = _txt_chat_input->text().trimmed();
    if (text.isEmpty()) return;
    if (is_admin_login_command(text)) {
        // The command carries a password: setText also drops the field's undo history.
        _txt_chat_input->setText(QString());
        _show_battle_admin_login_dialog();
        return;
    }
    const QString room = QString::fromLatin1(ChatChannel::ROOM.data(), static_cast<qsizetype>(ChatChannel::ROOM.size()));
    _network->send_chat(room, text);
    _chat_display->append(format_chat_html(chat_time_text(QDateTime::currentMSecsSinceEpoch()), qtext(_my_name),
                                           text, true, _chat_font_size()));
    _txt_chat_input->clear();
}

void BattleWidget::_show_battle_admin_login_dialog() {
    auto* dialog = new AdminLoginDialog(this);
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const QString password = dialog->password();
        if (password.isEmpty()) return;
        // The password goes to the server only, never into the view.
        const QString room =
            QString::fromLatin1(ChatChannel::ROOM.data(), static_cast<qsizetype>(ChatChannel::ROOM.size()));
        _network->send_chat(room, QStringLiteral("/login ") + password);
        _chat_display->append(
            chat_notice_html(QString::fromUtf8("🔐 Admin login attempt sent."), NOTICE_GREY, _chat_font_size()));
    });
    dialog->open();
}

void BattleWidget::_on_room_chat_received(const OnlinePayload& payload) {
    const ChatMessage message = ChatMessage::from_payload(payload);
    if (message.channel != ChatChannel::ROOM) return;
    if (qtext(message.player_name) == _network->player_name()) return;  // shown when sent
    _chat_display->append(format_chat_html(chat_time_text(message.timestamp), qtext(message.player_name),
                                           qtext(message.message), false, _chat_font_size()));
    if (_settings.online_hide_chat) {
        ++_unread_chat_count;
        _lbl_chat_notice->setText(QString::fromUtf8("💬") + QString::number(_unread_chat_count));
        _lbl_chat_notice->show();
    }
}

// ---- hide toggles and splitters

void BattleWidget::_on_hide_names_toggled(bool hide) {
    _settings.online_hide_names = hide;
    _settings.save_settings();
    _update_players_display();
    const auto label_for = [&](const std::string& name) {
        const auto number = _panel_numbers.find(name);
        return hide && number != _panel_numbers.end() ? hidden_player_name(number->second) : qtext(name);
    };
    // Time frames exist also where no panel does (watching forbidden).
    for (const auto& [name, label] : _time_name_labels)
        if (name != _my_name) label->setText(label_for(name));
    for (const auto& [name, panel] : _competitor_panels) {
        if (panel.is_me) continue;
        if (panel.group) panel.group->setTitle(label_for(name));
        const auto view = _remote_cubes.find(name);
        if (view != _remote_cubes.end()) view->second->set_display_name(label_for(name));
    }
}

void BattleWidget::_set_chat_hidden_views(bool hide) {
    _chat_box->setVisible(!hide);
    _kb_outer_splitter->setVisible(hide);
}

void BattleWidget::_on_hide_chat_toggled(bool hide) {
    _settings.online_hide_chat = hide;
    _settings.save_settings();
    _set_chat_hidden_views(hide);
    if (!hide) {
        _unread_chat_count = 0;
        _lbl_chat_notice->clear();
        _lbl_chat_notice->hide();
    }
}

void BattleWidget::_on_main_splitters_moved() {
    _settings.online_battle_splitter_sizes = sizes_of(_battle_splitter);
    _settings.online_battle_bottom_splitter_sizes = sizes_of(_bottom_splitter);
    if (!_player_keyboards.empty()) _settings.online_battle_kb_splitter_sizes = sizes_of(_kb_splitter);
    _settings.save_settings();
}

void BattleWidget::_on_kb_splitter_moved() {
    _settings.online_battle_kb_splitter_sizes = sizes_of(_kb_splitter);
    _settings.save_settings();
}

void BattleWidget::_on_kb_outer_splitter_moved() {
    _settings.online_battle_kb_outer_splitter_sizes = sizes_of(_kb_outer_splitter);
    _settings.save_settings();
}

// ---- history and key highlight

void BattleWidget::_add_my_history_entry(const QString& move, std::int64_t time_ms) {
    if (!_my_history_list) return;
    _my_history_list->addItem(history_entry_text(utf8(move), time_ms));
    _my_history_list->scrollToBottom();
}

void BattleWidget::_add_opp_history_entry(const QString& player_name, const QString& move, std::int64_t time_ms) {
    const auto panel = _competitor_panels.find(utf8(player_name));
    if (panel == _competitor_panels.end() || !panel->second.history_list) return;
    panel->second.history_list->addItem(history_entry_text(utf8(move), time_ms));
    panel->second.history_list->scrollToBottom();
}

void BattleWidget::_update_kb_display(const QString& move, const QString& player_name) {
    const auto found = _player_keyboards.find(utf8(player_name));
    if (found == _player_keyboards.end()) return;
    VirtualKeyboardWidget* keyboard = found->second;
    const std::optional<std::string> key = key_for_move(keyboard->key_map(), keyboard->shift_key_map(), utf8(move));
    if (!key) return;
    keyboard->set_active_key(*key, true);
    // Guarded: the keyboard may be rebuilt away before the highlight ends.
    QTimer::singleShot(KEY_HIGHLIGHT_MS, keyboard, [keyboard, k = *key] { keyboard->set_active_key(k, false); });
}

// ---- room buttons

void BattleWidget::_on_ready_toggle(bool on) {
    _network->send_ready(on);
    _btn_ready->setText(korvane::tr(on ? "online_unready" : "online_ready"));
}

void BattleWidget::_on_force_start() {
    _network->send_force_start();
    _btn_force_start->hide();
}

void BattleWidget::_on_seat_toggle(bool on) {
    if (on) {
        _network->send_seat_take();
        // The others build the new panel from the seat; they need the colours and keys too.
        QTimer::singleShot(SEAT_SETTINGS_DELAY_MS, this, [this] { _network->send_player_settings(); });
    } else {
        _network->send_seat_leave();
    }
    // State and label follow the next room update; the pause keeps a double click from
    // sending both.
    _btn_seat->setEnabled(false);
    QTimer::singleShot(SEAT_REENABLE_DELAY_MS, this, [this] {
        if (_phase == BattlePhase::IDLE) _btn_seat->setEnabled(true);
    });
}

}  // namespace korvane
