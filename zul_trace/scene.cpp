// The affine maps of a scene's transforms.
#include "zul_trace/scene.h"

#include <cmath>

// Applies, chains and inverts affine maps whose fourth row is an implied 0, 0, 0, 1. Point adds
// the translation column and Direction leaves it out, while Then and Inverse build their result in
// a local map.
Vec3 Affine::Point(Vec3 p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
}

// The length is not restored: a map that scales by 2 doubles it.
Vec3 Affine::Direction(Vec3 d) const {
    return {m[0][0] * d.x + m[0][1] * d.y + m[0][2] * d.z,
            m[1][0] * d.x + m[1][1] * d.y + m[1][2] * d.z,
            m[2][0] * d.x + m[2][1] * d.y + m[2][2] * d.z};
}

Affine Affine::Then(const Affine& other) const {
    Affine product;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Only the last column takes this map's own translation: doubling and adding 1, after
            // a move of 3, moves by 2 * 3 + 1 = 7.
            double sum = c == 3 ? m[r][3] : 0;
            for (int k = 0; k < 3; ++k) {
                sum += m[r][k] * other.m[k][c];
            }
            product.m[r][c] = sum;
        }
    }
    return product;
}

bool Affine::Inverse(Affine* inverse) const {
    const double(&a)[3][4] = m;
    double cofactor[3][3];
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Taking the indices cyclically gives each cofactor its sign, so no alternating factor
            // is needed.
            int r1 = (r + 1) % 3, r2 = (r + 2) % 3, c1 = (c + 1) % 3, c2 = (c + 2) % 3;
            cofactor[r][c] = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
        }
    }
    double determinant =
        a[0][0] * cofactor[0][0] + a[0][1] * cofactor[0][1] + a[0][2] * cofactor[0][2];
    if (!(std::isfinite(determinant) && determinant != 0)) {
        return false;
    }
    Affine result;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            result.m[r][c] = cofactor[c][r] / determinant;
        }
    }
    for (int r = 0; r < 3; ++r) {
        // Undoes the translation through the inverted rows: 2x + 6 inverts to 0.5x - 3.
        result.m[r][3] =
            -(result.m[r][0] * a[0][3] + result.m[r][1] * a[1][3] + result.m[r][2] * a[2][3]);
    }
    // A tiny determinant can still overflow the divisions, so the caller's map is written only
    // after this check.
    for (const auto& row : result.m) {
        for (double x : row) {
            if (!std::isfinite(x)) {
                return false;
            }
        }
    }
    *inverse = result;
    return true;
}
