#include "online/battle_replay_viewer_widget.h"

#include "core/constants.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/battle_replay_file_actions.h"
#include "online/battle_replay_viewer_rules.h"
#include "online/battle_run_export.h"
#include "online/remote_cube_widget.h"
#include "storage/battle_replay_summary.h"
#include "storage/database_manager.h"
#include "widgets/prompts.h"

#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <exception>

namespace korvane {

namespace {

QString color_of_index(std::size_t i) { return QString::fromStdString(PLAYER_COLORS[i % PLAYER_COLORS.size()]); }

QString group_style(const QString& color) {
    return QStringLiteral("QGroupBox { border: 2px solid %1; border-radius: 4px; margin-top: 14px; }"
                          "QGroupBox::title { subcontrol-origin: margin; left: 8px; color: %1; }")
        .arg(color);
}

QList<int> to_qlist(const std::vector<int>& sizes) { return QList<int>(sizes.begin(), sizes.end()); }
std::vector<int> to_vector(const QList<int>& sizes) { return std::vector<int>(sizes.begin(), sizes.end()); }

}  // namespace

BattleReplayViewerWidget::BattleReplayViewerWidget(DatabaseManager* db_replay, QWidget* parent, const Clock& clock)
    : QWidget(parent), _db_replay(db_replay), _clock(clock) {
    _play_timer.setInterval(REPLAY_TICK_MS);
    connect(&_play_timer, &QTimer::timeout, this, &BattleReplayViewerWidget::_on_timer_tick);
    _init_ui();
    QTimer::singleShot(FIRST_REFRESH_MS, this, &BattleReplayViewerWidget::_refresh_replay_list);
}

BattleReplayViewerWidget::~BattleReplayViewerWidget() { _play_timer.stop(); }

void BattleReplayViewerWidget::_init_ui() {
    auto* layout = new QHBoxLayout(this);
    _main_splitter = new QSplitter(Qt::Horizontal, this);
    _main_splitter->setObjectName(QStringLiteral("replay_main_splitter"));
    QWidget* list_panel = _build_list_panel();
    // No minimum of its own: the list keeps the width its buttons' texts need.
    _main_splitter->addWidget(list_panel);
    _main_splitter->addWidget(_build_play_panel());
    _main_splitter->setStretchFactor(0, 1);
    _main_splitter->setStretchFactor(1, 3);
    layout->addWidget(_main_splitter);
    // Without stored sizes the list starts wide enough for its buttons' texts,
    // the play panel three times as wide.
    const int list_width = list_panel->sizeHint().width();
    _main_splitter->setSizes({list_width, 3 * list_width});
    _restore_splitter_sizes();
    connect(_main_splitter, &QSplitter::splitterMoved, this, &BattleReplayViewerWidget::_on_splitter_moved);
    connect(_inner_splitter, &QSplitter::splitterMoved, this, &BattleReplayViewerWidget::_on_splitter_moved);
}

QWidget* BattleReplayViewerWidget::_build_list_panel() {
    auto* group = new QGroupBox(korvane::tr("online_replay_list"), this);
    group->setObjectName(QStringLiteral("replay_list_group"));
    auto* layout = new QVBoxLayout(group);

    _table = new QTableWidget(0, 6, group);
    _table->setObjectName(QStringLiteral("replay_table"));
    _table->setHorizontalHeaderLabels({korvane::tr("online_replay_date"), korvane::tr("online_replay_room"),
                                       korvane::tr("online_cube_size"), korvane::tr("online_replay_players"),
                                       korvane::tr("online_replay_winner"), QString()});
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->verticalHeader()->setVisible(false);
    _table->horizontalHeader()->setStretchLastSection(true);
    connect(_table, &QTableWidget::cellDoubleClicked, this, [this](int, int) { _on_load_selected(); });
    layout->addWidget(_table);

    auto* delete_row = new QHBoxLayout;
    _delete_button = new QPushButton(korvane::tr("online_replay_delete"), group);
    _delete_button->setObjectName(QStringLiteral("replay_delete"));
    _refresh_button = new QPushButton(QStringLiteral("🔄"), group);
    _refresh_button->setObjectName(QStringLiteral("replay_refresh"));
    _refresh_button->setFixedWidth(30);
    delete_row->addWidget(_delete_button);
    delete_row->addWidget(_refresh_button);
    layout->addLayout(delete_row);

    _export_graphic_button = new QPushButton(korvane::tr("online_export_to_graphic"), group);
    _export_graphic_button->setObjectName(QStringLiteral("replay_export_graphic"));
    layout->addWidget(_export_graphic_button);

    // One above the other: side by side they are wider than the list usually is.
    auto* json_row = new QVBoxLayout;
    _export_json_button = new QPushButton(korvane::tr("online_export_battle_json"), group);
    _export_json_button->setObjectName(QStringLiteral("replay_export_json"));
    _import_json_button = new QPushButton(korvane::tr("online_import_battle_json"), group);
    _import_json_button->setObjectName(QStringLiteral("replay_import_json"));
    json_row->addWidget(_export_json_button);
    json_row->addWidget(_import_json_button);
    layout->addLayout(json_row);

    connect(_delete_button, &QPushButton::clicked, this, &BattleReplayViewerWidget::_on_delete_selected);
    connect(_refresh_button, &QPushButton::clicked, this, &BattleReplayViewerWidget::_refresh_replay_list);
    connect(_export_graphic_button, &QPushButton::clicked, this, &BattleReplayViewerWidget::_on_export_to_graphic);
    connect(_export_json_button, &QPushButton::clicked, this, &BattleReplayViewerWidget::_on_export_battle_json);
    connect(_import_json_button, &QPushButton::clicked, this, &BattleReplayViewerWidget::_on_import_battle_json);
    return group;
}

QWidget* BattleReplayViewerWidget::_build_play_panel() {
    auto* panel = new QWidget(this);
    auto* layout = new QVBoxLayout(panel);

    _info_label = new QLabel(korvane::tr("online_replay_no_data"), panel);
    _info_label->setObjectName(QStringLiteral("replay_info"));
    _info_label->setTextFormat(Qt::PlainText);
    _info_label->setAlignment(Qt::AlignCenter);
    _info_label->setStyleSheet(QStringLiteral("font-size: 12px; color: #888;"));
    layout->addWidget(_info_label);

    _time_row = new QHBoxLayout;
    layout->addLayout(_time_row);

    _inner_splitter = new QSplitter(Qt::Horizontal, panel);
    _inner_splitter->setObjectName(QStringLiteral("replay_inner_splitter"));
    auto* grid_host = new QWidget(_inner_splitter);
    _cube_grid = new QGridLayout(grid_host);
    auto* history_host = new QWidget(_inner_splitter);
    _history_layout = new QVBoxLayout(history_host);
    _inner_splitter->addWidget(grid_host);
    _inner_splitter->addWidget(history_host);
    _inner_splitter->setStretchFactor(0, 3);
    _inner_splitter->setStretchFactor(1, 1);
    layout->addWidget(_inner_splitter, 1);

    auto* controls = new QHBoxLayout;
    _play_button = new QPushButton(korvane::tr("online_replay_play"), panel);
    _play_button->setObjectName(QStringLiteral("replay_play"));
    _play_button->setEnabled(false);
    _stop_button = new QPushButton(korvane::tr("online_replay_stop"), panel);
    _stop_button->setObjectName(QStringLiteral("replay_stop"));
    _stop_button->setEnabled(false);
    auto* speed_label = new QLabel(korvane::tr("online_replay_speed") + QStringLiteral(":"), panel);
    _speed_combo = new QComboBox(panel);
    _speed_combo->setObjectName(QStringLiteral("replay_speed"));
    _speed_combo->addItems({QStringLiteral("0.25x"), QStringLiteral("0.5x"), QStringLiteral("1.0x"),
                            QStringLiteral("1.5x"), QStringLiteral("2.0x"), QStringLiteral("4.0x")});
    _speed_combo->setCurrentIndex(REPLAY_SPEED_DEFAULT_INDEX);
    _time_label = new QLabel(replay_clock_text(0, 0), panel);
    _time_label->setObjectName(QStringLiteral("replay_time"));
    _time_label->setStyleSheet(QStringLiteral("font-size: 12px; font-weight: bold;"));
    controls->addWidget(_play_button);
    controls->addWidget(_stop_button);
    controls->addWidget(speed_label);
    controls->addWidget(_speed_combo);
    controls->addStretch(1);
    controls->addWidget(_time_label);
    layout->addLayout(controls);

    _seek_slider = new QSlider(Qt::Horizontal, panel);
    _seek_slider->setObjectName(QStringLiteral("replay_seek"));
    _seek_slider->setRange(0, REPLAY_SLIDER_MAX);
    layout->addWidget(_seek_slider);

    connect(_play_button, &QPushButton::clicked, this, &BattleReplayViewerWidget::_on_play_pause);
    connect(_stop_button, &QPushButton::clicked, this, &BattleReplayViewerWidget::_on_stop);
    connect(_speed_combo, &QComboBox::currentIndexChanged, this, &BattleReplayViewerWidget::_on_speed_changed);
    connect(_seek_slider, &QSlider::sliderPressed, this, &BattleReplayViewerWidget::_on_seek_start);
    connect(_seek_slider, &QSlider::sliderReleased, this, &BattleReplayViewerWidget::_on_seek_end);
    return panel;
}

void BattleReplayViewerWidget::_restore_splitter_sizes() {
    const SettingsManager& settings = SettingsManager::instance();
    if (!settings.online_replay_main_splitter_sizes.empty())
        _main_splitter->setSizes(to_qlist(settings.online_replay_main_splitter_sizes));
    if (!settings.online_replay_splitter_sizes.empty())
        _inner_splitter->setSizes(to_qlist(settings.online_replay_splitter_sizes));
}

void BattleReplayViewerWidget::_on_splitter_moved() {
    SettingsManager& settings = SettingsManager::instance();
    settings.online_replay_main_splitter_sizes = to_vector(_main_splitter->sizes());
    settings.online_replay_splitter_sizes = to_vector(_inner_splitter->sizes());
    settings.save_settings();
}

// ---- The list

void BattleReplayViewerWidget::_refresh_replay_list() {
    std::vector<BattleReplaySummary> rows;
    if (_db_replay) rows = _db_replay->get_battle_replay_list(LIST_LIMIT);
    _replay_ids.clear();
    _table->setRowCount(0);
    _table->setRowCount(static_cast<int>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const BattleReplaySummary& r = rows[i];
        _replay_ids.push_back(r.id);
        const QStringList cells = {replay_date_text(r.battle_date),     QString::fromStdString(r.room_name),
                                   replay_puzzle_text(r.cube_size),     QString::number(r.player_count),
                                   QString::fromStdString(r.winner_name), replay_results_text(r.results)};
        for (int c = 0; c < cells.size(); ++c) _table->setItem(static_cast<int>(i), c, new QTableWidgetItem(cells[c]));
    }
    _table->resizeColumnsToContents();
}

std::optional<std::int64_t> BattleReplayViewerWidget::_selected_id() const {
    const int row = _table->currentRow();
    if (row < 0 || row >= static_cast<int>(_replay_ids.size())) return std::nullopt;
    if (!_table->selectionModel() || !_table->selectionModel()->isRowSelected(row, QModelIndex())) return std::nullopt;
    return _replay_ids[static_cast<std::size_t>(row)];
}

std::optional<BattleReplayData> BattleReplayViewerWidget::_load_selected_record() const {
    const std::optional<std::int64_t> id = _selected_id();
    if (!id || !_db_replay) return std::nullopt;
    return load_stored_battle_replay(*_db_replay, *id);
}

void BattleReplayViewerWidget::_on_load_selected() {
    // A record that cannot be read leaves the player as it was (the store printed why).
    if (std::optional<BattleReplayData> record = _load_selected_record()) _load_replay(*record);
}

void BattleReplayViewerWidget::_on_delete_selected() {
    const std::optional<std::int64_t> id = _selected_id();
    if (!id || !_db_replay) return;
    const auto answer = prompts().question(this, korvane::tr("online_replay_delete"),
                                           korvane::tr("online_replay_delete_confirm"));
    if (answer != QMessageBox::Yes) return;
    _db_replay->delete_battle_replay(*id);
    _refresh_replay_list();
}

void BattleReplayViewerWidget::_on_export_battle_json() {
    if (!_db_replay) return;
    export_battle_replay_file(this, *_db_replay, _selected_id(), _clock);
}

void BattleReplayViewerWidget::_on_import_battle_json() {
    if (!_db_replay) return;
    if (import_battle_replay_files(this, *_db_replay)) _refresh_replay_list();
}

// ---- Loading

void BattleReplayViewerWidget::_stop_playback_state() {
    _is_playing = false;
    _play_timer.stop();
    _play_button->setText(korvane::tr("online_replay_play"));
    _current_time_ms = 0;
    _event_index = 0;
}

void BattleReplayViewerWidget::_clear_player_widgets() {
    for (auto& [name, cube] : _cubes) cube->stop_animation();
    _cubes.clear();
    _replay_time_labels.clear();
    _player_history_lists.clear();
    _player_solve_start_t.clear();
    _player_done.clear();
    // Not inside a handler of these widgets, so they can go at once and leave
    // nothing of the old battle on screen.
    for (QWidget* w : _player_widgets) delete w;
    _player_widgets.clear();
}

void BattleReplayViewerWidget::_load_replay(const BattleReplayData& record) {
    _stop_playback_state();
    _clear_player_widgets();
    _replay_data = record;

    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(9);
    for (std::size_t i = 0; i < record.players.size(); ++i) {
        const QString name = replay_player_name(record.players[i]);
        // Views are found by name: a second entry of the same name would get no events.
        if (_cubes.count(name)) continue;
        const QString color = color_of_index(i);

        auto* frame = new QFrame(this);
        frame->setObjectName(QStringLiteral("replay_time_frame"));
        frame->setStyleSheet(QStringLiteral("QFrame#replay_time_frame { border: 2px solid %1; border-radius: 4px; }")
                                 .arg(color));
        auto* frame_layout = new QVBoxLayout(frame);
        auto* name_label = new QLabel(name, frame);
        name_label->setTextFormat(Qt::PlainText);
        name_label->setAlignment(Qt::AlignCenter);
        name_label->setStyleSheet(QStringLiteral("font-size: 10px; color: %1;").arg(color));
        auto* time_label = new QLabel(QStringLiteral("0.000"), frame);
        time_label->setObjectName(QStringLiteral("replay_player_time"));
        time_label->setTextFormat(Qt::PlainText);
        time_label->setAlignment(Qt::AlignCenter);
        time_label->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold; color: %1;").arg(color));
        frame_layout->addWidget(name_label);
        frame_layout->addWidget(time_label);
        _time_row->addWidget(frame);
        _player_widgets.push_back(frame);

        auto* history_group = new QGroupBox(name, _history_layout->parentWidget());
        history_group->setStyleSheet(group_style(color));
        auto* history_layout = new QVBoxLayout(history_group);
        auto* history = new QListWidget(history_group);
        history->setObjectName(QStringLiteral("replay_history"));
        history->setFont(mono);
        history_layout->addWidget(history);
        _history_layout->addWidget(history_group);
        _player_widgets.push_back(history_group);

        auto* cube_group = new QGroupBox(name, _cube_grid->parentWidget());
        cube_group->setStyleSheet(group_style(color));
        auto* cube_layout = new QVBoxLayout(cube_group);
        auto* cube = new RemoteCubeWidget(name, record.cube_size, cube_group, _clock);
        cube_layout->addWidget(cube);
        const int index = static_cast<int>(i);
        _cube_grid->addWidget(cube_group, index / 2, index % 2);
        _player_widgets.push_back(cube_group);

        _cubes.emplace(name, cube);
        _replay_time_labels.emplace(name, time_label);
        _player_history_lists.emplace(name, history);
    }

    _max_time_ms = replay_max_time_ms(record.events);
    _info_label->setText(replay_info_text(record));
    _play_button->setEnabled(true);
    _stop_button->setEnabled(true);
    _current_time_ms = 0;
    _event_index = 0;
    _set_slider_quietly(0);
    _time_label->setText(replay_clock_text(0, _max_time_ms));
    for (auto& [name, cube] : _cubes) cube->apply_scramble(record.scramble, record.cube_size == -1);
}

// ---- Playback

void BattleReplayViewerWidget::_on_play_pause() {
    if (_is_playing) {
        _play_timer.stop();
        _is_playing = false;
        _play_button->setText(korvane::tr("online_replay_play"));
        return;
    }
    if (!_replay_data) return;
    _is_playing = true;
    _play_button->setText(korvane::tr("online_replay_pause"));
    _play_timer.start(REPLAY_TICK_MS);
}

void BattleReplayViewerWidget::_on_speed_changed(int index) { _speed = replay_speed_of_index(index); }

void BattleReplayViewerWidget::_on_timer_tick() {
    if (!_is_playing || !_replay_data) return;
    _current_time_ms += replay_tick_step_ms(_speed);
    if (_current_time_ms >= _max_time_ms) {
        _current_time_ms = _max_time_ms;
        _is_playing = false;
        _play_timer.stop();
        _play_button->setText(korvane::tr("online_replay_play"));
    }
    const std::vector<BattleReplayEvent>& events = _replay_data->events;
    while (_event_index < events.size() && events[_event_index].t <= _current_time_ms) {
        // The index moves first: the event cannot be applied twice, whatever it does.
        _process_event(events[_event_index++]);
    }
    _update_time_display();
}

void BattleReplayViewerWidget::_update_time_display() {
    for (const auto& [name, start] : _player_solve_start_t) {
        if (_player_done.count(name)) continue;
        const auto label = _replay_time_labels.find(name);
        if (label == _replay_time_labels.end()) continue;
        label->second->setText(replay_seconds_text(std::max<std::int64_t>(0, _current_time_ms - start)));
    }
    if (_max_time_ms > 0) _set_slider_quietly(replay_slider_value(_current_time_ms, _max_time_ms));
    _time_label->setText(replay_clock_text(_current_time_ms, _max_time_ms));
}

void BattleReplayViewerWidget::_set_slider_quietly(int value) {
    const QSignalBlocker block(_seek_slider);
    _seek_slider->setValue(value);
}

void BattleReplayViewerWidget::_reset_views_to_scramble() {
    if (!_replay_data) return;
    for (auto& [name, cube] : _cubes) {
        cube->reset_cube();
        cube->apply_scramble(_replay_data->scramble, _replay_data->cube_size == -1);
    }
    for (auto& [name, history] : _player_history_lists) history->clear();
    for (auto& [name, label] : _replay_time_labels) label->setText(QStringLiteral("0.000"));
    _player_solve_start_t.clear();
    _player_done.clear();
}

void BattleReplayViewerWidget::_on_stop() {
    _stop_playback_state();
    _set_slider_quietly(0);
    _reset_views_to_scramble();
    _time_label->setText(replay_clock_text(0, _max_time_ms));
}

void BattleReplayViewerWidget::_on_seek_start() { _play_timer.stop(); }

void BattleReplayViewerWidget::_on_seek_end() {
    if (!_replay_data) return;
    _seek_to(replay_seek_target(_seek_slider->value(), _max_time_ms));
    if (_is_playing) _play_timer.start(REPLAY_TICK_MS);
}

void BattleReplayViewerWidget::_seek_to(std::int64_t target_ms) {
    if (!_replay_data) return;
    _reset_views_to_scramble();
    _current_time_ms = 0;
    _event_index = 0;
    const std::vector<BattleReplayEvent>& events = _replay_data->events;
    while (_event_index < events.size() && events[_event_index].t <= target_ms) {
        _process_event_instant(events[_event_index++]);
    }
    _current_time_ms = target_ms;
    for (auto& [name, cube] : _cubes) cube->update();
    for (auto& [name, history] : _player_history_lists) history->scrollToBottom();
    _update_time_display();
}

void BattleReplayViewerWidget::_add_history_line(const QString& player, const QString& line, bool scroll) {
    const auto history = _player_history_lists.find(player);
    if (history == _player_history_lists.end()) return;
    history->second->addItem(line);
    if (scroll) history->second->scrollToBottom();
}

namespace {

template <typename Map>
typename Map::mapped_type find_in(const Map& map, const QString& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

}  // namespace

void BattleReplayViewerWidget::_process_event(const BattleReplayEvent& event) {
    const QString player = QString::fromStdString(event.player);
    RemoteCubeWidget* cube = find_in(_cubes, player);
    if (event.type == "MOVE") {
        if (!event.val || event.val->empty()) return;
        const QString move = QString::fromStdString(*event.val);
        if (cube) {
            cube->apply_move(*event.val);
            cube->show_keyboard_hint(move);
        }
        _add_history_line(player, replay_seconds_text(event.t) + QStringLiteral("s: ") + move, true);
    } else if (event.type == "COUNTDOWN_START") {
        for (auto& [name, l] : _replay_time_labels) l->setText(QStringLiteral("⏳"));
    } else if (event.type == "INSPECTION_START") {
        for (auto& [name, l] : _replay_time_labels) l->setText(korvane::tr("online_inspection"));
    } else if (event.type == "SOLVE_START" || event.type == "FINISH" || event.type == "DNF") {
        // The same as during a seek, apart from the scrolling.
        _process_event_instant(event);
        if (QListWidget* history = find_in(_player_history_lists, player)) history->scrollToBottom();
    }
}

void BattleReplayViewerWidget::_process_event_instant(const BattleReplayEvent& event) {
    const QString player = QString::fromStdString(event.player);
    RemoteCubeWidget* cube = find_in(_cubes, player);
    QLabel* label = find_in(_replay_time_labels, player);
    if (event.type == "MOVE") {
        if (!event.val || event.val->empty()) return;
        if (cube) cube->apply_moves_now({*event.val});
        _add_history_line(player, replay_seconds_text(event.t) + QStringLiteral("s: ") +
                                      QString::fromStdString(*event.val), false);
    } else if (event.type == "SOLVE_START") {
        if (cube) cube->set_status(korvane::tr("online_room_solving"));
        if (_cubes.count(player)) _player_solve_start_t[player] = event.t;
        if (label) label->setText(QStringLiteral("0.000"));
        _add_history_line(player, QStringLiteral("--- SOLVE START (%1s) ---").arg(replay_seconds_text(event.t)), false);
    } else if (event.type == "FINISH") {
        const std::int64_t f = event.time.value_or(0);
        if (cube) {
            cube->set_time(f);
            cube->set_status(QStringLiteral("✅"));
        }
        if (label) label->setText(replay_seconds_text(f));
        _player_done.insert(player);
        _add_history_line(player, QStringLiteral("✅ FINISH: %1s").arg(replay_seconds_text(f)), false);
    } else if (event.type == "DNF") {
        if (cube) {
            cube->set_time(-1);
            cube->set_status(QStringLiteral("DNF"));
        }
        if (label) label->setText(QStringLiteral("DNF"));
        _player_done.insert(player);
        _add_history_line(player, QStringLiteral("❌ DNF"), false);
    }
}

// ---- Export to the 3D tab's logs

std::int64_t BattleReplayViewerWidget::_export_player_replay_to_graphic(const BattleReplayData& record,
                                                                         const QString& player_name) {
    if (!_db_replay) throw BattleRunExportError("No replay database");
    return export_battle_run(*_db_replay, record, player_name.toStdString(), _clock);
}

void BattleReplayViewerWidget::_on_export_to_graphic() {
    const QString title = korvane::tr("online_export_to_graphic");
    if (!_selected_id()) {
        prompts().information(this, title, korvane::tr("online_replay_no_data"));
        return;
    }
    const std::optional<BattleReplayData> record = _load_selected_record();
    if (!record || record->players.empty()) {
        prompts().warning(this, title, korvane::tr("online_export_fail"));
        return;
    }
    QStringList names;
    for (const BattleReplayPlayer& p : record->players) names << replay_player_name(p);
    const std::optional<QString> chosen =
        prompts().get_item(this, title, korvane::tr("online_export_player_select"), names, 0);
    if (!chosen) return;
    try {
        _export_player_replay_to_graphic(*record, *chosen);
    } catch (const std::exception& e) {
        prompts().warning(this, title, korvane::tr("online_export_fail") + QStringLiteral("\n") + QString::fromUtf8(e.what()));
        return;
    }
    prompts().information(this, title, korvane::tr("online_export_success"));
    Q_EMIT export_completed();
}

}  // namespace korvane
