// A GL context with no window and no X server: EGL on Mesa's surfaceless platform, drawing
// into a pbuffer of the picture's size.
#pragma once

#include <memory>
#include <string>

class OffscreenContext {
  public:
    // A current context drawing into a width by height picture, or null with error set.
    static std::unique_ptr<OffscreenContext> Create(int width, int height, std::string* error);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

  private:
    // EGL's display, configuration, surface and context, which only the source names.
    struct Egl;
    OffscreenContext();
    bool Start(std::string* error);
    bool MakeSurface(int width, int height, std::string* error);

    std::unique_ptr<Egl> egl;
};
