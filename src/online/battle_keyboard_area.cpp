/*
 * Shows one virtual keyboard per competitor in an inner splitter, which sits in an outer splitter
 * beside an empty pane. rebuild() makes the keyboards and fills the map by player name; key maps,
 * titles and move highlights are then looked up there, and a name it does not hold is ignored.
 * Dragging a handle of either splitter stores its sizes and saves the settings at once.
 */
#include "online/battle_keyboard_area.h"

#include "core/settings_manager.h"
#include "core/translation_manager.h"
#include "online/battle_room.h"
#include "online/online_widget_helpers.h"
#include "view3d/virtual_keyboard_widget.h"

#include <QGroupBox>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {

constexpr int KEY_HIGHLIGHT_MS = 300;

}  // namespace

BattleKeyboardArea::BattleKeyboardArea(QWidget* parent)
    : QSplitter(Qt::Horizontal, parent), _settings(SettingsManager::instance()) {
    setObjectName(QStringLiteral("battle_kb_outer_splitter"));
    auto* group = new QGroupBox(QString::fromUtf8("⌨ ") + korvane::tr("online_show_keyboard"), this);
    group->setObjectName(QStringLiteral("battle_kb_group"));
    group->setStyleSheet(QStringLiteral("QGroupBox { border: 1px solid #666; margin-top: 12px; }"
                                        "QGroupBox::title { subcontrol-origin: margin; left: 6px; }"));
    auto* group_layout = new QVBoxLayout(group);
    _kb_splitter = new QSplitter(Qt::Horizontal, group);
    _kb_splitter->setObjectName(QStringLiteral("battle_kb_splitter"));
    group_layout->addWidget(_kb_splitter);
    auto* spacer = new QWidget(this);
    spacer->setMinimumWidth(0);
    addWidget(group);
    addWidget(spacer);
    // Extra width goes to the group, so the empty pane does not grow when the window does.
    setStretchFactor(0, 1);
    setStretchFactor(1, 0);
    // The sizes are relative weights that Qt scales to the real width, so this default leaves the
    // empty pane closed. It has to come before apply_sizes(), or it would override the stored
    // sizes.
    setSizes({10000, 0});
    apply_sizes(this, _settings.online_battle_kb_outer_splitter_sizes);
    // The keyboards splitter lives as long as the screen; only its keyboards are rebuilt,
    // so this is connected once.
    connect(_kb_splitter, &QSplitter::splitterMoved, this, &BattleKeyboardArea::_on_kb_splitter_moved);
    // splitterMoved comes from moving a handle, not from setSizes(), so the default set above is
    // not written to the settings.
    connect(this, &QSplitter::splitterMoved, this, &BattleKeyboardArea::_on_outer_splitter_moved);
}

// Seat names must be distinct: the map keeps one keyboard per name, and a later seat of the same
// name would take the entry over.
void BattleKeyboardArea::rebuild(const std::vector<KeyboardSeat>& seats, int cube_size,
                                 const std::map<std::string, PlayerSettings>& known) {
    // The list and the map are emptied right after this, so no later call can reach a retired
    // keyboard.
    for (QGroupBox* g : _keyboard_groups) retire(g);
    _keyboard_groups.clear();
    _player_keyboards.clear();

    for (const KeyboardSeat& seat : seats) {
        // Made without a parent; the splitter takes ownership in addWidget() below.
        auto* group = new QGroupBox(literal_title(seat.title.isEmpty() ? qtext(seat.name) : seat.title));
        group->setObjectName(QStringLiteral("battle_kb_player"));
        group->setStyleSheet(battle_group_style(seat.color, 2, 10));
        auto* layout = new QVBoxLayout(group);
        auto* keyboard = new VirtualKeyboardWidget(group);
        keyboard->setObjectName(QStringLiteral("battle_player_keyboard"));
        set_keyboard_puzzle(keyboard, cube_size);
        keyboard->setMinimumHeight(100);
        keyboard->setMaximumHeight(200);
        layout->addWidget(keyboard);
        _kb_splitter->addWidget(group);
        _keyboard_groups.push_back(group);
        _player_keyboards[seat.name] = keyboard;
        // The user's own keyboard keeps what set_keyboard_puzzle() gave it; only the others take
        // maps from received settings.
        if (seat.is_me) continue;
        const auto settings = known.find(seat.name);
        if (settings != known.end()) apply_key_maps(seat.name, settings->second, cube_size);
    }
    // Sizes go by position, so they are applied only when the splitter holds just the new boxes.
    // With 3 new boxes and 2 retired ones still in it, count() is 5 and the stored sizes are
    // skipped.
    if (static_cast<std::size_t>(_kb_splitter->count()) == _keyboard_groups.size())
        apply_sizes(_kb_splitter, _settings.online_battle_kb_splitter_sizes);
}

void BattleKeyboardArea::apply_key_maps(const std::string& player_name, const PlayerSettings& settings,
                                        int cube_size) {
    const auto keyboard = _player_keyboards.find(player_name);
    if (keyboard == _player_keyboards.end()) return;
    std::optional<KeyMap> key_map = remote_key_map_for_room(settings, cube_size);
    // Without a key map for this puzzle the keyboard stays as it is; the Shift map is not applied
    // alone.
    if (!key_map) return;
    keyboard->second->set_custom_key_maps(std::move(key_map), settings.shift_key_map);
}

void BattleKeyboardArea::set_title(const std::string& player_name, const QString& title) {
    const auto found = _player_keyboards.find(player_name);
    if (found == _player_keyboards.end()) return;
    // The box is not stored by name; it is the keyboard's parent, because rebuild() creates each
    // keyboard inside its group.
    if (auto* group = qobject_cast<QGroupBox*>(found->second->parentWidget())) group->setTitle(literal_title(title));
}

void BattleKeyboardArea::update_kb_display(const QString& move, const QString& player_name) {
    const auto found = _player_keyboards.find(utf8(player_name));
    if (found == _player_keyboards.end()) return;
    VirtualKeyboardWidget* keyboard = found->second;
    // Looked up backwards, from move to key, in this player's own maps, so the same move can light
    // different keys for two players.
    const std::optional<std::string> key =
        key_for_move(keyboard->key_map(), keyboard->shift_key_map(), utf8(move));
    if (!key) return;
    keyboard->set_active_key(*key, true);
    // Guarded: the keyboard may be rebuilt away before the highlight ends.
    QTimer::singleShot(KEY_HIGHLIGHT_MS, keyboard, [keyboard, k = *key] { keyboard->set_active_key(k, false); });
}

void BattleKeyboardArea::store_sizes() const {
    // Without keyboards the list of sizes would say nothing about the user's layout, so the stored
    // one is left alone.
    if (!_player_keyboards.empty()) _settings.online_battle_kb_splitter_sizes = sizes_of(_kb_splitter);
}

void BattleKeyboardArea::_on_kb_splitter_moved() {
    _settings.online_battle_kb_splitter_sizes = sizes_of(_kb_splitter);
    _settings.save_settings();
}

void BattleKeyboardArea::_on_outer_splitter_moved() {
    _settings.online_battle_kb_outer_splitter_sizes = sizes_of(this);
    _settings.save_settings();
}

}  // namespace korvane
