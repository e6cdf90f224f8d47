// Placements taken apart as glTF's nodes hold them: one node where the axes stay square, two
// where they shear, and either way the same placement once put back together.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cli/node_transform.h"

namespace {

Matrix4 Product(std::initializer_list<Matrix4> factors) {
    Matrix4 m;
    for (const Matrix4& f : factors) {
        m = m * f;
    }
    return m;
}

// outer applied after inner, in double, as a reader composes the two nodes.
void ExpectSamePlacement(const NodePlacement& nodes, const Matrix4& expected) {
    Matrix4 outer = MatrixOf(nodes.outer), inner = MatrixOf(nodes.inner);
    double largest = 0;
    for (float x : expected.m) {
        largest = std::max(largest, double(std::abs(x)));
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = c == 3 ? outer[r][3] : 0;
            for (int k = 0; k < 3; ++k) {
                sum += double(outer[r][k]) * inner[k][c];
            }
            // Each column to within a few float steps of its own size.
            double column = 0;
            for (int k = 0; k < 3; ++k) {
                column = std::max(column, double(std::abs(expected[k][c])));
            }
            EXPECT_NEAR(sum, expected[r][c], 4e-7 * (c == 3 ? largest : column))
                << "row " << r << " column " << c;
        }
    }
}

double Length(const std::array<double, 4>& q) {
    return std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
}

struct PlacementCase {
    const char* what;
    Matrix4 placement;
    bool sheared;
};

TEST(NodeTransform, EveryPlacementComesBackFromItsNodes) {
    const Matrix4 turn = AxisRotationMatrix(37, 1, 2, -0.5),
                  back = AxisRotationMatrix(-71, 0, 1, 1);
    const PlacementCase cases[] = {
        {"the identity", Matrix4(), false},
        {"a translation", TranslationMatrix(1.5f, -2, 3e5f), false},
        {"turned and scaled unevenly",
         Product({TranslationMatrix(1, 2, 3), turn, ScalingMatrix(0.4f, 0.4f, 0.7f)}), false},
        {"mirrored in y", Product({ScalingMatrix(1, -1, 1), turn}), false},
        {"a scale of nothing along z", Product({turn, ScalingMatrix(2, 3, 0)}), false},
        {"a scale of nothing along two axes", Product({turn, ScalingMatrix(0, 5, 0)}), false},
        {"nothing at all", ScalingMatrix(0, 0, 0), false},
        {"scaled unevenly, then turned", Product({ScalingMatrix(1, 1, 0.6f), turn}), true},
        {"scaled, turned, and scaled back",
         Product(
             {ScalingMatrix(2.5f, 2.5f, 1 / 0.7f), turn, ScalingMatrix(0.4f, 0.4f, 0.7f), back}),
         true},
        {"mirrored, sheared", Product({ScalingMatrix(-1, 2, 1), turn, ScalingMatrix(1, 1, 3)}),
         true},
        // A figure 1e-11 wide on one of height 1: a shear whose scales are 1e22 apart.
        {"sheared between tiny and huge",
         Product({ScalingMatrix(1e11f, 1e11f, 1), turn, ScalingMatrix(1e-11f, 1e-11f, 1)}), true},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        NodePlacement nodes = PlacementAsNodes(c.placement);
        EXPECT_EQ(nodes.sheared, c.sheared);
        EXPECT_NEAR(Length(nodes.outer.rotation), 1, 1e-12);
        EXPECT_NEAR(Length(nodes.inner.rotation), 1, 1e-12);
        // The inner node only turns.
        EXPECT_EQ(nodes.inner.translation, (std::array<double, 3>{0, 0, 0}));
        EXPECT_EQ(nodes.inner.scale, (std::array<double, 3>{1, 1, 1}));
        if (!c.sheared) {
            EXPECT_EQ(nodes.inner.rotation, (std::array<double, 4>{0, 0, 0, 1}));
        }
        ExpectSamePlacement(nodes, c.placement);
    }
}

TEST(NodeTransform, NodesReadAsTheirParts) {
    // 90 degrees about z, scaled 2, 3, 4 and moved: each number where glTF puts it.
    NodePlacement nodes = PlacementAsNodes(Product(
        {TranslationMatrix(5, 6, 7), AxisRotationMatrix(90, 0, 0, 1), ScalingMatrix(2, 3, 4)}));
    EXPECT_EQ(nodes.outer.translation, (std::array<double, 3>{5, 6, 7}));
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(nodes.outer.scale[k], 2 + k, 1e-6);
    }
    const double half = std::sqrt(0.5);
    const double expected[4] = {0, 0, half, half};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(nodes.outer.rotation[k], expected[k], 1e-7);
    }
    // A mirror is a negative scale, the rotation kept proper.
    NodePlacement mirror = PlacementAsNodes(ScalingMatrix(1, -1, 1));
    EXPECT_NEAR(mirror.outer.scale[0] * mirror.outer.scale[1] * mirror.outer.scale[2], -1, 1e-12);
    Matrix4 turned = MatrixOf(mirror.outer);
    EXPECT_NEAR(turned[1][1], -1, 1e-7);
}

}  // namespace
