// A library preloaded into the real program to time what a user sees: every buffer swap,
// and each picture's own time from its first glClear to the end of its swap. Each swap
// appends "SWAP_NS PICTURE_NS" to the file that SWAP_TIMES names.
#include <GL/gl.h>
#include <GL/glx.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

long long Now() {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

FILE* Times() {
    static FILE* file = [] {
        const char* path = std::getenv("SWAP_TIMES");
        FILE* opened = path ? std::fopen(path, "w") : nullptr;
        if (opened) {
            std::setvbuf(opened, nullptr, _IOLBF, 0);
        }
        return opened;
    }();
    return file;
}

// When the picture being drawn began; 0 between pictures.
long long pictureStart = 0;

}  // namespace

extern "C" void glClear(GLbitfield mask) {
    static auto next = Next<void (*)(GLbitfield)>("glClear");
    if (pictureStart == 0) {
        pictureStart = Now();
    }
    next(mask);
}

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static auto next = Next<void (*)(Display*, GLXDrawable)>("glXSwapBuffers");
    next(display, drawable);
    long long now = Now();
    if (FILE* file = Times()) {
        std::fprintf(file, "%lld %lld\n", now, pictureStart ? now - pictureStart : 0);
    }
    pictureStart = 0;
}
