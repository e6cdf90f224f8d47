// A GL context with no window and no X server: EGL on Mesa's surfaceless platform, drawing
// into a pbuffer of the picture's size.
#pragma once

#include <EGL/egl.h>

#include <memory>
#include <string>
#include <vector>

class OffscreenContext {
  public:
    // A current context drawing into a width by height picture, or null with error set.
    static std::unique_ptr<OffscreenContext> Create(int width, int height, std::string* error);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    // The picture drawn so far: rows of red, green, blue, bottom row first.
    std::vector<unsigned char> ReadPixels() const;

  private:
    OffscreenContext() = default;
    bool Start(std::string* error);
    bool MakeSurface(int width, int height, std::string* error);

    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
    int width = 0, height = 0;
};
