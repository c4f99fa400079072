// The History group's move-list editing on the 3D tab: the editor is built over the
// group's widgets once the tab and its replay controller stand.

#include "graphic/visualizer_tab.h"

#include "graphic/move_list_editor.h"

#include "core/main_window_services.h"
#include "widgets/main_window_lookup.h"

#include <QPushButton>

namespace korvane {

void VisualizerTab::_init_move_list_editor() {
    move_list_editor = new MoveListEditor(*this);
    // A move edit written back is undone by the same Undo button as a stage-time save.
    connect(move_list_editor, &MoveListEditor::edit_written, this, [this](const TimeAttackEditBackup& backup) {
        undo_backup = backup;
        btn_undo->setEnabled(true);
        if (MainWindowServices* services = main_window_services(this)) services->mark_graphic_stats_needs_update();
    });
}

}  // namespace korvane
