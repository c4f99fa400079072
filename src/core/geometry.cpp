/*
 * Multiplies a matrix, stored row by row, with a column vector.
 */
#include "core/geometry.h"

namespace korvane {

Vec3 mat_mul_vec(const Mat3& m, const Vec3& v) {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

}  // namespace korvane
