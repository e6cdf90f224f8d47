// The pencil figure drawn from its control values through the primitives: floor, tip, a body
// swept along a Bezier curve, arms with five-fingered hands, eyes and an eraser end.
#pragma once

#include "drawing/figure_mesh.h"
#include "model/pencil_main.h"

// Draws the floor and the figure onto GL's modelview matrix, and leaves the matrix as it
// was. Each primitive draws, or writes its block while a ray file is open.
void DrawPencilFigure(const PencilControlValues& controls);

// The same figure as a mesh, at the quality level set: one part a primitive, named as the
// part of the figure it is ("left arm's forearm"), in the scene's own frame (+y up, the
// floor's top at y = kFloorTop) placed by placement, which is applied after every transform
// of the figure's own; with keepsTree, the tree of its joints as well. No GL is called.
FigureMesh MeshOfPencilFigure(const PencilControlValues& controls,
                              const Matrix4& placement = Matrix4(), bool keepsTree = true);
