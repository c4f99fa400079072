#include "view3d/puzzle3d_canvas.h"

#include "core/settings_manager.h"
#include "puzzle/pyraminx_model.h"
#include "puzzle/rigid_puzzle_factory.h"
#include "puzzle/skewb_model.h"
#include "puzzle/square1_model.h"
#include "view_settings_fixture.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace korvane {
namespace {

class Puzzle3DCanvasTest : public testing::Test {
protected:
    SettingsManager& settings() { return SettingsManager::instance(); }

    // The state a model of type reaches from solved (Square-1: turned by "z", as the
    // view's reset leaves it) after the moves applied at once.
    static std::vector<std::uint8_t> state_after(const std::string& type, const std::vector<std::string>& moves,
                                                 bool hold = true) {
        auto model = make_rigid_puzzle_model(type);
        if (type == "square1" && hold) model->apply_move("z");
        for (const auto& m : moves) model->apply_move(m);
        return model->orientation_state();
    }

    // Ticks until the view's own queue is idle; the number of ticks it took.
    static int run_out(Puzzle3DCanvas& view, int limit = 1000) {
        int ticks = 0;
        while (view.own_turn_running() && ticks < limit) {
            view._on_tick();
            ++ticks;
        }
        return ticks;
    }

    static void wheel(QWidget& view, int delta_y, Qt::KeyboardModifiers mods) {
        const QPointF pos(100, 100);
        QWheelEvent event(pos, view.mapToGlobal(pos), QPoint(), QPoint(0, delta_y), Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    }

    test::ViewSettingsFixture fixture;
};

TEST_F(Puzzle3DCanvasTest, builds_the_model_of_its_type_at_the_fixed_start_view) {
    const struct {
        const char* type;
        const char* model;
        std::size_t pieces;
    } cases[] = {{"square1", "square1", 18}, {"skewb", "skewb", 14}, {"pyraminx", "pyraminx", 14},
                 {"cube", "skewb", 14},      {"", "skewb", 14}};
    settings().skewb_3d_default_rot_x = 11.0;  // owners assign defaults; the view starts fixed
    for (const auto& c : cases) {
        for (bool saved : {true, false}) {
            SCOPED_TRACE(std::string(c.type) + (saved ? " saved" : " not saved"));
            Puzzle3DCanvas view(c.type, saved);
            EXPECT_EQ(view.puzzle_type(), c.type);
            EXPECT_EQ(view.property("puzzle_type").toString().toStdString(), c.type);
            EXPECT_EQ(view.model().puzzle_type(), c.model);
            EXPECT_EQ(view.model().pieces().size(), c.pieces);
            EXPECT_EQ(view.model().orientation_state(), state_after(c.model, {}, false));
            EXPECT_DOUBLE_EQ(view.view_rot_x, 30.0);
            EXPECT_DOUBLE_EQ(view.view_rot_y, -45.0);
            EXPECT_DOUBLE_EQ(view.scale, 1.0);
            EXPECT_EQ(view.minimumSize(), QSize(200, 200));
            EXPECT_TRUE(view.is_interactive());
            EXPECT_FALSE(view.anim_active());
            EXPECT_EQ(view.anim_axis(), (Vec3{0.0, 1.0, 0.0}));
            EXPECT_EQ(view.anim_angle(), 0.0);
            EXPECT_EQ(view.anim_speed(), 1.0);
            EXPECT_TRUE(view.anim_queue().empty());
        }
    }
    Puzzle3DCanvas by_default;
    EXPECT_EQ(by_default.puzzle_type(), "skewb");
}

TEST_F(Puzzle3DCanvasTest, a_turn_lasts_the_move_time_in_16_ms_ticks) {
    const struct {
        double seconds;
        int ticks;
    } cases[] = {{0.08, 5}, {0.1, 7}, {0.016, 1}, {0.0, 1}, {-0.5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        settings().set_puzzle_move_speed("skewb", c.seconds);
        Puzzle3DCanvas view("skewb");
        QSignalSpy finished(&view, &Puzzle3DCanvas::animation_finished);
        view.apply_move("R");
        ASSERT_TRUE(view.own_turn_running());
        EXPECT_TRUE(view.anim_timer_active());
        EXPECT_DOUBLE_EQ(view.anim_target_angle(), -120.0);
        EXPECT_DOUBLE_EQ(view.anim_speed(), c.seconds > 0 ? 0.016 / c.seconds : 1.0);

        int ticks = 0;
        double last_angle = 0.0;
        while (view.own_turn_running() && ticks < 100) {
            // Until its last tick the turn is only shown, never applied.
            EXPECT_EQ(view.model().orientation_state(), state_after("skewb", {}));
            view._on_tick();
            ++ticks;
            if (view.own_turn_running()) {
                EXPECT_LT(view.anim_angle(), last_angle);
                EXPECT_GE(view.anim_angle(), -120.0);
                last_angle = view.anim_angle();
            }
        }
        EXPECT_EQ(ticks, c.ticks);
        EXPECT_EQ(finished.count(), 1);
        EXPECT_FALSE(view.anim_active());
        EXPECT_FALSE(view.anim_timer_active());
        EXPECT_EQ(view.anim_angle(), 0.0);
        EXPECT_EQ(view.model().orientation_state(), state_after("skewb", {"R"}));
    }
}

TEST_F(Puzzle3DCanvasTest, the_timer_drives_the_turn_to_its_end) {
    settings().set_puzzle_move_speed("pyraminx", 0.032);
    Puzzle3DCanvas view("pyraminx");
    QSignalSpy finished(&view, &Puzzle3DCanvas::animation_finished);
    view.apply_move("U");
    EXPECT_TRUE(finished.wait(2000));
    EXPECT_EQ(view.model().orientation_state(), state_after("pyraminx", {"U"}));
}

TEST_F(Puzzle3DCanvasTest, a_second_quick_move_ends_the_first_at_once_and_finishes_once) {
    Puzzle3DCanvas view("skewb");
    QSignalSpy finished(&view, &Puzzle3DCanvas::animation_finished);
    view.apply_move("R");
    view._on_tick();
    view._on_tick();
    view.apply_move("L");
    // R jumped to its end; L starts from nothing.
    EXPECT_EQ(view.model().orientation_state(), state_after("skewb", {"R"}));
    EXPECT_TRUE(view.own_turn_running());
    EXPECT_EQ(view.anim_angle(), 0.0);
    EXPECT_TRUE(view.anim_queue().empty());
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(run_out(view), 5);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(view.model().orientation_state(), state_after("skewb", {"R", "L"}));
    view._on_tick();  // a stray tick of an idle view changes nothing
    EXPECT_EQ(finished.count(), 1);
}

TEST_F(Puzzle3DCanvasTest, square1_reset_turns_the_bare_model_by_the_starting_rotation) {
    Puzzle3DCanvas fresh("square1");
    EXPECT_EQ(fresh.model().orientation_state(), state_after("square1", {}, false));

    const struct {
        const char* rotation;
        std::vector<std::string> moves;
    } cases[] = {{"z", {"z"}}, {"", {}}, {"   ", {}}, {"z y", {"z", "y"}}, {"x'  y2", {"x'", "y2"}}, {"R", {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotation);
        settings().square1_initial_rotation = c.rotation;
        Puzzle3DCanvas view("square1");
        view.apply_move_immediate("(1,0)");
        view.reset();
        EXPECT_EQ(view.model().orientation_state(), state_after("square1", c.moves, false));
    }
    // Only the Square-1 takes the rotation.
    settings().square1_initial_rotation = "z";
    Puzzle3DCanvas skewb("skewb");
    skewb.reset();
    EXPECT_EQ(skewb.model().orientation_state(), state_after("skewb", {}));
}

TEST_F(Puzzle3DCanvasTest, reset_during_a_turn_applies_it_drops_the_queue_and_stays_silent) {
    Puzzle3DCanvas view("square1");
    view.reset();
    QSignalSpy finished(&view, &Puzzle3DCanvas::animation_finished);
    view.apply_move("(3,-1)");
    view._on_tick();
    ASSERT_EQ(view.anim_queue().size(), 1u);
    view.reset();
    EXPECT_FALSE(view.anim_active());
    EXPECT_FALSE(view.anim_timer_active());
    EXPECT_TRUE(view.anim_queue().empty());
    EXPECT_EQ(view.model().orientation_state(), state_after("square1", {}));
    EXPECT_EQ(finished.count(), 0);
}

TEST_F(Puzzle3DCanvasTest, a_slice_the_shape_blocks_is_ignored) {
    Puzzle3DCanvas view("square1");
    view.reset();
    QSignalSpy finished(&view, &Puzzle3DCanvas::animation_finished);
    // In the view's hold, (-1,0) leaves a corner across the slice.
    view.apply_move_immediate("(-1,0)");
    ASSERT_FALSE(dynamic_cast<const Square1Model&>(view.model()).is_slice_valid());
    view.apply_move("/");
    EXPECT_FALSE(view.anim_active());
    EXPECT_TRUE(view.anim_queue().empty());
    EXPECT_EQ(run_out(view), 0);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_EQ(view.model().orientation_state(), state_after("square1", {"(-1,0)"}));

    // Arriving while the turn that blocks it still runs: the turn ends at once, then
    // the slash is tested on the state it left.
    Puzzle3DCanvas second("square1");
    second.reset();
    QSignalSpy second_finished(&second, &Puzzle3DCanvas::animation_finished);
    second.apply_move("(-1,0)");
    second._on_tick();
    second.apply_move("/");
    EXPECT_FALSE(second.anim_active());
    EXPECT_EQ(second_finished.count(), 0);
    EXPECT_EQ(second.model().orientation_state(), state_after("square1", {"(-1,0)"}));

    // The same slash after (1,0) may be made, and is animated.
    Puzzle3DCanvas third("square1");
    third.reset();
    third.apply_move_immediate("(1,0)");
    third.apply_move("/");
    EXPECT_TRUE(third.own_turn_running());
    EXPECT_DOUBLE_EQ(third.anim_target_angle(), -180.0);
    run_out(third);
    EXPECT_EQ(third.model().orientation_state(), state_after("square1", {"(1,0)", "/"}));
}

TEST_F(Puzzle3DCanvasTest, a_square1_pair_turns_its_top_then_its_bottom) {
    Puzzle3DCanvas view("square1");
    view.reset();
    QSignalSpy finished(&view, &Puzzle3DCanvas::animation_finished);
    view.apply_move("(3,-1)");

    auto top_model = make_rigid_puzzle_model("square1");
    top_model->apply_move("z");
    const auto top = top_model->get_move_animation("(3,0)");
    ASSERT_TRUE(top.has_value());
    EXPECT_EQ(view.anim_indices(), top->affected_pieces);
    EXPECT_EQ(view.anim_axis(), (Vec3{0.0, 1.0, 0.0}));
    EXPECT_DOUBLE_EQ(view.anim_target_angle(), -90.0);
    ASSERT_EQ(view.anim_queue().size(), 1u);
    // The bottom turns clockwise as seen from below: (0,-1) is -30 about +y.
    EXPECT_DOUBLE_EQ(view.anim_queue().front().angle_deg, -30.0);

    EXPECT_EQ(run_out(view), 10);  // 5 ticks each at the default 0.08 s
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(view.model().orientation_state(), state_after("square1", {"(3,-1)"}));
    EXPECT_EQ(view.model().orientation_state(), state_after("square1", {"(3,0)", "(0,-1)"}));
}

TEST_F(Puzzle3DCanvasTest, a_move_during_the_top_half_of_a_pair_completes_both_halves) {
    Puzzle3DCanvas view("square1");
    view.reset();
    QSignalSpy finished(&view, &Puzzle3DCanvas::animation_finished);
    view.apply_move("(3,3)");
    view._on_tick();
    view.apply_move("/");
    // Both halves applied before the slash was tested: after (3,3) it may be made.
    ASSERT_TRUE(view.own_turn_running());
    EXPECT_DOUBLE_EQ(view.anim_target_angle(), -180.0);
    EXPECT_EQ(view.model().orientation_state(), state_after("square1", {"(3,3)"}));
    EXPECT_EQ(run_out(view), 5);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(view.model().orientation_state(), state_after("square1", {"(3,3)", "/"}));
}

TEST_F(Puzzle3DCanvasTest, moves_without_a_turn_apply_at_once_and_blank_moves_do_nothing) {
    Puzzle3DCanvas view("skewb");
    QSignalSpy finished(&view, &Puzzle3DCanvas::animation_finished);
    for (const char* move : {"", "   ", "Q", "x2'"}) {
        SCOPED_TRACE(move);
        view.apply_move(move);
        view.apply_move_immediate(move);
        view.set_animation_state(move, 0.5);
        EXPECT_FALSE(view.anim_active());
        EXPECT_EQ(view.model().orientation_state(), state_after("skewb", {}));
    }
    EXPECT_EQ(finished.count(), 0);
}

TEST_F(Puzzle3DCanvasTest, caller_driven_turns_are_shown_and_never_applied) {
    Puzzle3DCanvas view("pyraminx");
    QSignalSpy finished(&view, &Puzzle3DCanvas::animation_finished);
    view.set_animation_state("U", 0.5);
    EXPECT_TRUE(view.anim_active());
    EXPECT_FALSE(view.own_turn_running());
    EXPECT_FALSE(view.anim_timer_active());
    EXPECT_DOUBLE_EQ(view.anim_angle(), -60.0);
    // Later calls move the same turn, whatever move they name.
    view.set_animation_state("L", 0.75);
    EXPECT_DOUBLE_EQ(view.anim_angle(), -90.0);
    EXPECT_DOUBLE_EQ(view.anim_target_angle(), -120.0);
    EXPECT_EQ(view.anim_indices(), make_rigid_puzzle_model("pyraminx")->get_move_animation("U")->affected_pieces);
    // The faces shown are turned; the model is not.
    EXPECT_NE(view.render_faces(), make_rigid_puzzle_model("pyraminx")->get_render_faces());
    EXPECT_EQ(view.model().orientation_state(), state_after("pyraminx", {}));
    view._on_tick();  // the own timer has nothing to do with it
    EXPECT_DOUBLE_EQ(view.anim_angle(), -90.0);
    view.finish_animation();
    EXPECT_FALSE(view.anim_active());
    EXPECT_EQ(view.model().orientation_state(), state_after("pyraminx", {}));
    EXPECT_EQ(view.render_faces(), make_rigid_puzzle_model("pyraminx")->get_render_faces());
    EXPECT_EQ(finished.count(), 0);
}

TEST_F(Puzzle3DCanvasTest, the_callers_progress_is_ignored_while_the_own_queue_runs) {
    Puzzle3DCanvas view("skewb");
    view.apply_move("R");
    view._on_tick();
    const double angle = view.anim_angle();
    view.set_animation_state("L", 0.9);
    EXPECT_TRUE(view.own_turn_running());
    EXPECT_DOUBLE_EQ(view.anim_angle(), angle);
    run_out(view);
    EXPECT_EQ(view.model().orientation_state(), state_after("skewb", {"R"}));
}

TEST_F(Puzzle3DCanvasTest, finish_keeps_the_queue_and_clear_empties_it) {
    for (bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "clear" : "finish");
        Puzzle3DCanvas view("square1");
        view.reset();
        view.apply_move("(3,-1)");
        view._on_tick();
        if (clear)
            view.clear_animation_state();
        else
            view.finish_animation();
        EXPECT_FALSE(view.anim_active());
        EXPECT_FALSE(view.anim_timer_active());
        EXPECT_EQ(view.anim_angle(), 0.0);
        EXPECT_EQ(view.anim_queue().size(), clear ? 0u : 1u);
        EXPECT_EQ(view.model().orientation_state(), state_after("square1", {}));
    }
}

TEST_F(Puzzle3DCanvasTest, skewb_moves_read_the_setting_unless_a_notation_is_given) {
    // "F" is a corner of the Sarah notation only; "U" of the WCA one only.
    settings().skewb_notation_mode = "sarah";
    {
        Puzzle3DCanvas view("skewb");
        view.apply_move("F");
        EXPECT_TRUE(view.own_turn_running());
        run_out(view);
        auto expected = make_rigid_puzzle_model("skewb");
        expected->apply_move("F", "sarah");
        EXPECT_EQ(view.model().orientation_state(), expected->orientation_state());
    }
    {
        Puzzle3DCanvas view("skewb");
        view.apply_move_immediate("F", "wca");
        EXPECT_EQ(view.model().orientation_state(), state_after("skewb", {}));
        view.apply_move_immediate("U", "wca");
        auto expected = make_rigid_puzzle_model("skewb");
        expected->apply_move("U", "wca");
        EXPECT_EQ(view.model().orientation_state(), expected->orientation_state());

        view.set_animation_state("F", 0.5, "wca");
        EXPECT_FALSE(view.anim_active());
        view.set_animation_state("U", 0.5, "wca");
        EXPECT_TRUE(view.anim_active());
        view.finish_animation();
        view.set_animation_state("F", 0.5);  // the setting: Sarah
        EXPECT_TRUE(view.anim_active());
    }
    settings().skewb_notation_mode = "wca";
    {
        Puzzle3DCanvas view("skewb");
        view.apply_move("F");
        EXPECT_FALSE(view.anim_active());
        EXPECT_EQ(view.model().orientation_state(), state_after("skewb", {}));
    }
}

TEST_F(Puzzle3DCanvasTest, set_puzzle_type_builds_a_new_model_and_keeps_the_view) {
    Puzzle3DCanvas view("skewb");
    view.view_rot_x = 12.0;
    view.view_rot_y = 34.0;
    view.apply_move_immediate("R");
    const RigidPuzzleModel* before = &view.model();
    view.set_puzzle_type("skewb");
    EXPECT_EQ(&view.model(), before);  // the same type changes nothing
    EXPECT_EQ(view.model().orientation_state(), state_after("skewb", {"R"}));

    view.apply_move("L");
    view.set_puzzle_type("square1");
    EXPECT_EQ(view.puzzle_type(), "square1");
    EXPECT_EQ(view.model().puzzle_type(), "square1");
    EXPECT_FALSE(view.anim_active());
    EXPECT_FALSE(view.anim_timer_active());
    EXPECT_EQ(view.model().orientation_state(), state_after("square1", {}, false));
    EXPECT_DOUBLE_EQ(view.view_rot_x, 12.0);
    EXPECT_DOUBLE_EQ(view.view_rot_y, 34.0);
}

TEST_F(Puzzle3DCanvasTest, the_model_uses_the_users_colours) {
    settings().set_puzzle_color("pyraminx", "F", "#123456");
    Puzzle3DCanvas view("pyraminx");
    int custom = 0;
    for (const RenderFace& f : view.model().get_render_faces()) custom += f.color == "#123456";
    EXPECT_EQ(custom, 9);
}

TEST_F(Puzzle3DCanvasTest, right_click_gives_the_default_angles_of_the_type_and_keeps_the_zoom) {
    auto& s = settings();
    s.square1_3d_default_rot_x = 31.0;
    s.square1_3d_default_rot_y = -56.0;
    s.skewb_3d_default_rot_x = 32.0;
    s.skewb_3d_default_rot_y = -47.0;
    s.pyraminx_3d_default_rot_x = 21.0;
    s.pyraminx_3d_default_rot_y = -44.0;
    const struct {
        const char* type;
        double rot_x;
        double rot_y;
    } cases[] = {{"square1", 31.0, -56.0}, {"skewb", 32.0, -47.0}, {"pyraminx", 21.0, -44.0}, {"cube", 30.0, -45.0}};
    fixture.remove_file();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Puzzle3DCanvas view(c.type);
        view.resize(300, 300);
        view.view_rot_x = 1.0;
        view.view_rot_y = 2.0;
        view.scale = 1.7;
        QSignalSpy changed(&view, &Puzzle3DCanvas::view_changed);
        QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, QPoint(150, 150));
        EXPECT_DOUBLE_EQ(view.view_rot_x, c.rot_x);
        EXPECT_DOUBLE_EQ(view.view_rot_y, c.rot_y);
        EXPECT_DOUBLE_EQ(view.scale, 1.7);
        EXPECT_EQ(changed.count(), 0);
    }
    EXPECT_FALSE(fixture.file_exists());  // nothing saved
}

TEST_F(Puzzle3DCanvasTest, drag_turns_the_view_and_ctrl_wheel_zooms_even_when_frozen) {
    fixture.remove_file();
    Puzzle3DCanvas view("skewb");
    view.resize(300, 300);
    QSignalSpy changed(&view, &Puzzle3DCanvas::view_changed);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(&view, QPoint(120, 90));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(120, 90));
    EXPECT_DOUBLE_EQ(view.view_rot_y, -45.0 + 10.0);
    EXPECT_DOUBLE_EQ(view.view_rot_x, 30.0 - 5.0);
    EXPECT_EQ(changed.count(), 2);  // the step and the release

    wheel(view, 120, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(view.scale, 1.0);
    wheel(view, 120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.scale, 1.1);

    view.set_interactive(false);
    QTest::mouseClick(&view, Qt::RightButton, Qt::NoModifier, QPoint(150, 150));
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTest::mouseMove(&view, QPoint(150, 150));
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
    EXPECT_DOUBLE_EQ(view.view_rot_y, -35.0);
    EXPECT_DOUBLE_EQ(view.view_rot_x, 25.0);
    wheel(view, -120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(view.scale, 1.1 * 0.9);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(fixture.file_exists());
}

TEST_F(Puzzle3DCanvasTest, the_view_reads_the_piece_gap_of_its_type) {
    Puzzle3DCanvas view("skewb");
    const QSize size(300, 300);
    const auto solid = view.draw_list(size);
    settings().puzzle_piece_gaps["skewb"] = 0.2;
    settings().puzzle_piece_gaps["pyraminx"] = 0.0;
    const auto gapped = view.draw_list(size);
    ASSERT_EQ(solid.size(), gapped.size());
    EXPECT_NE(solid[0].points, gapped[0].points);
    Puzzle3DCanvas other("pyraminx");
    const auto pyraminx = other.draw_list(size);
    settings().puzzle_piece_gaps["skewb"] = 0.0;
    EXPECT_EQ(other.draw_list(size)[0].points, pyraminx[0].points);
}

TEST_F(Puzzle3DCanvasTest, paints_the_puzzle_over_a_transparent_background) {
    for (const char* type : {"square1", "skewb", "pyraminx"}) {
        SCOPED_TRACE(type);
        Puzzle3DCanvas view(type);
        view.reset();
        QImage image(300, 300, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.paint_puzzle(painter, image.size());
        painter.end();
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(299, 299)), 0);
        EXPECT_EQ(qAlpha(image.pixel(150, 150)), 255);
    }
}

}  // namespace
}  // namespace korvane
