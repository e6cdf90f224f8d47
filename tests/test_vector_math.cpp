// The vector and matrix types: products, factories, normalisation and exact comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "viewing/vector_math.h"

namespace {

const float kPi = 3.14159265f;

// The tolerance takes up float rounding: the cosine of kPi / 2 comes out near -4e-8, not 0.
void ExpectNear(Vector3 actual, Vector3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
    EXPECT_NEAR(actual.z, expected.z, 1e-6);
}

// Matrices multiply column vectors from the left, and turns are right-handed: a quarter turn about
// Y takes +X to -Z. A Vector3 is moved by a translation, as a point with w of 1 would be.
TEST(VectorMath, PointProducts) {
    struct Case {
        Matrix4 matrix;
        Vector3 point, expected;
    } cases[] = {
        {RotationYMatrix(kPi / 2), {1, 0, 0}, {0, 0, -1}},
        {RotationXMatrix(kPi / 2), {0, 1, 0}, {0, 0, 1}},
        {TranslationMatrix(1, 2, 3), {0, 0, 0}, {1, 2, 3}},
        {TranslationMatrix(Vector3(1, 2, 3)), {1, 1, 1}, {2, 3, 4}},
        {DiagonalMatrix(2), {1, 1, 1}, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        ExpectNear(c.matrix * c.point, c.expected);
    }
}

// A translation is scaled by w, so a vector with w of 0 stays put.
TEST(VectorMath, HomogeneousProductsUseW) {
    Matrix4 t = TranslationMatrix(1, 2, 3);
    Vector4 direction = t * Vector4(0, 0, 0, 0);
    Vector4 point = t * Vector4(0, 0, 0, 1);
    // DiagonalMatrix fills all four diagonal places, so w doubles too. The Vector3 product above
    // still gives 2, so it does not divide by w.
    Vector4 scaled = DiagonalMatrix(2) * Vector4(1, 1, 1, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(direction[i], 0);
        EXPECT_EQ(scaled[i], 2);
    }
    EXPECT_EQ(point.x, 1);
    EXPECT_EQ(point.y, 2);
    EXPECT_EQ(point.z, 3);
    EXPECT_EQ(point.w, 1);
}

TEST(VectorMath, TransposeAndRowAccess) {
    // The arguments fill the matrix row by row: row 2 starts at 9, which puts 10 at m[2][1] and 5
    // at t[0][1].
    Matrix4 m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    Matrix4 t = m.Transposed();
    EXPECT_EQ(t[0][0], 1);
    EXPECT_EQ(t[0][1], 5);
    EXPECT_EQ(t[0][2], 9);
    EXPECT_EQ(t[0][3], 13);
    EXPECT_EQ(m[2][1], 10);
    // A default matrix is the identity; flat index 5 is row 1, column 1, on the diagonal.
    EXPECT_EQ(Matrix4().m[5], 1);
    EXPECT_EQ(Matrix4().m[1], 0);
}

TEST(VectorMath, CrossLengthAndNormalize) {
    EXPECT_EQ(Cross({1, 0, 0}, {0, 1, 0}), Vector3(0, 0, 1));
    Vector3 a(2, -3, 5);
    // Exact zero is fair here, since each component subtracts two equal products.
    EXPECT_TRUE(Cross(a, a).IsZero());

    Vector3 v(3, 4, 0);
    EXPECT_EQ(v.LengthSquared(), 25);
    v.Normalize();
    ExpectNear(v, {0.6f, 0.8f, 0});

    Vector3 d(2, 4, 6);
    d /= 2;
    ExpectNear(d, {1, 2, 3});
    ExpectNear(Vector3(1, 2, 3) * 0.5, {0.5f, 1, 1.5f});
    ExpectNear(2.0 * Vector3(1, 2, 3) - Vector3(1, 1, 1), {1, 3, 5});
}

TEST(VectorMath, ComparisonsAreExact) {
    // Negative zero equals zero as a float though its bits differ, so a bytewise comparison would
    // fail here.
    Vector3 negativeZero(-0.0f, 0, 0);
    EXPECT_TRUE(negativeZero.IsZero());
    EXPECT_EQ(negativeZero, Vector3(0, 0, 0));

    // NaN differs even from itself, so one such component makes the whole vector unequal to
    // itself.
    Vector3 nan(std::numeric_limits<float>::quiet_NaN(), 0, 0);
    EXPECT_FALSE(nan.IsZero());
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);

    Vector3 v(1, 2, 3);
    v[1] = 7;
    EXPECT_EQ(v.y, 7);
    v.SetZero();
    EXPECT_TRUE(v.IsZero());
    // A difference of 1e-7 counts here, though ExpectNear would let it pass.
    EXPECT_NE(Vector3(1, 0, 0), Vector3(1, 0, 1e-7f));
}

}  // namespace
