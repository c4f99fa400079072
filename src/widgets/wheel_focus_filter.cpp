#include "widgets/wheel_focus_filter.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace korvane {

namespace {

bool is_value_control(const QWidget& widget) {
    if (qobject_cast<const QScrollBar*>(&widget)) return false;
    return qobject_cast<const QAbstractSpinBox*>(&widget) || qobject_cast<const QAbstractSlider*>(&widget) ||
           qobject_cast<const QComboBox*>(&widget);
}

// Qt gives the focus to a widget whose policy holds WheelFocus before the wheel event
// reaches any filter; without the bit a control under a scrolling wheel stays unfocused.
void drop_wheel_focus(QWidget& widget) {
    if ((widget.focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) widget.setFocusPolicy(Qt::StrongFocus);
}

}  // namespace

WheelFocusFilter::WheelFocusFilter(QObject* parent) : QObject(parent) {}

bool WheelFocusFilter::wheel_may_change(const QWidget& widget) {
    if (!is_value_control(widget)) return true;
    // A spin box's or combo box's line edit holds the focus for it.
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == &widget || widget.isAncestorOf(focus));
}

bool WheelFocusFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Polish && type != QEvent::Wheel) return false;
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!is_value_control(*widget)) return false;
    drop_wheel_focus(*widget);
    if (type == QEvent::Polish || wheel_may_change(*widget)) return false;
    // Left unaccepted, Qt hands the wheel on to the parents: a scroll area scrolls.
    event->ignore();
    return true;
}

void install_wheel_focus_filter() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->findChild<WheelFocusFilter*>(QString(), Qt::FindDirectChildrenOnly)) return;
    app->installEventFilter(new WheelFocusFilter(app));
}

}  // namespace korvane
