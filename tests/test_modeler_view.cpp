// The model view in a real GL context: frame set-up, the camera's transform, the lights,
// and the mouse bindings of orbit, pan and dolly.
#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <cmath>

#include "tests/clean_state.h"
#include "tests/gl_context.h"
#include "viewing/modeler_view.h"

namespace {

// Records the GL state that the view's draw leaves behind.
class ProbeView : public ModelerView {
  public:
    using ModelerView::ModelerView;
    // The base draw runs first and leaves its context current, so the queries read the state at
    // the end of the frame.
    void draw() override {
        ModelerView::draw();
        ++draws;
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        glGetLightfv(GL_LIGHT0, GL_POSITION, light0Position);
        glGetLightfv(GL_LIGHT1, GL_POSITION, light1Position);
        glGetLightfv(GL_LIGHT0, GL_DIFFUSE, light0Diffuse);
        glGetLightfv(GL_LIGHT1, GL_DIFFUSE, light1Diffuse);
        // One missing flag makes this false. As lighting is switched off at the end of this
        // method, a later draw reads true here only if the base draw enabled lighting again.
        enabled = glIsEnabled(GL_DEPTH_TEST) && glIsEnabled(GL_LIGHTING) &&
                  glIsEnabled(GL_LIGHT0) && glIsEnabled(GL_LIGHT1) && glIsEnabled(GL_NORMALIZE);
        GLint shade;
        glGetIntegerv(GL_SHADE_MODEL, &shade);
        smooth = shade == GL_SMOOTH;
        // Turned off here so that the next draw shows whether the first-time set-up reran.
        glDisable(GL_LIGHTING);
    }

    int draws = 0;
    // These arrays hold nothing meaningful until a draw fills them, which is why SetUp waits for
    // the first one.
    GLint viewport[4];
    GLdouble projection[16], modelview[16];
    GLint matrixMode;
    GLfloat light0Position[4], light1Position[4], light0Diffuse[4], light1Diffuse[4];
    bool enabled = false, smooth = false;
};

class ModelerViewTest : public testing::Test {
  protected:
    void SetUp() override {
        window = new Fl_Window(340, 296, "view test");
        // Made between the window's constructor and end(), the view becomes the window's child.
        view = new ProbeView(0, 0, 340, 296, nullptr);
        window->resizable(view);
        window->end();
        window->show();
        view->show();
        WaitUntilShown(window);
        WaitFor([this] { return view->draws > 0; }, "the view's first draw");
    }
    void TearDown() override {
        // Deleting the window also deletes its child view, so the view must not be deleted
        // separately.
        delete window;
        EndTestCleanly();
    }

    // Sends one mouse event with the given button at (x, y) and reports what handle said.
    int Mouse(int event, int button, int x, int y) {
        // Drawing the pending damage first clears it, so damage seen after the call comes from
        // this event.
        Fl::flush();
        // FLTK takes the button number as the key symbol minus FL_Button, so button 1 is stored as
        // FL_Button + 1.
        Fl::e_keysym = FL_Button + button;
        Fl::e_x = x;
        Fl::e_y = y;
        return view->handle(event);
    }

    Fl_Window* window;
    ProbeView* view;
};

void ExpectMatrixNear(const double* actual, const double* expected) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5) << "element " << i;
    }
}

// The matrix GLU builds for the same request, as a reference.
template <typename Build>
std::vector<double> GluMatrix(GLenum which, Build build) {
    // The build runs on the modelview stack, so `which` has to be GL_MODELVIEW_MATRIX to read its
    // result. Push and pop preserve the matrix that was there, but the mode stays GL_MODELVIEW. A
    // context must be current.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    build();
    std::vector<double> m(16);
    glGetDoublev(which, m.data());
    glPopMatrix();
    return m;
}

TEST_F(ModelerViewTest, FirstFrameSetsViewportProjectionCameraAndLights) {
    EXPECT_EQ(view->viewport[2], 340);
    EXPECT_EQ(view->viewport[3], 296);
    EXPECT_TRUE(view->enabled);
    EXPECT_TRUE(view->smooth);
    EXPECT_EQ(view->matrixMode, GL_MODELVIEW);

    // 30 degrees high at the window's aspect, from 1 to 100 deep: 1 / tan 15 = 3.7320508 on
    // y, that over 340 / 296 on x, (100 + 1) / (1 - 100) and 2 x 100 / (1 - 100) on z.
    const double perspective[16] = {
        3.7320508 * 296 / 340, 0,  0, 0, 0,           3.7320508, 0, 0, 0, 0,
        -101.0 / 99,           -1, 0, 0, -200.0 / 99, 0};
    // Both arrays run column by column: the -1 at index 11 ends the third column and -200 / 99 at
    // index 14 lies in the fourth. The x scale comes to about 3.249.
    ExpectMatrixNear(view->projection, perspective);
    view->make_current();

    Vector3 eye = view->camera->Eye();
    std::vector<double> lookAt =
        GluMatrix(GL_MODELVIEW_MATRIX, [&] { gluLookAt(eye.x, eye.y, eye.z, 0, 0, 0, 0, 1, 0); });
    ExpectMatrixNear(view->modelview, lookAt.data());
    // The eye stands 20 from the origin at elevation 0.2: 20 sin 0.2 = 3.973 and 20 cos 0.2 =
    // 19.601.
    EXPECT_NEAR(eye.y, 3.97, 0.01);
    EXPECT_NEAR(eye.z, 19.60, 0.01);

    // GL keeps light positions in eye coordinates: the directions went through the camera.
    const double* m = view->modelview;
    // Applies the upper 3x3 of the column-major matrix. The translation in elements 12 to 14 is
    // left out because a direction has w = 0.
    auto eyeDirection = [&](double x, double y, double z, int row) {
        return m[row] * x + m[4 + row] * y + m[8 + row] * z;
    };
    for (int row = 0; row < 3; ++row) {
        EXPECT_NEAR(view->light0Position[row], eyeDirection(4, 2, -4, row), 1e-4);
        EXPECT_NEAR(view->light1Position[row], eyeDirection(-2, 1, 5, row), 1e-4);
    }
    EXPECT_EQ(view->light0Position[3], 0);
    EXPECT_EQ(view->light1Position[3], 0);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(view->light0Diffuse[i], 1);
        EXPECT_EQ(view->light1Diffuse[i], 1);
    }
}

TEST_F(ModelerViewTest, ClearsToBlack) {
    view->make_current();
    view->draw();
    unsigned char pixel[3] = {9, 9, 9};
    glReadBuffer(GL_BACK);
    // Reads the centre of the 340 by 296 view. The pixel starts at 9 in each channel, so a read
    // that wrote nothing would fail the check.
    glReadPixels(170, 148, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0] + pixel[1] + pixel[2], 0);
}

TEST_F(ModelerViewTest, ResizeRepeatsFirstTimeSetUp) {
    int before = view->draws;
    // The size has not changed, so this draw should skip the set-up and find lighting still off
    // from the end of the previous draw.
    view->redraw();
    Fl::flush();
    ASSERT_GT(view->draws, before);
    EXPECT_FALSE(view->enabled) << "lighting stays off while the context is valid";

    window->size(200, 100);
    WaitFor([this] { return view->viewport[2] == 200; }, "a draw at the new width");
    EXPECT_EQ(view->viewport[3], 100);
    EXPECT_TRUE(view->enabled);
    EXPECT_NEAR(view->projection[0] * 2, view->projection[5] * 1, 1e-5)
        << "aspect ratio 2 halves the x scale";
}

TEST_F(ModelerViewTest, ZeroHeightDrawsWithSquareAspect) {
    view->size(120, 0);
    view->make_current();
    view->draw();
    EXPECT_TRUE(std::isfinite(view->projection[0]));
    // Dividing 120 by a height of 0 in floating point would give an infinite aspect and an x scale
    // of 0, which is finite; this comparison is what catches it.
    EXPECT_NEAR(view->projection[0], view->projection[5], 1e-6);
}

TEST_F(ModelerViewTest, DegenerateCameraKeepsTheLastViewpoint) {
    view->make_current();
    view->draw();
    std::vector<double> good(view->modelview, view->modelview + 16);
    // A dolly of 0 puts the eye on the target, which leaves no direction to look in.
    view->camera->AssignDolly(0);
    view->draw();
    ExpectMatrixNear(view->modelview, good.data());

    // Looking straight down is as close to parallel as float angles come; it stays finite.
    view->camera->AssignDolly(-20);
    view->camera->AssignElevation(1.5707964f);
    view->draw();
    for (double element : view->modelview) {
        EXPECT_TRUE(std::isfinite(element));
    }
    Matrix4 untouched;
    untouched.m[0] = 7;
    // The first call has no view direction and the second looks along the up vector. Both must
    // return false without writing to the output, which the 7 shows.
    EXPECT_FALSE(LookAtRotation({0, 0, 0}, {0, 0, 0}, {0, 1, 0}, &untouched));
    EXPECT_FALSE(LookAtRotation({0, 5, 0}, {0, 0, 0}, {0, 1, 0}, &untouched));
    EXPECT_EQ(untouched.m[0], 7);
}

TEST_F(ModelerViewTest, ButtonsDriveOrbitPanAndDolly) {
    OrbitCamera& camera = *view->camera;
    EXPECT_EQ(Mouse(FL_PUSH, 1, 100, 50), 1);
    EXPECT_EQ(camera.Dragging(), DragMode::Orbit);
    EXPECT_TRUE(view->damage());
    EXPECT_EQ(Mouse(FL_DRAG, 1, 110, 45), 1);
    EXPECT_TRUE(view->damage());
    // Orbiting turns 1/90 radian per pixel: 10 to the right takes 0.111 off the azimuth, and 5 up
    // takes 0.056 off the elevation.
    EXPECT_NEAR(camera.Azimuth(), 3.1415927 - 10 / 90.0, 1e-5);
    EXPECT_NEAR(camera.Elevation(), 0.2 - 5 / 90.0, 1e-5);
    EXPECT_EQ(Mouse(FL_RELEASE, 1, 110, 45), 1);
    EXPECT_EQ(camera.Dragging(), DragMode::None);

    Mouse(FL_PUSH, 2, 0, 0);
    EXPECT_EQ(camera.Dragging(), DragMode::Pan);
    Mouse(FL_DRAG, 2, 10, 0);
    Vector3 panned = camera.Target();
    // Ten pixels pan by 0.3. Only the length is checked, since the direction depends on the
    // azimuth left by the orbit above.
    EXPECT_NEAR(panned.LengthSquared(), 0.3 * 0.3, 1e-6);
    EXPECT_NEAR(panned.y, 0, 1e-6);
    EXPECT_NEAR(camera.Azimuth(), 3.1415927 - 10 / 90.0, 1e-5);
    Mouse(FL_RELEASE, 2, 10, 0);

    Mouse(FL_PUSH, 3, 0, 0);
    EXPECT_EQ(camera.Dragging(), DragMode::Dolly);
    Mouse(FL_DRAG, 3, 50, 10);
    // Ten pixels down take 0.8 off the dolly; the 50 sideways count for nothing.
    EXPECT_NEAR(camera.Dolly(), -20.8, 1e-5);
    EXPECT_EQ(camera.Target(), panned);
    Mouse(FL_RELEASE, 3, 50, 10);
}

TEST_F(ModelerViewTest, OtherButtonsAreHandledButMoveNothing) {
    OrbitCamera& camera = *view->camera;
    EXPECT_EQ(Mouse(FL_PUSH, 4, 10, 10), 1);
    EXPECT_TRUE(view->damage());
    EXPECT_EQ(camera.Dragging(), DragMode::None);
    EXPECT_EQ(Mouse(FL_RELEASE, 5, 10, 10), 1);
    EXPECT_TRUE(view->damage());
    EXPECT_FLOAT_EQ(camera.Azimuth(), 3.1415927f);
}

TEST_F(ModelerViewTest, ReleaseOfAnyButtonEndsTheDrag) {
    OrbitCamera& camera = *view->camera;
    Mouse(FL_PUSH, 1, 0, 0);
    Mouse(FL_RELEASE, 2, 0, 0);
    EXPECT_EQ(camera.Dragging(), DragMode::None);
    float azimuth = camera.Azimuth();
    // With the drag over, the move leaves the angles alone but still records the pointer.
    Mouse(FL_DRAG, 1, 40, 40);
    EXPECT_EQ(camera.Azimuth(), azimuth);
    EXPECT_EQ(camera.LastPointerX(), 40);
}

TEST_F(ModelerViewTest, OtherEventsAreNotHandled) {
    for (int event : {FL_KEYDOWN, FL_MOVE, FL_ENTER, FL_MOUSEWHEEL, FL_FOCUS}) {
        EXPECT_EQ(Mouse(event, 1, 5, 5), 0) << "event " << event;
        EXPECT_FALSE(view->damage()) << "event " << event;
    }
}

}  // namespace
