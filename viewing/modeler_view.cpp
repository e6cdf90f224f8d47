// Frame set-up (projection, camera, two fixed lights) and mouse handling of the model view.
#include "viewing/modeler_view.h"

#include <FL/Fl.H>
#include <GL/gl.h>
#include <GL/glu.h>

namespace {

const float kLight0Position[4] = {4, 2, -4, 0};
const float kLight0Diffuse[4] = {1, 1, 1, 1};
const float kLight1Position[4] = {-2, 1, 5, 0};
const float kLight1Diffuse[4] = {1, 1, 1, 1};

DragMode DragModeOfButton(int button) {
    switch (button) {
        case 1:
            return DragOrbit;
        case 2:
            return DragPan;
        case 3:
            return DragDolly;
        default:
            return DragNone;
    }
}

// Multiplies the viewing transform onto the current GL matrix: the rotation, then the move
// of the eye to the origin, in double as GL takes it.
void MultiplyViewTransform(const ViewTransform& view) {
    glMultMatrixf(view.rotation.Transposed().m);
    glTranslated(-double(view.eye.x), -double(view.eye.y), -double(view.eye.z));
}

}  // namespace

ModelerView::ModelerView(int x, int y, int w, int h, const char* label)
    : Fl_Gl_Window(x, y, w, h, label), camera(new OrbitCamera) {}

ModelerView::~ModelerView() {
    delete camera;
}

int ModelerView::handle(int event) {
    int x = Fl::event_x(), y = Fl::event_y();
    DragMode button = DragModeOfButton(Fl::event_button());
    switch (event) {
        case FL_PUSH:
            if (button != DragNone) {
                camera->BeginDrag(button, x, y);
            }
            break;
        case FL_RELEASE:
            if (button != DragNone) {
                camera->EndDrag(x, y);
            }
            break;
        case FL_DRAG:
            camera->DragTo(x, y);
            break;
        default:
            return 0;
    }
    redraw();
    return 1;
}

void ModelerView::draw() {
    if (!valid()) {
        glShadeModel(GL_SMOOTH);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHT1);
        glEnable(GL_NORMALIZE);
    }
    glViewport(0, 0, w(), h());

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A window without height has no aspect ratio; a square one stands in for it.
    double aspect = h() > 0 ? double(w()) / double(h()) : 1.0;
    gluPerspective(30.0, aspect, 1.0, 100.0);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    MultiplyViewTransform(camera->ViewTransformToShow());

    glLightfv(GL_LIGHT0, GL_POSITION, kLight0Position);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kLight0Diffuse);
    glLightfv(GL_LIGHT1, GL_POSITION, kLight1Position);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, kLight1Diffuse);
}
