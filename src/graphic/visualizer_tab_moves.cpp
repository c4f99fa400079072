// The History group's move-list editing on the 3D tab: the editor is built over the
// group's widgets once the tab and its replay controller stand.

#include "graphic/visualizer_tab.h"

#include "graphic/move_list_editor.h"

namespace korvane {

void VisualizerTab::_init_move_list_editor() { move_list_editor = new MoveListEditor(*this); }

}  // namespace korvane
