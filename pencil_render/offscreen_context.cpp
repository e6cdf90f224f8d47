// Setting up EGL without a display, and the pbuffer the frames are drawn into.
#include "pencil_render/offscreen_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <algorithm>
#include <cstring>

namespace {

bool HasExtension(const char* extensions, const char* name) {
    size_t n = std::strlen(name);
    for (const char* p = extensions; p && (p = std::strstr(p, name)); p += n) {
        bool starts = p == extensions || p[-1] == ' ';
        if (starts && (p[n] == ' ' || p[n] == '\0')) {
            return true;
        }
    }
    return false;
}

EGLint Attribute(EGLDisplay display, EGLConfig config, EGLint name) {
    EGLint value = 0;
    eglGetConfigAttrib(display, config, name, &value);
    return value;
}

// The configuration of the model window's visual on the same driver: 8 bits of red, green
// and blue, no alpha, a 32-bit depth buffer, no stencil and one sample. Null if there is
// none. Like the window, a pbuffer is a surface of the window system's kind; a framebuffer
// object of the same formats gave pictures that differed from the window's at up to 19
// pixels along edges and lines.
EGLConfig WindowLikeConfig(EGLDisplay display) {
    const EGLint wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                             EGL_NONE};
    EGLConfig configs[256];
    EGLint count = 0;
    if (!eglChooseConfig(display, wanted, configs, 256, &count)) {
        return nullptr;
    }
    const EGLint exact[][2] = {{EGL_RED_SIZE, 8},   {EGL_GREEN_SIZE, 8},  {EGL_BLUE_SIZE, 8},
                               {EGL_ALPHA_SIZE, 0}, {EGL_DEPTH_SIZE, 32}, {EGL_STENCIL_SIZE, 0},
                               {EGL_SAMPLES, 0}};
    for (EGLint i = 0; i < count; ++i) {
        bool matches = true;
        for (const auto& [name, value] : exact) {
            matches = matches && Attribute(display, configs[i], name) == value;
        }
        if (matches) {
            return configs[i];
        }
    }
    return nullptr;
}

}  // namespace

struct OffscreenContext::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    EGLSurface surface = EGL_NO_SURFACE;
    EGLContext context = EGL_NO_CONTEXT;
};

OffscreenContext::OffscreenContext() : egl(new Egl) {}

std::unique_ptr<OffscreenContext> OffscreenContext::Create(int width, int height, int tileSide,
                                                           std::string* error) {
    std::unique_ptr<OffscreenContext> c(new OffscreenContext);
    if (!c->Start(error)) {
        return nullptr;
    }
    int maxWidth = Attribute(c->egl->display, c->egl->config, EGL_MAX_PBUFFER_WIDTH);
    int maxHeight = Attribute(c->egl->display, c->egl->config, EGL_MAX_PBUFFER_HEIGHT);
    if (tileSide > 0) {
        maxWidth = std::min(maxWidth, tileSide), maxHeight = std::min(maxHeight, tileSide);
    }
    if (!c->MakeSurface(std::min(width, maxWidth), std::min(height, maxHeight), error)) {
        return nullptr;
    }
    return c;
}

bool OffscreenContext::Start(std::string* error) {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
        *error = "EGL has no surfaceless platform (Mesa's EGL is needed)";
        return false;
    }
    egl->display =
        eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (egl->display == EGL_NO_DISPLAY || !eglInitialize(egl->display, &major, &minor)) {
        egl->display = EGL_NO_DISPLAY;
        *error = "EGL could not be started on the surfaceless platform";
        return false;
    }
    egl->config = WindowLikeConfig(egl->display);
    if (!egl->config || !eglBindAPI(EGL_OPENGL_API)) {
        *error = "EGL offers no desktop GL with 8-bit colour and a 32-bit depth buffer";
        return false;
    }
    // The figure is drawn with the fixed-function pipeline of a compatibility profile,
    // which is what a context of desktop GL gives when no version is asked for.
    egl->context = eglCreateContext(egl->display, egl->config, EGL_NO_CONTEXT, nullptr);
    if (egl->context == EGL_NO_CONTEXT) {
        *error = "EGL could not make a GL context";
        return false;
    }
    return true;
}

bool OffscreenContext::MakeSurface(int w, int h, std::string* error) {
    const EGLint size[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
    egl->surface = eglCreatePbufferSurface(egl->display, egl->config, size);
    if (egl->surface == EGL_NO_SURFACE ||
        !eglMakeCurrent(egl->display, egl->surface, egl->surface, egl->context)) {
        *error = "GL could not make a " + std::to_string(w) + "x" + std::to_string(h) +
                 " picture to draw into";
        return false;
    }
    width = w;
    height = h;
    return true;
}

OffscreenContext::~OffscreenContext() {
    if (egl->display == EGL_NO_DISPLAY) {
        return;
    }
    eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (egl->surface != EGL_NO_SURFACE) {
        eglDestroySurface(egl->display, egl->surface);
    }
    if (egl->context != EGL_NO_CONTEXT) {
        eglDestroyContext(egl->display, egl->context);
    }
    // The display stays initialised until the process ends. Terminating it unloads the
    // driver, and the leak checker of the sanitizer build could then no longer tell the
    // blocks the driver keeps until exit from ours.
}
