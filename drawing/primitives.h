// The geometric primitives the models are built from, the transforms that place them, and
// the material setters. Each primitive draws through GL, or, while a ray file is open,
// writes a block to it. While a mesh is open, the primitives add their triangles to it as
// parts, the transforms act on its own matrices and the setters only keep the colours: no
// GL is called, and no GL context is needed.
#pragma once

#include <string>

#include "viewing/vector_math.h"

class FigureMesh;

// While it lasts, the primitives add their parts to mesh, with nothing placed yet, and call
// no GL; they draw again once it ends, however it ends.
class MeshOpen {
  public:
    explicit MeshOpen(FigureMesh* mesh);
    ~MeshOpen();
    MeshOpen(const MeshOpen&) = delete;
    MeshOpen& operator=(const MeshOpen&) = delete;
};

// GL's modelview matrix, or the open mesh's transform, pushed while it lasts and popped when
// it ends, however it ends.
class PushedTransform {
  public:
    PushedTransform();
    ~PushedTransform();
    PushedTransform(const PushedTransform&) = delete;
    PushedTransform& operator=(const PushedTransform&) = delete;

  private:
    FigureMesh* mesh;
};

// Each transform applied to GL's modelview or the open mesh's transform before those
// already on it, as glTranslated, glRotated (degrees about an axis) and glScaled apply
// theirs.
void Translate(double x, double y, double z);
void Rotate(double degrees, double x, double y, double z);
void Scale(double x, double y, double z);

// Begins a joint of the figure where the transforms have placed it, named by what it is
// ("right arm's elbow joint"): while a mesh is open, what is drawn after it, until the
// scope it was begun in ends, hangs from it in the mesh's tree, and the transforms after it
// turn that about it. A picture and a ray file have no joints.
void Joint(const std::string& name);

// Sets GL's polygon mode, shading and colour tracking for the stored draw mode.
void ApplyRenderMode();

// Names what the material set next colours ("body"): a mesh's parts are given materials by
// these names.
void NameMaterial(const char* name);
void SetMaterialAmbient(float r, float g, float b);
void SetMaterialDiffuse(float r, float g, float b);
void SetMaterialSpecular(float r, float g, float b);
void SetMaterialShininess(float s);

// Each primitive takes the name of the part it is, which only a mesh keeps.
void RenderSphere(double radius, const std::string& part = "");
// From the origin to the corner (sx, sy, sz).
void RenderBox(double sx, double sy, double sz, const std::string& part = "");
// An open six-sided tube or cone along +z, at every quality level.
void RenderHexCylinder(double height, double bottomRadius, double topRadius,
                       const std::string& part = "");
// A tube or cone along +z tessellated by the quality level, closed where a radius is > 0.
void RenderCylinder(double height, double bottomRadius, double topRadius,
                    const std::string& part = "");
void RenderTriangle(double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                    double y3, double z3, const std::string& part = "");
// A strip of triangles between two rows of points: pair i is lower[i] then upper[i], lit
// with normals[i]; the first triangle runs lower[0], upper[0], lower[1].
void RenderTriangleStrip(const Vector3* lower, const Vector3* upper, const Vector3* normals,
                         int pairs, const std::string& part = "");
