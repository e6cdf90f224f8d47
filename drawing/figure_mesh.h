// The figure as a mesh: one part a primitive, in the scene's own frame, with the triangles
// the window draws, each part's vertices shared and its colours kept; and the same parts as
// a tree that follows the figure's joints, each part in its own frame.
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

// A part's surface in its own frame, as its primitive made it: every vertex the primitive
// gave, with a unit normal, and every triangle, two corners at one point included (they
// show nothing), each counter-clockwise seen from the side its normals face. Two frames of
// one primitive at one quality have the same vertices and triangles however they are posed.
struct MeshShape {
    const char* kind = "";  // what made it: "sphere", "box", "cylinder", ...
    std::vector<Vector3> positions, normals;
    std::vector<uint32_t> indices;
};

struct MeshPart {
    std::string name;
    MeshMaterial material;
    // Each vertex once: a position and its unit normal.
    std::vector<Vector3> positions, normals;
    // Three a triangle, counter-clockwise seen from the side its normals face.
    std::vector<uint32_t> indices;
    MeshShape shape;
};

// A node of the figure's tree: a joint the controls turn, with the parts drawn in its own
// frame (a finger joint's bone), or a part placed within its joint's frame (the knuckle).
struct MeshNode {
    std::string name;
    int parent = -1;            // the node it hangs from, or -1 at the top of the scene
    Matrix4 local;              // its placement in its parent's frame
    std::vector<size_t> parts;  // what it draws, as indices of Parts()
};

// The unit normal of the triangle a, b, c, the side it winds counter-clockwise round, or
// false where it has no area to face from. In double precision, so that a triangle too
// small for a float's squares still has one.
bool FaceNormal(Vector3 a, Vector3 b, Vector3 c, Vector3* normal);

class FigureMesh {
  public:
    // A mesh of placed parts only, or with the tree of its joints and each part's shape as
    // well (twice the work, which only a glTF file reads).
    explicit FigureMesh(bool keepsTree = true) : keepsTree(keepsTree) {}

    // The transform of what is added next, kept as GL keeps its modelview: a stack of
    // single-precision matrices, each new transform applied before those already on it. A
    // pop with nothing pushed throws std::logic_error.
    void PushTransform();
    void PopTransform();
    void Transform(const Matrix4& transform);
    const Matrix4& CurrentTransform() const { return placements.back().transform; }

    // Begins a joint here: what is added after it, until the transform pushed before it is
    // popped, hangs from it in the tree.
    void BeginJoint(const std::string& name);

    // Adds the triangles, given in the part's own frame, as a part placed by the current
    // transform, and to the tree: drawn by its joint where nothing has moved it since the
    // joint began, or else by a node of its own. A triangle with two corners at one point is
    // left out of the placed part, as is a part left with none.
    void AddPart(const std::string& name, const char* kind, const MeshMaterial& material,
                 const Triangles& triangles);

    const std::vector<MeshPart>& Parts() const { return parts; }
    // The tree's nodes, each after the node it hangs from.
    const std::vector<MeshNode>& Nodes() const { return nodes; }
    size_t TriangleCount() const;

  private:
    // An entry of the transform stack: the transform, the joint it is within, and the
    // transforms applied since that joint began.
    struct Placement {
        Matrix4 transform;
        int joint = -1;
        Matrix4 sinceJoint;
    };

    bool keepsTree;
    std::vector<Placement> placements{Placement()};
    std::vector<MeshPart> parts;
    std::vector<MeshNode> nodes;
};
