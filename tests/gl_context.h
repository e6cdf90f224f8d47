// A real GL context for tests: a shown GL window of the model window's size, made current,
// and helpers that read back what GL was given.
#pragma once

#include <FL/Fl_Gl_Window.H>

#include <vector>

class TestGlWindow : public Fl_Gl_Window {
public:
    TestGlWindow(int w, int h) : Fl_Gl_Window(w, h, "test") {}
    void draw() override {}
};

// Shows a window and makes its context current.
TestGlWindow* OpenGlContext(int w = 340, int h = 296);

// Processes pending events until the window has been drawn at least once.
void WaitUntilShown(Fl_Window* window);

struct FeedbackCounts {
    int polygons = 0;
    int lines = 0;
    bool allFinite = true;
};

// Runs draw in GL feedback mode and counts the polygons and lines GL received.
template <typename Draw>
FeedbackCounts CountFeedback(Draw draw);

FeedbackCounts ParseFeedback(const std::vector<float>& buffer, int used);

std::vector<double> ModelviewMatrix();

#include <GL/gl.h>

template <typename Draw>
FeedbackCounts CountFeedback(Draw draw) {
    std::vector<float> buffer(1 << 22);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    int used = glRenderMode(GL_RENDER);
    return ParseFeedback(buffer, used);
}
