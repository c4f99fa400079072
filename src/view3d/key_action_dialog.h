#pragma once

#include "view3d/key_map_rules.h"

#include <QDialog>

#include <string>

class QComboBox;
class QLineEdit;

namespace korvane {

// The editor of the SPACE or ENTER action: a choice of presets and a custom move used
// when the preset is "none". It only collects the answer; the keyboard stores it.
class KeyActionDialog : public QDialog {
    Q_OBJECT

public:
    // special_key is "SPACE" or "ENTER"; current is the action now stored.
    KeyActionDialog(const std::string& special_key, const std::string& current, QWidget* parent = nullptr);

    // What OK stores (action_for_choice of the dialog's state).
    std::string action() const;

    QComboBox* preset_box() const { return _preset; }
    QLineEdit* custom_move_edit() const { return _custom_move; }

private:
    QComboBox* _preset = nullptr;
    QLineEdit* _custom_move = nullptr;
};

}  // namespace korvane
