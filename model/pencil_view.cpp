// The model window's view of the pencil figure, reading its controls from the sliders.
#include "model/pencil_view.h"

#include "model/pencil_drawing.h"
#include "model/pose_check.h"
#include "shell/modeler_application.h"

PencilView::PencilView(int x, int y, int w, int h, const char* label)
    : ModelerView(x, y, w, h, label) {}

ModelerView* CreatePencilView(int x, int y, int w, int h, const char* label) {
    return new PencilView(x, y, w, h, label);
}

void PencilView::draw() {
    ModelerView::draw();
    CheckPose(&lastAnimation);
    ModelerApplication* app = ModelerApplication::Singleton();
    PencilControlValues controls;
    for (int i = 0; i < PencilControlCount; ++i) {
        controls[i] = app->SliderValue(i);
    }
    DrawPencilFigure(controls);
}
