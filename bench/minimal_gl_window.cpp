// The floor of what any FLTK GL program pays at start: one GL window that clears itself
// (to grey, so that its first picture can be told from an empty window).
#include <FL/Fl.H>
#include <FL/Fl_Gl_Window.H>
#include <GL/gl.h>

class ClearedWindow : public Fl_Gl_Window {
  public:
    ClearedWindow() : Fl_Gl_Window(340, 296, "Minimal") {}
    void draw() override {
        glViewport(0, 0, w(), h());
        glClearColor(0.5f, 0.5f, 0.5f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

int main() {
    Fl::visual(FL_DOUBLE);
    ClearedWindow window;
    window.show();
    return Fl::run();
}
