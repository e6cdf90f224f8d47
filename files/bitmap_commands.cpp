// The "Save Bitmap File" command: the view drawn and read back from GL into a BMP file.
#include <FL/fl_ask.H>
#include <GL/gl.h>

#include <memory>

#include "files/bitmap_file.h"
#include "shell/user_interface.h"
#include "viewing/modeler_view.h"

void UserInterface::ExportViewBitmap() {
    std::string path = AskForFile(bitmapChooser, "Save BMP File", "*.bmp");
    if (!path.empty()) {
        ExportViewBitmapTo(path.c_str());
    }
}

namespace {

// Reads the back buffer's pixels as packed rows, and leaves GL's read settings as it found
// them.
std::unique_ptr<unsigned char[]> ReadBackBuffer(int w, int h) {
    GLint readBuffer, alignment, rowLength;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    std::unique_ptr<unsigned char[]> pixels(new unsigned char[size_t(w) * h * 3]);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, w);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, pixels.get());
    glReadBuffer(GLenum(readBuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
    return pixels;
}

}  // namespace

void UserInterface::ExportViewBitmapTo(const char* path) {
    int w = view->w(), h = view->h();
    modelWindow->show();
    view->make_current();
    view->draw();
    std::unique_ptr<unsigned char[]> pixels = ReadBackBuffer(w, h);
    // The back buffer now holds the saved picture; the next flush draws the view afresh.
    view->redraw();
    if (!WriteBitmapFile(path, w, h, pixels.get())) {
        fl_alert("Error opening file.");
    }
}
