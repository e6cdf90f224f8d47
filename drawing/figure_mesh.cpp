// Placing a part's triangles in the scene: positions by the transform, normals by its
// inverse transpose, vertices shared within the part.
#include "drawing/figure_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace {

// The unit vector along (x, y, z), or false where it has no direction (zero, or not
// finite). It is worked out in double precision: the normals of a figure thinner than a
// float's square root have lengths that a float squares to nothing.
bool UnitVector(double x, double y, double z, Vector3* unit) {
    double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0) || !std::isfinite(length)) {
        return false;
    }
    *unit = Vector3(float(x / length), float(y / length), float(z / length));
    return true;
}

// The transpose of the inverse of the transform's upper three rows and columns, times the
// determinant, with the determinant's sign taken out: it turns normals as the transform
// turns surfaces, and is defined even for a transform that flattens everything into a
// plane, where it turns every normal to the plane's. In double precision, where the
// products of a figure's tiny or huge scales stay in range.
struct NormalTransform {
    explicit NormalTransform(const Matrix4& m) {
        const float* a = m.m;
        // The cofactor of each element of the 3 x 3 part.
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
                cofactor[r][c] = double(a[4 * r1 + c1]) * a[4 * r2 + c2] -
                                 double(a[4 * r1 + c2]) * a[4 * r2 + c1];
            }
        }
        double determinant = a[0] * cofactor[0][0] + a[1] * cofactor[0][1] + a[2] * cofactor[0][2];
        sign = determinant < 0 ? -1 : 1;
    }

    // The turned normal n as a unit vector, or false where the transform leaves it none.
    bool operator()(Vector3 n, Vector3* turned) const {
        double t[3];
        for (int r = 0; r < 3; ++r) {
            t[r] = sign * (cofactor[r][0] * n.x + cofactor[r][1] * n.y + cofactor[r][2] * n.z);
        }
        return UnitVector(t[0], t[1], t[2], turned);
    }

    double cofactor[3][3];
    double sign = 1;
};

// A part's vertices, each kept once: an open-addressed table of their indices, by position
// and normal bit for bit. A figure at High quality passes some 800,000 corners through it.
class SharedVertices {
  public:
    SharedVertices(MeshPart* part, size_t corners) : part(part) {
        size_t size = 16;
        while (size < 2 * corners) {
            size *= 2;
        }
        slots.assign(size, kFree);
        part->positions.reserve(corners / 2);
        part->normals.reserve(corners / 2);
        part->indices.reserve(corners);
    }

    uint32_t IndexOf(Vector3 position, Vector3 normal) {
        size_t mask = slots.size() - 1;
        for (size_t at = Hash(position, normal) & mask;; at = (at + 1) & mask) {
            uint32_t index = slots[at];
            if (index == kFree) {
                slots[at] = uint32_t(part->positions.size());
                part->positions.push_back(position);
                part->normals.push_back(normal);
                return slots[at];
            }
            if (Same(part->positions[index], position) && Same(part->normals[index], normal)) {
                return index;
            }
        }
    }

  private:
    static constexpr uint32_t kFree = UINT32_MAX;

    static bool Same(Vector3 a, Vector3 b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    static size_t Hash(Vector3 position, Vector3 normal) {
        uint32_t bits[6];
        std::memcpy(bits, &position, sizeof position);
        std::memcpy(bits + 3, &normal, sizeof normal);
        uint64_t hash = 1469598103934665603u;  // FNV-1a over the six words
        for (uint32_t word : bits) {
            hash = (hash ^ word) * 1099511628211u;
        }
        return size_t(hash ^ hash >> 32);
    }

    MeshPart* part;
    std::vector<uint32_t> slots;
};

// The side the triangle a, b, c winds counter-clockwise round, at the length of twice its
// area, in double precision: nothing where it has no area.
std::array<double, 3> FaceDirection(Vector3 a, Vector3 b, Vector3 c) {
    double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    double v[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

// Two corners at one point: a triangle that shows nothing.
bool Degenerate(const Triangles& triangles, const uint32_t* corner) {
    auto at = [&](int k) { return triangles.vertices[corner[k]].position; };
    return at(0) == at(1) || at(1) == at(2) || at(2) == at(0);
}

// The primitive's own vertices and triangles, each normal made a unit vector; a vertex whose
// normal has no direction takes that of the first triangle round it that has one (or +z,
// where none has), and each triangle is wound counter-clockwise round its normals.
MeshShape ShapeOf(const char* kind, const Triangles& triangles) {
    MeshShape shape;
    shape.kind = kind;
    size_t count = triangles.vertices.size();
    shape.positions.reserve(count);
    shape.normals.resize(count);
    std::vector<char> usable(count);
    for (size_t v = 0; v < count; ++v) {
        const MeshVertex& vertex = triangles.vertices[v];
        shape.positions.push_back(vertex.position);
        const Vector3& n = vertex.normal;
        usable[v] = UnitVector(n.x, n.y, n.z, &shape.normals[v]);
    }
    const std::vector<uint32_t>& corners = triangles.corners;
    size_t whole = corners.size() / 3 * 3;
    auto face = [&](const uint32_t* corner) {
        return FaceDirection(shape.positions[corner[0]], shape.positions[corner[1]],
                             shape.positions[corner[2]]);
    };
    if (std::find(usable.begin(), usable.end(), false) != usable.end()) {
        for (size_t t = 0; t < whole; t += 3) {
            const uint32_t* corner = &corners[t];
            for (int k = 0; k < 3; ++k) {
                if (!usable[corner[k]]) {
                    std::array<double, 3> d = face(corner);
                    usable[corner[k]] = UnitVector(d[0], d[1], d[2], &shape.normals[corner[k]]);
                }
            }
        }
        for (size_t v = 0; v < count; ++v) {
            if (!usable[v]) {
                shape.normals[v] = Vector3(0, 0, 1);
            }
        }
    }
    shape.indices.reserve(whole);
    for (size_t t = 0; t < whole; t += 3) {
        const uint32_t* corner = &corners[t];
        Vector3 facing =
            shape.normals[corner[0]] + shape.normals[corner[1]] + shape.normals[corner[2]];
        std::array<double, 3> d = face(corner);
        bool turned = d[0] * facing.x + d[1] * facing.y + d[2] * facing.z < 0;
        for (int k : {0, turned ? 2 : 1, turned ? 1 : 2}) {
            shape.indices.push_back(corner[k]);
        }
    }
    return shape;
}

}  // namespace

bool FaceNormal(Vector3 a, Vector3 b, Vector3 c, Vector3* normal) {
    std::array<double, 3> d = FaceDirection(a, b, c);
    return UnitVector(d[0], d[1], d[2], normal);
}

void FigureMesh::PushTransform() {
    placements.push_back(placements.back());
}

void FigureMesh::PopTransform() {
    if (placements.size() == 1) {
        throw std::logic_error("a mesh's transform popped that was never pushed");
    }
    placements.pop_back();
}

void FigureMesh::Transform(const Matrix4& transform) {
    Placement& top = placements.back();
    top.transform = top.transform * transform;
    top.sinceJoint = top.sinceJoint * transform;
}

void FigureMesh::BeginJoint(const std::string& name) {
    if (!keepsTree) {
        return;
    }
    Placement& top = placements.back();
    nodes.push_back({name, top.joint, top.sinceJoint, {}});
    top.joint = int(nodes.size() - 1);
    top.sinceJoint = Matrix4();
}

void FigureMesh::AddPart(const std::string& name, const char* kind, const MeshMaterial& material,
                         const Triangles& triangles) {
    const Placement& top = placements.back();
    const Matrix4& placement = top.transform;
    NormalTransform turn(placement);
    // Each vertex placed once; a part with a vertex placed past a float's range is left out,
    // as the window leaves out a part whose transform is not finite. A normal the transform
    // flattened to nothing is left unusable, and each triangle then gives it its own face's.
    size_t count = triangles.vertices.size();
    std::vector<Vector3> placed(count), normals(count);
    std::vector<char> usable(count);
    for (size_t v = 0; v < count; ++v) {
        placed[v] = placement * triangles.vertices[v].position;
        if (!placed[v].IsFinite()) {
            return;
        }
        usable[v] = turn(triangles.vertices[v].normal, &normals[v]);
    }
    MeshPart part{name, material, {}, {}, {}, {}};
    SharedVertices shared(&part, triangles.corners.size());
    std::vector<uint32_t> sharedIndex(count, UINT32_MAX);
    for (size_t t = 0; t + 2 < triangles.corners.size(); t += 3) {
        const uint32_t* corner = &triangles.corners[t];
        if (Degenerate(triangles, corner)) {
            continue;
        }
        Vector3 face;
        bool faced = FaceNormal(placed[corner[0]], placed[corner[1]], placed[corner[2]], &face);
        // A triangle with a corner that has no normal of its own and no face to take one from
        // has none to write.
        if (!faced && !(usable[corner[0]] && usable[corner[1]] && usable[corner[2]])) {
            continue;
        }
        Vector3 normal[3];
        for (int k = 0; k < 3; ++k) {
            normal[k] = usable[corner[k]] ? normals[corner[k]] : face;
        }
        // GL lights a triangle by its normals whichever way it winds; other tools take the
        // side it winds counter-clockwise on for its front. A triangle that winds the other
        // way round its normals (the body's strips, everything a mirror places) is turned.
        Vector3 facing = normal[0] + normal[1] + normal[2];
        bool turned = faced && Dot(face, facing) < 0;
        for (int k : {0, turned ? 2 : 1, turned ? 1 : 2}) {
            uint32_t v = corner[k];
            if (!usable[v]) {
                part.indices.push_back(shared.IndexOf(placed[v], normal[k]));
                continue;
            }
            if (sharedIndex[v] == UINT32_MAX) {
                sharedIndex[v] = shared.IndexOf(placed[v], normals[v]);
            }
            part.indices.push_back(sharedIndex[v]);
        }
    }
    if (part.indices.empty()) {
        return;
    }
    if (!keepsTree) {
        parts.push_back(std::move(part));
        return;
    }
    part.shape = ShapeOf(kind, triangles);
    parts.push_back(std::move(part));
    bool unmoved = std::memcmp(top.sinceJoint.m, Matrix4().m, sizeof top.sinceJoint.m) == 0;
    if (top.joint >= 0 && unmoved) {
        nodes[size_t(top.joint)].parts.push_back(parts.size() - 1);
    } else {
        nodes.push_back({name, top.joint, top.sinceJoint, {parts.size() - 1}});
    }
}

size_t FigureMesh::TriangleCount() const {
    size_t count = 0;
    for (const MeshPart& part : parts) {
        count += part.indices.size() / 3;
    }
    return count;
}
