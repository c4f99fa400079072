/*
 * Builds and feeds the battle area of a room: the row of time frames, the own puzzle panel, the
 * opponents' panels with their move lists, and the keyboards. set_room() stores the room and
 * build() then throws the old widgets away and creates new ones; during a battle the show_ and
 * set_ methods find the widgets by player name and update them. The maps from name to panel, view
 * and number are valid only for the latest build and are cleared together with the widgets.
 * Received player settings are kept apart from them, so they survive a rebuild. The set of
 * opponents under way links the messages about remote players to the inspection display, which
 * must not overwrite a player who has already started or ended.
 */
#include "online/competitor_grid.h"

#include "core/console.h"
#include "core/constants.h"
#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/battle_flow_rules.h"
#include "online/online_widget_helpers.h"
#include "online/remote_cube_widget.h"
#include "online/remote_view_rules.h"
#include "online/skewb_wire_notation.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace korvane {

namespace {

const QString NO_PANEL_COLOR = QStringLiteral("#EEE");
const QString GRID_SOLVING_COLOR = QStringLiteral("#55FF55");
const QString GRID_ALERT_COLOR = QStringLiteral("#FF5555");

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

QString unshowable_notice(int cube_size) {
    return QStringLiteral("This puzzle cannot be shown (size code %1) / このパズルは表示できません（サイズコード %1）")
        .arg(cube_size);
}

bool is_skewb_room(int cube_size) { return cube_size == SPECIAL_PUZZLE_SIZES.at("skewb"); }

bool is_square1_room(int cube_size) {
    const auto special = CUBE_SIZE_TO_PUZZLE.find(cube_size);
    return special != CUBE_SIZE_TO_PUZZLE.end() && special->second == "square1";
}

QListWidget* make_history_list(const QString& color, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QStringLiteral("battle_history"));
    list->setFocusPolicy(Qt::NoFocus);
    list->setStyleSheet(
        QStringLiteral("QListWidget { font-family: monospace; font-size: 10px; border: 1px solid %1; }").arg(color));
    return list;
}

}  // namespace

CompetitorGrid::CompetitorGrid(QWidget* host)
    : QObject(host), _host(host), _settings(SettingsManager::instance()), _own_animation(this) {
    _time_row = new BattleTimeRow();
    _battle_splitter = new QSplitter(Qt::Horizontal);
    _battle_splitter->setObjectName(QStringLiteral("battle_splitter"));
    _keyboards = new BattleKeyboardArea();
}

CompetitorGrid::~CompetitorGrid() = default;

// Only stores the values; the widgets still show the previous room until build() runs. Methods
// such as show_scramble() and _use_their_colors() read the stored room directly, so the two calls
// belong together.
void CompetitorGrid::set_room(const RoomInfo& room, const std::string& my_name) {
    _room_info = room;
    _my_name = my_name;
}

// Settings are kept even for a player who has no view yet, because _make_remote_group() and the
// keyboard rebuild look them up later. The name is copied out before the move, and from then on
// the stored entry is used, since the argument has been moved from.
void CompetitorGrid::apply_player_settings(PlayerSettings settings) {
    const std::string name = settings.player_name;
    _remote_player_settings[name] = std::move(settings);
    const PlayerSettings& stored = _remote_player_settings.at(name);
    const auto view = _remote_cubes.find(name);
    if (view != _remote_cubes.end() && _use_their_colors())
        view->second->set_custom_colors({stored.cube_colors.begin(), stored.cube_colors.end()});
    _keyboards->apply_key_maps(name, stored, _room_info.cube_size);
}

void CompetitorGrid::set_names_hidden(bool hide) {
    // A name without a panel number stays readable even while hiding is on. Numbers are given out
    // in build(), so a label made here matches the one that competitor has had since the last
    // build.
    const auto label_for = [&](const std::string& name) {
        const auto number = _panel_numbers.find(name);
        return hide && number != _panel_numbers.end() ? hidden_player_name(number->second) : qtext(name);
    };
    // Time frames exist also where no panel does (watching forbidden).
    for (const auto& [name, label] : _time_row->name_labels())
        if (name != _my_name) label->setText(label_for(name));
    // The view's display name and the keyboard title change along with the panel title; leaving
    // one out would still show the hidden name there. The own panel is skipped, so the user's own
    // name is never replaced.
    for (const auto& [name, panel] : _competitor_panels) {
        if (panel.is_me) continue;
        if (panel.group) panel.group->setTitle(literal_title(label_for(name)));
        const auto view = _remote_cubes.find(name);
        if (view != _remote_cubes.end()) view->second->set_display_name(label_for(name));
        _keyboards->set_title(name, label_for(name));
    }
}

void CompetitorGrid::show_connection_lost() {
    const QString solving = korvane::tr("online_room_solving");
    // The translated status text itself is the marker: it is compared with what
    // show_remote_solve_started() sets, so both must use the same key. Views that show a finish or
    // a DNF keep it when the connection ends.
    for (auto& [name, view] : _remote_cubes)
        if (view->status() == solving) view->set_status(korvane::tr("online_disconnected"));
}

// build() reads these settings back, so sizes dragged since the last call are not carried into a
// rebuild.
void CompetitorGrid::store_splitter_sizes() const {
    _settings.online_battle_splitter_sizes = sizes_of(_battle_splitter);
    _keyboards->store_sizes();
}

void CompetitorGrid::reset_for_countdown() {
    // The panel colour of a competitor; a fixed grey for one without a panel.
    const auto color_of = [this](const std::string& name) {
        const auto panel = _competitor_panels.find(name);
        return panel != _competitor_panels.end() ? panel->second.color : NO_PANEL_COLOR;
    };
    // The own time is set apart from the loop because its label can be a hidden placeholder that
    // is not part of the time row. For a user with a time frame the loop writes the same value
    // once more.
    set_own_time(QStringLiteral("0.000"), color_of(_my_name));
    for (const auto& [name, label] : _time_row->time_labels()) set_time(name, QStringLiteral("0.000"), color_of(name));
    // Both inspection markers must go back before a new battle; a name left over in the set would
    // shut that player out of the next inspection display.
    _opponents_under_way.clear();
    _opponents_inspecting = false;
    if (_my_history_list) _my_history_list->clear();
    for (auto& [name, panel] : _competitor_panels)
        if (panel.history_list) panel.history_list->clear();
    // The own turn animation is stopped before the model is reset, so that a turn from the last
    // battle does not run on over the solved puzzle.
    _own_animation.stop();
    if (_my_canvas) _my_canvas->reset();  // drops the turn drawing, solved model, repaint
    for (auto& [name, view] : _remote_cubes) view->reset_cube();
}

namespace {

void show_time(QLabel* label, const QString& text, const QString& color) {
    // There is no own label between _clear_panels() and the rest of the build, so a null label is
    // simply skipped.
    if (!label) return;
    label->setText(text);
    label->setStyleSheet(battle_time_style(color));
}

}  // namespace

void CompetitorGrid::set_time(const std::string& name, const QString& text, const QString& color) {
    _time_row->set_time(name, text, color);
}

void CompetitorGrid::set_own_time(const QString& text, const QString& color) { show_time(_my_time_label, text, color); }

namespace {

// A blank keeps the frame's height where a time is not known.
const QString UNKNOWN_TIME = QStringLiteral(" ");

}  // namespace

// One inspection text serves all opponents who have not started, finished or given up yet. The
// flag records that such a text is on the screen, so that end_opponents_inspection() knows there
// is something to take away.
void CompetitorGrid::show_opponents_inspection(const QString& text, const QString& color) {
    _opponents_inspecting = true;
    for (const auto& [name, label] : _time_row->time_labels())
        if (name != _my_name && _opponents_under_way.count(name) == 0) set_time(name, text, color);
}

void CompetitorGrid::end_opponents_inspection() {
    // Without this test a call with no inspection shown would blank the "0.000" that the countdown
    // left in the frames.
    if (!_opponents_inspecting) return;
    _opponents_inspecting = false;
    // Players under way are left out because their frame already holds a blank, a final time or
    // "DNF"; blanking it here would lose a result.
    for (const auto& [name, label] : _time_row->time_labels())
        if (name != _my_name && _opponents_under_way.count(name) == 0) set_time(name, UNKNOWN_TIME, QString());
}

void CompetitorGrid::show_scramble(const std::string& scramble) {
    const bool square1 = is_square1_room(_room_info.cube_size);
    if (_my_canvas) {
        try {
            // A Square-1 scramble starts from the solved model turned by "z", so the leftover
            // animation and the old position are cleared first. The cast gives null for a cube
            // view, which then takes the scramble directly.
            if (auto* special = qobject_cast<Puzzle3DCanvas*>(_my_canvas); special && square1) {
                special->clear_animation_state();
                special->model().reset();
                special->apply_model_move("z");
            }
            // A scramble that the model rejects with an exception is logged and goes no further:
            // the own view is still repainted and the remote views still get the scramble below.
            _my_canvas->apply_model_scramble(scramble);
        } catch (const std::exception& e) {
            console_line(std::string("[Online] Scramble not applied to the own view: ") + e.what());
        }
        _my_canvas->update();
    }
    for (auto& [name, view] : _remote_cubes) view->apply_scramble(scramble, square1);
}

void CompetitorGrid::show_remote_move(const QString& player_name, const QString& move, std::int64_t battle_time) {
    // The view reads the move as it came; the user reads it in the own notation.
    // The move is a token of the puzzle's notation by now (checked where it was decoded).
    const std::string token = utf8(move);
    // Skewb moves travel in one fixed notation, while each user may choose another for reading.
    // The view needs the token as it was sent, to turn the right corner; the hint, the move list
    // and the keyboard get the converted text.
    const QString shown = is_skewb_room(_room_info.cube_size)
                              ? QString::fromStdString(
                                    skewb_move_in_notation(token, SKEWB_WIRE_NOTATION, _settings.skewb_notation_mode))
                              : move;
    const auto view = _remote_cubes.find(utf8(player_name));
    if (view != _remote_cubes.end()) {
        view->second->apply_move(token);
        view->second->show_keyboard_hint(shown);
    }
    add_opp_history_entry(player_name, shown, battle_time);
    _keyboards->update_kb_display(shown, player_name);
}

void CompetitorGrid::show_remote_solve_started(const QString& player_name) {
    const auto view = _remote_cubes.find(utf8(player_name));
    if (view != _remote_cubes.end()) view->second->set_status(korvane::tr("online_room_solving"));
    const std::string name = utf8(player_name);
    // insert() reports whether the name is new. A second start message, or one that comes after a
    // finish or DNF, stops here and does not blank the time already shown.
    if (name == _my_name || !_opponents_under_way.insert(name).second) return;
    // Their inspection is over; their running time is not known here.
    set_time(name, UNKNOWN_TIME, QString());
}

void CompetitorGrid::show_remote_finish(const QString& player_name, std::int64_t time_ms) {
    const auto view = _remote_cubes.find(utf8(player_name));
    if (view != _remote_cubes.end()) {
        view->second->set_time(time_ms);
        view->second->set_status(QString::fromUtf8("✅"));
    }
    // Entered here too, as a finish can arrive for a player whose start was not seen. Without the
    // entry the end of the inspection would replace the final time with a blank.
    _opponents_under_way.insert(utf8(player_name));
    set_time(utf8(player_name), battle_seconds_text(time_ms), GRID_SOLVING_COLOR);
}

void CompetitorGrid::show_remote_dnf(const QString& player_name) {
    const auto view = _remote_cubes.find(utf8(player_name));
    if (view != _remote_cubes.end()) {
        // The view is given -1 in place of a solving time; the time frame gets the word "DNF"
        // below.
        view->second->set_time(-1);
        view->second->set_status(QStringLiteral("DNF"));
    }
    _opponents_under_way.insert(utf8(player_name));
    set_time(utf8(player_name), QStringLiteral("DNF"), GRID_ALERT_COLOR);
}

bool CompetitorGrid::_use_their_colors() const {
    // Seat holders and spectators have separate settings, so taking or leaving a seat can change
    // the answer. Any value other than "mine" means the colours the other players sent.
    const std::string& choice =
        holds_seat(_room_info, _my_name) ? _settings.online_opponent_colors : _settings.online_spectator_colors;
    return choice != "mine";
}

// Ends the life of one build. Animations stop while their views still exist, then the widgets are
// retired, and last of all the maps and pointers to them are emptied so that no later call reaches
// a retired widget. The stored player settings and the set of opponents under way are left alone.
void CompetitorGrid::_clear_panels() {
    _own_animation.stop();
    for (auto& [name, view] : _remote_cubes) view->stop_animation();

    for (QWidget* w : _battle_widgets) retire(w);
    _battle_widgets.clear();
    _time_row->clear();
    for (QWidget* w : _placeholders) retire(w);
    _placeholders.clear();

    _competitor_panels.clear();
    _panel_order.clear();
    _built_competitors.clear();
    _panel_numbers.clear();
    _remote_cubes.clear();
    _my_canvas = nullptr;
    // The animation keeps a view of its own to work on, so it has to let go of the old one here;
    // build() hands it the new one.
    _own_animation.set_view(nullptr, _room_info.cube_size);
    _my_time_label = nullptr;
    _my_name_label = nullptr;
    _my_history_list = nullptr;
    _spectate_blocked_label = nullptr;
}

QGroupBox* CompetitorGrid::_make_remote_group(const Competitor& competitor, bool hide_names, QWidget* parent) {
    auto* group = new QGroupBox(literal_title(competitor_label(competitor, hide_names)), parent);
    group->setObjectName(QStringLiteral("battle_panel"));
    group->setStyleSheet(battle_group_style(competitor.color, 2));
    auto* row = new QHBoxLayout(group);
    auto* view = new RemoteCubeWidget(qtext(competitor.name), _room_info.cube_size, group, *_clock);
    view->setObjectName(QStringLiteral("battle_remote_view"));
    if (is_skewb_room(_room_info.cube_size)) view->set_move_notation(std::string(SKEWB_WIRE_NOTATION));
    view->set_display_name(competitor_label(competitor, hide_names));
    const auto known = _remote_player_settings.find(competitor.name);
    // Covers settings that came in before this view was built; later ones reach it through
    // apply_player_settings().
    if (known != _remote_player_settings.end() && _use_their_colors())
        view->set_custom_colors({known->second.cube_colors.begin(), known->second.cube_colors.end()});
    auto* history = make_history_list(competitor.color, group);
    row->addWidget(view, 3);
    row->addWidget(history, 1);

    _remote_cubes[competitor.name] = view;
    CompetitorPanel panel;
    panel.group = group;
    panel.canvas = view;
    panel.history_list = history;
    panel.color = competitor.color;
    panel.is_me = false;
    // build() has already made an entry with just the name label. It is carried over because the
    // assignment below replaces the whole entry.
    auto name_label = _competitor_panels.find(competitor.name);
    if (name_label != _competitor_panels.end()) panel.name_label = name_label->second.name_label;
    _competitor_panels[competitor.name] = panel;
    return group;
}

// Fills only the gaps, so it serves two cases: a user without a seat, who gets all four hidden
// widgets, and a seated user beyond the panel cap, who lacks only the time and name labels. They
// are listed in _placeholders so that the next _clear_panels() retires them.
void CompetitorGrid::_make_placeholders(int cube_size) {
    // The battle flow writes to the own time, name, list and view whether or not the user
    // holds a seat; without one they exist but are never shown.
    if (!_my_time_label) {
        _my_time_label = plain_label(QStringLiteral("0.000"), _host);
        _my_time_label->setObjectName(QStringLiteral("battle_my_time_placeholder"));
        _my_time_label->hide();
        _placeholders.push_back(_my_time_label);
    }
    if (!_my_name_label) {
        _my_name_label = plain_label(QString::fromUtf8("🎮 ") + qtext(_my_name), _host);
        _my_name_label->hide();
        _placeholders.push_back(_my_name_label);
    }
    if (!_my_history_list) {
        _my_history_list = make_history_list(competitor_color(0), _host);
        _my_history_list->hide();
        _placeholders.push_back(_my_history_list);
    }
    if (_competitor_panels.count(_my_name) != 0) return;  // seated: the own view stands
    // Stays null for a size code that no view can show, which is why the users of _my_canvas test
    // it first.
    _my_canvas = make_own_view(cube_size, _host);
    if (_my_canvas) {
        _my_canvas->setObjectName(QStringLiteral("battle_my_canvas_placeholder"));
        _my_canvas->hide();
        _placeholders.push_back(_my_canvas);
    }
}

// The order of steps is fixed: the time row comes first because the panels pick up its labels, the
// own panel before the opponents so that it stands first in the splitter and in _panel_order, and
// the keyboards last because they follow that order.
void CompetitorGrid::build(bool hide_names) {
    _clear_panels();

    const int cube_size = _room_info.cube_size;
    const bool seated = holds_seat(_room_info, _my_name);
    const std::vector<Competitor> competitors = panel_competitors(_room_info, _my_name);
    for (const Competitor& c : competitors) _built_competitors.push_back(c.name);

    _time_row->rebuild(competitors, hide_names);
    for (const Competitor& c : competitors) {
        QLabel* name = _time_row->name_labels().at(c.name);
        // Creates an entry that holds nothing but the label. The panel builders add the group and
        // the rest, and the loop further down removes entries that never got a group.
        _competitor_panels[c.name].name_label = name;
        _panel_numbers[c.name] = c.number();
        if (c.is_me) {
            _my_time_label = _time_row->time_labels().at(c.name);
            _my_name_label = name;
        }
    }

    if (seated) _build_own_panel(competitors);
    _build_opponents_area(competitors, hide_names);
    // Time frames of competitors without a panel (spectating forbidden) keep no entry.
    for (auto it = _competitor_panels.begin(); it != _competitor_panels.end();) {
        if (!it->second.group) {
            it = _competitor_panels.erase(it);
        } else {
            ++it;
        }
    }

    if (!seated) _make_placeholders(cube_size);
    // Has to follow both the own panel and the placeholders, since either may have created the
    // view.
    _own_animation.set_view(_my_canvas, cube_size);
    // Sizes can only be applied once the splitter holds the new panels.
    apply_sizes(_battle_splitter, _settings.online_battle_splitter_sizes);
    std::vector<KeyboardSeat> seats;
    for (const std::string& name : _panel_order) {
        const CompetitorPanel& panel = _competitor_panels.at(name);
        const auto c = std::find_if(competitors.begin(), competitors.end(),
                                    [&](const Competitor& x) { return x.name == name; });
        // The user's own keyboard always carries the real name; the others follow the hide setting
        // like their panels do.
        const QString title = panel.is_me || c == competitors.end() ? qtext(name) : competitor_label(*c, hide_names);
        seats.push_back({name, panel.color, panel.is_me, title});
    }
    _keyboards->rebuild(seats, cube_size, _remote_player_settings);
}

void CompetitorGrid::_build_own_panel(const std::vector<Competitor>& competitors) {
    const int cube_size = _room_info.cube_size;
    const auto me = std::find_if(competitors.begin(), competitors.end(), [](const Competitor& c) { return c.is_me; });
    // Seated beyond the panel cap: the user still solves, in a panel of its own colour.
    const QString color = me != competitors.end() ? me->color : competitor_color(BATTLE_MAX_PANELS);
    auto* group = new QGroupBox(literal_title(qtext(_my_name)));
    group->setObjectName(QStringLiteral("battle_own_panel"));
    group->setStyleSheet(battle_group_style(color, 2));
    auto* row = new QHBoxLayout(group);
    _my_canvas = make_own_view(cube_size, group);
    if (_my_canvas) {
        _my_canvas->setObjectName(QStringLiteral("battle_my_canvas"));
        _my_canvas->setMinimumSize(200, 200);
        // The own puzzle is turned through moves, not by handling the view, and without focus it
        // does not draw key presses away from the battle screen.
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
    _my_history_list = make_history_list(color, group);
    row->addWidget(_my_history_list, 1);
    _battle_splitter->addWidget(group);
    _battle_widgets.push_back(group);

    // The entry must exist before the call at the end of this method: _make_placeholders() takes
    // it as the sign that the own view stands, and would otherwise put a hidden view in place of
    // the one just built.
    CompetitorPanel& panel = _competitor_panels[_my_name];
    panel.group = group;
    panel.canvas = _my_canvas;
    panel.history_list = _my_history_list;
    panel.color = color;
    panel.is_me = true;
    _panel_order.push_back(_my_name);
    if (!_my_time_label) _make_placeholders(cube_size);  // beyond the cap: no time frame
}

void CompetitorGrid::_build_opponents_area(const std::vector<Competitor>& competitors, bool hide_names) {
    const bool seated = holds_seat(_room_info, _my_name);
    std::vector<Competitor> others;
    for (const Competitor& c : competitors)
        if (!c.is_me) others.push_back(c);
    // No area is needed for a user who sits alone in the room, nor for a spectator of a room
    // without competitors.
    if (others.empty() && (seated || competitors.empty())) return;
    auto* area = new QWidget();
    area->setObjectName(QStringLiteral("battle_opponents_area"));
    // A seated user sees the opponents even where spectators are not allowed; allow_spectators is
    // asked only of users without a seat.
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
        // Two panels to a row, filled by index: index 0 goes to row 0, column 0 and index 5 to row
        // 2, column 1.
        for (const Competitor& c : competitors) {
            grid->addWidget(_make_remote_group(c, hide_names, area), c.index / 2, c.index % 2);
            _panel_order.push_back(c.name);
        }
    } else {
        // Only a notice is shown and nothing enters _panel_order, so the keyboard rebuild gets no
        // seats either.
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

void CompetitorGrid::add_my_history_entry(const QString& move, std::int64_t time_ms) {
    if (!_my_history_list) return;
    _my_history_list->addItem(history_entry_text(utf8(move), time_ms));
    _my_history_list->scrollToBottom();
}

void CompetitorGrid::add_opp_history_entry(const QString& player_name, const QString& move, std::int64_t time_ms) {
    const auto panel = _competitor_panels.find(utf8(player_name));
    // Moves of a player without a panel, as when watching is forbidden, are dropped here.
    if (panel == _competitor_panels.end() || !panel->second.history_list) return;
    panel->second.history_list->addItem(history_entry_text(utf8(move), time_ms));
    panel->second.history_list->scrollToBottom();
}

}  // namespace korvane
