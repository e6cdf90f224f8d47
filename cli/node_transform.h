// Placements as glTF's nodes hold them: a scale, then a rotation, then a translation. A
// placement that shears its axes (a scale that is not the same along every axis, turned
// afterwards) has no such form, and is carried by two nodes instead.
#pragma once

#include <array>

#include "viewing/vector_math.h"

struct NodeTransform {
    std::array<double, 3> translation = {0, 0, 0};
    std::array<double, 4> rotation = {0, 0, 0, 1};  // a unit quaternion: x, y, z, w
    std::array<double, 3> scale = {1, 1, 1};
};

// An affine placement as nodes: outer alone where the placement keeps its axes at right
// angles; where it shears them, outer and inside it inner, a rotation only, so that outer
// applied after inner is the placement (its singular value decomposition: inner turns the
// axes the placement stretches onto x, y and z, outer stretches and turns them into place).
struct NodePlacement {
    NodeTransform outer;
    NodeTransform inner;
    bool sheared = false;
};
NodePlacement PlacementAsNodes(const Matrix4& placement);

// The unit quaternion (x, y, z, w) of a rotation matrix, m[row][column].
std::array<double, 4> QuaternionOf(const double m[3][3]);

// The matrix of a node's transform, to place points by as a glTF reader does.
Matrix4 MatrixOf(const NodeTransform& transform);
