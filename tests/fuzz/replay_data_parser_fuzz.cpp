// Reconstruction text as pasted into the import: any bytes. Runs every entry
// point the import calls on them, in the order it calls them (the glued-move
// check, the repair, the parse and the stored-size check), and stops on a
// parsed move without text, which the store could not replay.
#include "core/clock.h"
#include "graphic/replay_data_parser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// A fixed wall time: the parser reads "today" from it.
class FixedClock final : public korvane::Clock {
public:
    std::int64_t now_ms() const override { return 0; }
    double wall_seconds() const override { return 1'700'000'000.0; }
};

void check(const std::optional<korvane::ParsedReplay>& replay) {
    if (!replay) return;
    for (const korvane::ParsedReplayMove& m : replay->moves) {
        if (m.move.empty()) __builtin_trap();
    }
    if (replay->moves.empty() && replay->total_time_ms <= 0) __builtin_trap();
    if (const auto refusal = korvane::ReplayDataParser::check_storable(*replay))
        (void)korvane::ReplayDataParser::refusal_message(*refusal);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FixedClock clock;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using korvane::ReplayDataParser;
    const auto pairs = ReplayDataParser::detect_concatenated_moves(text);
    check(ReplayDataParser::parse(text, clock));
    if (!pairs.empty()) check(ReplayDataParser::parse(ReplayDataParser::fix_concatenated_moves(text, pairs), clock));
    return 0;
}
