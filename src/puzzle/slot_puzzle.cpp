#include "puzzle/slot_puzzle.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace korvane {

namespace {

// Pieces turn through exact group members, so positions agree far closer than this; distinct
// slots and places lie at least a few tenths apart.
constexpr double SAME_POINT = 1e-4;

bool same_point(const Vec3& a, const Vec3& b) { return vec_length(vec_sub(a, b)) < SAME_POINT; }

std::vector<std::size_t> sticker_faces(const RigidPiece& piece) {
    std::vector<std::size_t> out;
    for (std::size_t f = 0; f < piece.faces_indices.size(); ++f) {
        if (piece.face_color(f) != DARK_FACE_COLOR) out.push_back(f);
    }
    return out;
}

// The points in counter-clockwise order around `axis` as seen from its tip, starting with the first.
std::vector<Vec3> counter_clockwise(std::vector<Vec3> points, const Vec3& axis) {
    if (points.size() < 3) return points;
    const Vec3 a = normalize_vector(axis);
    auto flat = [&](const Vec3& p) { return vec_sub(p, vec_scale(a, vec_dot(p, a))); };
    const Vec3 first = flat(points.front());
    auto angle = [&](const Vec3& p) {
        const Vec3 v = flat(p);
        double t = std::atan2(vec_dot(a, vec_cross(first, v)), vec_dot(first, v));
        if (t < -1e-9) t += 2.0 * std::numbers::pi;
        return t;
    };
    std::stable_sort(points.begin() + 1, points.end(),
                     [&](const Vec3& p, const Vec3& q) { return angle(p) < angle(q); });
    return points;
}

}  // namespace

SlotPuzzle SlotPuzzle::derive(const RigidPuzzleModel& solved, std::vector<SlotOrbit> orbits,
                              std::vector<std::string> moves, RigidPuzzleModel::NotationMode notation) {
    SlotPuzzle p;
    p._orbits = std::move(orbits);
    const auto& pieces = solved.pieces();
    for (const SlotOrbit& orbit : p._orbits) {
        std::vector<SlotGeometry> geometry;
        std::vector<std::size_t> reference;
        int twists = -1;
        for (int index : orbit.pieces) {
            const RigidPiece& piece = pieces.at(static_cast<std::size_t>(index));
            SlotGeometry g;
            g.center = piece.center();
            const std::vector<std::size_t> faces = sticker_faces(piece);
            std::vector<Vec3> places;
            for (std::size_t f : faces) places.push_back(piece.face_center(f));
            g.places = counter_clockwise(places, g.center);
            if (g.places.empty()) throw std::logic_error("slot puzzle: a piece without stickers");
            if (twists >= 0 && twists != static_cast<int>(g.places.size()))
                throw std::logic_error("slot puzzle: an orbit mixes pieces of different sticker counts");
            twists = static_cast<int>(g.places.size());
            // The face that shows at place 0 at home is the piece's reference sticker.
            std::size_t ref = faces.front();
            for (std::size_t f : faces) {
                if (same_point(piece.face_center(f), g.places.front())) ref = f;
            }
            reference.push_back(ref);
            geometry.push_back(std::move(g));
        }
        p._twists.push_back(std::max(twists, 1));
        p._slots.push_back(std::move(geometry));
        p._reference_face.push_back(std::move(reference));
    }

    p._move_names = std::move(moves);
    for (const std::string& name : p._move_names) {
        std::unique_ptr<RigidPuzzleModel> model = solved.clone();
        model->apply_move(name, notation);
        std::optional<SlotState> effect = p.read(*model);
        if (!effect) throw std::logic_error("slot puzzle: move '" + name + "' leaves a piece outside every slot");
        p._moves.push_back(std::move(*effect));
    }
    const SlotState home = p.solved();
    for (std::size_t m = 0; m < p._moves.size(); ++m) {
        std::optional<std::size_t> inverse;
        for (std::size_t n = 0; n < p._moves.size() && !inverse; ++n) {
            if (p.multiply(p._moves[m], p._moves[n]) == home) inverse = n;
        }
        p._inverses.push_back(inverse);
    }
    return p;
}

std::optional<std::size_t> SlotPuzzle::find_move(std::string_view name) const {
    for (std::size_t m = 0; m < _move_names.size(); ++m) {
        if (_move_names[m] == name) return m;
    }
    return std::nullopt;
}

SlotState SlotPuzzle::solved() const {
    SlotState s;
    for (const SlotOrbit& orbit : _orbits) {
        std::vector<std::uint8_t> piece(orbit.pieces.size());
        for (std::size_t i = 0; i < piece.size(); ++i) piece[i] = static_cast<std::uint8_t>(i);
        s.piece.push_back(std::move(piece));
        s.twist.emplace_back(orbit.pieces.size(), 0);
    }
    return s;
}

SlotState SlotPuzzle::multiply(const SlotState& first, const SlotState& second) const {
    SlotState out = first;
    for (std::size_t o = 0; o < _orbits.size(); ++o) {
        const int n = _twists[o];
        for (std::size_t s = 0; s < _orbits[o].pieces.size(); ++s) {
            const std::uint8_t from = second.piece[o][s];
            out.piece[o][s] = first.piece[o][from];
            out.twist[o][s] = static_cast<std::uint8_t>((first.twist[o][from] + second.twist[o][s]) % n);
        }
    }
    return out;
}

std::optional<SlotState> SlotPuzzle::read(const RigidPuzzleModel& model) const {
    const auto& pieces = model.pieces();
    SlotState out = solved();
    for (std::size_t o = 0; o < _orbits.size(); ++o) {
        std::vector<char> filled(_orbits[o].pieces.size(), 0);
        for (std::size_t i = 0; i < _orbits[o].pieces.size(); ++i) {
            const std::size_t index = static_cast<std::size_t>(_orbits[o].pieces[i]);
            if (index >= pieces.size()) return std::nullopt;
            const RigidPiece& piece = pieces[index];
            const Vec3 at = piece.center();
            std::size_t slot = 0;
            while (slot < _slots[o].size() && !same_point(at, _slots[o][slot].center)) ++slot;
            if (slot == _slots[o].size() || filled[slot]) return std::nullopt;
            filled[slot] = 1;
            const Vec3 sticker = piece.face_center(_reference_face[o][i]);
            const std::vector<Vec3>& places = _slots[o][slot].places;
            std::size_t twist = 0;
            while (twist < places.size() && !same_point(sticker, places[twist])) ++twist;
            if (twist == places.size()) return std::nullopt;
            out.piece[o][slot] = static_cast<std::uint8_t>(i);
            out.twist[o][slot] = static_cast<std::uint8_t>(_twists[o] == 1 ? 0 : twist);
        }
    }
    return out;
}

}  // namespace korvane
