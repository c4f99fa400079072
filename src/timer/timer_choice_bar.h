#pragma once

#include "core/codes.h"
#include "timer/stackmat_input.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QLabel;

namespace korvane {

// The row above the Timer tab's scramble: the puzzle, the timer mode and, in Stackmat
// mode, the audio input. It says what the user chose; the tab tells the logic.
class TimerChoiceBar : public QWidget {
    Q_OBJECT
public:
    explicit TimerChoiceBar(QWidget* parent = nullptr);

    // The size code of the chosen puzzle (3 while nothing is chosen).
    CubeSizeCode chosen_size_code() const;
    // Whether the Stackmat entry of the mode choice can be chosen.
    void set_stackmat_available(bool available);
    // The input choice lists these after the default input, which it selects; no signal.
    void set_devices(const std::vector<StackmatDevice>& devices);
    // The colour of the "Puzzle:" and "Mode:" captions.
    void set_caption_colour(const QString& colour);

signals:
    // type is "cube", "square1", "skewb" or "pyraminx"; size is the cube's size or the
    // special puzzle's code.
    void puzzle_chosen(const std::string& type, int size);
    // The input choice shows once the receivers have taken the mode.
    void mode_chosen(TimerMode mode);
    // No device: the default input.
    void device_chosen(std::optional<int> device);

private:
    void _on_puzzle_changed(int index);
    void _on_mode_changed(int index);
    void _on_device_changed(int index);

    QComboBox* _combo_puzzle = nullptr;
    QComboBox* _combo_mode = nullptr;
    QComboBox* _combo_device = nullptr;
    // Grey in every theme.
    std::vector<QLabel*> _captions;
};

}  // namespace korvane
