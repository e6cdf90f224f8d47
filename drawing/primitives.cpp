// The GL, ray-file and mesh back ends of the primitives and transforms, and the material
// setters.
#include "drawing/primitives.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <initializer_list>
#include <memory>

#include "drawing/draw_settings.h"
#include "drawing/figure_mesh.h"
#include "drawing/ray_file.h"
#include "drawing/tessellation.h"

namespace {

bool AllFiniteAsFloat(std::initializer_list<double> numbers) {
    return std::all_of(numbers.begin(), numbers.end(), FiniteAsFloat);
}

// The current material as a mesh keeps it.
MeshMaterial MaterialOf(const DrawSettings& settings) {
    const float *a = settings.ambient, *d = settings.diffuse;
    return {settings.material, Vector3(a[0], a[1], a[2]), Vector3(d[0], d[1], d[2])};
}

FigureMesh* OpenMesh() {
    return DrawSettings::Singleton()->mesh;
}

// Each curved surface makes and releases a quadric of its own.
template <typename Draw>
void WithQuadric(GLenum orientation, Draw draw) {
    std::unique_ptr<GLUquadric, void (*)(GLUquadric*)> quadric(gluNewQuadric(), gluDeleteQuadric);
    gluQuadricDrawStyle(quadric.get(), GLU_FILL);
    gluQuadricTexture(quadric.get(), GL_TRUE);
    gluQuadricOrientation(quadric.get(), orientation);
    draw(quadric.get());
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
    PushedTransform pushed;
    draw();
}

// One primitive in every back end. A primitive whose numbers (numbersFinite) or transform
// are not finite is left out of the picture, the ray file and the mesh alike, so that no
// such number reaches GL or a file. While a mesh is open, triangles gives the primitive's
// triangles in its own frame, added to the mesh as the part named part, and GL is not
// called at all (kind says what made the part); while a ray file is open, writeBlock writes the
// primitive's block from the modelview and the current colour; otherwise drawWithGL draws it in the
// render mode. A local scale, where given, places the triangles and the GL drawing, not the block,
// which carries the primitive's own sizes.
template <typename WriteBlock, typename MakeTriangles, typename DrawWithGL>
void DrawPrimitive(bool numbersFinite, const std::string& part, const char* kind,
                   WriteBlock writeBlock, MakeTriangles triangles, DrawWithGL drawWithGL,
                   const double* localScale = nullptr) {
    DrawSettings* settings = DrawSettings::Singleton();
    if (FigureMesh* mesh = settings->mesh) {
        PushedTransform pushed;
        if (localScale) {
            Scale(localScale[0], localScale[1], localScale[2]);
        }
        const float* placement = mesh->CurrentTransform().m;
        if (numbersFinite && std::all_of(placement, placement + 16, FiniteAsFloat)) {
            mesh->AddPart(part, kind, MaterialOf(*settings), triangles());
        }
        return;
    }
    ApplyRenderMode();
    if (!numbersFinite) {
        return;
    }
    GLdouble modelview[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    if (!std::all_of(modelview, modelview + 16, FiniteAsFloat)) {
        return;
    }
    if (settings->rayFile) {
        writeBlock(modelview, settings->diffuse);
    } else if (localScale) {
        OnPushedModelview([&] {
            glScaled(localScale[0], localScale[1], localScale[2]);
            drawWithGL();
        });
    } else {
        drawWithGL();
    }
}

void SetFourColour(float* colour, float r, float g, float b) {
    colour[0] = r;
    colour[1] = g;
    colour[2] = b;
    colour[3] = 1;
}

// GL takes materials in Normal mode, and only a colour in the others; a mesh keeps them
// itself.
bool GLTakesMaterials() {
    return !OpenMesh() && DrawSettings::Singleton()->renderMode == RenderMode::Normal;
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

// Both kinds of cylinder write the same cone record, and are finite by the same numbers.
template <typename MakeTriangles, typename DrawWithGL>
void DrawCone(double height, double bottomRadius, double topRadius, const std::string& part,
              const char* kind, MakeTriangles triangles, DrawWithGL drawWithGL) {
    DrawPrimitive(
        AllFiniteAsFloat({height, bottomRadius, topRadius}), part, kind,
        [&](const double* modelview, const float* diffuse) {
            WriteRayCone(modelview, diffuse, height, bottomRadius, topRadius);
        },
        triangles, drawWithGL);
}

// The slices and stacks of the curved surfaces at the quality level set.
int SlicesAtQuality() {
    return SliceCount(DrawSettings::Singleton()->qualityLevel);
}

}  // namespace

MeshOpen::MeshOpen(FigureMesh* mesh) {
    DrawSettings::Singleton()->mesh = mesh;
}

MeshOpen::~MeshOpen() {
    DrawSettings::Singleton()->mesh = nullptr;
}

PushedTransform::PushedTransform() : mesh(OpenMesh()) {
    if (mesh) {
        mesh->PushTransform();
    } else {
        glPushMatrix();
    }
}

PushedTransform::~PushedTransform() {
    if (mesh) {
        mesh->PopTransform();
    } else {
        glPopMatrix();
    }
}

void Translate(double x, double y, double z) {
    if (FigureMesh* mesh = OpenMesh()) {
        mesh->Transform(TranslationMatrix(float(x), float(y), float(z)));
    } else {
        glTranslated(x, y, z);
    }
}

void Rotate(double degrees, double x, double y, double z) {
    if (FigureMesh* mesh = OpenMesh()) {
        mesh->Transform(AxisRotationMatrix(degrees, x, y, z));
    } else {
        glRotated(degrees, x, y, z);
    }
}

void Scale(double x, double y, double z) {
    if (FigureMesh* mesh = OpenMesh()) {
        mesh->Transform(ScalingMatrix(float(x), float(y), float(z)));
    } else {
        glScaled(x, y, z);
    }
}

void Joint(const std::string& name) {
    if (FigureMesh* mesh = OpenMesh()) {
        mesh->BeginJoint(name);
    }
}

void ApplyRenderMode() {
    switch (DrawSettings::Singleton()->renderMode) {
        case RenderMode::Normal:
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glShadeModel(GL_SMOOTH);
            TrackColourAsDiffuse(false);
            break;
        case RenderMode::Wireframe:
            glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
            glShadeModel(GL_FLAT);
            TrackColourAsDiffuse(true);
            break;
        case RenderMode::FlatShaded:
            glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
            glShadeModel(GL_FLAT);
            TrackColourAsDiffuse(true);
            break;
    }
}

void NameMaterial(const char* name) {
    DrawSettings::Singleton()->material = name;
}

void SetMaterialAmbient(float r, float g, float b) {
    DrawSettings* settings = DrawSettings::Singleton();
    SetFourColour(settings->ambient, r, g, b);
    if (GLTakesMaterials()) {
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, settings->ambient);
    }
}

void SetMaterialDiffuse(float r, float g, float b) {
    DrawSettings* settings = DrawSettings::Singleton();
    SetFourColour(settings->diffuse, r, g, b);
    if (OpenMesh()) {
        return;
    }
    if (GLTakesMaterials()) {
        // GL ignores a material that the colour still tracks from another mode's frame.
        TrackColourAsDiffuse(false);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, settings->diffuse);
    } else {
        // The colour is given while the material already tracks it: Mesa does not always
        // hand the material a colour given before the tracking began (after a ray file's
        // frame, which draws nothing, the first Flat Shaded floor came out in the eraser's
        // red).
        TrackColourAsDiffuse(true);
        glColor3f(r, g, b);
    }
}

// The highlights are GL's alone: a ray file and a mesh keep only the ambient and diffuse
// colours, so nothing keeps them beside GL.
void SetMaterialSpecular(float r, float g, float b) {
    if (GLTakesMaterials()) {
        float specular[4];
        SetFourColour(specular, r, g, b);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
    }
}

void SetMaterialShininess(float s) {
    if (GLTakesMaterials()) {
        glMaterialf(GL_FRONT, GL_SHININESS, s);
    }
}

void RenderSphere(double radius, const std::string& part) {
    int slices = SlicesAtQuality();
    DrawPrimitive(
        AllFiniteAsFloat({radius}), part, "sphere",
        [&](const double* modelview, const float* diffuse) {
            WriteRaySphere(modelview, diffuse, radius);
        },
        [&] {
            Triangles sphere;
            AddSphere(radius, slices, slices, &sphere);
            return sphere;
        },
        [&] {
            WithQuadric(GLU_OUTSIDE, [&](GLUquadric* q) { gluSphere(q, radius, slices, slices); });
        });
}

// The unit cube, scaled to the box where it is drawn; the block is the box itself.
void RenderBox(double sx, double sy, double sz, const std::string& part) {
    const double scale[3] = {sx, sy, sz};
    DrawPrimitive(
        AllFiniteAsFloat({sx, sy, sz}), part, "box",
        [&](const double* modelview, const float* diffuse) {
            WriteRayBox(modelview, diffuse, sx, sy, sz);
        },
        [] {
            Triangles box;
            AddUnitBox(&box);
            return box;
        },
        [] {
            glBegin(GL_QUADS);
            for (const BoxFace& face : kBoxFaces) {
                glNormal3dv(face.normal);
                for (const double* corner : face.corners) {
                    glVertex3dv(corner);
                }
            }
            glEnd();
        },
        scale);
}

void RenderHexCylinder(double height, double bottomRadius, double topRadius,
                       const std::string& part) {
    DrawCone(
        height, bottomRadius, topRadius, part, "six-sided cone",
        [&] {
            Triangles tube;
            AddCylinder(bottomRadius, topRadius, height, 6, 6, &tube);
            return tube;
        },
        [&] {
            WithQuadric(GLU_OUTSIDE, [&](GLUquadric* q) {
                gluCylinder(q, bottomRadius, topRadius, height, 6, 6);
            });
        });
}

void RenderCylinder(double height, double bottomRadius, double topRadius, const std::string& part) {
    int n = SlicesAtQuality();
    auto triangles = [&] {
        Triangles closed;
        AddCylinder(bottomRadius, topRadius, height, n, n, &closed);
        if (bottomRadius > 0) {
            AddDisk(bottomRadius, n, n, true, &closed);
        }
        if (topRadius > 0) {
            size_t top = closed.vertices.size();
            AddDisk(topRadius, n, n, false, &closed);
            for (size_t k = top; k < closed.vertices.size(); ++k) {
                closed.vertices[k].position.z += float(height);
            }
        }
        return closed;
    };
    auto drawWithGL = [&] {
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
    };
    DrawCone(height, bottomRadius, topRadius, part, "cylinder", triangles, drawWithGL);
}

void RenderTriangle(double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                    double y3, double z3, const std::string& part) {
    const double corners[9] = {x1, y1, z1, x2, y2, z2, x3, y3, z3};
    double ux = x2 - x1, uy = y2 - y1, uz = z2 - z1;
    double wx = x3 - x1, wy = y3 - y1, wz = z3 - z1;
    double normal[3] = {uy * wz - uz * wy, uz * wx - ux * wz, ux * wy - uy * wx};
    DrawPrimitive(
        AllFiniteAsFloat({x1, y1, z1, x2, y2, z2, x3, y3, z3}), part, "triangle",
        [&](const double* modelview, const float* diffuse) {
            WriteRayTriangle(modelview, diffuse, corners);
        },
        [&] {
            Vector3 points[3] = {Vector3(float(x1), float(y1), float(z1)),
                                 Vector3(float(x2), float(y2), float(z2)),
                                 Vector3(float(x3), float(y3), float(z3))};
            Triangles one;
            AddTriangle(points, Vector3(float(normal[0]), float(normal[1]), float(normal[2])),
                        &one);
            return one;
        },
        [&] {
            glBegin(GL_TRIANGLES);
            glNormal3dv(normal);
            glVertex3dv(corners);
            glVertex3dv(corners + 3);
            glVertex3dv(corners + 6);
            glEnd();
        });
}

void RenderTriangleStrip(const Vector3* lower, const Vector3* upper, const Vector3* normals,
                         int pairs, const std::string& part) {
    bool finite = true;
    for (int i = 0; i < pairs; ++i) {
        finite = finite && lower[i].IsFinite() && upper[i].IsFinite() && normals[i].IsFinite();
    }
    DrawPrimitive(
        finite, part, "strip",
        [&](const double* modelview, const float* diffuse) {
            WriteRayStrip(modelview, diffuse, lower, upper, pairs);
        },
        [&] {
            Triangles strip;
            AddTriangleStrip(lower, upper, normals, pairs, &strip);
            return strip;
        },
        [&] {
            glBegin(GL_TRIANGLE_STRIP);
            for (int i = 0; i < pairs; ++i) {
                glNormal3d(normals[i].x, normals[i].y, normals[i].z);
                glVertex3d(lower[i].x, lower[i].y, lower[i].z);
                glVertex3d(upper[i].x, upper[i].y, upper[i].z);
            }
            glEnd();
        });
}
