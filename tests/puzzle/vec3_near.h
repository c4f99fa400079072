/*
 * Lets a test compare two vectors within a tolerance, reporting each coordinate that differs
 * without stopping the test.
 */
#pragma once

#include "core/geometry.h"

#include <gtest/gtest.h>

namespace korvane::test {

// Each coordinate within tol.
inline void expect_near(const Vec3& got, const Vec3& want, double tol = 1e-12) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

}  // namespace korvane::test
