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

Matrix4 AxisRotationMatrix(double degrees, double x, double y, double z) {
    double length = std::sqrt(x * x + y * y + z * z);
    if (!(length > 0)) {
        return Matrix4();
    }
    x /= length;
    y /= length;
    z /= length;
    double radians = degrees * M_PI / 180;
    double c = std::cos(radians), s = std::sin(radians), t = 1 - c;
    return Matrix4(float(t * x * x + c), float(t * x * y - s * z), float(t * x * z + s * y), 0,
                   float(t * x * y + s * z), float(t * y * y + c), float(t * y * z - s * x), 0,
                   float(t * x * z - s * y), float(t * y * z + s * x), float(t * z * z + c), 0, 0,
                   0, 0, 1);
}
