#pragma once

#include "puzzle/rigid_puzzle_model.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A group of pieces that trade places among themselves: the Skewb's corners, the Pyraminx's
// edges. Slot i is where pieces[i] (a model piece index) stands when the puzzle is solved.
struct SlotOrbit {
    std::vector<int> pieces;
};

// Where every piece of a slot puzzle stands: per orbit, the piece in each slot (its index in the
// orbit, so piece s belongs in slot s) and its twist there (0 .. twists - 1). Read as a move, the
// same record says which slot's piece the move brings into each slot and by how much it twists it.
struct SlotState {
    std::vector<std::vector<std::uint8_t>> piece;
    std::vector<std::vector<std::uint8_t>> twist;
    friend bool operator==(const SlotState&, const SlotState&) = default;
};

// A rigid-piece puzzle seen as pieces in slots, read off one of its models: the slots and the
// sticker places of each are where the solved model has them, and every move is what the model
// does with it, so the notation of a solver built on this matches the model by construction.
//
// A piece's twist at a slot says which of the slot's sticker places shows the piece's reference
// sticker. The places of a slot are taken counter-clockwise around the slot as seen from
// outside, so a turn that carries a piece from one slot to another adds the same twist whatever
// the piece, and twists add up modulo the sticker count of the orbit's pieces.
class SlotPuzzle {
public:
    // `solved` is a solved model (never changed); `moves` are move texts it knows, applied in
    // `notation`. Throws std::logic_error when a move leaves a piece outside every slot, which
    // would mean the orbits do not fit the model.
    static SlotPuzzle derive(const RigidPuzzleModel& solved, std::vector<SlotOrbit> orbits,
                             std::vector<std::string> moves, RigidPuzzleModel::NotationMode notation = std::nullopt);

    std::size_t orbit_count() const { return _orbits.size(); }
    std::size_t slot_count(std::size_t orbit) const { return _orbits[orbit].pieces.size(); }
    // How many twists a piece of the orbit can take: its sticker count (1 for the Skewb's centres,
    // whose single sticker shows no twist).
    int twists(std::size_t orbit) const { return _twists[orbit]; }

    std::size_t move_count() const { return _move_names.size(); }
    const std::string& move_name(std::size_t move) const { return _move_names[move]; }
    // The move of a text, or nothing.
    std::optional<std::size_t> find_move(std::string_view name) const;
    const SlotState& move(std::size_t move) const { return _moves[move]; }
    // The move that undoes a move, or nothing when none of the moves does.
    std::optional<std::size_t> inverse(std::size_t move) const { return _inverses[move]; }

    SlotState solved() const;
    // first, then second.
    SlotState multiply(const SlotState& first, const SlotState& second) const;
    SlotState apply(const SlotState& state, std::size_t move) const { return multiply(state, _moves[move]); }

    // The state a model shows (any model of the same puzzle); nothing when a piece stands in no
    // slot, as after a whole-puzzle turn.
    std::optional<SlotState> read(const RigidPuzzleModel& model) const;

private:
    struct SlotGeometry {
        Vec3 center;
        std::vector<Vec3> places;  // sticker places, counter-clockwise from outside
    };

    std::vector<SlotOrbit> _orbits;
    std::vector<int> _twists;
    std::vector<std::vector<SlotGeometry>> _slots;  // [orbit][slot]
    // Per orbit and piece: the face that shows its reference sticker (at place 0 of its home).
    std::vector<std::vector<std::size_t>> _reference_face;
    std::vector<std::string> _move_names;
    std::vector<SlotState> _moves;
    std::vector<std::optional<std::size_t>> _inverses;
};

}  // namespace korvane
