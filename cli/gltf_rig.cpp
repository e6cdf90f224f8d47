// Gathering the tree frame by frame, and making of it glTF's nodes and meshes: equal meshes
// shared, changing ones given morph targets, each placement a node or two.
#include "cli/gltf_rig.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

bool operator==(const MeshMaterial& a, const MeshMaterial& b) {
    return a.name == b.name && a.ambient == b.ambient && a.diffuse == b.diffuse;
}

bool SamePrimitive(const RigPrimitive& a, const RigPrimitive& b) {
    return a.material == b.material && a.indices == b.indices && a.positions == b.positions &&
           a.normals == b.normals && a.positionMoves == b.positionMoves &&
           a.normalMoves == b.normalMoves;
}

bool SameShape(const MeshShape& a, const MeshShape& b) {
    return a.indices == b.indices && a.positions == b.positions && a.normals == b.normals;
}

bool operator==(const NodeTransform& a, const NodeTransform& b) {
    return a.translation == b.translation && a.rotation == b.rotation && a.scale == b.scale;
}

// Each frame's rotation the same way round as the frame's before, so that the turn from one
// to the next is the short one, whichever way a reader takes it.
void KeepQuaternionsNear(std::vector<NodeTransform>* frames) {
    for (size_t f = 1; f < frames->size(); ++f) {
        std::array<double, 4>& q = (*frames)[f].rotation;
        const std::array<double, 4>& p = (*frames)[f - 1].rotation;
        if (q[0] * p[0] + q[1] * p[1] + q[2] * p[2] + q[3] * p[3] < 0) {
            for (double& x : q) {
                x = -x;
            }
        }
    }
}

// Whether a placement turns space inside out (its determinant is negative).
bool Mirrors(const Matrix4& m) {
    double det = double(m[0][0]) * (double(m[1][1]) * m[2][2] - double(m[1][2]) * m[2][1]) -
                 double(m[0][1]) * (double(m[1][0]) * m[2][2] - double(m[1][2]) * m[2][0]) +
                 double(m[0][2]) * (double(m[1][0]) * m[2][1] - double(m[1][1]) * m[2][0]);
    return det < 0;
}

// The placement between two frames each mirrored in x or not: the mirror F of the frame
// above applied after it (its first row turned), that of its own before it (its first
// column turned).
Matrix4 BetweenMirrors(Matrix4 m, bool mirroredAbove, bool mirrored) {
    for (int k = 0; k < 4; ++k) {
        if (mirroredAbove) {
            m[0][k] = -m[0][k];
        }
        if (mirrored) {
            m[k][0] = -m[k][0];
        }
    }
    return m;
}

// One transform where every frame has the same.
void HoldIfStill(std::vector<NodeTransform>* frames) {
    for (const NodeTransform& frame : *frames) {
        if (!(frame == frames->front())) {
            return;
        }
    }
    frames->resize(1);
}

}  // namespace

bool RigMesh::operator==(const RigMesh& other) const {
    return std::equal(primitives.begin(), primitives.end(), other.primitives.begin(),
                      other.primitives.end(), SamePrimitive);
}

int RigBuilder::Find(int parent, const std::string& name, int occurrence) {
    auto [at, added] = index.emplace(std::make_tuple(parent, name, occurrence), 0);
    if (added) {
        at->second = int(tracks.size());
        tracks.push_back({name, parent, {}, {}, {}});
    }
    return at->second;
}

RigBuilder::PartTrack* RigBuilder::PartTrackOf(NodeTrack* node, const std::string& name,
                                               int occurrence) {
    for (PartTrack& track : node->parts) {
        if (track.name == name && track.occurrence == occurrence) {
            return &track;
        }
    }
    node->parts.push_back({name, occurrence, {}, {}, {}});
    return &node->parts.back();
}

void RigBuilder::AddFrame(const FigureMesh& mesh, const NodeTransform& cameraAt) {
    size_t frame = frames++;
    const std::vector<MeshNode>& nodes = mesh.Nodes();
    std::vector<int> at(nodes.size());
    // How often a name has come in the frame so far, under one parent or in one node.
    std::map<std::pair<int, std::string>, int> seen, seenParts;
    for (size_t k = 0; k < nodes.size(); ++k) {
        const MeshNode& node = nodes[k];
        int parent = node.parent < 0 ? -1 : at[size_t(node.parent)];
        at[k] = Find(parent, node.name, seen[{parent, node.name}]++);
        NodeTrack& into = tracks[size_t(at[k])];
        into.present.resize(frames, false);
        into.local.resize(frames);
        // A placement past a float's range places nothing: the frame leaves the node out.
        const float* m = node.local.m;
        if (!std::all_of(m, m + 16, [](float x) { return std::isfinite(x); })) {
            continue;
        }
        into.present[frame] = true;
        into.local[frame] = node.local;
        for (size_t p : node.parts) {
            const MeshPart& part = mesh.Parts()[p];
            PartTrack* track = PartTrackOf(&into, part.name, seenParts[{at[k], part.name}]++);
            track->material = part.material;
            if (track->shapes.empty() || !SameShape(track->shapes.back(), part.shape)) {
                track->shapes.push_back(part.shape);
            }
            track->shapeAt.resize(frames, -1);
            track->shapeAt[frame] = int(track->shapes.size() - 1);
        }
    }
    camera.push_back(cameraAt);
}

bool RigBuilder::PresentAt(const NodeTrack& node, size_t frame) {
    return frame < node.present.size() && node.present[frame];
}

namespace {

// Whether the triangle of these corners has three corners apart in any of a track's shapes
// that has the first one's vertices: one with two corners at one point in every shape shows
// nothing, and the OBJ and STL of each frame leave it out as well.
bool DrawnInAnyShape(const std::vector<MeshShape>& shapes, const uint32_t* corner) {
    size_t count = shapes[0].positions.size();
    for (const MeshShape& shape : shapes) {
        if (shape.positions.size() != count) {
            continue;
        }
        const Vector3 &a = shape.positions[corner[0]], &b = shape.positions[corner[1]],
                      &c = shape.positions[corner[2]];
        if (!(a == b || b == c || c == a)) {
            return true;
        }
    }
    return false;
}

}  // namespace

RigMesh RigBuilder::MeshOf(const NodeTrack& node, bool mirrored) const {
    // The shape of a track at a frame, or nothing where the frame left it out or gave it
    // other vertices than its first shape's (a part drawn as a point).
    auto shapeAt = [&](const PartTrack& track, size_t frame) -> const MeshShape* {
        int k = frame < track.shapeAt.size() ? track.shapeAt[frame] : -1;
        if (k < 0 || track.shapes[size_t(k)].positions.size() != track.shapes[0].positions.size()) {
            return nullptr;
        }
        return &track.shapes[size_t(k)];
    };
    bool changes = false;
    for (const PartTrack& track : node.parts) {
        changes = changes || track.shapes.size() > 1;
        for (size_t f = 0; f < frames; ++f) {
            changes = changes || (PresentAt(node, f) && !shapeAt(track, f));
        }
    }
    RigMesh mesh;
    mesh.name = node.parts.size() == 1 ? node.parts[0].name : node.name;
    // One primitive a material, its parts' vertices one after another, in the order drawn.
    std::map<std::string, size_t> primitiveOf;
    auto vertices = [&](const PartTrack& track, size_t frame, std::vector<Vector3>* positions,
                        std::vector<Vector3>* normals) {
        const MeshShape* shape = shapeAt(track, frame);
        size_t count = track.shapes[0].positions.size();
        float x = mirrored ? -1 : 1;
        for (size_t v = 0; v < count; ++v) {
            Vector3 p = shape ? shape->positions[v] : Vector3();
            Vector3 n = shape ? shape->normals[v] : Vector3(0, 0, 1);
            positions->push_back({x * p.x, p.y, p.z});
            normals->push_back({x * n.x, n.y, n.z});
        }
    };
    for (const PartTrack& track : node.parts) {
        auto [at, added] = primitiveOf.emplace(track.material.name, mesh.primitives.size());
        if (added) {
            mesh.primitives.push_back({track.material, {}, {}, {}, {}, {}});
            if (changes) {
                mesh.primitives.back().positionMoves.resize(frames - 1);
                mesh.primitives.back().normalMoves.resize(frames - 1);
            }
        }
        RigPrimitive& primitive = mesh.primitives[at->second];
        size_t first = primitive.positions.size();
        const std::vector<uint32_t>& corners = track.shapes[0].indices;
        for (size_t t = 0; t + 2 < corners.size(); t += 3) {
            if (DrawnInAnyShape(track.shapes, &corners[t])) {
                // A mirror turns the way round a triangle winds: it is wound back.
                for (int k : {0, mirrored ? 2 : 1, mirrored ? 1 : 2}) {
                    primitive.indices.push_back(uint32_t(first + corners[t + k]));
                }
            }
        }
        vertices(track, 0, &primitive.positions, &primitive.normals);
        for (size_t f = 1; changes && f < frames; ++f) {
            std::vector<Vector3>& positions = primitive.positionMoves[f - 1];
            std::vector<Vector3>& normals = primitive.normalMoves[f - 1];
            vertices(track, f, &positions, &normals);
            for (size_t v = first; v < positions.size(); ++v) {
                positions[v] = positions[v] - primitive.positions[v];
                normals[v] = normals[v] - primitive.normals[v];
            }
        }
    }
    return mesh;
}

std::vector<NodeTransform> RigBuilder::TransformsOf(const NodeTrack& node, bool mirroredAbove,
                                                    bool mirrored, bool* sheared,
                                                    std::vector<NodeTransform>* inner) const {
    std::vector<NodeTransform> outer(frames);
    inner->assign(frames, NodeTransform());
    *sheared = false;
    for (size_t f = 0; f < frames; ++f) {
        if (PresentAt(node, f)) {
            NodePlacement placed =
                PlacementAsNodes(BetweenMirrors(node.local[f], mirroredAbove, mirrored));
            outer[f] = placed.outer;
            (*inner)[f] = placed.inner;
            *sheared = *sheared || placed.sheared;
        }
    }
    // A frame that left the node out holds it where the frame before it (or, before the
    // first that has it, the first) has it, scaled to nothing.
    size_t from =
        size_t(std::find(node.present.begin(), node.present.end(), true) - node.present.begin());
    for (size_t f = 0; f < frames; ++f) {
        if (PresentAt(node, f)) {
            from = f;
            continue;
        }
        outer[f] = outer[from];
        (*inner)[f] = (*inner)[from];
        outer[f].scale = {0, 0, 0};
    }
    KeepQuaternionsNear(&outer);
    KeepQuaternionsNear(inner);
    HoldIfStill(&outer);
    HoldIfStill(inner);
    return outer;
}

Rig RigBuilder::Finish() const {
    Rig rig;
    rig.frames = frames;
    size_t count = tracks.size();
    // Whether a node draws anything, itself or below it: its children come after it.
    std::vector<bool> draws(count, false);
    for (size_t k = count; k-- > 0;) {
        const NodeTrack& node = tracks[k];
        for (const PartTrack& track : node.parts) {
            for (int shape : track.shapeAt) {
                draws[k] = draws[k] || shape >= 0;
            }
        }
        if (draws[k] && node.parent >= 0) {
            draws[size_t(node.parent)] = true;
        }
    }
    // A node that no frame places is left out, and what hangs from it.
    std::vector<bool> kept(count);
    for (size_t k = 0; k < count; ++k) {
        const NodeTrack& node = tracks[k];
        bool placed =
            std::find(node.present.begin(), node.present.end(), true) != node.present.end();
        kept[k] = draws[k] && placed && (node.parent < 0 || kept[size_t(node.parent)]);
    }
    // Whether a node's frame is turned inside out at its first frame (the left arm, the
    // right's mirror image): the mirror is taken into its meshes, mirrored in x and wound
    // back, so that no node's placement mirrors. Readers that light a part by the way it
    // winds (f3d) then light it as they light the rest.
    std::vector<bool> mirrored(count);
    for (size_t k = 0; k < count; ++k) {
        const NodeTrack& node = tracks[k];
        size_t first = size_t(std::find(node.present.begin(), node.present.end(), true) -
                              node.present.begin());
        bool turns = first < node.local.size() && Mirrors(node.local[first]);
        mirrored[k] = turns != (node.parent >= 0 && mirrored[size_t(node.parent)]);
    }
    std::vector<size_t> inside(count);        // the rig node a tracks node's children hang from
    std::vector<size_t> users;                // how many nodes draw each mesh
    std::map<std::string, int> sharedOfKind;  // shared meshes made of each kind of shape so far
    for (size_t k = 0; k < count; ++k) {
        const NodeTrack& node = tracks[k];
        if (!kept[k]) {
            continue;
        }
        bool sheared = false;
        std::vector<NodeTransform> inner;
        size_t outer = rig.nodes.size();
        bool above = node.parent >= 0 && mirrored[size_t(node.parent)];
        rig.nodes.push_back(
            {node.name, {}, -1, false, TransformsOf(node, above, mirrored[k], &sheared, &inner)});
        inside[k] = outer;
        if (sheared) {
            // The shear's turn inside the node, which then draws what the node draws.
            inside[k] = rig.nodes.size();
            rig.nodes[outer].children.push_back(inside[k]);
            rig.nodes.push_back({node.name + " shear", {}, -1, false, inner});
        }
        if (node.parent < 0) {
            rig.roots.push_back(outer);
        } else {
            rig.nodes[inside[size_t(node.parent)]].children.push_back(outer);
        }
        if (node.parts.empty()) {
            continue;
        }
        RigMesh mesh = MeshOf(node, mirrored[k]);
        size_t shared = 0;
        while (shared < rig.meshes.size() && !(mesh.Targets() == 0 && rig.meshes[shared] == mesh)) {
            ++shared;
        }
        if (shared == rig.meshes.size()) {
            rig.meshes.push_back(std::move(mesh));
            users.push_back(0);
        } else if (users[shared] == 1) {
            // A mesh that several parts draw is named by what it is: "sphere 2".
            const char* kind = node.parts[0].shapes[0].kind;
            rig.meshes[shared].name = kind + (" " + std::to_string(++sharedOfKind[kind]));
        }
        ++users[shared];
        rig.nodes[inside[k]].mesh = int(shared);
    }
    std::vector<NodeTransform> eye = camera;
    KeepQuaternionsNear(&eye);
    HoldIfStill(&eye);
    rig.roots.push_back(rig.nodes.size());
    rig.nodes.push_back({"camera", {}, -1, true, eye});
    return rig;
}
