// A real GL context for tests: a shown GL window made current, and a reader of GL's
// feedback buffer that tells what geometry GL was given.
#pragma once

#include <FL/Fl_Gl_Window.H>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

class TestGlWindow : public Fl_Gl_Window {
  public:
    TestGlWindow(int w, int h) : Fl_Gl_Window(w, h, "test") {}
    void draw() override {}
};

// Shows a window of the model window's size and makes its context current.
TestGlWindow* OpenGlContext(int w = 340, int h = 296);

// Tests that draw into a real GL context of their own: a window opened before each test and
// closed after it, with what the test left cleaned up.
class GlContextTest : public testing::Test {
  protected:
    void SetUp() override { window = OpenGlContext(); }
    void TearDown() override;

    // An orthographic view of the box from -half to half on each axis, the modelview cleared.
    static void LookAtBox(double half);

    TestGlWindow* window = nullptr;
};

// Processes events until done() holds, for at most seconds; false, with a failure that
// names what was awaited, when it does not.
bool WaitFor(const std::function<bool()>& done, const std::string& what, double seconds = 10);

// Processes pending events until the window has been mapped and drawn.
void WaitUntilShown(Fl_Window* window);

// A vertex as feedback reports it: window x, y, z, then red, green, blue, alpha.
using FeedbackVertex = std::array<float, 7>;

struct Feedback {
    std::vector<std::vector<FeedbackVertex>> polygons;
    int lines = 0;
    bool allFinite = true;
};

Feedback ParseFeedback(const std::vector<float>& buffer, int used);

// Runs draw in GL feedback mode and reports the polygons and lines GL received.
template <typename Draw>
Feedback RecordFeedback(Draw draw) {
    // Kept between calls: tests that record many draws would spend their time clearing it.
    static std::vector<float> buffer(1 << 23);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D_COLOR, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    int used = glRenderMode(GL_RENDER);
    return ParseFeedback(buffer, used);
}
