// The figure as a mesh: one part a primitive, in the scene's own frame, with the triangles
// the window draws, each part's vertices shared and its colours kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drawing/tessellation.h"
#include "viewing/vector_math.h"

// A part's material: what it colours ("body"), and its colours.
struct MeshMaterial {
    std::string name;
    Vector3 ambient, diffuse;
};

struct MeshPart {
    std::string name;
    MeshMaterial material;
    // Each vertex once: a position and its unit normal.
    std::vector<Vector3> positions, normals;
    // Three a triangle, counter-clockwise seen from the side its normals face.
    std::vector<uint32_t> indices;
};

// The unit normal of the triangle a, b, c, the side it winds counter-clockwise round, or
// false where it has no area to face from. In double precision, so that a triangle too
// small for a float's squares still has one.
bool FaceNormal(Vector3 a, Vector3 b, Vector3 c, Vector3* normal);

class FigureMesh {
  public:
    // The transform of what is added next, kept as GL keeps its modelview: a stack of
    // single-precision matrices, each new transform applied before those already on it. A
    // pop with nothing pushed throws std::logic_error.
    void PushTransform();
    void PopTransform();
    void Transform(const Matrix4& transform);
    const Matrix4& CurrentTransform() const { return transforms.back(); }

    // Adds the triangles, given in the part's own frame, as a part placed by the current
    // transform. A triangle with two corners at one point is left out, as is a part left
    // with none.
    void AddPart(const std::string& name, const MeshMaterial& material, const Triangles& triangles);

    const std::vector<MeshPart>& Parts() const { return parts; }
    size_t TriangleCount() const;

  private:
    std::vector<Matrix4> transforms{Matrix4()};
    std::vector<MeshPart> parts;
};
