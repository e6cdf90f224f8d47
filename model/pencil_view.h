// The pencil figure's view and drawing: floor, tip, a body swept along a Bezier curve, arms
// with five-fingered hands, eyes and an eraser end, all following the controls.
#pragma once

#include "viewing/modeler_view.h"

class PencilView : public ModelerView {
  public:
    PencilView(int x, int y, int w, int h, const char* label);
    ~PencilView() override = default;

    void draw() override;
    void DrawPencilBody(double lengthScale);

    // The "Animation1" value seen by the previous draw.
    double lastAnimation = 0.0;
};

ModelerView* CreatePencilView(int x, int y, int w, int h, const char* label);

void DrawArm(bool left);
void DrawHand(bool left);
void DrawFinger(double curl);
void DrawEyes();
void DrawEye();
void DrawEraserEnd();
