// The projection, camera and lights of each frame, set through GL alone.
#include "viewing/view_frame.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

#include "viewing/view_projection.h"

namespace {

const float kLight0Position[4] = {4, 2, -4, 0};
const float kLight0Diffuse[4] = {1, 1, 1, 1};
const float kLight1Position[4] = {-2, 1, 5, 0};
const float kLight1Diffuse[4] = {1, 1, 1, 1};

// Multiplies the viewing transform onto the current GL matrix: the rotation, then the move
// of the eye to the origin, in double as GL takes it.
void MultiplyViewTransform(const ViewTransform& view) {
    glMultMatrixf(view.rotation.Transposed().m);
    glTranslated(-double(view.eye.x), -double(view.eye.y), -double(view.eye.z));
}

}  // namespace

void SetUpViewContext() {
    glShadeModel(GL_SMOOTH);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glEnable(GL_NORMALIZE);
}

namespace {

// The camera and the lights, after the projection, with GL left in modelview mode.
void FinishViewFrame(const ViewTransform& view) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    MultiplyViewTransform(view);

    glLightfv(GL_LIGHT0, GL_POSITION, kLight0Position);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, kLight0Diffuse);
    glLightfv(GL_LIGHT1, GL_POSITION, kLight1Position);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, kLight1Diffuse);
}

// A picture without height has no aspect ratio; a square one stands in for it.
double AspectOf(int w, int h) {
    return h > 0 ? double(w) / double(h) : 1.0;
}

}  // namespace

void BeginViewFrame(int w, int h, const ViewTransform& view) {
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfViewDegrees, AspectOf(w, h), kNearPlane, kFarPlane);
    FinishViewFrame(view);
}

void BeginViewFrameTile(int w, int h, const PictureTile& tile, const ViewTransform& view) {
    glViewport(0, 0, tile.w, tile.h);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The whole picture spans -right to right and -top to top on the near plane.
    double top = kNearPlane * std::tan(kFieldOfViewDegrees * M_PI / 360);
    double right = top * AspectOf(w, h);
    auto across = [](double half, int at, int of) { return half * (2.0 * at / of - 1); };
    glFrustum(across(right, tile.x, w), across(right, tile.x + tile.w, w), across(top, tile.y, h),
              across(top, tile.y + tile.h, h), kNearPlane, kFarPlane);
    FinishViewFrame(view);
}

std::vector<unsigned char> ReadViewPicture(int w, int h) {
    GLint alignment, rowLength;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    std::vector<unsigned char> pixels(size_t(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, w);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    return pixels;
}
