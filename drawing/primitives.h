// The geometric primitives the models are built from, and the material setters. Each
// primitive draws through GL, or, while a ray file is open, writes a block to it.
#pragma once

#include "viewing/vector_math.h"

// Sets GL's polygon mode, shading and colour tracking for the stored draw mode.
void ApplyRenderMode();

void SetMaterialAmbient(float r, float g, float b);
void SetMaterialDiffuse(float r, float g, float b);
void SetMaterialSpecular(float r, float g, float b);
void SetMaterialShininess(float s);

void RenderSphere(double radius);
// From the origin to the corner (sx, sy, sz).
void RenderBox(double sx, double sy, double sz);
// An open six-sided tube or cone along +z, at every quality level.
void RenderHexCylinder(double height, double bottomRadius, double topRadius);
// A tube or cone along +z tessellated by the quality level, closed where a radius is > 0.
void RenderCylinder(double height, double bottomRadius, double topRadius);
void RenderTriangle(double x1, double y1, double z1, double x2, double y2, double z2, double x3,
                    double y3, double z3);
// A strip of triangles between two rows of points: pair i is lower[i] then upper[i], lit
// with normals[i]; the first triangle runs lower[0], upper[0], lower[1].
void RenderTriangleStrip(const Vector3* lower, const Vector3* upper, const Vector3* normals,
                         int pairs);
