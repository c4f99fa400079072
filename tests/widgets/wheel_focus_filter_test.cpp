#include "widgets/wheel_focus_filter.h"

#include "support/wheel_delivery.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace korvane {
namespace {

// A page taller than its scroll area, scrolled half-way, with one control in sight and a
// line edit to hold the focus elsewhere.
class WheelPage {
public:
    explicit WheelPage(QWidget* control) : control_(control) {
        area.resize(300, 200);
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->addSpacing(400);
        layout->addWidget(control);
        other = new QSpinBox(page);
        other->setObjectName(QStringLiteral("other"));
        layout->addWidget(other);
        layout->addSpacing(400);
        area.setWidget(page);
        area.setWidgetResizable(true);
        area.show();
        area.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&area));
        area.ensureWidgetVisible(control);
        QApplication::processEvents();
    }
    int scrolled() const { return area.verticalScrollBar()->value(); }

    QScrollArea area;
    QSpinBox* other = nullptr;

private:
    QWidget* control_;
};

struct Control {
    const char* name;
    std::function<QWidget*()> make;
    std::function<double(QWidget*)> value;
};

const Control CONTROLS[] = {
    {"spin box",
     [] {
         auto* spin = new QSpinBox;
         spin->setRange(-180, 180);
         spin->setValue(25);
         return spin;
     },
     [](QWidget* w) { return static_cast<QSpinBox*>(w)->value(); }},
    {"double spin box",
     [] {
         auto* spin = new QDoubleSpinBox;
         spin->setRange(0.5, 600.0);
         spin->setValue(15.0);
         return spin;
     },
     [](QWidget* w) { return static_cast<QDoubleSpinBox*>(w)->value(); }},
    {"slider",
     [] {
         auto* slider = new QSlider(Qt::Horizontal);
         slider->setRange(0, 100);
         slider->setValue(50);
         return slider;
     },
     [](QWidget* w) { return static_cast<QSlider*>(w)->value(); }},
    {"combo box",
     [] {
         auto* combo = new QComboBox;
         combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
         combo->setCurrentIndex(1);
         return combo;
     },
     [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); }},
    {"editable combo box",
     [] {
         auto* combo = new QComboBox;
         combo->setEditable(true);
         combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
         combo->setCurrentIndex(1);
         return combo;
     },
     [](QWidget* w) { return static_cast<QComboBox*>(w)->currentIndex(); }},
};

class WheelFocusFilterTest : public testing::Test {
protected:
    void SetUp() override { qApp->installEventFilter(&filter); }
    WheelFocusFilter filter;
};

// Without focus the wheel scrolls the page past the control; with focus it changes the value
// and the page stays.
TEST_F(WheelFocusFilterTest, a_control_turns_under_the_wheel_only_with_focus_else_the_page_scrolls) {
    for (const Control& c : CONTROLS) {
        for (const bool focused : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (focused ? " focused" : " unfocused"));
            QWidget* control = c.make();
            WheelPage page(control);
            if (focused) control->setFocus();
            else page.other->setFocus();
            QApplication::processEvents();
            const double value = c.value(control);
            const int scrolled = page.scrolled();
            ASSERT_GT(scrolled, 0);
            test::wheel_over(*control);
            if (focused) {
                EXPECT_NE(c.value(control), value);
                EXPECT_EQ(page.scrolled(), scrolled);
            } else {
                EXPECT_EQ(c.value(control), value);
                EXPECT_GT(page.scrolled(), scrolled) << "the page scrolls on";
            }
        }
    }
}

// Qt hands the focus to a widget with WheelFocus before any filter sees the wheel; the
// controls lose that, so a wheel cannot focus one and then turn it.
TEST_F(WheelFocusFilterTest, controls_take_focus_from_a_click_or_tab_but_not_from_the_wheel) {
    for (const Control& c : CONTROLS) {
        SCOPED_TRACE(c.name);
        QWidget* control = c.make();
        WheelPage page(control);
        EXPECT_EQ(control->focusPolicy() & Qt::WheelFocus, Qt::StrongFocus);
    }
    // A control the program keeps out of the focus chain stays so.
    auto* unfocusable = new QComboBox;
    unfocusable->setFocusPolicy(Qt::NoFocus);
    WheelPage page(unfocusable);
    EXPECT_EQ(unfocusable->focusPolicy(), Qt::NoFocus);
}

TEST_F(WheelFocusFilterTest, scroll_bars_still_scroll_without_focus) {
    auto* bar = new QScrollBar(Qt::Vertical);
    bar->setRange(0, 100);
    bar->setValue(50);
    WheelPage page(bar);
    page.other->setFocus();
    test::wheel_over(*bar);
    EXPECT_NE(bar->value(), 50);
}

TEST(WheelFocusFilterInstall, one_filter_on_the_application_however_often_it_is_installed) {
    install_wheel_focus_filter();
    install_wheel_focus_filter();
    EXPECT_EQ(qApp->findChildren<WheelFocusFilter*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    delete qApp->findChild<WheelFocusFilter*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace
}  // namespace korvane
