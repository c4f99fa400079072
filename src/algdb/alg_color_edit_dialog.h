#pragma once

#include "algdb/move_colors.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;

namespace korvane {

// Edits the colour of each move of one algorithm: pick moves (Ctrl adds or
// takes one out), then a palette colour or a custom one. The dialog is made
// with the moves text, the current runs and whether the dark colours apply;
// after OK, get_colors gives one run per move.
class AlgColorEditDialog : public QDialog {
    Q_OBJECT
public:
    AlgColorEditDialog(const QString& moves, const MoveColorRuns& runs, bool dark, QWidget* parent = nullptr);

    MoveColorRuns get_colors() const { return _edit.runs(); }

    const std::vector<QPushButton*>& move_buttons() const { return _move_buttons; }
    const std::vector<QPushButton*>& palette_buttons() const { return _palette_buttons; }
    QPushButton* custom_button() const { return _btn_custom; }
    QPushButton* select_all_button() const { return _btn_select_all; }
    QLabel* preview() const { return _lbl_preview; }
    const MoveColorEdit& edit() const { return _edit; }

    // The style sheet of a move button.
    static QString move_button_style(const std::string& color, bool selected, bool dark);

private:
    void _init_ui();
    void _on_move_clicked(int index);
    void _on_color_chosen(const std::string& color);
    void _on_custom_clicked();
    void _on_select_all_clicked();
    void _refresh_buttons();
    void _refresh_preview();

    MoveColorEdit _edit;
    bool _dark;
    std::vector<QPushButton*> _move_buttons;
    std::vector<QPushButton*> _palette_buttons;
    QPushButton* _btn_custom = nullptr;
    QPushButton* _btn_select_all = nullptr;
    QLabel* _lbl_preview = nullptr;
};

}  // namespace korvane
