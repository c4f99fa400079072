#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// An NxNxN cube's stickers: 6·n·n colour texts (#RRGGBB), faces in the order
// U, L, F, R, B, D, each face row by row as seen from outside on the standard net.
using StickerState = std::vector<std::string>;

// Face letter ("U", "L", ...) to colour text.
using ColorMap = std::map<std::string, std::string>;

// What one cube token means. `base_face` is 0 when the token is no move.
struct ParsedMove {
    static constexpr int DEPTH_SLICE = 0;         // M, E, S
    static constexpr int DEPTH_INNER = -1;        // m, e, s: every inner layer
    static constexpr int DEPTH_RANGE = -2;        // "2-3r": layers range_first..range_last
    static constexpr int DEPTH_ROTATION = -999;   // x, y, z

    char base_face = 0;  // U D L R F B, M E S, x y z; the face of a layer range
    bool is_wide = false;
    int depth = 0;
    int turn_count = 0;  // 1, 2, -2 (a half turn written with a prime), 3
    int range_first = 0;  // layer range only
    int range_last = 0;

    bool is_move() const { return base_face != 0; }
    bool is_range() const { return is_move() && depth == DEPTH_RANGE; }
    friend bool operator==(const ParsedMove&, const ParsedMove&) = default;
};

// One layer that a move turns: layer `layer` (1 = the face itself) of `face`,
// `quarter_turns` (1..3) clockwise as seen from outside that face.
struct LayerTurn {
    char face = 'U';
    int layer = 1;
    int quarter_turns = 1;
    friend bool operator==(const LayerTurn&, const LayerTurn&) = default;
};

// The logical state of an NxNxN cube (2..7) and its move notation. Draws
// nothing, owns no thread and never reads the settings: colours come from the
// caller's colour map.
class NxNCubeModel {
public:
    static constexpr std::array<char, 6> FACE_ORDER = {'U', 'L', 'F', 'R', 'B', 'D'};
    static constexpr int MIN_SIZE = 2;
    static constexpr int MAX_SIZE = 7;
    // Given to a face that the colour map lacks.
    static constexpr const char* MISSING_FACE_COLOR = "#808080";

    // Throws std::invalid_argument for a size outside 2..7.
    explicit NxNCubeModel(int size = 3);
    NxNCubeModel(int size, const ColorMap& colors);

    // Index of a face letter in FACE_ORDER, or -1.
    static int face_index(char face);
    // U #FFFFFF, L #FFA500, F #00FF00, R #FF0000, B #0000FF, D #FFFF00.
    static const ColorMap& default_colors();

    // Solved state; an empty map means the default colours.
    void reset(const ColorMap& colors = {});

    int get_face_offset(char face) const;
    const std::string& get_sticker(char face, int row, int col) const;
    void set_sticker(char face, int row, int col, const std::string& color);
    std::vector<std::string> get_face_state(char face) const;

    static ParsedMove parse_move(std::string_view token);
    // The layers a parsed move turns on a cube of size n, by the layer rule
    // that holds for every size. The 3D view animates exactly these.
    static std::vector<LayerTurn> layer_turns(const ParsedMove& move, int n);

    // A token that is no move changes nothing.
    void apply_move(std::string_view token);
    void apply_parsed_move(const ParsedMove& move);
    // Same result as apply_move; always goes through the layer rule, also on
    // the 3x3x3 where apply_move uses fixed index tables.
    void apply_move_by_layers(std::string_view token);
    // Splits glued text ("R2U'") and applies each move in order.
    void apply_scramble(std::string_view text);

    // The moves of a scramble text: cut at white space, then into moves
    // (digits, a letter, "w", "2"/"3", a prime, "2"; or a whole layer range).
    static std::vector<std::string> _split_moves(std::string_view text);
    // The inverse token, or "" for a token that is no move.
    static std::string invert_move(std::string_view token);
    // Moves in reverse order, each inverted, joined by single blanks; text
    // that is no move is dropped.
    static std::string get_reverse_scramble(std::string_view text);

    bool is_solved() const;

    int size = 3;
    int n = 3;
    StickerState state;

private:
    void _turn_layer(char face, int layer, int quarter_turns);
    void _apply_cube3(const ParsedMove& move);
    void _apply_general(const ParsedMove& move);
};

}  // namespace korvane
