#pragma once

#include "protocol/online_payloads.h"

#include <QSplitter>
#include <QString>

#include <map>
#include <string>
#include <vector>

class QGroupBox;

namespace korvane {

class SettingsManager;
class VirtualKeyboardWidget;

// One keyboard of the keyboards area: whose it is and in which colour.
struct KeyboardSeat {
    std::string name;
    QString color;
    bool is_me = false;
    // The box's title: the name, or the panel's "Player N" while names are hidden.
    QString title;
};

// The battle screen's keyboards area: a group with a keyboard per competitor side by
// side, and an empty pane beside it that the user can drag out to narrow the group. The
// keyboards of the other players take their key maps from the settings they sent; a
// move lights its key for a moment. Both splitters' sizes are kept in the settings.
class BattleKeyboardArea : public QSplitter {
    Q_OBJECT
public:
    explicit BattleKeyboardArea(QWidget* parent = nullptr);

    // A keyboard per seat, in order, for the room's puzzle; the old ones retired. Those
    // of the other players get their key maps from `known` where it holds their settings.
    void rebuild(const std::vector<KeyboardSeat>& seats, int cube_size,
                 const std::map<std::string, PlayerSettings>& known);
    // Another player's key maps from the settings they sent, for the room's puzzle.
    void apply_key_maps(const std::string& player_name, const PlayerSettings& settings, int cube_size);
    // Lights the key of a move on the player's keyboard for a moment.
    void update_kb_display(const QString& move, const QString& player_name);
    // Writes the keyboards' splitter sizes into the settings (while there are keyboards),
    // without saving them.
    void store_sizes() const;

    const std::map<std::string, VirtualKeyboardWidget*>& player_keyboards() const { return _player_keyboards; }
    // Retitles a player's keyboard box (names hidden or shown again).
    void set_title(const std::string& player_name, const QString& title);

private:
    void _on_kb_splitter_moved();
    void _on_outer_splitter_moved();

    SettingsManager& _settings;
    QSplitter* _kb_splitter = nullptr;
    std::vector<QGroupBox*> _keyboard_groups;
    std::map<std::string, VirtualKeyboardWidget*> _player_keyboards;
};

}  // namespace korvane
