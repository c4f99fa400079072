#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

namespace korvane::test {

// One wheel notch over the centre of `widget`, delivered as Qt delivers one from the mouse:
// to the widget, then up its parents while it stays unaccepted. Qt does not pass on an
// event sent by hand (it is not spontaneous), so the walk is done here. Returns the widget
// that took it, or nullptr. `notches` > 0 turns away from the user (scrolls up).
inline QWidget* wheel_over(QWidget& widget, int notches = -1) {
    const QPoint global = widget.mapToGlobal(widget.rect().center());
    for (QWidget* target = &widget; target; target = target->isWindow() ? nullptr : target->parentWidget()) {
        QWheelEvent event(QPointF(target->mapFromGlobal(global)), QPointF(global), QPoint(),
                          QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
        if (event.isAccepted()) return target;
    }
    return nullptr;
}

}  // namespace korvane::test
