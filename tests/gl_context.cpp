// The test GL window and the parser of GL's feedback buffer.
#include "tests/gl_context.h"

#include <FL/Fl.H>

#include <cmath>

TestGlWindow* OpenGlContext(int w, int h) {
    TestGlWindow* window = new TestGlWindow(w, h);
    window->show();
    WaitUntilShown(window);
    window->make_current();
    return window;
}

void WaitUntilShown(Fl_Window* window) {
    while (!window->shown() || !window->visible()) {
        Fl::wait(0.05);
    }
    Fl::flush();
    Fl::wait(0.05);
}

FeedbackCounts ParseFeedback(const std::vector<float>& buffer, int used) {
    FeedbackCounts counts;
    if (used < 0) {
        counts.allFinite = false;
        return counts;
    }
    auto vertices = [&](int at, int count) {
        for (int i = 0; i < 3 * count; ++i) {
            counts.allFinite = counts.allFinite && std::isfinite(buffer[at + i]);
        }
        return at + 3 * count;
    };
    int at = 0;
    while (at < used) {
        int token = int(buffer[at++]);
        switch (token) {
            case GL_POLYGON_TOKEN: {
                int n = int(buffer[at++]);
                ++counts.polygons;
                at = vertices(at, n);
                break;
            }
            case GL_LINE_TOKEN:
            case GL_LINE_RESET_TOKEN:
                ++counts.lines;
                at = vertices(at, 2);
                break;
            case GL_POINT_TOKEN:
            case GL_BITMAP_TOKEN:
            case GL_DRAW_PIXEL_TOKEN:
            case GL_COPY_PIXEL_TOKEN:
                at = vertices(at, 1);
                break;
            default:  // GL_PASS_THROUGH_TOKEN
                ++at;
                break;
        }
    }
    return counts;
}

std::vector<double> ModelviewMatrix() {
    std::vector<double> m(16);
    glGetDoublev(GL_MODELVIEW_MATRIX, m.data());
    return m;
}
