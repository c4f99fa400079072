#pragma once

// Vector and 3x3 matrix helpers of the rigid-piece puzzles (Square-1, Skewb,
// Pyraminx). Model coordinates: x right, y up, z front. A matrix applies to a
// point as M·p; angles are right-handed about the axis, so a positive angle turns
// counter-clockwise as seen from the axis tip.

#include "core/geometry.h"

namespace korvane {

// Lengths below this count as zero: such an axis or column has no direction.
inline constexpr double RIGID_EPSILON = 1e-10;

inline Vec3 vec_add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 vec_sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 vec_scale(const Vec3& a, double f) { return {a.x * f, a.y * f, a.z * f}; }
inline double vec_dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 vec_cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double vec_length(const Vec3& a);

// The unit vector, or (0,0,0) for a vector shorter than RIGID_EPSILON.
Vec3 normalize_vector(const Vec3& v);

Mat3 identity_matrix();
// Rodrigues' formula about the normalised axis; an axis shorter than
// RIGID_EPSILON gives the identity.
Mat3 create_rotation_matrix(const Vec3& axis, double angle_rad);
// The same with the angle in degrees.
Mat3 rotation_matrix_deg(const Vec3& axis, double angle_deg);
// M·p; core's mat_mul_vec is the same with the arguments swapped.
Vec3 apply_matrix(const Vec3& point, const Mat3& matrix);
// a·b.
Mat3 multiply_matrices(const Mat3& a, const Mat3& b);
Mat3 transpose_matrix(const Mat3& m);
double determinant(const Mat3& m);
// Gram–Schmidt on the columns, so that a rotation that collected rounding errors
// is a rotation again: the first column normalised (identity when it has no
// length), the second made orthogonal to it and normalised (replaced by (0,1,0),
// or (1,0,0) when the first column points mostly along y, when nothing is left of
// it), the third the cross product of the first two.
Mat3 orthonormalize_matrix(const Mat3& m);
// Largest absolute difference of two matrices' elements.
double max_abs_difference(const Mat3& a, const Mat3& b);

}  // namespace korvane
