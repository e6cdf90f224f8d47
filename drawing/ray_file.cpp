// Ray-file text: the preamble, and each block's transform and material from the numbers
// handed in, written to the open ray file.
#include "drawing/ray_file.h"

#include <cstdio>
#include <cstdlib>

#include "drawing/draw_settings.h"
#include "files/replace_file.h"

namespace {

// The save that rayFile writes to while it is open.
Replacement raySave;

FILE* OpenRayFileOrBail() {
    FILE* file = DrawSettings::Singleton()->rayFile;
    if (!file) {
        std::fputs("No .ray file opened for writing, bailing out.\n", stderr);
        std::exit(-1);
    }
    return file;
}

}  // namespace

bool BeginRayFile(const char* path) {
    std::fputs("Ray file format output is buggy (qiro)\n", stderr);
    if (!path) {
        return false;
    }
    EndRayFile();
    raySave = BeginReplacement(path, "w");
    FILE* file = raySave.file;
    DrawSettings::Singleton()->rayFile = file;
    if (!file) {
        return false;
    }
    std::fputs("ZUL-raytracer 1.0\n\n", file);
    std::fputs("camera { fov=30; position=(0,0.8,5); direction=(0,-0.8,-5); }\n\n", file);
    std::fputs("directional_light { direction=(-1,-2,-1); color=(0.7,0.7,0.7); }\n\n", file);
    return true;
}

bool EndRayFile() {
    DrawSettings* settings = DrawSettings::Singleton();
    if (!settings->rayFile) {
        return true;
    }
    settings->rayFile = nullptr;
    return FinishReplacement(raySave);
}

void WriteRayTransform(const double m[16]) {
    FILE* file = OpenRayFileOrBail();
    std::fprintf(file,
                 "transform(\n    (%f,%f,%f,%f),\n    (%f,%f,%f,%f),\n     (%f,%f,%f,%f),\n"
                 "    (%f,%f,%f,%f),\n",
                 m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14], m[3],
                 m[7], m[11], m[15]);
}

void WriteRayMaterial(const float c[4]) {
    FILE* file = OpenRayFileOrBail();
    std::fprintf(file, "material={\n    diffuse=(%f,%f,%f);\n    ambient=(%f,%f,%f);\n}\n",
                 double(c[0]), double(c[1]), double(c[2]), double(c[0]), double(c[1]),
                 double(c[2]));
}
