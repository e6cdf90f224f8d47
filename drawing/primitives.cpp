// The GL and ray-file back ends of the primitives, and the material setters.
#include "drawing/primitives.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <initializer_list>

#include "drawing/draw_settings.h"
#include "drawing/ray_file.h"

namespace {

bool AllFiniteAsFloat(std::initializer_list<double> numbers) {
    return std::all_of(numbers.begin(), numbers.end(), FiniteAsFloat);
}

// Whether GL draws a primitive whose own numbers are finite as floats or not
// (numbersFinite). A primitive whose numbers or transform are not finite is left out of the
// picture and the ray file alike, so that no such number reaches GL or a file. While a ray
// file is open, writeBlock writes the primitive's block, from the modelview and the current
// colour, instead of drawing. The render mode is applied either way.
template <typename WriteBlock>
bool DrawnByGL(bool numbersFinite, WriteBlock writeBlock) {
    DrawSettings* settings = DrawSettings::Singleton();
    ApplyRenderMode();
    if (!numbersFinite) {
        return false;
    }
    GLdouble modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    if (!std::all_of(modelview, modelview + 16, FiniteAsFloat)) {
        return false;
    }
    if (!settings->rayFile) {
        return true;
    }
    writeBlock(modelview, settings->diffuse);
    return false;
}

// Each curved surface makes and releases a quadric of its own.
template <typename Draw>
void WithQuadric(GLenum orientation, Draw draw) {
    GLUquadric* quadric = gluNewQuadric();
    gluQuadricDrawStyle(quadric, GLU_FILL);
    gluQuadricTexture(quadric, GL_TRUE);
    gluQuadricOrientation(quadric, orientation);
    draw(quadric);
    gluDeleteQuadric(quadric);
}

// Puts the matrix mode back as it found it when it goes out of scope.
class MatrixModeKept {
  public:
    MatrixModeKept() { glGetIntegerv(GL_MATRIX_MODE, &mode); }
    ~MatrixModeKept() { glMatrixMode(mode); }
    MatrixModeKept(const MatrixModeKept&) = delete;
    MatrixModeKept& operator=(const MatrixModeKept&) = delete;

  private:
    GLint mode;
};

// Runs draw on the modelview matrix and leaves the matrix and its mode as they were.
template <typename Draw>
void OnPushedModelview(Draw draw) {
    MatrixModeKept kept;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    draw();
    glPopMatrix();
}

void SetFourColour(float* colour, float r, float g, float b) {
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = 1;
}

bool InNormalMode() {
    return DrawSettings::Singleton()->renderMode == Normal;
}

// Outside Normal mode the setters give GL only a colour; the diffuse material tracks it, so
// that each part keeps its colour, lit as in Normal mode.
void TrackColourAsDiffuse(bool track) {
    if (track) {
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    } else {
        glDisable(GL_COLOR_MATERIAL);
    }
}

// Both kinds of cylinder write the same cone record.
bool ConeDrawnByGL(double height, double bottomRadius, double topRadius) {
    return DrawnByGL(AllFiniteAsFloat({height, bottomRadius, topRadius}),
                     [&](const double* modelview, const float* diffuse) {
                         WriteRayCone(modelview, diffuse, height, bottomRadius, topRadius);
                     });
}

struct BoxFace {
    double normal[3];
    double corners[4][3];
};

// Every face runs counter-clockwise seen from outside the unit cube.
const BoxFace kBoxFaces[6] = {
    {{0, 0, -1}, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}},
    {{0, -1, 0}, {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}},
    {{-1, 0, 0}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}},
    {{0, 0, 1}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
    {{0, 1, 0}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}}},
    {{1, 0, 0}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}},
};

}  // namespace

void ApplyRenderMode() {
    switch (DrawSettings::Singleton()->renderMode) {
        case Normal:
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glShadeModel(GL_SMOOTH);
            TrackColourAsDiffuse(false);
            break;
        case Wireframe:
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            glShadeModel(GL_FLAT);
            TrackColourAsDiffuse(true);
            break;
        case FlatShaded:
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glShadeModel(GL_FLAT);
            TrackColourAsDiffuse(true);
            break;
        default:
            break;
    }
}

void SetMaterialAmbient(float r, float g, float b) {
    DrawSettings* settings = DrawSettings::Singleton();
    SetFourColour(settings->ambient, r, g, b);
    if (InNormalMode()) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, settings->ambient);
    }
}

void SetMaterialDiffuse(float r, float g, float b) {
    DrawSettings* settings = DrawSettings::Singleton();
    SetFourColour(settings->diffuse, r, g, b);
    if (InNormalMode()) {
        // GL ignores a material that the colour still tracks from another mode's frame.
        TrackColourAsDiffuse(false);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, settings->diffuse);
    } else {
        glColor3f(r, g, b);
    }
}

void SetMaterialSpecular(float r, float g, float b) {
    DrawSettings* settings = DrawSettings::Singleton();
    SetFourColour(settings->specular, r, g, b);
    if (InNormalMode()) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, settings->specular);
    }
}

void SetMaterialShininess(float s) {
    DrawSettings::Singleton()->shininess = s;
    if (InNormalMode()) {
        glMaterialf(GL_FRONT, GL_SHININESS, s);
    }
}

void RenderSphere(double radius) {
    auto block = [&](const double* modelview, const float* diffuse) {
        WriteRaySphere(modelview, diffuse, radius);
    };
    if (!DrawnByGL(AllFiniteAsFloat({radius}), block)) {
        return;
    }
    int slices = SliceCount(DrawSettings::Singleton()->qualityLevel);
    WithQuadric(GLU_OUTSIDE, [&](GLUquadric* q) { gluSphere(q, radius, slices, slices); });
}

void RenderBox(double sx, double sy, double sz) {
    auto block = [&](const double* modelview, const float* diffuse) {
        WriteRayBox(modelview, diffuse, sx, sy, sz);
    };
    if (!DrawnByGL(AllFiniteAsFloat({sx, sy, sz}), block)) {
        return;
    }
    OnPushedModelview([&] {
        glScaled(sx, sy, sz);
        glBegin(GL_QUADS);
        for (const BoxFace& face : kBoxFaces) {
            glNormal3dv(face.normal);
            for (const double* corner : face.corners) {
                glVertex3dv(corner);
            }
        }
        glEnd();
    });
}

void RenderHexCylinder(double height, double bottomRadius, double topRadius) {
    if (!ConeDrawnByGL(height, bottomRadius, topRadius)) {
        return;
    }
    WithQuadric(GLU_OUTSIDE,
                [&](GLUquadric* q) { gluCylinder(q, bottomRadius, topRadius, height, 6, 6); });
}

void RenderCylinder(double height, double bottomRadius, double topRadius) {
    if (!ConeDrawnByGL(height, bottomRadius, topRadius)) {
        return;
    }
    int n = SliceCount(DrawSettings::Singleton()->qualityLevel);
    WithQuadric(GLU_OUTSIDE,
                [&](GLUquadric* q) { gluCylinder(q, bottomRadius, topRadius, height, n, n); });
    if (bottomRadius > 0) {
        WithQuadric(GLU_INSIDE, [&](GLUquadric* q) { gluDisk(q, 0, bottomRadius, n, n); });
    }
    if (topRadius > 0) {
        OnPushedModelview([&] {
            glTranslated(0, 0, height);
            WithQuadric(GLU_OUTSIDE, [&](GLUquadric* q) { gluDisk(q, 0, topRadius, n, n); });
        });
    }
}

void RenderTriangle(double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                    double y3, double z3) {
    const double corners[9] = {x1, y1, z1, x2, y2, z2, x3, y3, z3};
    auto block = [&](const double* modelview, const float* diffuse) {
        WriteRayTriangle(modelview, diffuse, corners);
    };
    if (!DrawnByGL(AllFiniteAsFloat({x1, y1, z1, x2, y2, z2, x3, y3, z3}), block)) {
        return;
    }
    double ux = x2 - x1, uy = y2 - y1, uz = z2 - z1;
    double wx = x3 - x1, wy = y3 - y1, wz = z3 - z1;
    glBegin(GL_TRIANGLES);
    glNormal3d(uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx);
    glVertex3d(x1, y1, z1);
    glVertex3d(x2, y2, z2);
    glVertex3d(x3, y3, z3);
    glEnd();
}

void RenderTriangleStrip(const Vector3* lower, const Vector3* upper, const Vector3* normals,
                         int pairs) {
    auto block = [&](const double* modelview, const float* diffuse) {
        WriteRayStrip(modelview, diffuse, lower, upper, pairs);
    };
    bool finite = true;
    for (int i = 0; i < pairs; ++i) {
        finite = finite && lower[i].IsFinite() && upper[i].IsFinite() && normals[i].IsFinite();
    }
    if (!DrawnByGL(finite, block)) {
        return;
    }
    glBegin(GL_TRIANGLE_STRIP);
    for (int i = 0; i < pairs; ++i) {
        glNormal3d(normals[i].x, normals[i].y, normals[i].z);
        glVertex3d(lower[i].x, lower[i].y, lower[i].z);
        glVertex3d(upper[i].x, upper[i].y, upper[i].z);
    }
    glEnd();
}
