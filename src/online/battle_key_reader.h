#pragma once

#include <optional>
#include <string>

class QKeyEvent;
class QWidget;

namespace korvane {

class VirtualKeyboardWidget;

// The battle screen's reading of the user's keys: a hidden keyboard holds the user's key
// maps for the room's puzzle and the Shift state, and a key press becomes a move. GUI
// thread.
class BattleKeyReader {
public:
    // What a press comes to: taken by the screen or passed on, and the move it makes.
    struct Press {
        bool consumed = false;
        std::optional<std::string> move;
    };

    // The hidden keyboard becomes a child of host.
    explicit BattleKeyReader(QWidget* host);

    VirtualKeyboardWidget* keyboard() const { return _keyboard; }
    void set_puzzle(int cube_size);

    // A key press; may_turn tells whether the user can turn now (in inspection or solving,
    // seated, not given up, no text field typed in). A repeat is always taken and does
    // nothing; so is a key of an action the battle ignores.
    Press press(const QKeyEvent& event, bool may_turn);
    // A key release; true when it was the Shift key's, which ends the Shift state.
    bool release(const QKeyEvent& event);

private:
    VirtualKeyboardWidget* _keyboard = nullptr;
};

}  // namespace korvane
