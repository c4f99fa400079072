// The battle flow of the battle screen: countdown, inspection, the user's own solve with
// the keyboard, the other competitors' messages, the recording, and the buttons that act
// during a battle.
#include "online/battle_widget.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/cube_sizes.h"
#include "core/online_constants.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/battle_result_rules.h"
#include "online/move_token_rules.h"
#include "online/remote_cube_widget.h"
#include "online/remote_view_rules.h"
#include "puzzle/nxn_cube_model.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"
#include "view3d/virtual_keyboard_widget.h"
#include "widgets/prompts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextEdit>

#include <exception>
#include <iterator>
#include <vector>

namespace korvane {

namespace {

constexpr int COUNTDOWN_PERIOD_MS = 1000;
constexpr int INSPECTION_DISPLAY_PERIOD_MS = 100;
constexpr int SOLVE_DISPLAY_PERIOD_MS = 16;
constexpr int MY_ANIM_PERIOD_MS = 16;

const QString COUNTDOWN_COLOR = QStringLiteral("#FFAA00");
const QString SOLVING_COLOR = QStringLiteral("#55FF55");
const QString ALERT_COLOR = QStringLiteral("#FF5555");
const QString OWN_ALERT_COLOR = QStringLiteral("#FF3333");
const QString NO_PANEL_COLOR = QStringLiteral("#EEE");

QString qtext(const std::string& text) { return QString::fromStdString(text); }
std::string utf8(const QString& text) { return text.toStdString(); }

QString phase_style(const QString& color) {
    return QStringLiteral("font-weight: bold; font-size: 16px; color: %1;").arg(color);
}

QString time_style(const QString& color) {
    QString style = QStringLiteral("font-weight: bold; font-size: 28px;");
    if (!color.isEmpty()) style += QStringLiteral(" color: %1;").arg(color);
    return style;
}

bool is_square1_room(int cube_size) {
    const auto special = CUBE_SIZE_TO_PUZZLE.find(cube_size);
    return special != CUBE_SIZE_TO_PUZZLE.end() && special->second == "square1";
}

std::string puzzle_type_of_room(int cube_size) {
    const auto special = CUBE_SIZE_TO_PUZZLE.find(cube_size);
    return special != CUBE_SIZE_TO_PUZZLE.end() ? special->second : std::string("cube");
}

// Typing belongs to the text field that has the focus (the chat line), never to the puzzle.
bool text_field_has_focus() {
    const QWidget* focus = QApplication::focusWidget();
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
           qobject_cast<const QPlainTextEdit*>(focus);
}

bool is_ascii(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() > 0x7F) return false;
    return true;
}

}  // namespace

void BattleWidget::set_flow_timing(const Clock& clock, std::unique_ptr<IntervalTimer> countdown_timer,
                                   std::unique_ptr<IntervalTimer> solve_timer,
                                   std::unique_ptr<IntervalTimer> anim_timer) {
    _stop_flow_timers();
    if (_my_anim_timer) _my_anim_timer->stop();
    _clock = &clock;
    _countdown_timer = std::move(countdown_timer);
    _solve_timer = std::move(solve_timer);
    _my_anim_timer = std::move(anim_timer);
    _countdown_timer->set_callback([this] { _on_countdown_tick(); });
    _solve_timer->set_callback([this] { _update_solve_time(); });
    _my_anim_timer->set_callback([this] { _on_my_anim_tick(); });
}

void BattleWidget::_stop_flow_timers() {
    if (_countdown_timer) _countdown_timer->stop();
    if (_solve_timer) _solve_timer->stop();
}

void BattleWidget::_set_phase_label(const QString& text, const QString& color) {
    _lbl_phase->setText(text);
    _lbl_phase->setStyleSheet(phase_style(color));
}

void BattleWidget::_set_time_label(QLabel* label, const QString& text, const QString& color) {
    if (!label) return;
    label->setText(text);
    label->setStyleSheet(time_style(color));
}

// The server names the user in what it relays as it names anyone.
bool BattleWidget::_is_own_echo(const std::string& player_name) const {
    return !player_name.empty() && player_name == _my_name;
}

// ---- countdown and inspection

void BattleWidget::_on_battle_countdown(const OnlinePayload& payload) {
    const BattleCountdown countdown = BattleCountdown::from_payload(payload);
    _phase = BattlePhase::COUNTDOWN;
    _current_scramble.clear();
    _lbl_scramble->clear();
    _battle_t0 = static_cast<double>(countdown.t0) / 1000.0;
    _battle_clock = BattleClock(*_clock, static_cast<double>(countdown.t0));
    _countdown_remaining = BATTLE_COUNTDOWN_SECONDS;
    _inspection_penalty = 0;
    _stop_flow_timers();

    _btn_ready->setEnabled(false);
    _btn_seat->setEnabled(false);
    _btn_force_start->hide();
    _btn_dnf->hide();
    _set_phase_label(korvane::tr("online_room_countdown"), COUNTDOWN_COLOR);

    const auto color_of = [this](const std::string& name) {
        const auto panel = _competitor_panels.find(name);
        return panel != _competitor_panels.end() ? panel->second.color : NO_PANEL_COLOR;
    };
    _set_time_label(_my_time_label, QStringLiteral("0.000"), color_of(_my_name));
    for (const auto& [name, label] : _time_labels) _set_time_label(label, QStringLiteral("0.000"), color_of(name));

    _is_solving = false;
    _dnf_sent = false;
    _auto_leave_seat_after_result = false;
    _battle_result_taken = false;
    _move_count = 0;
    if (_my_history_list) _my_history_list->clear();
    for (auto& [name, panel] : _competitor_panels)
        if (panel.history_list) panel.history_list->clear();

    _stop_my_animation();
    if (_my_canvas) _my_canvas->reset();  // drops the turn drawing, solved model, repaint
    for (auto& [name, view] : _remote_cubes) view->reset_cube();

    BattleReplayData replay;
    replay.cube_size = _room_info.cube_size;
    replay.room_name = _room_info.room_name;
    replay.battle_date = _clock->wall_seconds();
    const bool skewb = _room_info.cube_size == SPECIAL_PUZZLE_SIZES.at("skewb");
    for (const std::string& name : countdown.players)
        replay.add_player(name, name, std::nullopt, skewb && name == _my_name ? _settings.skewb_notation_mode : "");
    replay.add_event(0, "COUNTDOWN_START");
    _battle_replay = std::move(replay);

    _countdown_timer->start(COUNTDOWN_PERIOD_MS);
    setFocus(Qt::OtherFocusReason);
}

void BattleWidget::_on_battle_inspection(const OnlinePayload& payload) {
    const BattleInspection inspection = BattleInspection::from_payload(payload);
    _phase = BattlePhase::INSPECTION;
    _inspection_penalty = 0;
    _current_scramble = inspection.scramble;

    _lbl_scramble->setText(korvane::tr("online_scramble_label") + QStringLiteral(": ") + qtext(_current_scramble) +
                           QStringLiteral("\n") + QString::fromUtf8("🔧 ") + korvane::tr("online_scrambler_label") +
                           QStringLiteral(": ") + qtext(inspection.scramble_source));
    _set_phase_label(korvane::tr("online_room_inspection"), COUNTDOWN_COLOR);
    _set_time_label(_my_time_label, QString::number(BATTLE_INSPECTION_SECONDS), COUNTDOWN_COLOR);

    const bool seated = _seated();
    if (!seated && _spectate_blocked_label) {
        _spectate_blocked_label->setText(korvane::tr("online_spectate_hidden"));
        _lbl_scramble->setText(korvane::tr("online_spectate_hidden"));
    }

    const bool square1 = is_square1_room(_room_info.cube_size);
    if (_my_canvas) {
        try {
            if (auto* special = qobject_cast<Puzzle3DCanvas*>(_my_canvas); special && square1) {
                special->clear_animation_state();
                special->model().reset();
                special->apply_model_move("z");
            }
            _my_canvas->apply_model_scramble(_current_scramble);
        } catch (const std::exception& e) {
            console_line(std::string("[Online] Scramble not applied to the own view: ") + e.what());
        }
        _my_canvas->update();
    }
    for (auto& [name, view] : _remote_cubes) view->apply_scramble(_current_scramble, square1);

    if (_battle_replay) {
        _battle_replay->scramble = _current_scramble;
        _battle_replay->add_event(ONLINE_COUNTDOWN_MS, "INSPECTION_START");
    }

    _inspection_remaining = BATTLE_INSPECTION_SECONDS;
    _countdown_timer->start(COUNTDOWN_PERIOD_MS);
    _solve_timer->start(INSPECTION_DISPLAY_PERIOD_MS);
    if (seated) _btn_dnf->show();
    setFocus(Qt::OtherFocusReason);
}

void BattleWidget::_on_countdown_tick() {
    if (_phase == BattlePhase::COUNTDOWN) {
        --_countdown_remaining;
        if (_countdown_remaining > 0) {
            for (const auto& [name, label] : _time_labels)
                _set_time_label(label, QString::number(_countdown_remaining), COUNTDOWN_COLOR);
        } else {
            _countdown_timer->stop();
        }
        return;
    }
    if (_phase != BattlePhase::INSPECTION) {
        _countdown_timer->stop();
        return;
    }
    --_inspection_remaining;
    const InspectionDisplay display = inspection_display(_inspection_remaining);
    _set_time_label(_my_time_label, display.text, display.color);
    if (display.plus_two) _inspection_penalty = 2;
    if (!display.runs_out) return;

    _inspection_penalty = -1;
    _countdown_timer->stop();
    _solve_timer->stop();
    _is_solving = false;
    _dnf_sent = true;
    _phase = BattlePhase::IDLE;
    _btn_dnf->hide();
    _set_phase_label(QStringLiteral("DNF - ") + korvane::tr("online_room_waiting"), ALERT_COLOR);
    if (_seated()) _give_dnf();
}

void BattleWidget::_give_dnf() {
    _network->send_dnf();
    if (_battle_replay) _battle_replay->add_event(_battle_clock.now_t(), "DNF", _my_name);
}

void BattleWidget::_on_battle_start(const OnlinePayload&) {
    // Whoever ran out of inspection or gave up is never put back into solving; during
    // inspection the solve starts with the user's own first move.
    if (_dnf_sent || _phase == BattlePhase::INSPECTION) return;
    _phase = BattlePhase::SOLVING;
    _set_phase_label(korvane::tr("online_room_solving"), SOLVING_COLOR);
}

void BattleWidget::_on_battle_abort(const OnlinePayload& payload) {
    const BattleAbort abort = BattleAbort::from_payload(payload);
    _auto_leave_seat_after_result = false;
    _return_to_idle(abort.reason.empty() ? korvane::tr("online_aborted") : qtext(abort.reason), ALERT_COLOR);
}

void BattleWidget::_return_to_idle(const QString& phase_text, const QString& phase_color) {
    _phase = BattlePhase::IDLE;
    _is_solving = false;
    _dnf_sent = false;
    _set_phase_label(phase_text, phase_color);
    _stop_flow_timers();
    {
        const QSignalBlocker block(_btn_ready);
        _btn_ready->setEnabled(true);
        _btn_ready->setChecked(false);
        _btn_ready->setText(korvane::tr("online_ready"));
    }
    _btn_seat->setEnabled(true);
    _btn_force_start->hide();
    _btn_dnf->hide();
    _lbl_scramble->clear();
}

// ---- keys and the own moves

void BattleWidget::keyPressEvent(QKeyEvent* event) {
    bool consumed = false;
    try {
        consumed = _handle_key_press(event);
    } catch (const std::exception& e) {
        console_line(std::string("[Online] Key not handled: ") + e.what());
        consumed = true;
    }
    if (consumed)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

bool BattleWidget::_handle_key_press(QKeyEvent* event) {
    if (event->isAutoRepeat()) return true;
    const bool in_battle = _phase == BattlePhase::INSPECTION || _phase == BattlePhase::SOLVING;
    if (!in_battle || !_seated() || _dnf_sent || text_field_has_focus()) return false;
    if (event->key() == Qt::Key_Shift) {
        _keyboard->set_shift_state(true);
        return true;
    }
    const QString text = event->text().toUpper();
    if (text.isEmpty() || !is_ascii(text)) return false;
    const std::string key = utf8(text);
    if (_keyboard->is_shift_key(key)) return false;
    const bool shift = event->modifiers().testFlag(Qt::ShiftModifier) || _keyboard->shift_pressed();
    const std::optional<std::string> move = _keyboard->get_move_for_key(key, shift);
    if (!move || move->empty()) return false;
    if (is_ignored_battle_key_action(*move)) return true;
    // Queued first: the solved check takes every turn still to be drawn into account.
    _queue_my_move(*move);
    handle_local_move(qtext(*move));
    return true;
}

void BattleWidget::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Shift && !event->isAutoRepeat()) {
        _keyboard->set_shift_state(false);
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

bool BattleWidget::_solved_after_queue() const {
    if (!_my_canvas) return false;
    std::vector<std::string> pending;
    if (_my_anim_current_move) pending.push_back(*_my_anim_current_move);
    pending.insert(pending.end(), _my_anim_queue.begin(), _my_anim_queue.end());
    // A copy: the view's own model changes only as its turns are drawn.
    if (const auto* special = qobject_cast<const Puzzle3DCanvas*>(_my_canvas)) {
        std::unique_ptr<RigidPuzzleModel> copy = special->model().clone();
        for (const std::string& move : pending) copy->apply_move(move);
        return copy->is_solved();
    }
    if (const auto* cube = qobject_cast<const Cube3DCanvas*>(_my_canvas)) {
        NxNCubeModel copy = cube->model;
        for (const std::string& move : pending) copy.apply_move(move);
        return copy.is_solved();
    }
    return false;
}

void BattleWidget::handle_local_move(const QString& move_text) {
    if (_phase != BattlePhase::INSPECTION && _phase != BattlePhase::SOLVING) return;
    const std::string move = utf8(move_text);
    const bool rotation = is_rotation_move(move);

    bool starts_solve = false;
    if (!_is_solving && _phase == BattlePhase::INSPECTION && !rotation) {
        starts_solve = true;
        _is_solving = true;
        _solve_start_time = _clock->now_ms();
        _solve_start_t = _battle_clock.now_t();
        _solve_timer->start(SOLVE_DISPLAY_PERIOD_MS);
        _phase = BattlePhase::SOLVING;
        _set_phase_label(korvane::tr("online_room_solving"), SOLVING_COLOR);
        _set_time_label(_my_time_label, battle_seconds_text(0), QString());
        _countdown_timer->stop();
        if (_battle_replay) _battle_replay->add_event(_solve_start_t, "SOLVE_START", _my_name);
    }

    std::optional<std::int64_t> solve_time;
    if (_is_solving && !rotation) {
        bool solved = false;
        try {
            solved = _solved_after_queue();
        } catch (const std::exception& e) {
            // A move the model refuses cannot solve it; the move is still sent.
            console_line(std::string("[Online] Solved check failed: ") + e.what());
        }
        if (solved) {
            std::int64_t ms = _clock->now_ms() - _solve_start_time;
            if (_inspection_penalty == 2) ms += BATTLE_PLUS_TWO_MS;
            solve_time = ms;
            _solve_timer->stop();
            _set_time_label(_my_time_label, battle_seconds_text(ms), QString());
            _is_solving = false;
        }
    }

    ++_move_count;
    std::int64_t t = _battle_clock.now_t();
    if (starts_solve) {
        // The server orders a solve's first move after its start, even in the same millisecond.
        if (t <= _solve_start_t) t = _solve_start_t + 1;
        _network->send_move(move_text, t, _solve_start_t);
    } else {
        _network->send_move(move_text, t);
    }
    if (solve_time) _network->send_finish(*solve_time, _move_count, t);

    _add_my_history_entry(move_text, t);
    _update_kb_display(move_text, qtext(_my_name));
    if (_battle_replay) {
        _battle_replay->add_event(t, "MOVE", _my_name, move);
        if (solve_time) _battle_replay->add_event(t, "FINISH", _my_name, std::nullopt, *solve_time);
    }
}

void BattleWidget::_update_solve_time() {
    if (!_is_solving) return;
    std::int64_t ms = _clock->now_ms() - _solve_start_time;
    if (_inspection_penalty == 2) ms += BATTLE_PLUS_TWO_MS;
    if (_my_time_label) _my_time_label->setText(battle_seconds_text(ms));
}

// ---- own view animation

void BattleWidget::_queue_my_move(const std::string& move) {
    if (!_my_canvas) return;
    _my_anim_queue.push_back(move);
    if (!_my_anim_timer->is_active()) _start_next_my_animation();
}

void BattleWidget::_start_next_my_animation() {
    if (_my_anim_queue.empty()) {
        _my_anim_current_move.reset();
        return;
    }
    if (RemoteViewRules::should_catch_up(_my_anim_queue.size())) {
        std::vector<std::string> backlog(std::make_move_iterator(_my_anim_queue.begin()),
                                         std::make_move_iterator(_my_anim_queue.end()));
        _my_anim_queue.clear();
        _my_anim_current_move.reset();
        for (const std::string& move : backlog) _my_canvas->apply_model_move(move);
        _my_canvas->finish_animation();
        _my_canvas->update();
        return;
    }
    _my_anim_current_move = std::move(_my_anim_queue.front());
    _my_anim_queue.pop_front();
    _my_anim_start_time = _clock->now_ms();
    // Read at every turn: the speed setting may change during a battle.
    const double base =
        RemoteViewRules::sane_base_seconds(view_settings::puzzle_move_time(puzzle_type_of_room(_room_info.cube_size)));
    _my_current_anim_duration = RemoteViewRules::turn_seconds(base, _my_anim_queue.size());
    _my_anim_timer->start(MY_ANIM_PERIOD_MS);
}

void BattleWidget::_on_my_anim_tick() {
    try {
        if (!_my_canvas) {
            _stop_my_animation();
            return;
        }
        if (!_my_anim_current_move) {
            _my_anim_timer->stop();
            _start_next_my_animation();
            return;
        }
        const double progress =
            RemoteViewRules::turn_progress(_clock->now_ms() - _my_anim_start_time, _my_current_anim_duration);
        _my_canvas->set_animation_state(*_my_anim_current_move, progress);
        if (progress < 1.0) return;
        const std::string done = std::move(*_my_anim_current_move);
        _my_anim_current_move.reset();
        _my_canvas->apply_model_move(done);
        _my_canvas->finish_animation();
        _my_canvas->update();
        _my_anim_timer->stop();
        _start_next_my_animation();
    } catch (const std::exception& e) {
        _stop_my_animation();
        console_line(std::string("[Online] Own view animation stopped: ") + e.what());
    }
}

void BattleWidget::_stop_my_animation() {
    _my_anim_queue.clear();
    _my_anim_current_move.reset();
    if (_my_anim_timer) _my_anim_timer->stop();
    if (_my_canvas) _my_canvas->finish_animation();
}

// ---- the other competitors

void BattleWidget::_on_move_received(const OnlinePayload& payload) {
    const MoveEvent event = MoveEvent::from_payload(payload);
    // The user's own moves were shown, sent and recorded at the key press; a relayed copy
    // would list and record each of them twice.
    if (_is_own_echo(event.player_name)) return;
    // Checked before anything turns, lists or records it: the views' models read what
    // they can of any text, so "R99" would turn as R and then be stored and exported.
    if (!is_puzzle_move_token(_room_info.cube_size, event.action)) {
        console_line("[Online] Move " + console_quote(event.action) + " of " + console_quote(event.player_name) +
                     " dropped: not a move of this puzzle");
        return;
    }
    const QString name = qtext(event.player_name);
    const QString action = qtext(event.action);
    const auto view = _remote_cubes.find(event.player_name);
    if (view != _remote_cubes.end()) {
        view->second->apply_move(event.action);
        view->second->show_keyboard_hint(action);
    }
    _add_opp_history_entry(name, action, event.timestamp);
    _update_kb_display(action, name);
    if (_battle_replay) _battle_replay->add_event(event.timestamp, "MOVE", event.player_name, event.action);
}

void BattleWidget::_on_solve_started(const OnlinePayload& payload) {
    const PlayerTimeEvent event = PlayerTimeEvent::from_payload(payload);
    const auto view = _remote_cubes.find(event.player_name);
    if (view != _remote_cubes.end()) view->second->set_status(korvane::tr("online_room_solving"));
    // The user's own start was recorded at the move that made it.
    if (_battle_replay && !_is_own_echo(event.player_name))
        _battle_replay->add_event(event.timestamp, "SOLVE_START", event.player_name);
}

void BattleWidget::_on_player_finished(const OnlinePayload& payload) {
    const FinishEvent event = FinishEvent::from_payload(payload);
    if (!is_possible_solve_time(event.time_ms)) {
        console_line("[Online] Finish of " + console_quote(event.player_name) + " with a time of " +
                     std::to_string(event.time_ms) + " ms dropped: not a solve's time");
        return;
    }
    const auto view = _remote_cubes.find(event.player_name);
    if (view != _remote_cubes.end()) {
        view->second->set_time(event.time_ms);
        view->second->set_status(QString::fromUtf8("✅"));
    }
    const auto label = _time_labels.find(event.player_name);
    if (label != _time_labels.end()) _set_time_label(label->second, battle_seconds_text(event.time_ms), SOLVING_COLOR);
    // The user's own finish was recorded with the move that solved the puzzle.
    if (_battle_replay && !_is_own_echo(event.player_name))
        _battle_replay->add_event(event.timestamp, "FINISH", event.player_name, std::nullopt, event.time_ms);
}

void BattleWidget::_on_player_dnf(const OnlinePayload& payload) {
    const PlayerTimeEvent event = PlayerTimeEvent::from_payload(payload);
    const auto view = _remote_cubes.find(event.player_name);
    if (view != _remote_cubes.end()) {
        view->second->set_time(-1);
        view->second->set_status(QStringLiteral("DNF"));
    }
    const auto label = _time_labels.find(event.player_name);
    if (label != _time_labels.end()) _set_time_label(label->second, QStringLiteral("DNF"), ALERT_COLOR);
    // The user's own DNF was recorded when it was given.
    if (_battle_replay && !_is_own_echo(event.player_name))
        _battle_replay->add_event(event.timestamp, "DNF", event.player_name);
}

// ---- buttons that act in a battle, leaving and kicks

void BattleWidget::_on_dnf_declare() {
    if (_phase != BattlePhase::INSPECTION && _phase != BattlePhase::SOLVING) return;
    _is_solving = false;
    _dnf_sent = true;
    _stop_flow_timers();
    _give_dnf();
    _btn_dnf->hide();
    _set_time_label(_my_time_label, QStringLiteral("DNF"), OWN_ALERT_COLOR);
    _set_phase_label(QStringLiteral("DNF - ") + korvane::tr("online_room_waiting"), ALERT_COLOR);
    _auto_leave_seat_after_result = true;
}

void BattleWidget::_auto_leave_seat_after_dnf() {
    if (!_btn_seat->isChecked()) return;
    {
        const QSignalBlocker block(_btn_seat);
        _btn_seat->setChecked(false);
    }
    _network->send_seat_leave();
    _btn_ready->setEnabled(false);
}

void BattleWidget::_on_kicked(const OnlinePayload& payload) {
    const RoomKick kick = RoomKick::from_payload(payload);
    prompts().warning(this, QStringLiteral("Kicked"), qtext(kick.reason));
    // The client forgot the room with the kick, so no ROOM_LEAVE goes out.
    _on_leave();
}

void BattleWidget::_on_leave() {
    _network->send_leave_room();
    _stop_flow_timers();
    _seat_leave_timer->stop();
    _phase = BattlePhase::IDLE;
    Q_EMIT leave_battle();
}

}  // namespace korvane
