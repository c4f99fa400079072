#pragma once

#include "core/geometry.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane {

// A finite group of rotations: every orientation that a puzzle's pieces can reach
// (24 for the Skewb and the Square-1, 12 for the Pyraminx). Element 0 is the
// identity. Products come from a table, so a piece turned a million times still
// holds one of these matrices exactly: no rounding error builds up, and two
// pieces turned alike hold bit-equal rotations.
class RotationGroup {
public:
    // Everything the generators reach. Throws std::invalid_argument when a
    // generator is no rotation or the closure grows past max_size (an angle that
    // belongs to no finite group).
    static RotationGroup generate(const std::vector<Mat3>& generators, std::size_t max_size = 64);

    std::size_t size() const { return _elements.size(); }
    const Mat3& element(int index) const { return _elements[static_cast<std::size_t>(index)]; }
    const std::vector<Mat3>& elements() const { return _elements; }

    // The index of element(a)·element(b).
    int product(int a, int b) const { return _product[static_cast<std::size_t>(a) * size() + static_cast<std::size_t>(b)]; }
    int inverse(int a) const { return _inverse[static_cast<std::size_t>(a)]; }
    // The element that matches m within tolerance in every entry, or -1.
    int find(const Mat3& m, double tolerance = 1e-6) const;

private:
    std::vector<Mat3> _elements;
    std::vector<std::uint8_t> _product;
    std::vector<std::uint8_t> _inverse;
};

}  // namespace korvane
