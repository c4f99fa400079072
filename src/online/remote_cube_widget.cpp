#include "online/remote_cube_widget.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/cube_sizes.h"
#include "core/settings_manager.h"
#include "online/remote_view_rules.h"
#include "puzzle/rigid_puzzle_model.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"

#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include <exception>
#include <iterator>

namespace korvane {

namespace {

RigidPuzzleModel::NotationMode remote_view_notation(const std::optional<std::string>& notation) {
    if (!notation) return std::nullopt;
    return std::string_view(*notation);
}

QString cube_label_style(int pixel_size, bool bold, const char* color = nullptr) {
    QString style = QStringLiteral("font-size: %1px;").arg(pixel_size);
    if (bold) style += QStringLiteral(" font-weight: bold;");
    if (color) style += QStringLiteral(" color: %1;").arg(QLatin1String(color));
    return style;
}

QLabel* make_cube_label(QWidget* parent, const char* name, int pixel_size, bool bold, const char* color) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Names, statuses and moves come from other players.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(cube_label_style(pixel_size, bold, color));
    // An empty label keeps its line, so the puzzle does not jump when a text appears.
    QFont font = label->font();
    font.setPixelSize(pixel_size);
    font.setBold(bold);
    label->setMinimumHeight(QFontMetrics(font).height());
    return label;
}

// Three decimals by integer arithmetic: the digits must be those of the milliseconds.
QString cube_seconds_text(std::int64_t time_ms) {
    return QStringLiteral("%1.%2").arg(time_ms / 1000).arg(time_ms % 1000, 3, 10, QLatin1Char('0'));
}

}  // namespace

RemoteCubeWidget::RemoteCubeWidget(const QString& player_name, int cube_size, QWidget* parent, const Clock& clock)
    : QWidget(parent),
      _player_name(player_name),
      _cube_size(cube_size),
      _is_special_puzzle(CUBE_SIZE_TO_PUZZLE.count(cube_size) > 0),
      _clock(clock) {
    if (RemoteViewRules::is_showable_size(cube_size)) {
        const auto type = CUBE_SIZE_TO_PUZZLE.find(cube_size);
        _anim_duration = RemoteViewRules::sane_base_seconds(
            view_settings::puzzle_move_time(type != CUBE_SIZE_TO_PUZZLE.end() ? type->second : "cube"));
    }
    _current_anim_duration = _anim_duration;
    _anim_timer.setInterval(TICK_MS);
    connect(&_anim_timer, &QTimer::timeout, this, &RemoteCubeWidget::_on_anim_tick);
    _init_ui();
}

RemoteCubeWidget::~RemoteCubeWidget() { _anim_timer.stop(); }

void RemoteCubeWidget::_init_ui() {
    setMinimumSize(MIN_SIDE, MIN_SIDE);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    _name_label = make_cube_label(this, "name_label", 12, true, nullptr);
    _name_label->setText(_player_name);
    _status_label = make_cube_label(this, "status_label", 11, false, "#888");
    _notice_label = make_cube_label(this, "notice_label", 11, false, "#888");
    _notice_label->setWordWrap(true);
    _notice_label->hide();
    _time_label = make_cube_label(this, "time_label", 14, true, nullptr);
    _keyboard_label = make_cube_label(this, "keyboard_label", 10, false, "#aaa");

    layout->addWidget(_name_label);
    layout->addWidget(_status_label);
    _build_canvas();
    if (_canvas) layout->addWidget(_canvas, 1);
    layout->addWidget(_notice_label, 1);
    layout->addWidget(_time_label);
    layout->addWidget(_keyboard_label);

    if (!_canvas)
        _show_notice(QStringLiteral("This puzzle cannot be shown (size code %1) / このパズルは表示できません（サイズコード %1）")
                         .arg(_cube_size));
}

void RemoteCubeWidget::_build_canvas() {
    // An unknown size has no model to show; building one would throw or guess.
    if (!RemoteViewRules::is_showable_size(_cube_size)) return;
    if (_is_special_puzzle) {
        const std::string& type = CUBE_SIZE_TO_PUZZLE.at(_cube_size);
        _puzzle_canvas = new Puzzle3DCanvas(type, false, this);
        const auto angles = view_settings::puzzle_default_angles(type);
        _puzzle_canvas->view_rot_x = angles.rot_x;
        _puzzle_canvas->view_rot_y = angles.rot_y;
        // Plain solved state: the local starting rotation of the Square-1 is a
        // preference of this user, not a part of the other player's puzzle.
        _puzzle_canvas->model().reset();
        _canvas = _puzzle_canvas;
    } else {
        _cube_canvas = new Cube3DCanvas(_cube_size, false, this);
        const auto angles = view_settings::default_angles();
        _cube_canvas->view_rot_x = angles.rot_x;
        _cube_canvas->view_rot_y = angles.rot_y;
        _canvas = _cube_canvas;
    }
    _canvas->setObjectName(QStringLiteral("remote_canvas"));
    _canvas->set_interactive(false);
    // The view itself takes no input; the battle screen keeps the keyboard.
    _canvas->setFocusPolicy(Qt::NoFocus);
    _canvas->setAttribute(Qt::WA_TransparentForMouseEvents);
    _canvas->setMinimumSize(60, 60);
}

void RemoteCubeWidget::_show_notice(const QString& text) {
    _notice_label->setText(text);
    _notice_label->show();
    if (_canvas) _canvas->hide();
}

// ---- labels

void RemoteCubeWidget::set_display_name(const QString& text) { _name_label->setText(text); }

void RemoteCubeWidget::set_status(const QString& text) { _status_label->setText(text); }

QString RemoteCubeWidget::status() const { return _status_label->text(); }

void RemoteCubeWidget::set_time(std::int64_t time_ms) {
    if (time_ms < 0) {
        _time_label->setText(QStringLiteral("DNF"));
        _time_label->setStyleSheet(cube_label_style(14, true, "#FF5555"));
    } else {
        _time_label->setText(cube_seconds_text(time_ms));
        _time_label->setStyleSheet(cube_label_style(14, true, "#55FF55"));
    }
}

void RemoteCubeWidget::clear_time() {
    _time_label->clear();
    _time_label->setStyleSheet(cube_label_style(14, true));
}

void RemoteCubeWidget::show_keyboard_hint(const QString& move) {
    if (!SettingsManager::instance().online_show_keyboard) return;
    _keyboard_label->setText(move);
    // The widget is the context: a clearing still pending dies with it.
    QTimer::singleShot(KEYBOARD_HINT_MS, this, [this] { _keyboard_label->clear(); });
}

// ---- colours, scrambles and resets

void RemoteCubeWidget::set_custom_colors(const std::map<std::string, std::string>& colors) {
    if (_is_special_puzzle || !_canvas) return;  // never drawn with them
    std::vector<std::string> replaced;
    auto usable = RemoteViewRules::usable_face_colors(colors, view_settings::cube_colors(), &replaced);
    if (!replaced.empty()) {
        std::string faces;
        for (const std::string& face : replaced) faces += (faces.empty() ? "" : " ") + face;
        console_line(QStringLiteral("[Online] Colours of %1 not of the form #RRGGBB on %2; the own colours stand in")
                         .arg(_player_name, QString::fromStdString(faces)));
    }
    if (usable.empty())
        _custom_colors.reset();
    else
        _custom_colors = std::move(usable);
}

void RemoteCubeWidget::_reset_model() {
    if (_puzzle_canvas) {
        _puzzle_canvas->clear_animation_state();
        _puzzle_canvas->model().reset();
    } else if (_cube_canvas) {
        _cube_canvas->finish_animation();
        _cube_canvas->model.reset(_custom_colors ? *_custom_colors : view_settings::cube_colors());
    }
}

void RemoteCubeWidget::apply_scramble(std::string_view scramble, bool force_sq1_z_rotation) {
    if (!_canvas) return;
    try {
        // A turn being drawn names pieces of the old state: drop its drawing, and the
        // next frame describes it again on the scrambled state.
        _reset_model();
        if (force_sq1_z_rotation && _puzzle_canvas && _puzzle_canvas->puzzle_type() == "square1")
            _canvas->apply_model_move("z");
        _canvas->apply_model_scramble(scramble);
    } catch (const std::exception& e) {
        console_line(std::string("[Online] Scramble not applied: ") + e.what());
    }
    _canvas->update();
}

void RemoteCubeWidget::reset_cube() {
    stop_animation();
    if (_canvas) {
        _reset_model();
        _canvas->update();
    }
    clear_time();
    _status_label->clear();
}

// ---- the move queue

void RemoteCubeWidget::apply_move(std::string_view move) {
    if (!_canvas) return;
    const std::string_view text = trim_move(move);
    if (text.empty()) return;
    _anim_queue.emplace_back(text);
    if (!_anim_timer.isActive()) _start_next_animation();
}

void RemoteCubeWidget::_start_next_animation() {
    if (_anim_queue.empty()) {
        _anim_current_move.reset();
        return;
    }
    if (RemoteViewRules::should_catch_up(_anim_queue.size())) {
        std::vector<std::string> backlog(std::make_move_iterator(_anim_queue.begin()),
                                         std::make_move_iterator(_anim_queue.end()));
        _anim_queue.clear();
        _anim_current_move.reset();
        apply_moves_now(backlog);
        return;
    }
    _anim_current_move = std::move(_anim_queue.front());
    _anim_queue.pop_front();
    _anim_start_time = _clock.now_ms();
    _current_anim_duration = RemoteViewRules::turn_seconds(_anim_duration, _anim_queue.size());
    _anim_timer.start();
}

void RemoteCubeWidget::_on_anim_tick() {
    try {
        if (!_canvas) {
            _anim_timer.stop();
            return;
        }
        if (!_anim_current_move) {
            _anim_timer.stop();
            _start_next_animation();
            return;
        }
        const double progress =
            RemoteViewRules::turn_progress(_clock.now_ms() - _anim_start_time, _current_anim_duration);
        if (_puzzle_canvas)
            _puzzle_canvas->set_animation_state(*_anim_current_move, progress, remote_view_notation(_move_notation));
        else
            _canvas->set_animation_state(*_anim_current_move, progress);
        if (progress < 1.0) return;

        const std::string done = std::move(*_anim_current_move);
        _anim_current_move.reset();
        _apply_model_move(done);
        _canvas->finish_animation();
        _anim_timer.stop();
        _start_next_animation();
    } catch (const std::exception& e) {
        stop_animation();
        console_line(std::string("[Online] Remote view animation stopped: ") + e.what());
    }
}

void RemoteCubeWidget::_apply_model_move(const std::string& move) {
    if (_puzzle_canvas)
        _puzzle_canvas->model().apply_move(move, remote_view_notation(_move_notation));
    else
        _canvas->apply_model_move(move);
}

void RemoteCubeWidget::stop_animation() {
    _anim_queue.clear();
    _anim_current_move.reset();
    _anim_timer.stop();
    if (_canvas) _canvas->finish_animation();
}

void RemoteCubeWidget::apply_moves_now(const std::vector<std::string>& moves) {
    if (!_canvas) return;
    for (const std::string& move : moves) _apply_model_move(move);
    _canvas->finish_animation();
    _canvas->update();
}

}  // namespace korvane
