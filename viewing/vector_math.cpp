// Factories of the common transforms; angles in radians, rotations right-handed.
#include "viewing/vector_math.h"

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
