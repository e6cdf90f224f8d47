// The pencil figure's view in the model window: the figure drawn from the sliders, after the
// pose check that "Animation1" asks for.
#pragma once

#include "viewing/modeler_view.h"

class PencilView : public ModelerView {
  public:
    PencilView(int x, int y, int w, int h, const char* label);
    ~PencilView() override = default;

    void draw() override;

    // The "Animation1" value seen by the previous draw.
    double lastAnimation = 0.0;
};

ModelerView* CreatePencilView(int x, int y, int w, int h, const char* label);
