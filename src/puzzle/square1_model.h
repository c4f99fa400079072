#pragma once

#include "puzzle/rigid_puzzle_model.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// The Square-1 as 18 rigid pieces: the top layer (indices 0..7, for each of four
// steps an edge wedge and then a corner kite), the bottom layer (8..15, the same
// order) and the right and left halves of the middle layer (16, 17). It reads
// "(t,b)" layer turns in 30-degree steps and the slice "/", which it refuses while
// a piece straddles the slice plane x = 0; x, y and z turn the whole puzzle by half
// turns. Angles around the vertical axis are atan2(z, x) in degrees, 0..360.
class Square1Model final : public RigidPuzzleModel {
public:
    static constexpr int PIECE_COUNT = 18;
    static constexpr int RIGHT_MIDDLE = 16;
    static constexpr int LEFT_MIDDLE = 17;

    enum class Layer { TOP, MIDDLE, BOTTOM };
    // Where a piece stands: its layer, the angle of its centre and the angle it
    // spans (30 for an edge, 60 for a corner, 0 in the middle layer).
    struct PieceShape {
        Layer layer = Layer::MIDDLE;
        double angle = 0.0;
        double width = 0.0;
    };
    // A layer turn "(t,b)": t steps of the top, b of the bottom.
    struct LayerTurn {
        int top = 0;
        int bottom = 0;
        friend bool operator==(const LayerTurn&, const LayerTurn&) = default;
    };

    // Null settings: the fixed defaults.
    explicit Square1Model(std::shared_ptr<const RigidPuzzleSettings> settings = nullptr);

    std::unique_ptr<RigidPuzzleModel> clone() const override;
    std::string_view puzzle_type() const override { return "square1"; }

    void reset() override;
    // Nothing for a move that is_move_valid refuses; a pair with both amounts
    // non-zero turns the top and then the bottom.
    void apply_move(std::string_view move, NotationMode notation = std::nullopt) override;
    // A pair with both amounts non-zero describes its top turn only; see animation_steps.
    std::optional<MoveAnimation> get_move_animation(std::string_view move,
                                                    NotationMode notation = std::nullopt) const override;
    // "(t,b)" with both amounts non-zero gives "(t,0)" and "(0,b)".
    std::vector<std::string> animation_steps(std::string_view move, NotationMode notation = std::nullopt) const override;
    // Every rotation equal to piece 0's within 0.05: solved in any whole-puzzle orientation.
    bool is_solved() const override;
    // Reads "(t,b)" pairs and slashes and skips everything else; each slash that
    // the shape forbids at its point is skipped.
    void apply_scramble(std::string_view text) override;
    void mask_faces(std::string_view directions, std::string_view mask_color = DEFAULT_MASK_COLOR) override;
    // The nine half-turn rotations are valid and other texts beginning with x, y or
    // z are not; "/" and "/'" are valid when the slice is; anything else is valid
    // (and may still be no move).
    bool is_move_valid(std::string_view move) const override;

    // The turns of a scramble text as the replay of a stored solve makes them: "/" and
    // "(t,b)" without blanks, from "(1,0)/(-3,2)/" and "1,0/-3,2" alike; a pair whose
    // amounts are not whole numbers gives nothing, anything else is skipped, and a turn
    // of both layers stays one token.
    static std::vector<std::string> scramble_turns(std::string_view text);
    // The puzzle a solve is made on: solved, held by `hold` (blank-separated
    // whole-puzzle turns: the views' starting rotation, "z" in a battle), then turned by
    // the scramble's turns, a slice the shape blocks skipped. Which later slice is
    // possible is is_move_valid's answer on it: Edit Mode's check, the live view and
    // the battle judge start here and ask the same, so a solve one accepts the others
    // replay alike.
    void start_solve(std::string_view hold, std::string_view scramble);

    // No top or bottom piece crosses the slice plane (angles 90 and 270, 1 degree
    // of tolerance).
    bool is_slice_valid() const;
    std::vector<PieceShape> get_current_state() const;

    // Whether no piece of layer (TOP or BOTTOM) in shapes would cross the slice
    // plane after the layer turned by amount steps of the notation ("(amount,0)"
    // for the top, "(0,amount)" for the bottom). The scramble generator uses it to
    // choose turns that a real puzzle can slice after.
    static bool layer_allows_slice(const std::vector<PieceShape>& shapes, Layer layer, int amount);
    // The two amounts of a move that begins with "(", read from the text between
    // its first and last character: at least two comma-separated integers, blanks
    // around them allowed. Nothing when the text does not read so.
    static std::optional<LayerTurn> parse_layer_turn(std::string_view move);
    // The 24 orientations a Square-1 piece can take: turns about y by multiples of
    // 30 degrees and half turns about the horizontal axes between them.
    static const std::shared_ptr<const RotationGroup>& group();

private:
    std::optional<MoveAnimation> _layer_animation(Layer layer, int amount) const;
    // The right half of all three layers turned by a half turn about x.
    std::optional<MoveAnimation> _slice_animation(bool prime) const;
};

}  // namespace korvane
