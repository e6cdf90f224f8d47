// The pencil figure drawn from its control values through the primitives: floor, tip, a body
// swept along a Bezier curve, arms with five-fingered hands, eyes and an eraser end.
#pragma once

#include "model/pencil_main.h"

// Draws the floor and the figure onto GL's modelview matrix, and leaves the matrix as it
// was. Each primitive draws, or writes its block while a ray file is open.
void DrawPencilFigure(const PencilControlValues& controls);
