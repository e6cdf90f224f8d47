// Taking a placement apart into scale, rotation and translation, by one-sided Jacobi
// rotations where it shears: they keep the accuracy of a figure's tiny and huge scales side
// by side, which squaring the matrix (its eigenvalues) would lose.
#include "cli/node_transform.h"

#include <cmath>

namespace {

using Columns = std::array<std::array<double, 3>, 3>;

double DotOf(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

std::array<double, 3> CrossOf(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Axes within this share of their lengths of right angles are taken as orthogonal: a float's
// rotations and scales, multiplied, leave them a few steps of 1e-7 out.
constexpr double kOrthogonalEnough = 1e-6;
// Jacobi rotations stop when every pair of columns is this close to orthogonal.
constexpr double kOrthogonalAtLast = 1e-15;
constexpr int kMostSweeps = 60;

bool Orthogonal(const std::array<double, 3>& a, const std::array<double, 3>& b, double tolerance) {
    return std::abs(DotOf(a, b)) <= tolerance * std::sqrt(DotOf(a, a) * DotOf(b, b));
}

bool AllOrthogonal(const Columns& a, double tolerance) {
    return Orthogonal(a[0], a[1], tolerance) && Orthogonal(a[0], a[2], tolerance) &&
           Orthogonal(a[1], a[2], tolerance);
}

// Turns the columns of a, and of turns alike, until a's are at right angles.
void Orthogonalize(Columns* a, Columns* turns) {
    for (int sweep = 0; sweep < kMostSweeps && !AllOrthogonal(*a, kOrthogonalAtLast); ++sweep) {
        for (auto [p, q] : {std::pair{0, 1}, {0, 2}, {1, 2}}) {
            double alpha = DotOf((*a)[p], (*a)[p]), beta = DotOf((*a)[q], (*a)[q]);
            double gamma = DotOf((*a)[p], (*a)[q]);
            if (gamma == 0) {
                continue;
            }
            double zeta = (beta - alpha) / (2 * gamma);
            double t = std::copysign(1.0, zeta) / (std::abs(zeta) + std::sqrt(1 + zeta * zeta));
            double c = 1 / std::sqrt(1 + t * t), s = c * t;
            for (Columns* m : {a, turns}) {
                for (int r = 0; r < 3; ++r) {
                    double x = (*m)[p][r], y = (*m)[q][r];
                    (*m)[p][r] = c * x - s * y;
                    (*m)[q][r] = s * x + c * y;
                }
            }
        }
    }
}

// Columns at right angles as a rotation and the scale along each: a column of no length
// gets the direction that completes a right-handed set, and a mirror is a negative scale.
void RotationAndScale(const Columns& a, double rotation[3][3], std::array<double, 3>* scale) {
    Columns unit = {};
    bool has[3];
    for (int c = 0; c < 3; ++c) {
        double length = std::sqrt(DotOf(a[c], a[c]));
        has[c] = length > 0 && std::isfinite(length);
        (*scale)[c] = has[c] ? length : 0;
        for (int r = 0; r < 3; ++r) {
            unit[c][r] = has[c] ? a[c][r] / length : 0;
        }
    }
    int count = has[0] + has[1] + has[2];
    if (count == 0) {
        unit = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    } else if (count == 1) {
        int k = has[0] ? 0 : has[1] ? 1 : 2;
        // Any axis at right angles to the one there is: across the one of its least part.
        std::array<double, 3> other = {0, 0, 0};
        const std::array<double, 3>& u = unit[k];
        int least = std::abs(u[0]) <= std::abs(u[1]) && std::abs(u[0]) <= std::abs(u[2]) ? 0
                    : std::abs(u[1]) <= std::abs(u[2])                                   ? 1
                                                                                         : 2;
        other[least] = 1;
        std::array<double, 3> next = CrossOf(u, other);
        double length = std::sqrt(DotOf(next, next));
        for (double& x : next) {
            x /= length;
        }
        unit[(k + 1) % 3] = next;
        unit[(k + 2) % 3] = CrossOf(u, next);
    } else if (count == 2) {
        int k = !has[0] ? 0 : !has[1] ? 1 : 2;
        unit[k] = CrossOf(unit[(k + 1) % 3], unit[(k + 2) % 3]);
    }
    if (DotOf(CrossOf(unit[0], unit[1]), unit[2]) < 0) {
        (*scale)[0] = -(*scale)[0];
        for (double& x : unit[0]) {
            x = -x;
        }
    }
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            rotation[r][c] = unit[c][r];
        }
    }
}

}  // namespace

std::array<double, 4> QuaternionOf(const double m[3][3]) {
    double x, y, z, w;
    double trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0) {
        double s = 2 * std::sqrt(trace + 1);
        w = s / 4, x = (m[2][1] - m[1][2]) / s, y = (m[0][2] - m[2][0]) / s,
        z = (m[1][0] - m[0][1]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        double s = 2 * std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]);
        w = (m[2][1] - m[1][2]) / s, x = s / 4, y = (m[0][1] + m[1][0]) / s,
        z = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] > m[2][2]) {
        double s = 2 * std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]);
        w = (m[0][2] - m[2][0]) / s, x = (m[0][1] + m[1][0]) / s, y = s / 4,
        z = (m[1][2] + m[2][1]) / s;
    } else {
        double s = 2 * std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]);
        w = (m[1][0] - m[0][1]) / s, x = (m[0][2] + m[2][0]) / s, y = (m[1][2] + m[2][1]) / s,
        z = s / 4;
    }
    double length = std::sqrt(x * x + y * y + z * z + w * w);
    return {x / length, y / length, z / length, w / length};
}

NodePlacement PlacementAsNodes(const Matrix4& placement) {
    Columns a, turns = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r) {
            a[c][r] = placement[r][c];
        }
    }
    NodePlacement nodes;
    nodes.sheared = !AllOrthogonal(a, kOrthogonalEnough);
    if (nodes.sheared) {
        Orthogonalize(&a, &turns);
        // inner is the transpose of the turns that made the columns orthogonal.
        double inner[3][3];
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                inner[r][c] = turns[r][c];
            }
        }
        nodes.inner.rotation = QuaternionOf(inner);
    }
    double rotation[3][3];
    RotationAndScale(a, rotation, &nodes.outer.scale);
    nodes.outer.rotation = QuaternionOf(rotation);
    nodes.outer.translation = {placement[0][3], placement[1][3], placement[2][3]};
    return nodes;
}

Matrix4 MatrixOf(const NodeTransform& transform) {
    auto [x, y, z, w] = transform.rotation;
    const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                            {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                            {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    Matrix4 m;
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) {
            m[row][c] = float(r[row][c] * transform.scale[c]);
        }
        m[row][3] = float(transform.translation[row]);
    }
    return m;
}
