#pragma once

#include <QObject>

class QWidget;

namespace korvane {

// One rule for every value control of the program (spin boxes, sliders, combo boxes): the
// mouse wheel changes its value only while it has the keyboard focus. Over a control
// without focus the wheel goes on to what lies under it, so a page scrolls past its
// controls instead of changing the ones that pass under the pointer. Such controls also
// no longer take the focus from the wheel alone (their focus policy loses the wheel), so a
// click or Tab is what makes one turnable.
//
// Installed on the application, it sees every widget as it is polished and every wheel
// event on its way to a widget.
class WheelFocusFilter : public QObject {
    Q_OBJECT
public:
    explicit WheelFocusFilter(QObject* parent = nullptr);

    // Whether the wheel may change this widget's value now; true for widgets that are no
    // value control (scroll bars scroll with the wheel, as users expect).
    static bool wheel_may_change(const QWidget& widget);

    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Installs one filter on the running application (a second call adds nothing).
void install_wheel_focus_filter();

}  // namespace korvane
