// The triangles GL is given for each primitive, made without GL: GLU's sphere, cylinder and
// disk as GLU tessellates them (texture coordinates on, normals smooth), the box's quads and
// the strips, each broken into triangles as Mesa breaks quads and strips.
#pragma once

#include <cstdint>
#include <vector>

#include "viewing/vector_math.h"

struct MeshVertex {
    Vector3 position, normal;
};

// Triangles as GL receives them: each vertex once, as GL is given it, and three corners a
// triangle, in order, each the index of its vertex.
struct Triangles {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> corners;

    uint32_t Add(const MeshVertex& vertex) {
        vertices.push_back(vertex);
        return uint32_t(vertices.size() - 1);
    }
    void Reserve(size_t moreVertices, size_t moreTriangles) {
        vertices.reserve(vertices.size() + moreVertices);
        corners.reserve(corners.size() + 3 * moreTriangles);
    }
};

// The unit cube's faces, each counter-clockwise seen from outside, with its normal.
struct BoxFace {
    double normal[3];
    double corners[4][3];
};
extern const BoxFace kBoxFaces[6];

// gluSphere: stacks from +z down to -z, slices about z starting at +y.
void AddSphere(double radius, int slices, int stacks, Triangles* triangles);
// gluCylinder: along +z from the bottom radius at 0 to the top radius at height, open.
void AddCylinder(double bottomRadius, double topRadius, double height, int slices, int stacks,
                 Triangles* triangles);
// gluDisk with no hole, in the plane z = 0, facing +z, or -z when facingDown (GLU_INSIDE).
void AddDisk(double radius, int slices, int loops, bool facingDown, Triangles* triangles);
// The unit cube's six quads.
void AddUnitBox(Triangles* triangles);
// One triangle with one normal for its corners.
void AddTriangle(const Vector3 corners[3], Vector3 normal, Triangles* triangles);
// A GL_TRIANGLE_STRIP of pairs lower[i], upper[i], each pair with normals[i].
void AddTriangleStrip(const Vector3* lower, const Vector3* upper, const Vector3* normals, int pairs,
                      Triangles* triangles);
