// NxN move text as typed or imported: any bytes. The first byte picks the size (2 to 7),
// the rest is a scramble. Checks that the fixed 3x3x3 tables and the general layer rule turn
// the same stickers, and that the reverse scramble returns the cube to solved.
#include "puzzle/nxn_cube_model.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int n = 2 + data[0] % 6;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    korvane::NxNCubeModel by_tables(n);
    korvane::NxNCubeModel by_layers(n);
    for (const std::string& move : korvane::NxNCubeModel::_split_moves(text)) {
        const korvane::ParsedMove parsed = korvane::NxNCubeModel::parse_move(move);
        for (const korvane::LayerTurn& turn : korvane::NxNCubeModel::layer_turns(parsed, n))
            if (turn.layer < 1 || turn.layer > n || turn.quarter_turns < 1 || turn.quarter_turns > 3) __builtin_trap();
        by_tables.apply_move(move);
        by_layers.apply_move_by_layers(move);
        if (by_tables.state != by_layers.state) __builtin_trap();
    }
    korvane::NxNCubeModel scrambled(n);
    scrambled.apply_scramble(text);
    if (scrambled.state != by_tables.state) __builtin_trap();
    scrambled.apply_scramble(korvane::NxNCubeModel::get_reverse_scramble(text));
    if (!scrambled.is_solved()) __builtin_trap();
    return 0;
}
