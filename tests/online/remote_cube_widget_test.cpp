#include "online/remote_cube_widget.h"

#include "core/settings_manager.h"
#include "online/remote_view_rules.h"
#include "puzzle/nxn_cube_model.h"
#include "puzzle/rigid_puzzle_factory.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"
#include "view3d/view_settings.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace korvane {
namespace {

using Moves = std::vector<std::string>;

class RemoteCubeWidgetTest : public testing::Test {
protected:
    void SetUp() override {
        SettingsManager::reset_instance_for_tests(dir.file(QStringLiteral("app_settings.json")));
        auto& s = SettingsManager::instance();
        s.cube_3d_default_rot_x = 11.0;
        s.cube_3d_default_rot_y = -22.0;
        s.skewb_3d_default_rot_x = 33.0;
        s.skewb_3d_default_rot_y = -44.0;
        for (const char* type : {"cube", "square1", "skewb", "pyraminx"}) s.set_puzzle_move_speed(type, 0.08);
    }
    void TearDown() override { SettingsManager::clear_instance_for_tests(); }

    std::unique_ptr<RemoteCubeWidget> make(int size, const QString& name = QStringLiteral("Mika")) {
        return std::make_unique<RemoteCubeWidget>(name, size, nullptr, clock);
    }

    static bool busy(const RemoteCubeWidget& w) { return w.anim_current_move() || !w.anim_queue().empty(); }

    // What one turn start looked like: the move and the time chosen for it.
    struct Start {
        std::string move;
        double seconds;
    };

    // Advances the clock frame by frame as the timer would, until the view is idle.
    // Records each turn start (a move leaves the queue) and each move drawn part-turned
    // on the cube view; returns the frames it took.
    int run_out(RemoteCubeWidget& w, std::vector<Start>* starts = nullptr, Moves* drawn = nullptr, int limit = 100000) {
        int frames = 0;
        std::size_t queued = w.anim_queue().size();
        auto note_start = [&] {
            if (starts && w.anim_current_move() && w.anim_queue().size() < queued)
                starts->push_back({*w.anim_current_move(), w.current_anim_duration()});
            queued = w.anim_queue().size();
        };
        while (busy(w) && frames < limit) {
            clock.advance(RemoteCubeWidget::TICK_MS);
            w._on_anim_tick();
            ++frames;
            if (drawn && w.cube_canvas() && w.cube_canvas()->anim_move) {
                if (drawn->empty() || drawn->back() != *w.cube_canvas()->anim_move)
                    drawn->push_back(*w.cube_canvas()->anim_move);
            }
            note_start();
        }
        return frames;
    }

    static StickerState cube_after(int size, const Moves& moves, const std::string& scramble = {}) {
        NxNCubeModel model(size, view_settings::cube_colors());
        model.apply_scramble(scramble);
        for (const auto& m : moves) model.apply_move(m);
        return model.state;
    }

    static std::vector<std::uint8_t> puzzle_after(const std::string& type, const Moves& moves,
                                                  const std::string& scramble = {}, bool z_first = false) {
        auto model = make_rigid_puzzle_model(type);
        if (z_first) model->apply_move("z");
        model->apply_scramble(scramble);
        for (const auto& m : moves) model->apply_move(m);
        return model->orientation_state();
    }

    static QLabel* label(const RemoteCubeWidget& w, const char* name) {
        return w.findChild<QLabel*>(QLatin1String(name));
    }

    static Moves random_moves(const Moves& alphabet, std::size_t count, unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        Moves moves;
        for (std::size_t i = 0; i < count; ++i) moves.push_back(alphabet[pick(rng)]);
        return moves;
    }

    test::TempDataDir dir;
    test::TestClock clock;
};

TEST_F(RemoteCubeWidgetTest, builds_the_view_of_each_size_code_at_the_default_angles) {
    struct Case { int size; const char* type; double rot_x; double rot_y; };
    constexpr Case cases[] = {
        {2, "", 11.0, -22.0}, {3, "", 11.0, -22.0}, {7, "", 11.0, -22.0},
        {-1, "square1", 30.0, -55.0}, {-2, "skewb", 33.0, -44.0}, {-3, "pyraminx", 20.0, -45.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        auto w = make(c.size);
        ASSERT_TRUE(w->has_puzzle());
        EXPECT_EQ(w->is_special_puzzle(), c.size < 0);
        if (c.size > 0) {
            ASSERT_NE(w->cube_canvas(), nullptr);
            EXPECT_EQ(w->cube_canvas()->cube_size(), c.size);
            EXPECT_FALSE(w->cube_canvas()->uses_saved_settings());
        } else {
            ASSERT_NE(w->puzzle_canvas(), nullptr);
            EXPECT_EQ(w->puzzle_canvas()->puzzle_type(), c.type);
        }
        EXPECT_DOUBLE_EQ(w->canvas()->view_rot_x, c.rot_x);
        EXPECT_DOUBLE_EQ(w->canvas()->view_rot_y, c.rot_y);
        EXPECT_FALSE(w->canvas()->is_interactive());
        EXPECT_FALSE(label(*w, "notice_label")->isVisibleTo(w.get()));
        EXPECT_TRUE(w->canvas()->isVisibleTo(w.get()));
        EXPECT_DOUBLE_EQ(w->anim_duration(), 0.08);
    }
}

TEST_F(RemoteCubeWidgetTest, a_special_view_starts_plainly_solved) {
    // The local starting rotation of the Square-1 is not applied to another player's puzzle.
    auto w = make(-1);
    EXPECT_EQ(w->puzzle_canvas()->model().orientation_state(), puzzle_after("square1", {}));
}

TEST_F(RemoteCubeWidgetTest, an_unknown_size_shows_a_notice_and_ignores_everything) {
    for (int size : {0, 1, 8, -4, -999, 100000}) {
        SCOPED_TRACE(size);
        auto w = make(size);
        EXPECT_FALSE(w->has_puzzle());
        EXPECT_EQ(w->canvas(), nullptr);
        EXPECT_EQ(w->findChild<PuzzleView*>(), nullptr);
        QLabel* notice = label(*w, "notice_label");
        EXPECT_TRUE(notice->isVisibleTo(w.get()));
        EXPECT_TRUE(notice->text().contains(QString::number(size)));
        // Nothing of the puzzle side may fail or start a timer.
        w->set_custom_colors({{"U", "#123456"}});
        w->apply_scramble("R U R'", true);
        w->apply_move("R");
        EXPECT_FALSE(busy(*w));
        EXPECT_FALSE(w->anim_timer_active());
        w->_on_anim_tick();
        w->apply_moves_now({"R", "U"});
        w->reset_cube();
        // The labels still work.
        w->set_time(1234);
        EXPECT_EQ(label(*w, "time_label")->text(), "1.234");
    }
}

TEST_F(RemoteCubeWidgetTest, queued_moves_are_drawn_in_order_with_the_shortened_times) {
    auto w = make(3);
    const Moves moves = {"R", "U", "R'", "U'", "F2", "D", "L'", "B", "M", "x"};
    for (const auto& m : moves) w->apply_move(m);
    // The first move found the queue empty and started at once.
    ASSERT_EQ(w->anim_current_move(), "R");
    EXPECT_TRUE(w->anim_timer_active());
    EXPECT_DOUBLE_EQ(w->current_anim_duration(), 0.08);

    std::vector<Start> starts;
    Moves drawn;
    run_out(*w, &starts, &drawn);

    // Every move drawn part-turned, none skipped, none reordered.
    EXPECT_EQ(drawn, moves);
    ASSERT_EQ(starts.size(), 9u);
    // Moves 2..10 start with 8, 7, ... 0 still waiting behind them.
    const std::vector<double> expected = {0.024, 0.024, 0.024, 0.024, 0.024, 0.05, 0.05, 0.08, 0.08};
    for (std::size_t i = 0; i < starts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(starts[i].move, moves[i + 1]);
        EXPECT_DOUBLE_EQ(starts[i].seconds, expected[i]);
    }
    EXPECT_EQ(w->cube_canvas()->model.state, cube_after(3, moves));
    EXPECT_FALSE(w->anim_timer_active());
    EXPECT_FALSE(w->cube_canvas()->anim_move);
}

TEST_F(RemoteCubeWidgetTest, the_model_changes_only_when_a_turn_is_fully_drawn) {
    auto w = make(3);
    const StickerState solved = w->cube_canvas()->model.state;
    w->apply_move("R");
    clock.advance(40);
    w->_on_anim_tick();
    EXPECT_EQ(w->cube_canvas()->anim_move, "R");
    EXPECT_DOUBLE_EQ(w->cube_canvas()->anim_progress, 0.5);
    EXPECT_EQ(w->cube_canvas()->model.state, solved);
    clock.advance(40);
    w->_on_anim_tick();
    EXPECT_FALSE(w->cube_canvas()->anim_move);
    EXPECT_EQ(w->cube_canvas()->model.state, cube_after(3, {"R"}));
    EXPECT_FALSE(busy(*w));
    EXPECT_FALSE(w->anim_timer_active());
}

TEST_F(RemoteCubeWidgetTest, special_puzzle_turns_are_drawn_then_applied) {
    auto w = make(-3);
    const Moves moves = {"U", "r'", "[l]", "B", "u"};
    for (const auto& m : moves) w->apply_move(m);
    clock.advance(RemoteCubeWidget::TICK_MS);
    w->_on_anim_tick();
    EXPECT_TRUE(w->puzzle_canvas()->anim_active());
    EXPECT_FALSE(w->puzzle_canvas()->own_turn_running());
    EXPECT_EQ(w->puzzle_canvas()->model().orientation_state(), puzzle_after("pyraminx", {}));
    run_out(*w);
    EXPECT_FALSE(w->puzzle_canvas()->anim_active());
    EXPECT_EQ(w->puzzle_canvas()->model().orientation_state(), puzzle_after("pyraminx", moves));
}

struct BurstCase {
    const char* name;
    int size;
    std::vector<std::string> alphabet;
};

void PrintTo(const BurstCase& c, std::ostream* os) { *os << c.name; }

class RemoteBurst : public RemoteCubeWidgetTest, public testing::WithParamInterface<BurstCase> {};

TEST_P(RemoteBurst, a_burst_of_1000_moves_ends_in_the_right_state_quickly) {
    const BurstCase& c = GetParam();
    auto w = make(c.size);
    const Moves moves = random_moves(c.alphabet, 1000, 4711);
    for (const auto& m : moves) w->apply_move(m);
    const int frames = run_out(*w);
    // The first turn runs its full 0.08 s (5 frames); the backlog behind it is then
    // applied in one go.
    EXPECT_LE(frames, 8);
    EXPECT_FALSE(w->anim_timer_active());
    if (c.size > 0)
        EXPECT_EQ(w->cube_canvas()->model.state, cube_after(c.size, moves));
    else
        EXPECT_EQ(w->puzzle_canvas()->model().orientation_state(),
                  puzzle_after(w->puzzle_canvas()->puzzle_type(), moves));
}

INSTANTIATE_TEST_SUITE_P(Online, RemoteBurst, testing::ValuesIn(std::vector<BurstCase>{
    {"cube3", 3, {"R", "R'", "R2", "U", "U'", "F", "F2", "D'", "L", "B'", "M", "Rw", "y"}},
    {"cube7", 7, {"R", "3Rw'", "U2", "2F", "Lw", "D'", "B", "x'"}},
    {"skewb", -2, {"R", "R'", "L", "U'", "B", "x", "y'"}},
    {"pyraminx", -3, {"U", "L'", "R", "B'", "u", "r'", "[l]"}},
    // Slices the shape does not allow are refused alike by view and reference.
    {"square1", -1, {"(1,0)", "(0,-1)", "(3,3)", "(-2,1)", "/", "/", "(6,0)"}},
}), [](const auto& info) { return std::string(info.param.name); });

TEST_F(RemoteCubeWidgetTest, a_steady_stream_faster_than_the_turns_never_leaves_it_behind_for_good) {
    auto w = make(3);
    const Moves moves = random_moves({"R", "U'", "F2", "L", "D", "B'"}, 900, 99);
    // Three moves a frame: ten times what the shortest turns can draw.
    std::size_t next = 0;
    std::size_t most_waiting = 0;
    while (next < moves.size()) {
        for (int i = 0; i < 3 && next < moves.size(); ++i) w->apply_move(moves[next++]);
        most_waiting = std::max(most_waiting, w->anim_queue().size());
        clock.advance(RemoteCubeWidget::TICK_MS);
        w->_on_anim_tick();
    }
    // Beyond 200 waiting moves the backlog is applied at once; a turn lasts at most
    // 0.08 s, so at most 5 frames x 3 moves pile up past that.
    EXPECT_LE(most_waiting, 215u);
    // What is left drains at two frames a turn: about 200 turns, not the 750 of a view
    // that only animates.
    const int frames_behind = run_out(*w);
    EXPECT_LE(frames_behind, 440);
    EXPECT_EQ(w->cube_canvas()->model.state, cube_after(3, moves));
}

TEST_F(RemoteCubeWidgetTest, reset_during_a_turn_drops_it_and_every_queued_move) {
    auto w = make(3);
    w->set_status(QStringLiteral("Solving"));
    w->set_time(9000);
    for (const char* m : {"R", "U", "F", "D"}) w->apply_move(m);
    clock.advance(RemoteCubeWidget::TICK_MS);
    w->_on_anim_tick();
    ASSERT_TRUE(w->cube_canvas()->anim_move);

    w->reset_cube();
    EXPECT_FALSE(busy(*w));
    EXPECT_FALSE(w->anim_timer_active());
    EXPECT_FALSE(w->cube_canvas()->anim_move);
    EXPECT_TRUE(w->cube_canvas()->model.is_solved());
    EXPECT_TRUE(label(*w, "time_label")->text().isEmpty());
    EXPECT_TRUE(label(*w, "status_label")->text().isEmpty());
    // The view takes new moves afterwards as usual.
    w->apply_move("U");
    run_out(*w);
    EXPECT_EQ(w->cube_canvas()->model.state, cube_after(3, {"U"}));
}

TEST_F(RemoteCubeWidgetTest, reset_of_a_special_view_during_a_turn) {
    auto w = make(-2);
    for (const char* m : {"R", "L", "B"}) w->apply_move(m);
    clock.advance(RemoteCubeWidget::TICK_MS);
    w->_on_anim_tick();
    ASSERT_TRUE(w->puzzle_canvas()->anim_active());
    w->reset_cube();
    EXPECT_FALSE(busy(*w));
    EXPECT_FALSE(w->puzzle_canvas()->anim_active());
    EXPECT_TRUE(w->puzzle_canvas()->is_solved());
}

TEST_F(RemoteCubeWidgetTest, a_scramble_leaves_the_queue_and_the_current_turn) {
    auto w = make(3);
    for (const char* m : {"R", "U", "F"}) w->apply_move(m);
    clock.advance(RemoteCubeWidget::TICK_MS);
    w->_on_anim_tick();
    w->apply_scramble("R2 D");
    EXPECT_EQ(w->anim_current_move(), "R");
    EXPECT_EQ(w->anim_queue().size(), 2u);
    EXPECT_EQ(w->cube_canvas()->model.state, cube_after(3, {}, "R2 D"));
    run_out(*w);
    EXPECT_EQ(w->cube_canvas()->model.state, cube_after(3, {"R", "U", "F"}, "R2 D"));
}

TEST_F(RemoteCubeWidgetTest, square1_scramble_after_a_z_turn_only_when_asked) {
    const std::string scramble = "(1,0) / (-3,3) / (2,-1) /";
    ASSERT_NE(puzzle_after("square1", {}, scramble, true), puzzle_after("square1", {}, scramble, false));
    struct Case { int size; const char* type; bool force; bool z_first; };
    constexpr Case cases[] = {
        {-1, "square1", true, true}, {-1, "square1", false, false},
        {-2, "skewb", true, false}, {-3, "pyraminx", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " force " << c.force);
        auto w = make(c.size);
        const std::string text = c.size == -1 ? scramble : "R U' B L'";
        w->apply_move(c.size == -1 ? "(1,0)" : "R");  // dirty it first: the scramble starts from solved
        run_out(*w);
        w->apply_scramble(text, c.force);
        EXPECT_EQ(w->puzzle_canvas()->model().orientation_state(), puzzle_after(c.type, {}, text, c.z_first));
    }
    // A cube ignores the flag.
    auto cube = make(3);
    cube->apply_scramble("R U", true);
    EXPECT_EQ(cube->cube_canvas()->model.state, cube_after(3, {}, "R U"));
}

TEST_F(RemoteCubeWidgetTest, custom_colors_take_effect_at_the_next_reset_or_scramble) {
    auto w = make(3);
    const StickerState local = w->cube_canvas()->model.state;
    w->set_custom_colors({{"U", "#123456"}, {"F", "#abcdef"}});
    EXPECT_EQ(w->cube_canvas()->model.state, local);

    w->reset_cube();
    auto& model = w->cube_canvas()->model;
    EXPECT_EQ(model.get_sticker('U', 0, 0), "#123456");
    EXPECT_EQ(model.get_sticker('F', 2, 2), "#abcdef");
    EXPECT_EQ(model.get_sticker('L', 1, 1), NxNCubeModel::MISSING_FACE_COLOR);

    w->apply_scramble("R");
    EXPECT_EQ(model.get_sticker('F', 0, 2), NxNCubeModel::MISSING_FACE_COLOR);  // D's colour turned up
    EXPECT_EQ(model.get_sticker('U', 0, 2), "#abcdef");

    // An empty map goes back to the local colours.
    w->set_custom_colors({});
    w->reset_cube();
    EXPECT_EQ(model.state, local);
}

TEST_F(RemoteCubeWidgetTest, a_bad_color_costs_only_its_face_and_the_puzzle_stays_shown) {
    auto w = make(3);
    const std::map<std::string, std::string> local = view_settings::cube_colors();
    w->set_custom_colors({{"U", "red"}, {"L", "#111111"}, {"F", "#222222"}, {"R", "<b>x</b>"},
                          {"B", "#333333"}, {"D", "#444444"}});
    EXPECT_FALSE(label(*w, "notice_label")->isVisibleTo(w.get()));
    EXPECT_TRUE(w->canvas()->isVisibleTo(w.get()));
    w->reset_cube();
    auto& model = w->cube_canvas()->model;
    EXPECT_EQ(model.get_sticker('U', 1, 1), local.at("U"));
    EXPECT_EQ(model.get_sticker('R', 0, 2), local.at("R"));
    EXPECT_EQ(model.get_sticker('L', 1, 1), "#111111");
    EXPECT_EQ(model.get_sticker('D', 2, 0), "#444444");

    // The puzzle keeps following the moves in the mixed scheme.
    w->apply_move("R");
    run_out(*w);
    EXPECT_EQ(model.get_sticker('U', 0, 2), "#222222");  // F's colour turned up
}

TEST_F(RemoteCubeWidgetTest, a_special_view_ignores_any_color_map) {
    auto w = make(-2);
    const auto solved = w->puzzle_canvas()->model().orientation_state();
    w->set_custom_colors({{"U", "bogus"}});
    EXPECT_FALSE(label(*w, "notice_label")->isVisibleTo(w.get()));
    w->set_custom_colors({{"U", "#123456"}});
    w->reset_cube();
    EXPECT_EQ(w->puzzle_canvas()->model().orientation_state(), solved);
}

TEST_F(RemoteCubeWidgetTest, time_label) {
    struct Case { std::int64_t ms; const char* text; const char* color; };
    constexpr Case cases[] = {
        {0, "0.000", "#55FF55"}, {5, "0.005", "#55FF55"}, {12345, "12.345", "#55FF55"},
        {600000, "600.000", "#55FF55"}, {-1, "DNF", "#FF5555"}, {-5000, "DNF", "#FF5555"},
    };
    auto w = make(3);
    QLabel* time = label(*w, "time_label");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        w->set_time(c.ms);
        EXPECT_EQ(time->text(), c.text);
        EXPECT_TRUE(time->styleSheet().contains(QLatin1String(c.color)));
        EXPECT_TRUE(time->styleSheet().contains(QLatin1String("bold")));
    }
    w->clear_time();
    EXPECT_TRUE(time->text().isEmpty());
    EXPECT_FALSE(time->styleSheet().contains(QLatin1String("color")));
}

TEST_F(RemoteCubeWidgetTest, names_and_statuses_are_plain_text) {
    auto w = make(3, QStringLiteral("<i>Rin</i>"));
    w->set_display_name(QStringLiteral("<b>Rin & Co</b>"));
    w->set_status(QStringLiteral("<a href='x'>ready</a>"));
    EXPECT_EQ(w->player_name(), "<i>Rin</i>");
    for (const char* name : {"name_label", "status_label", "time_label", "keyboard_label", "notice_label"})
        EXPECT_EQ(label(*w, name)->textFormat(), Qt::PlainText) << name;
    EXPECT_EQ(label(*w, "name_label")->text(), "<b>Rin & Co</b>");
}

TEST_F(RemoteCubeWidgetTest, keyboard_hint_only_while_the_setting_is_on) {
    auto w = make(3);
    QLabel* hint = label(*w, "keyboard_label");
    SettingsManager::instance().online_show_keyboard = false;
    w->show_keyboard_hint(QStringLiteral("R'"));
    EXPECT_TRUE(hint->text().isEmpty());

    SettingsManager::instance().online_show_keyboard = true;
    w->show_keyboard_hint(QStringLiteral("R'"));
    EXPECT_EQ(hint->text(), "R'");
    EXPECT_TRUE(QTest::qWaitFor([&] { return hint->text().isEmpty(); }, 3000));
}

TEST_F(RemoteCubeWidgetTest, the_first_hints_clearing_also_ends_a_later_hint) {
    SettingsManager::instance().online_show_keyboard = true;
    auto w = make(3);
    QLabel* hint = label(*w, "keyboard_label");
    QElapsedTimer since_first;
    since_first.start();
    w->show_keyboard_hint(QStringLiteral("U"));
    QTest::qWait(300);
    w->show_keyboard_hint(QStringLiteral("F2"));
    EXPECT_EQ(hint->text(), "F2");
    ASSERT_TRUE(QTest::qWaitFor([&] { return hint->text().isEmpty(); }, 3000));
    // Emptied by the first call's clearing at 500 ms, not by the second's at 800 ms.
    EXPECT_LT(since_first.elapsed(), 750);
}

TEST_F(RemoteCubeWidgetTest, replay_driving_stops_and_applies_without_turns) {
    auto w = make(3);
    for (const char* m : {"R", "U", "F"}) w->apply_move(m);
    clock.advance(RemoteCubeWidget::TICK_MS);
    w->_on_anim_tick();
    w->stop_animation();
    EXPECT_FALSE(busy(*w));
    EXPECT_FALSE(w->anim_timer_active());
    EXPECT_FALSE(w->cube_canvas()->anim_move);
    EXPECT_TRUE(w->cube_canvas()->model.is_solved());
    w->apply_moves_now({"D", "L2"});
    EXPECT_EQ(w->cube_canvas()->model.state, cube_after(3, {"D", "L2"}));
    EXPECT_FALSE(w->anim_timer_active());
}

}  // namespace
}  // namespace korvane
