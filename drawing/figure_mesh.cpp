// Placing a part's triangles in the scene: positions by the transform, normals by its
// inverse transpose, vertices shared within the part.
#include "drawing/figure_mesh.h"

#include <array>
#include <map>

namespace {

// The transpose of the inverse of the transform's upper three rows and columns, times the
// determinant, with the determinant's sign taken out: it turns normals as the transform
// turns surfaces, and is defined even for a transform that flattens everything into a
// plane, where it turns every normal to the plane's.
struct NormalTransform {
    explicit NormalTransform(const Matrix4& m) {
        const float* a = m.m;
        // The cofactor of each element of the 3 x 3 part.
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
                cofactor[r][c] = a[4 * r1 + c1] * a[4 * r2 + c2] - a[4 * r1 + c2] * a[4 * r2 + c1];
            }
        }
        float determinant = a[0] * cofactor[0][0] + a[1] * cofactor[0][1] + a[2] * cofactor[0][2];
        sign = determinant < 0 ? -1.0f : 1.0f;
    }

    Vector3 operator()(Vector3 n) const {
        Vector3 turned;
        for (int r = 0; r < 3; ++r) {
            turned[r] = sign * (cofactor[r][0] * n.x + cofactor[r][1] * n.y + cofactor[r][2] * n.z);
        }
        return turned;
    }

    float cofactor[3][3];
    float sign = 1;
};

// The unit normal of the triangle a, b, c, or +y where it has no area to face from.
Vector3 FaceNormal(Vector3 a, Vector3 b, Vector3 c) {
    Vector3 n = Cross(b - a, c - a);
    if (!n.HasUsableLength()) {
        return Vector3(0, 1, 0);
    }
    n.Normalize();
    return n;
}

Vector3 ColourOf(const float* rgb) {
    return Vector3(rgb[0], rgb[1], rgb[2]);
}

}  // namespace

void FigureMesh::PushTransform() {
    transforms.push_back(transforms.back());
}

void FigureMesh::PopTransform() {
    if (transforms.size() > 1) {
        transforms.pop_back();
    }
}

void FigureMesh::Transform(const Matrix4& transform) {
    transforms.back() = transforms.back() * transform;
}

void FigureMesh::AddPart(const std::string& name, const float* ambient, const float* diffuse,
                         const Triangles& triangles) {
    const Matrix4& placement = transforms.back();
    NormalTransform turn(placement);
    MeshPart part{name, ColourOf(ambient), ColourOf(diffuse), {}, {}, {}};
    std::map<std::array<float, 6>, uint32_t> shared;
    auto index = [&](Vector3 position, Vector3 normal) {
        std::array<float, 6> key = {position.x, position.y, position.z,
                                    normal.x,   normal.y,   normal.z};
        auto [at, added] = shared.emplace(key, uint32_t(part.positions.size()));
        if (added) {
            part.positions.push_back(position);
            part.normals.push_back(normal);
        }
        return at->second;
    };
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const MeshVertex* corner = &triangles[t];
        if (corner[0].position == corner[1].position || corner[1].position == corner[2].position ||
            corner[2].position == corner[0].position) {
            continue;
        }
        Vector3 placed[3], normals[3];
        for (int k = 0; k < 3; ++k) {
            placed[k] = placement * corner[k].position;
            normals[k] = turn(corner[k].normal);
        }
        Vector3 face = FaceNormal(placed[0], placed[1], placed[2]);
        for (Vector3& normal : normals) {
            // A normal the transform flattened to nothing takes the face's.
            if (normal.HasUsableLength()) {
                normal.Normalize();
            } else {
                normal = face;
            }
        }
        // GL lights a triangle by its normals whichever way it winds; other tools take the
        // side it winds counter-clockwise on for its front. A triangle that winds the other
        // way round its normals (the body's strips, everything a mirror places) is turned.
        Vector3 facing = normals[0] + normals[1] + normals[2];
        bool turned = face.x * facing.x + face.y * facing.y + face.z * facing.z < 0;
        for (int k : {0, turned ? 2 : 1, turned ? 1 : 2}) {
            part.indices.push_back(index(placed[k], normals[k]));
        }
    }
    if (!part.indices.empty()) {
        parts.push_back(std::move(part));
    }
}

size_t FigureMesh::TriangleCount() const {
    size_t count = 0;
    for (const MeshPart& part : parts) {
        count += part.indices.size() / 3;
    }
    return count;
}
