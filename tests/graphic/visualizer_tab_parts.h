#pragma once

// The Graphic Mode tab's solve on display, reached as the tab's child object: the
// tests drive the solve and read it through its own public face.
#include "graphic/shown_solve_controller.h"
#include "support/tab_parts.h"

#include <QObject>

namespace korvane::test {

inline ShownSolveController& shown_solve(const QObject& tab) {
    return *part<ShownSolveController>(tab, "shown_solve");
}

}  // namespace korvane::test
