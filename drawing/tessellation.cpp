// GLU's quadrics and GL's quads and strips as triangles, vertex for vertex.
#include "drawing/tessellation.h"

#include <cmath>

const BoxFace kBoxFaces[6] = {
    {{0, 0, -1}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
    {{0, -1, 0}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
    {{-1, 0, 0}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}},
    {{0, 0, 1}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
    {{0, 1, 0}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}},
    {{1, 0, 0}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}},
};

namespace {

void AddCorners(Triangles* triangles, uint32_t a, uint32_t b, uint32_t c) {
    triangles->corners.insert(triangles->corners.end(), {a, b, c});
}

// Mesa splits the quad a, b, c, d into a, b, d and b, c, d.
void AddQuad(Triangles* triangles, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    AddCorners(triangles, a, b, d);
    AddCorners(triangles, b, c, d);
}

// A GL_QUAD_STRIP of the vertices from first on: its quad from pair k to pair k + 1
// reaches Mesa as v[2k+2], v[2k], v[2k+1], v[2k+3].
void AddQuadStrip(Triangles* triangles, uint32_t first) {
    for (uint32_t k = first; k + 3 < triangles->vertices.size(); k += 2) {
        AddQuad(triangles, k + 2, k, k + 1, k + 3);
    }
}

// GLU's angles round the z axis: slice i at 2 pi i / slices, the last one the first again.
struct SliceAngles {
    explicit SliceAngles(int slices) : sines(slices + 1), cosines(slices + 1) {
        for (int i = 0; i < slices; ++i) {
            double angle = 2 * M_PI * i / slices;
            sines[i] = float(std::sin(angle));
            cosines[i] = float(std::cos(angle));
        }
        sines[slices] = sines[0];
        cosines[slices] = cosines[0];
    }
    std::vector<float> sines, cosines;
};

MeshVertex At(double x, double y, double z, Vector3 normal) {
    return {Vector3(float(x), float(y), float(z)), normal};
}

}  // namespace

void AddSphere(double radius, int slices, int stacks, Triangles* triangles) {
    SliceAngles round(slices);
    // Stack j lies at pi j / stacks from +z; the poles come to a point.
    std::vector<float> ringSine(stacks + 1), ringCosine(stacks + 1);
    std::vector<float> radiusSine(stacks + 1), radiusCosine(stacks + 1);
    for (int j = 0; j <= stacks; ++j) {
        double angle = M_PI * j / stacks;
        ringSine[j] = float(std::sin(angle));
        ringCosine[j] = float(std::cos(angle));
        radiusSine[j] = float(radius * std::sin(angle));
        radiusCosine[j] = float(radius * std::cos(angle));
    }
    radiusSine[0] = radiusSine[stacks] = 0;
    triangles->Reserve(2 * size_t(slices + 1) * stacks, 2 * size_t(slices) * stacks);
    for (int j = 0; j < stacks; ++j) {
        uint32_t strip = uint32_t(triangles->vertices.size());
        for (int i = 0; i <= slices; ++i) {
            for (int ring : {j + 1, j}) {
                Vector3 normal(round.sines[i] * ringSine[ring], round.cosines[i] * ringSine[ring],
                               ringCosine[ring]);
                triangles->Add(At(radiusSine[ring] * round.sines[i],
                                  radiusSine[ring] * round.cosines[i], radiusCosine[ring], normal));
            }
        }
        AddQuadStrip(triangles, strip);
    }
}

void AddCylinder(double bottomRadius, double topRadius, double height, int slices, int stacks,
                 Triangles* triangles) {
    double narrowing = bottomRadius - topRadius;
    double slant = std::sqrt(narrowing * narrowing + height * height);
    if (slant == 0) {
        return;  // GLU draws nothing of no length
    }
    SliceAngles round(slices);
    float outward = float(height / slant), upward = float(narrowing / slant);
    triangles->Reserve(2 * size_t(slices + 1) * stacks, 2 * size_t(slices) * stacks);
    for (int j = 0; j < stacks; ++j) {
        double z[2] = {j * height / stacks, (j + 1) * height / stacks};
        // GLU takes a stack's share of the narrowing as a float fraction: so must we, for its
        // vertices to the bit.
        double r[2] = {bottomRadius - narrowing * (float(j) / stacks),
                       bottomRadius - narrowing * (float(j + 1) / stacks)};
        uint32_t strip = uint32_t(triangles->vertices.size());
        for (int i = 0; i <= slices; ++i) {
            Vector3 normal(outward * round.sines[i], outward * round.cosines[i], upward);
            for (int k : {0, 1}) {
                triangles->Add(At(r[k] * round.sines[i], r[k] * round.cosines[i], z[k], normal));
            }
        }
        AddQuadStrip(triangles, strip);
    }
}

void AddDisk(double radius, int slices, int loops, bool facingDown, Triangles* triangles) {
    SliceAngles round(slices);
    Vector3 normal(0, 0, facingDown ? -1.0f : 1.0f);
    auto onCircle = [&](double r, int i) {
        return At(r * round.sines[i], r * round.cosines[i], 0, normal);
    };
    triangles->Reserve(1 + size_t(slices + 1) * (2 * loops - 1), size_t(slices) * (2 * loops - 1));
    // The innermost loop is a fan about the centre, its rim given in the order that winds
    // it towards the side it faces.
    uint32_t centre = triangles->Add(At(0, 0, 0, normal));
    // GLU's loops, likewise, step by float fractions of the radius.
    double inner = radius - radius * (float(loops - 1) / loops);
    uint32_t rim = uint32_t(triangles->vertices.size());
    for (int k = 0; k <= slices; ++k) {
        triangles->Add(onCircle(inner, facingDown ? k : slices - k));
    }
    for (uint32_t k = rim; k + 1 < triangles->vertices.size(); ++k) {
        AddCorners(triangles, centre, k, k + 1);
    }
    // The other loops from the rim inward.
    for (int j = 0; j < loops - 1; ++j) {
        double outerRing = radius - radius * (float(j) / loops);
        double innerRing = radius - radius * (float(j + 1) / loops);
        uint32_t strip = uint32_t(triangles->vertices.size());
        for (int i = 0; i <= slices; ++i) {
            triangles->Add(onCircle(facingDown ? innerRing : outerRing, i));
            triangles->Add(onCircle(facingDown ? outerRing : innerRing, i));
        }
        AddQuadStrip(triangles, strip);
    }
}

void AddUnitBox(Triangles* triangles) {
    for (const BoxFace& face : kBoxFaces) {
        Vector3 normal(float(face.normal[0]), float(face.normal[1]), float(face.normal[2]));
        uint32_t first = uint32_t(triangles->vertices.size());
        for (const double* c : face.corners) {
            triangles->Add(At(c[0], c[1], c[2], normal));
        }
        AddQuad(triangles, first, first + 1, first + 2, first + 3);
    }
}

void AddTriangle(const Vector3 corners[3], Vector3 normal, Triangles* triangles) {
    uint32_t first = uint32_t(triangles->vertices.size());
    for (int k = 0; k < 3; ++k) {
        triangles->Add({corners[k], normal});
    }
    AddCorners(triangles, first, first + 1, first + 2);
}

void AddTriangleStrip(const Vector3* lower, const Vector3* upper, const Vector3* normals, int pairs,
                      Triangles* triangles) {
    uint32_t first = uint32_t(triangles->vertices.size());
    for (int i = 0; i < pairs; ++i) {
        triangles->Add({lower[i], normals[i]});
        triangles->Add({upper[i], normals[i]});
    }
    // Every other triangle turns back, so that all of them wind the same way.
    for (uint32_t k = first; k + 2 < triangles->vertices.size(); ++k) {
        if ((k - first) % 2 == 0) {
            AddCorners(triangles, k, k + 1, k + 2);
        } else {
            AddCorners(triangles, k + 1, k, k + 2);
        }
    }
}
