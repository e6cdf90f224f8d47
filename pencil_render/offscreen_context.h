// A GL context with no window and no X server: EGL on Mesa's surfaceless platform, drawing
// into a pbuffer of the picture's size.
#pragma once

#include <memory>
#include <string>

class OffscreenContext {
  public:
    // A current context drawing into a picture of width by height pixels, or as much of it
    // as the driver's largest pbuffer (or a side of tileSide, when above 0) holds; null with
    // error set when there is none.
    static std::unique_ptr<OffscreenContext> Create(int width, int height, int tileSide,
                                                    std::string* error);

    // The size of the pbuffer drawn into.
    int Width() const { return width; }
    int Height() const { return height; }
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
    int width = 0, height = 0;
};
