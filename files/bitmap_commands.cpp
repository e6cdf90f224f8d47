// The "Save Bitmap File" command: the view drawn and read back from GL into a BMP file.
#include <GL/gl.h>

#include <vector>

#include "files/bitmap_file.h"
#include "shell/user_interface.h"
#include "viewing/modeler_view.h"
#include "viewing/view_frame.h"

void UserInterface::ExportViewBitmap() {
    std::string path = AskForFile(bitmapChooser, "Save BMP File", "*.bmp", true);
    if (!path.empty()) {
        ExportViewBitmapTo(path.c_str());
    }
}

void UserInterface::ExportViewBitmapTo(const char* path) {
    int w = view->w(), h = view->h();
    modelWindow->show();
    view->make_current();
    view->draw();
    // The view is double-buffered: the picture just drawn is in the back buffer.
    GLint readBuffer;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glReadBuffer(GL_BACK);
    std::vector<unsigned char> pixels = ReadViewPicture(w, h);
    glReadBuffer(GLenum(readBuffer));
    // The back buffer now holds the saved picture; the next flush draws the view afresh.
    view->redraw();
    if (SaveResult saved = WriteBitmapFile(path, w, h, pixels.data()); !saved) {
        AlertNotSaved("bitmap file", path, saved);
    }
}
