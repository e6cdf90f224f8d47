// Factories of the common transforms; angles in radians, but in degrees where glRotate takes them.
#include "viewing/vector_math.h"

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
    Matrix4 product;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += a[r][k] * b[k][c];
            }
            product[r][c] = sum;
        }
    }
    return product;
}

Matrix4 TranslationMatrix(float tx, float ty, float tz) {
    return Matrix4(1, 0, 0, tx, 0, 1, 0, ty, 0, 0, 1, tz, 0, 0, 0, 1);
}

Matrix4 TranslationMatrix(Vector3 t) {
    return TranslationMatrix(t.x, t.y, t.z);
}

Matrix4 RotationXMatrix(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return Matrix4(1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1);
}

Matrix4 RotationYMatrix(float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return Matrix4(c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1);
}

Matrix4 DiagonalMatrix(float s) {
    return Matrix4(s, 0, 0, 0, 0, s, 0, 0, 0, 0, s, 0, 0, 0, 0, s);
}

Matrix4 ScalingMatrix(float sx, float sy, float sz) {
    return Matrix4(sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, sz, 0, 0, 0, 0, 1);
}

// GL turns nothing about an axis shorter than this.
constexpr float kShortestRotationAxis = 1.0e-4f;

Matrix4 AxisRotationMatrix(double degrees, double x, double y, double z) {
    // GL takes the angle and the axis in single precision, and its radians too: at angles of
    // millions of degrees and more, where a float's steps are whole turns, only the same
    // roundings turn the same way.
    float radians = float(float(degrees) * M_PI / 180);
    float s = std::sin(radians), c = std::cos(radians);
    float ax = float(x), ay = float(y), az = float(z);
    // About one of the axes, the sine's sign is the axis's; any other axis is normalised, and
    // one shorter than GL's least turns nothing.
    int axes = (ax != 0) + (ay != 0) + (az != 0);
    if (axes == 1) {
        float sx = ax < 0 ? -s : s, sy = ay < 0 ? -s : s, sz = az < 0 ? -s : s;
        if (ax != 0) {
            return Matrix4(1, 0, 0, 0, 0, c, -sx, 0, 0, sx, c, 0, 0, 0, 0, 1);
        }
        if (ay != 0) {
            return Matrix4(c, 0, sy, 0, 0, 1, 0, 0, -sy, 0, c, 0, 0, 0, 0, 1);
        }
        return Matrix4(c, -sz, 0, 0, sz, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    }
    float length = std::sqrt(ax * ax + ay * ay + az * az);
    if (!(length > kShortestRotationAxis)) {
        return Matrix4();
    }
    ax /= length;
    ay /= length;
    az /= length;
    // Each product formed as GL forms it: a float's products round differently in another
    // order.
    float xx = ax * ax, yy = ay * ay, zz = az * az, xy = ax * ay, yz = ay * az, zx = az * ax;
    float xs = ax * s, ys = ay * s, zs = az * s, t = 1 - c;
    return Matrix4(t * xx + c, t * xy - zs, t * zx + ys, 0, t * xy + zs, t * yy + c, t * yz - xs, 0,
                   t * zx - ys, t * yz + xs, t * zz + c, 0, 0, 0, 0, 1);
}
