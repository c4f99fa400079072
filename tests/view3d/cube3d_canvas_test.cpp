/*
 * Tests a cube widget through its public fields, its signals and the settings file it may write.
 * Every test gets a fresh fixture with known saved angles and zoom. A view picks up its angles,
 * zoom and colours while it is constructed, so settings have to be in place before that. Tests of
 * state and painting build the view directly. Tests of mouse and wheel input need a shown window
 * and send it synthetic events. Where writing matters, the settings file is removed after the view
 * is built, so a file found later proves that the input wrote it.
 */
#include "view3d/cube3d_canvas.h"

#include "view_settings_fixture.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

namespace korvane {
namespace {

class Cube3DCanvasTest : public testing::Test {
protected:
    // Runs before each test body. The three values differ from the 30, -45 and 1.0 of a view that
    // ignores the saved ones, so a check can tell which source was used.
    void SetUp() override { settings.set_saved_view(12.0, -34.0, 1.5); }

    // A shown view of 300 x 300, so mouse events reach it.
    std::unique_ptr<Cube3DCanvas> make_view(int size, bool use_saved) {
        auto view = std::make_unique<Cube3DCanvas>(size, use_saved);
        view->resize(300, 300);
        view->show();
        // Not an ASSERT, because that macro returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }

    // A left-button drag through the given points.
    static void drag(Cube3DCanvas& view, std::initializer_list<QPoint> points) {
        // The list needs at least one point, since the first is read unconditionally. A single
        // point gives a press and a release at the same place.
        auto it = points.begin();
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, *it);
        for (++it; it != points.end(); ++it) QTest::mouseMove(&view, *it);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, *(points.end() - 1));
    }

    static void wheel(Cube3DCanvas& view, int delta_y, Qt::KeyboardModifiers mods) {
        const QPointF pos(150, 150);
        // Only the angle delta is filled in; the pixel delta stays null, as with a plain notched
        // wheel.
        QWheelEvent event(pos, view.mapToGlobal(pos), QPoint(), QPoint(0, delta_y), Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        // sendEvent delivers synchronously, so the event may live on the stack and the caller can
        // check the result at once.
        QApplication::sendEvent(&view, &event);
    }

    // Belongs to the fixture object, so it outlives the views that test bodies create as locals.
    test::ViewSettingsFixture settings;
};

TEST_F(Cube3DCanvasTest, start_angles_come_from_the_settings_only_when_asked) {
    Cube3DCanvas timer_preview(3, true);
    EXPECT_DOUBLE_EQ(timer_preview.view_rot_x, 12.0);
    EXPECT_DOUBLE_EQ(timer_preview.view_rot_y, -34.0);
    EXPECT_DOUBLE_EQ(timer_preview.scale, 1.5);

    Cube3DCanvas other(3, false);
    EXPECT_DOUBLE_EQ(other.view_rot_x, 30.0);
    EXPECT_DOUBLE_EQ(other.view_rot_y, -45.0);
    EXPECT_DOUBLE_EQ(other.scale, 1.0);

    for (const Cube3DCanvas* v : {&timer_preview, &other}) {
        EXPECT_EQ(v->cube_size(), 3);
        // Read by name through Qt's property system: an undeclared property would give an invalid
        // variant, which converts to 0.
        EXPECT_EQ(v->property("cube_size").toInt(), 3);
        // Six faces of 3 x 3 stickers.
        EXPECT_EQ(v->base_stickers.size(), 54u);
        EXPECT_TRUE(v->model.is_solved());
        EXPECT_FALSE(v->anim_move.has_value());
        EXPECT_EQ(v->anim_progress, 0.0);
        EXPECT_TRUE(v->is_interactive());
        EXPECT_FALSE(v->is_dragging());
    }
}

TEST_F(Cube3DCanvasTest, a_saved_zoom_that_would_hide_the_cube_is_brought_into_range) {
    // Zero, a negative and a huge zoom must end at the nearer limit, while 2.5 lies inside the
    // range and must pass unchanged.
    const struct {
        double saved;
        double shown;
    } cases[] = {{0.0, Cube3DCanvas::MIN_SCALE}, {-3.0, Cube3DCanvas::MIN_SCALE},
                 {1e9, Cube3DCanvas::MAX_SCALE}, {2.5, 2.5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        settings.set_saved_view(10.0, 20.0, c.saved);
        EXPECT_DOUBLE_EQ(Cube3DCanvas(3, true).scale, c.shown);
    }
}

TEST_F(Cube3DCanvasTest, sizes_outside_the_range_are_refused) {
    // 1 and 8 are the values just outside the range; 0 and -2 cover empty and negative sizes.
    for (int size : {1, 8, 0, -2}) {
        SCOPED_TRACE(size);
        try {
            Cube3DCanvas view(size, false);
            // Reached only if the constructor did not throw. FAIL returns from the whole test, so
            // the remaining sizes are then not tried.
            FAIL() << "no error";
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "Cube size must be between 2 and 7, got " + std::to_string(size));
        }
    }

    Cube3DCanvas view(3, false);
    // A moved sticker state and a turn in progress make a partial change visible: the refused
    // resize must throw before it touches the model, the geometry or the turn display.
    view.model.apply_move("R");
    view.set_animation_state("U", 0.3);
    const StickerState before = view.model.state;
    try {
        view.set_cube_size(9);
        FAIL() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), "Cube size must be between 2 and 7, got 9");
    }
    EXPECT_EQ(view.cube_size(), 3);
    EXPECT_EQ(view.model.state, before);
    EXPECT_EQ(view.base_stickers.size(), 54u);
    EXPECT_EQ(view.anim_move, "U");
}

TEST_F(Cube3DCanvasTest, size_change_builds_a_solved_cube_and_the_same_size_changes_nothing) {
    Cube3DCanvas view(3, false);
    // With "R" applied and "U" on display, a resize to the same size that rebuilt anything would
    // show up as a solved cube or a lost turn.
    view.model.apply_move("R");
    view.set_animation_state("U", 0.5);
    view.set_cube_size(3);
    EXPECT_FALSE(view.model.is_solved());
    EXPECT_EQ(view.anim_move, "U");

    view.set_cube_size(5);
    EXPECT_EQ(view.cube_size(), 5);
    EXPECT_EQ(view.model.n, 5);
    // 6 * 5 * 5 = 150; state and geometry must grow together, as both are indexed by slot.
    EXPECT_EQ(view.model.state.size(), 150u);
    EXPECT_TRUE(view.model.is_solved());
    EXPECT_EQ(view.base_stickers.size(), 150u);
    EXPECT_FALSE(view.anim_move.has_value());
    EXPECT_EQ(view.anim_progress, 0.0);
}

TEST_F(Cube3DCanvasTest, turn_display_never_changes_the_model) {
    Cube3DCanvas view(3, false);
    view.resize(300, 300);
    const auto still = view.draw_list();

    view.set_animation_state("R", 0.5);
    EXPECT_EQ(view.anim_move, "R");
    EXPECT_EQ(view.anim_progress, 0.5);
    EXPECT_TRUE(view.model.is_solved());
    const auto turned = view.draw_list();
    int differing = 0;
    // Compares the lists place by place, each difference adding 1, so the count also rises if the
    // turn changes the drawing order.
    for (std::size_t i = 0; i < turned.size(); ++i) differing += turned[i].points != still[i].points;
    EXPECT_GT(differing, 0);

    view.finish_animation();
    EXPECT_FALSE(view.anim_move.has_value());
    EXPECT_EQ(view.anim_progress, 0.0);
    EXPECT_TRUE(view.model.is_solved());  // the caller applies the move, not the view

    // The caller's end of a turn: apply, then drop the display.
    view.set_animation_state("R", 1.0);
    view.apply_model_move("R");
    view.finish_animation();
    // A separate model with exactly one "R". If showing or finishing the turn also applied the
    // move, the view would hold two and the states would differ.
    NxNCubeModel expected(3);
    expected.apply_move("R");
    EXPECT_EQ(view.model.state, expected.state);

    // The model still carries the "R" from above, so the reset has to clear both a turned cube and
    // a half-shown turn.
    view.set_animation_state("F", 0.4);
    view.reset_cube();
    EXPECT_FALSE(view.anim_move.has_value());
    EXPECT_EQ(view.anim_progress, 0.0);
    EXPECT_TRUE(view.model.is_solved());
}

TEST_F(Cube3DCanvasTest, reset_uses_the_current_colours_and_the_geometry_the_current_gap) {
    Cube3DCanvas view(3, false);
    settings.set_color("U", "#123456");
    settings.set_cube_gap(0.5);
    EXPECT_EQ(view.model.get_sticker('U', 0, 0), "#FFFFFF");  // existing state is not recoloured
    // Scrambled first, so the reset must solve the cube as well as pick up the new colour.
    view.model.apply_scramble("R U F'");
    view.reset();
    EXPECT_TRUE(view.model.is_solved());
    EXPECT_EQ(view.model.get_sticker('U', 1, 1), "#123456");

    // _init_geometry hands out a list for the new gap; the stored one waits for its owner.
    const auto fresh = view._init_geometry();
    // Corners 0 and 1 are neighbours, so this is an edge of the sticker, not its diagonal.
    auto side = [](const StickerSlot& s) { return std::hypot(s.verts[1].x - s.verts[0].x, s.verts[1].y - s.verts[0].y, s.verts[1].z - s.verts[0].z); };
    // The cube is 2 units wide, so a sticker on a 3x3x3 has side 2/3 * (1 - gap): 2/3 without a
    // gap, 1/3 with 0.5. The stored list keeps the old size even though reset() ran after the gap
    // changed.
    EXPECT_NEAR(side(view.base_stickers[0]), 2.0 / 3.0, 1e-9);
    EXPECT_NEAR(side(fresh[0]), 1.0 / 3.0, 1e-9);
}

TEST_F(Cube3DCanvasTest, paints_sticker_colours_without_a_background) {
    // Set before the view exists, because a model that is already built keeps its colours.
    settings.set_color("F", "#10A030");
    Cube3DCanvas view(3, false);
    // With both angles at zero F faces the viewer squarely, which makes the pixel positions easy
    // to work out.
    view.view_rot_x = 0.0;
    view.view_rot_y = 0.0;
    view.resize(350, 350);
    QImage image(350, 350, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; starting from alpha 0 lets the later check tell painted
    // from untouched.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&image);
        view.paint_cube(painter, image.size());
    }
    EXPECT_EQ(image.pixelColor(175, 175), QColor("#10A030"));  // F centre, face on
    EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);              // outside the cube: untouched
    // A state shorter than the slot list draws what it has.
    view.model.state.resize(24);
    // F starts at slot 18, so 24 entries keep its rows 0 and 1 (18 to 23) and drop row 2.
    EXPECT_EQ(view.draw_list().size(), 24u);
    QImage again(350, 350, QImage::Format_ARGB32_Premultiplied);
    again.fill(Qt::transparent);
    QPainter painter(&again);
    view.paint_cube(painter, again.size());
    painter.end();
    EXPECT_EQ(again.pixelColor(175, 175), QColor("#10A030"));  // F row 1 is slot 22
    // At 350 px one cube unit is 100 px, so row 2 is centred near y = 175 + 66.7, about 241.
    EXPECT_EQ(again.pixelColor(175, 241).alpha(), 0);           // F row 2 begins at slot 24
}

TEST_F(Cube3DCanvasTest, drag_turns_the_view_and_only_the_timer_preview_saves_it) {
    for (bool use_saved : {true, false}) {
        SCOPED_TRACE(use_saved ? "timer preview" : "other view");
        // Set again on each pass, because the drag in the first pass saves new angles.
        settings.set_saved_view(12.0, -34.0, 1.5);
        auto view = make_view(3, use_saved);
        const double x0 = view->view_rot_x, y0 = view->view_rot_y;
        QSignalSpy changed(view.get(), &Cube3DCanvas::view_changed);
        QSignalSpy saved(view.get(), &Cube3DCanvas::settings_changed);
        settings.remove_file();

        QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        EXPECT_TRUE(view->is_dragging());
        // Half a degree per pixel: 10 px right adds 5 to the y angle, 4 px down adds 2 to the x
        // angle.
        QTest::mouseMove(view.get(), QPoint(110, 104));
        EXPECT_DOUBLE_EQ(view->view_rot_y, y0 + 5.0);
        EXPECT_DOUBLE_EQ(view->view_rot_x, x0 + 2.0);
        // From the previous point this is -20 and +20 px, so -10 and +10 degrees; the totals
        // become -5 and +12.
        QTest::mouseMove(view.get(), QPoint(90, 124));
        EXPECT_EQ(changed.count(), 2);
        EXPECT_FALSE(settings.file_exists());  // nothing is written during the drag
        QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(90, 124));

        EXPECT_FALSE(view->is_dragging());
        EXPECT_DOUBLE_EQ(view->view_rot_y, y0 - 5.0);
        EXPECT_DOUBLE_EQ(view->view_rot_x, x0 + 12.0);
        // Two moves and the release, which signals once more although the pointer has not moved
        // since.
        EXPECT_EQ(changed.count(), 3);
        if (use_saved) {
            EXPECT_EQ(saved.count(), 1);
            EXPECT_EQ(settings.file_number("cube_3d_rot_x"), x0 + 12.0);
            EXPECT_EQ(settings.file_number("cube_3d_rot_y"), y0 - 5.0);
        } else {
            EXPECT_EQ(saved.count(), 0);
            EXPECT_FALSE(settings.file_exists());
            // The settings object must be unchanged too, not just the file.
            EXPECT_DOUBLE_EQ(settings.rot_x(), 12.0);
            EXPECT_DOUBLE_EQ(settings.rot_y(), -34.0);
        }

        // Moving without a press turns nothing.
        QTest::mouseMove(view.get(), QPoint(10, 10));
        EXPECT_DOUBLE_EQ(view->view_rot_y, y0 - 5.0);
        EXPECT_EQ(changed.count(), 3);
    }
}

TEST_F(Cube3DCanvasTest, right_click_returns_to_the_default_angles) {
    // Unlike the saved 12 and -34, so returning to the saved angles would fail.
    settings.set_default_angles(10.0, 20.0);
    for (bool use_saved : {true, false}) {
        SCOPED_TRACE(use_saved ? "timer preview" : "other view");
        auto view = make_view(4, use_saved);
        // Moved away from the defaults by hand, since a view that does not use the saved angles
        // may already start on them.
        view->view_rot_x = 77.0;
        view->view_rot_y = 88.0;
        view->scale = 2.0;
        QSignalSpy changed(view.get(), &Cube3DCanvas::view_changed);
        QSignalSpy saved(view.get(), &Cube3DCanvas::settings_changed);
        settings.remove_file();

        QTest::mouseClick(view.get(), Qt::RightButton, Qt::NoModifier, QPoint(150, 150));
        EXPECT_DOUBLE_EQ(view->view_rot_x, 10.0);
        EXPECT_DOUBLE_EQ(view->view_rot_y, 20.0);
        EXPECT_DOUBLE_EQ(view->scale, 1.0);
        // The click resets and, for the timer preview, writes the file, yet emits neither signal.
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(saved.count(), 0);
        if (use_saved) {
            EXPECT_EQ(settings.file_number("cube_3d_rot_x"), 10.0);
            EXPECT_EQ(settings.file_number("cube_3d_rot_y"), 20.0);
            EXPECT_EQ(settings.file_number("cube_3d_scale"), 1.0);
        } else {
            EXPECT_FALSE(settings.file_exists());
        }
    }
}

TEST_F(Cube3DCanvasTest, ctrl_wheel_zooms_in_steps_and_stays_in_range) {
    struct Step {
        int delta;
        Qt::KeyboardModifiers mods;
        double factor;
    };
    // Only the sign of the delta counts: -15 zooms out as far as -120, and 0 counts as zooming
    // out. Extra modifiers beside Ctrl do no harm; without Ctrl nothing changes, shown as factor
    // 1.0.
    const Step steps[] = {
        {120, Qt::ControlModifier, 1.1},
        {-120, Qt::ControlModifier, 0.9},
        {120, Qt::NoModifier, 1.0},
        {-15, Qt::ControlModifier | Qt::ShiftModifier, 0.9},
        {0, Qt::ControlModifier, 0.9},
    };
    for (bool use_saved : {true, false}) {
        SCOPED_TRACE(use_saved ? "timer preview" : "other view");
        for (const Step& s : steps) {
            SCOPED_TRACE(s.delta);
            // Restores the zoom that the previous step may have saved, so each step starts from
            // the same value.
            settings.set_saved_view(12.0, -34.0, 1.5);
            auto view = make_view(3, use_saved);
            const double before = view->scale;
            QSignalSpy saved(view.get(), &Cube3DCanvas::settings_changed);
            settings.remove_file();
            wheel(*view, s.delta, s.mods);
            EXPECT_DOUBLE_EQ(view->scale, before * s.factor);
            const bool zoomed = s.factor != 1.0;
            EXPECT_EQ(saved.count(), use_saved && zoomed ? 1 : 0);
            if (use_saved && zoomed)
                EXPECT_EQ(settings.file_number("cube_3d_scale"), before * s.factor);
            else
                EXPECT_FALSE(settings.file_exists());
        }
    }

    auto view = make_view(3, true);
    // Unlimited, 60 steps would multiply the zoom by about 304, and 60 steps back by about 0.0018,
    // so both ends can only be met by limiting.
    for (int i = 0; i < 60; ++i) wheel(*view, 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view->scale, Cube3DCanvas::MAX_SCALE);
    // The file must hold the limited value, not the raw product.
    EXPECT_EQ(settings.file_number("cube_3d_scale"), Cube3DCanvas::MAX_SCALE);
    for (int i = 0; i < 60; ++i) wheel(*view, -120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view->scale, Cube3DCanvas::MIN_SCALE);
    EXPECT_EQ(settings.file_number("cube_3d_scale"), Cube3DCanvas::MIN_SCALE);
}

TEST_F(Cube3DCanvasTest, a_view_made_non_interactive_only_zooms) {
    settings.set_default_angles(10.0, 20.0);
    auto view = make_view(3, true);
    view->set_interactive(false);
    EXPECT_FALSE(view->is_interactive());
    const double x0 = view->view_rot_x, y0 = view->view_rot_y;
    QSignalSpy changed(view.get(), &Cube3DCanvas::view_changed);
    QSignalSpy saved(view.get(), &Cube3DCanvas::settings_changed);

    // If it were obeyed, this drag would add 20 to the y angle and 30 to the x angle; the right
    // click would then set 10, 20 and zoom 1.0.
    drag(*view, {QPoint(100, 100), QPoint(140, 160)});
    QTest::mouseClick(view.get(), Qt::RightButton, Qt::NoModifier, QPoint(150, 150));
    EXPECT_DOUBLE_EQ(view->view_rot_x, x0);
    EXPECT_DOUBLE_EQ(view->view_rot_y, y0);
    EXPECT_DOUBLE_EQ(view->scale, 1.5);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(saved.count(), 0);

    wheel(*view, 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view->scale, 1.5 * 1.1);
    EXPECT_EQ(saved.count(), 1);

    // Switching off in the middle of a drag ends it.
    view->set_interactive(true);
    QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    // Comes between press and move, so the 30 px that follow must not add 15 degrees, and the
    // release must not send its usual signal.
    view->set_interactive(false);
    QTest::mouseMove(view.get(), QPoint(130, 100));
    QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(130, 100));
    EXPECT_DOUBLE_EQ(view->view_rot_y, y0);
    EXPECT_EQ(changed.count(), 0);
}

}  // namespace
}  // namespace korvane
