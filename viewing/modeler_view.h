// The OpenGL view of the model window: sets up every frame and turns mouse drags into
// camera motion. A model's view derives from it and draws the model after its draw.
#pragma once

#include <FL/Fl_Gl_Window.H>

#include "viewing/orbit_camera.h"

class ModelerView : public Fl_Gl_Window {
  public:
    ModelerView(int x, int y, int w, int h, const char* label);
    ~ModelerView() override;

    int handle(int event) override;
    void draw() override;

    OrbitCamera* camera;
};
