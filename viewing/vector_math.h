// Small single-precision value types for points, directions and 4x4 transforms.
// Matrix4 is row-major and multiplies column vectors on the right; it goes to GL transposed.
#pragma once

#include <cmath>

// Whether x stays finite once stored in single precision, as GL and these types store it.
inline bool FiniteAsFloat(double x) {
    return std::isfinite(float(x));
}

struct Vector3 {
    float x = 0, y = 0, z = 0;

    Vector3() = default;
    Vector3(float x, float y, float z) : x(x), y(y), z(z) {}

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }

    Vector3& operator/=(float s) {
        float reciprocal = 1.0f / s;
        x *= reciprocal;
        y *= reciprocal;
        z *= reciprocal;
        return *this;
    }

    float LengthSquared() const { return x * x + y * y + z * z; }
    void Normalize() { *this /= std::sqrt(LengthSquared()); }
    bool IsFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
    // A length that normalising can divide by: above 0 and finite.
    bool HasUsableLength() const {
        float lengthSquared = LengthSquared();
        return lengthSquared > 0 && std::isfinite(lengthSquared);
    }
    bool IsZero() const { return x == 0 && y == 0 && z == 0; }
    void SetZero() { x = y = z = 0; }
};

inline float Dot(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

inline Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The products are formed in double and each component is rounded to float when stored.
inline Vector3 operator*(Vector3 v, double s) {
    return {float(v.x * s), float(v.y * s), float(v.z * s)};
}
inline Vector3 operator*(double s, Vector3 v) {
    return v * s;
}

inline bool operator==(Vector3 a, Vector3 b) {
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(Vector3 a, Vector3 b) {
    return !(a == b);
}

inline Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;

    Vector4() = default;
    Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
};

struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    Matrix4() = default;
    Matrix4(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
            float m8, float m9, float m10, float m11, float m12, float m13, float m14, float m15)
        : m{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15} {}

    float* operator[](int row) { return m + 4 * row; }
    const float* operator[](int row) const { return m + 4 * row; }

    Matrix4 Transposed() const {
        Matrix4 t;
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) {
                t.m[4 * r + c] = m[4 * c + r];
            }
        }
        return t;
    }
};

// The point p transformed by the upper three rows; nothing is divided by a w.
inline Vector3 operator*(const Matrix4& a, Vector3 p) {
    const float* m = a.m;
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3],
            m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

inline Vector4 operator*(const Matrix4& a, Vector4 v) {
    Vector4 result;
    for (int r = 0; r < 4; ++r) {
        const float* row = a[r];
        result[r] = row[0] * v.x + row[1] * v.y + row[2] * v.z + row[3] * v.w;
    }
    return result;
}

// The product a b: b applied first.
Matrix4 operator*(const Matrix4& a, const Matrix4& b);

Matrix4 TranslationMatrix(float tx, float ty, float tz);
Matrix4 TranslationMatrix(Vector3 t);
Matrix4 RotationXMatrix(float angle);
Matrix4 RotationYMatrix(float angle);
Matrix4 DiagonalMatrix(float s);
Matrix4 ScalingMatrix(float sx, float sy, float sz);
// The rotation by angle degrees about the axis (x, y, z), as glRotate forms it, float for
// float: the axis is normalised, and a rotation about no axis is none.
Matrix4 AxisRotationMatrix(double degrees, double x, double y, double z);
