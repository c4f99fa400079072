#include "graphic/replay_view_adapters.h"

#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"

namespace korvane {

void CubeViewTarget::reset_model() { _view->reset(); }

void CubeViewTarget::apply_scramble(std::string_view text) { _view->model.apply_scramble(text); }

void CubeViewTarget::apply_move(std::string_view move, Notation) { _view->model.apply_move(move); }

void CubeViewTarget::show_turn(std::string_view move, double progress, Notation) {
    _view->set_animation_state(move, progress);
}

void CubeViewTarget::end_turn_display() { _view->finish_animation(); }

void CubeViewTarget::repaint() { _view->update(); }

void SpecialViewTarget::reset_model() { _view->reset(); }

void SpecialViewTarget::apply_scramble(std::string_view text) { _view->model().apply_scramble(text); }

void SpecialViewTarget::apply_move(std::string_view move, Notation notation) {
    _view->apply_move_immediate(move, notation);
}

void SpecialViewTarget::show_turn(std::string_view move, double progress, Notation notation) {
    _view->set_animation_state(move, progress, notation);
}

void SpecialViewTarget::end_turn_display() { _view->clear_animation_state(); }

void SpecialViewTarget::repaint() { _view->update(); }

}  // namespace korvane
