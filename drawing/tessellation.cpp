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

void Add(Triangles* triangles, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
    triangles->push_back(a);
    triangles->push_back(b);
    triangles->push_back(c);
}

// Mesa splits the quad a, b, c, d into a, b, d and b, c, d.
void AddQuad(Triangles* triangles, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c,
             const MeshVertex& d) {
    Add(triangles, a, b, d);
    Add(triangles, b, c, d);
}

// A GL_QUAD_STRIP: its quad from pair k to pair k + 1 reaches Mesa as v[2k+2], v[2k],
// v[2k+1], v[2k+3].
void AddQuadStrip(const std::vector<MeshVertex>& strip, Triangles* triangles) {
    for (size_t k = 0; k + 3 < strip.size(); k += 2) {
        AddQuad(triangles, strip[k + 2], strip[k], strip[k + 1], strip[k + 3]);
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
    for (int j = 0; j < stacks; ++j) {
        std::vector<MeshVertex> strip;
        for (int i = 0; i <= slices; ++i) {
            for (int ring : {j + 1, j}) {
                Vector3 normal(round.sines[i] * ringSine[ring], round.cosines[i] * ringSine[ring],
                               ringCosine[ring]);
                strip.push_back(At(radiusSine[ring] * round.sines[i],
                                   radiusSine[ring] * round.cosines[i], radiusCosine[ring],
                                   normal));
            }
        }
        AddQuadStrip(strip, triangles);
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
    for (int j = 0; j < stacks; ++j) {
        double z[2] = {j * height / stacks, (j + 1) * height / stacks};
        double r[2] = {bottomRadius - narrowing * (float(j) / stacks),
                       bottomRadius - narrowing * (float(j + 1) / stacks)};
        std::vector<MeshVertex> strip;
        for (int i = 0; i <= slices; ++i) {
            Vector3 normal(outward * round.sines[i], outward * round.cosines[i], upward);
            for (int k : {0, 1}) {
                strip.push_back(At(r[k] * round.sines[i], r[k] * round.cosines[i], z[k], normal));
            }
        }
        AddQuadStrip(strip, triangles);
    }
}

void AddDisk(double radius, int slices, int loops, bool facingDown, Triangles* triangles) {
    SliceAngles round(slices);
    Vector3 normal(0, 0, facingDown ? -1.0f : 1.0f);
    auto onCircle = [&](double r, int i) {
        return At(r * round.sines[i], r * round.cosines[i], 0, normal);
    };
    // The innermost loop is a fan about the centre, wound by the side it faces.
    MeshVertex centre = At(0, 0, 0, normal);
    double inner = radius - radius * (float(loops - 1) / loops);
    for (int k = 0; k < slices; ++k) {
        int from = facingDown ? k : slices - k;
        int to = facingDown ? k + 1 : slices - k - 1;
        Add(triangles, centre, onCircle(inner, from), onCircle(inner, to));
    }
    // The other loops from the rim inward.
    for (int j = 0; j < loops - 1; ++j) {
        double outerRing = radius - radius * (float(j) / loops);
        double innerRing = radius - radius * (float(j + 1) / loops);
        std::vector<MeshVertex> strip;
        for (int i = 0; i <= slices; ++i) {
            strip.push_back(onCircle(facingDown ? innerRing : outerRing, i));
            strip.push_back(onCircle(facingDown ? outerRing : innerRing, i));
        }
        AddQuadStrip(strip, triangles);
    }
}

void AddUnitBox(Triangles* triangles) {
    for (const BoxFace& face : kBoxFaces) {
        Vector3 normal(float(face.normal[0]), float(face.normal[1]), float(face.normal[2]));
        MeshVertex corners[4];
        for (int k = 0; k < 4; ++k) {
            const double* c = face.corners[k];
            corners[k] = At(c[0], c[1], c[2], normal);
        }
        AddQuad(triangles, corners[0], corners[1], corners[2], corners[3]);
    }
}

void AddTriangle(const Vector3 corners[3], Vector3 normal, Triangles* triangles) {
    Add(triangles, {corners[0], normal}, {corners[1], normal}, {corners[2], normal});
}

void AddTriangleStrip(const Vector3* lower, const Vector3* upper, const Vector3* normals, int pairs,
                      Triangles* triangles) {
    std::vector<MeshVertex> strip;
    for (int i = 0; i < pairs; ++i) {
        strip.push_back({lower[i], normals[i]});
        strip.push_back({upper[i], normals[i]});
    }
    // Every other triangle turns back, so that all of them wind the same way.
    for (size_t k = 0; k + 2 < strip.size(); ++k) {
        if (k % 2 == 0) {
            Add(triangles, strip[k], strip[k + 1], strip[k + 2]);
        } else {
            Add(triangles, strip[k + 1], strip[k], strip[k + 2]);
        }
    }
}
