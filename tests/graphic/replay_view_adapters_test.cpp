#include "graphic/replay_view_adapters.h"

#include "core/settings_manager.h"
#include "graphic/replay_controller.h"
#include "support/temp_dir.h"
#include "support/test_clock.h"
#include "view3d/cube3d_canvas.h"
#include "view3d/puzzle3d_canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

class ReplayOnRealViews : public testing::Test {
protected:
    ReplayOnRealViews()
        : _settings(SettingsManager::reset_instance_for_tests(_dir.file("settings.json"))),
          cube_view(3, false),
          special_view("skewb", false),
          cube(&cube_view),
          special(&special_view),
          controller(&cube, clock) {
        controller.set_puzzle_canvas(&special);
        controller.set_anim_duration(0.05);
    }
    ~ReplayOnRealViews() override { SettingsManager::clear_instance_for_tests(); }

    static std::vector<ReplayEvent> moves(const std::vector<std::string>& solve) {
        std::vector<ReplayEvent> events{ReplayEvent{"log", "TIMER_START", 0, 0}};
        int t = 100;
        for (const std::string& m : solve) events.push_back(ReplayEvent{"move", m, t += 100, std::nullopt});
        return events;
    }
    // Steps through every event and lets each turn end.
    void step_to_end() {
        for (std::size_t i = 0; i < controller.events.size(); ++i) {
            controller.step_forward();
            clock.advance(60);
            controller._on_anim_tick();
        }
    }

    test::TempDataDir _dir;
    SettingsManager& _settings;
    test::TestClock clock;
    Cube3DCanvas cube_view;
    Puzzle3DCanvas special_view;
    CubeViewTarget cube;
    SpecialViewTarget special;
    ReplayController controller;
};

TEST_F(ReplayOnRealViews, a_cube_solve_ends_solved_by_jump_and_by_steps) {
    controller.load_replay_data("R U F2", moves({"F2", "U'", "R'"}));
    EXPECT_FALSE(cube_view.model.is_solved());
    controller.jump_to_end();
    EXPECT_TRUE(cube_view.model.is_solved());
    controller.reset_to_start();
    EXPECT_FALSE(cube_view.model.is_solved());
    step_to_end();
    EXPECT_TRUE(cube_view.model.is_solved());
    EXPECT_FALSE(cube_view.anim_move) << "the turn display ended";
    // Stepping back over every move returns to the scramble.
    for (int i = 0; i < 4; ++i) {
        controller.step_backward();
        clock.advance(60);
        controller._on_anim_tick();
    }
    NxNCubeModel scrambled(3);
    scrambled.apply_scramble("R U F2");
    EXPECT_EQ(cube_view.model.state, scrambled.state);
}

TEST_F(ReplayOnRealViews, special_puzzles_undo_their_scramble) {
    struct Case {
        const char* type;
        const char* scramble;
        std::vector<std::string> solve;
        std::optional<std::string> notation;
    };
    const std::vector<Case> cases = {
        {"skewb", "R U", {"U'", "R'"}, "wca"},
        {"pyraminx", "U R' l", {"l'", "R", "U'"}, std::nullopt},
        {"square1", "(1,0)/(-3,2)/", {"/", "(3,-2)", "/", "(-1,0)"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        special_view.set_puzzle_type(c.type);
        controller.set_puzzle_type(c.type);
        controller.replay_notation_mode = c.notation;
        controller.load_replay_data(c.scramble, moves(c.solve));
        ASSERT_FALSE(special_view.is_solved());
        step_to_end();
        EXPECT_TRUE(special_view.is_solved());
        EXPECT_FALSE(special_view.anim_active());
        controller.reset_to_start();
        EXPECT_FALSE(special_view.is_solved());
        controller.jump_to_end();
        EXPECT_TRUE(special_view.is_solved());
    }
}

}  // namespace
}  // namespace korvane
