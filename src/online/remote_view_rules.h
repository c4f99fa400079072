#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

// The rules of a remote player's view that need no widget: how long a queued turn
// takes, when a backlog is applied at once, and which sizes and colours coming from
// another player can be shown at all.
struct RemoteViewRules {
    // Base turn times outside what the puzzle settings allow (a hand-edited file)
    // are brought into this range, so a turn never divides by zero or lasts minutes.
    static constexpr double MIN_BASE_SECONDS = 0.01;
    static constexpr double MAX_BASE_SECONDS = 1.0;
    static constexpr double FALLBACK_BASE_SECONDS = 0.08;

    // More waiting moves than this are applied at once when the next turn would
    // start: a view that fell this far behind catches up instead of lagging for good.
    static constexpr std::size_t CATCH_UP_WAITING = 200;

    // The base turn time brought into range; not a number gives the fallback.
    static double sane_base_seconds(double seconds);
    // The time of a turn with `waiting` moves still queued behind it: more than 3
    // gives max(0.02, 0.3 x base), 2 or 3 gives max(0.05, 0.5 x base), else the base.
    static double turn_seconds(double base_seconds, std::size_t waiting);
    // How far a turn is after elapsed_ms, from 0 to 1 (1 for a turn without time).
    static double turn_progress(std::int64_t elapsed_ms, double turn_seconds);
    static bool should_catch_up(std::size_t waiting) { return waiting > CATCH_UP_WAITING; }

    // A cube-size code the views can show: 2..7, -1, -2, -3.
    static bool is_showable_size(long long cube_size);
    // "#RRGGBB" with hexadecimal digits of either case.
    static bool is_color_text(const std::string& text);
    // The face colours of another player's cube, kept only for the six faces
    // U L F R B D (other keys are never drawn). A face whose colour is not "#RRGGBB"
    // takes the colour that `local` (the user's own scheme) gives it, so one bad entry
    // costs that face its colour, not the whole view; its letter is added to `replaced`.
    // A face that neither map colours well is left out (drawn as a missing face).
    static std::map<std::string, std::string> usable_face_colors(const std::map<std::string, std::string>& colors,
                                                                 const std::map<std::string, std::string>& local,
                                                                 std::vector<std::string>* replaced = nullptr);
};

}  // namespace korvane
