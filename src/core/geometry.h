#pragma once

#include <array>

namespace korvane {

// Shared geometry of the 3D views.
struct Vec3 {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    friend bool operator==(const Vec3&, const Vec3&) = default;
};
using Mat3 = std::array<std::array<double, 3>, 3>;

Vec3 mat_mul_vec(const Mat3& matrix, const Vec3& vector);

}  // namespace korvane
