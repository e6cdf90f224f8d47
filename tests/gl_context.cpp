// The test GL window and the parser of GL's feedback buffer.
#include "tests/gl_context.h"

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "tests/clean_state.h"

TestGlWindow* OpenGlContext(int w, int h) {
    TestGlWindow* window = new TestGlWindow(w, h);
    window->show();
    WaitUntilShown(window);
    // The context can be made current only once the window is mapped, so the wait comes first. The
    // caller owns the window returned.
    window->make_current();
    return window;
}

void GlContextTest::TearDown() {
    delete window;
    EndTestCleanly();
}

void GlContextTest::LookAtBox(double half) {
    // glOrtho multiplies the current matrix, so the identity is loaded first. Modelview is left as
    // the current mode for the test's own transforms.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-half, half, -half, half, -half, half);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

bool WaitFor(const std::function<bool()>& done, const std::string& what, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "waited " << seconds << " s for " << what;
            return false;
        }
        // Returns after at most 0.05 s even without an event, so done() and the deadline keep
        // being checked.
        Fl::wait(0.05);
    }
    return true;
}

void WaitUntilShown(Fl_Window* window) {
    // A window the virtual display maps at all is mapped within a fraction of a second.
    std::string label = window->label() ? window->label() : "";
    WaitFor([window] { return window->shown() && window->visible(); },
            "the window \"" + label + "\" to be shown");
    Fl::flush();
    Fl::wait(0.05);
}

Feedback ParseFeedback(const std::vector<float>& buffer, int used) {
    Feedback feedback;
    // glRenderMode returns a negative count when the feedback buffer overflowed. Nothing is parsed
    // then, and allFinite turns false to mark the result as unusable.
    if (used < 0) {
        feedback.allFinite = false;
        return feedback;
    }
    int at = 0;
    // Reads count vertices of seven floats and moves at past them. Callers that drop the result
    // still need the call, to reach the next token and to check the values.
    auto vertices = [&](int count) {
        std::vector<FeedbackVertex> read(count);
        for (FeedbackVertex& vertex : read) {
            for (float& value : vertex) {
                value = buffer[at++];
                feedback.allFinite = feedback.allFinite && std::isfinite(value);
            }
        }
        return read;
    };
    while (at < used) {
        int token = int(buffer[at++]);
        switch (token) {
            // A triangle takes 23 floats: the token, the count 3 and 3 * 7 values.
            case GL_POLYGON_TOKEN: {
                int count = int(buffer[at++]);
                feedback.polygons.push_back(vertices(count));
                break;
            }
            case GL_LINE_TOKEN:
            case GL_LINE_RESET_TOKEN:
                ++feedback.lines;
                vertices(2);
                break;
            case GL_POINT_TOKEN:
            case GL_BITMAP_TOKEN:
            case GL_DRAW_PIXEL_TOKEN:
            case GL_COPY_PIXEL_TOKEN:
                vertices(1);
                break;
            default:  // GL_PASS_THROUGH_TOKEN and its value
                ++at;
                break;
        }
    }
    return feedback;
}
