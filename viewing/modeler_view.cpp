// Frame set-up and mouse handling of the model view.
#include "viewing/modeler_view.h"

#include <FL/Fl.H>

#include "viewing/view_frame.h"

namespace {

// FLTK numbers the buttons 1 left, 2 middle and 3 right; others start no drag.
DragMode DragModeOfButton(int button) {
    switch (button) {
        case 1:
            return DragMode::Orbit;
        case 2:
            return DragMode::Pan;
        case 3:
            return DragMode::Dolly;
        default:
            return DragMode::None;
    }
}

}  // namespace

// The view owns the camera: it is made here and deleted in the destructor.
ModelerView::ModelerView(int x, int y, int w, int h, const char* label)
    : Fl_Gl_Window(x, y, w, h, label), camera(new OrbitCamera) {}

ModelerView::~ModelerView() {
    delete camera;
}

// Returning 1 tells FLTK the event was used, 0 that it was not.
int ModelerView::handle(int event) {
    int x = Fl::event_x(), y = Fl::event_y();
    DragMode button = DragModeOfButton(Fl::event_button());
    switch (event) {
        case FL_PUSH:
            if (button != DragMode::None) {
                camera->BeginDrag(button, x, y);
            }
            break;
        case FL_RELEASE:
            if (button != DragMode::None) {
                camera->EndDrag(x, y);
            }
            break;
        case FL_DRAG:
            // Only the position is passed on; the mode was given to BeginDrag at the push.
            camera->DragTo(x, y);
            break;
        default:
            return 0;
    }
    redraw();
    return 1;
}

void ModelerView::draw() {
    // FLTK clears valid() for a new context or a resize, so the set-up is repeated then.
    if (!valid()) {
        SetUpViewContext();
    }
    BeginViewFrame(w(), h(), camera->ViewTransformToShow());
}
