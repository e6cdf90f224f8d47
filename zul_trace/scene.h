// A ray file's scene as zul-trace holds it: the camera, the directional lights, and every
// object with its transform to world space, its shape and its material.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "viewing/view_projection.h"

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator*(double s, Vec3 v) {
    return {s * v.x, s * v.y, s * v.z};
}
inline Vec3 operator*(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// An affine map of points: the three upper rows of a 4 x 4 matrix that multiplies column
// vectors on its right.
struct Affine {
    double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};

    Vec3 Point(Vec3 p) const;
    Vec3 Direction(Vec3 d) const;
    // This map after other: first other, then this.
    Affine Then(const Affine& other) const;
    // The inverse map, or false when there is none (a scale of 0, numbers too large).
    bool Inverse(Affine* inverse) const;
};

struct Material {
    Vec3 diffuse{0.5, 0.5, 0.5};
    Vec3 ambient{0.5, 0.5, 0.5};
};

enum class Shape { Sphere, Box, Cone, Mesh };

struct SceneObject {
    Shape shape = Shape::Sphere;
    // From the shape's own space to the scene's.
    Affine toScene;
    Material material;
    // A cone along +z from 0 to height, with bottomRadius at 0 and topRadius at height.
    double height = 1, bottomRadius = 1, topRadius = 1;
    // A mesh's points in its own space and its triangles by point index.
    std::vector<Vec3> points;
    std::vector<std::array<int, 3>> faces;
};

struct SceneCamera {
    double fov = kFieldOfViewDegrees;  // the vertical field of view in degrees
    Vec3 position{0, 0, 0};
    Vec3 direction{0, 0, -1};
};

struct SceneLight {
    Vec3 direction{0, 0, -1};  // the way the light travels
    Vec3 colour{1, 1, 1};
};

struct Scene {
    SceneCamera camera;
    std::vector<SceneLight> lights;
    std::vector<SceneObject> objects;
};
