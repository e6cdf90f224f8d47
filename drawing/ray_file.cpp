// Ray-file writing and the "Save Raytracer File" command, which draws the view into the file.
#include "drawing/ray_file.h"

#include <FL/Fl_File_Chooser.H>
#include <FL/fl_ask.H>
#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>

#include "drawing/draw_settings.h"
#include "files/replace_file.h"
#include "shell/user_interface.h"
#include "viewing/modeler_view.h"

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

void WriteRayTransform() {
    FILE* file = OpenRayFileOrBail();
    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    std::fprintf(file,
                 "transform(\n    (%f,%f,%f,%f),\n    (%f,%f,%f,%f),\n     (%f,%f,%f,%f),\n"
                 "    (%f,%f,%f,%f),\n",
                 m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14], m[3],
                 m[7], m[11], m[15]);
}

void WriteRayMaterial() {
    FILE* file = OpenRayFileOrBail();
    const float* c = DrawSettings::Singleton()->diffuse;
    std::fprintf(file, "material={\n    diffuse=(%f,%f,%f);\n    ambient=(%f,%f,%f);\n}\n",
                 double(c[0]), double(c[1]), double(c[2]), double(c[0]), double(c[1]),
                 double(c[2]));
}

void UserInterface::ExportRayScene() {
    if (const char* path = fl_file_chooser("Save RAY File", "*.ray", nullptr, 0)) {
        SaveRayScene(path);
    }
}

void UserInterface::SaveRayScene(const char* path) {
    if (!BeginRayFile(path)) {
        fl_alert("Error opening file.");
        return;
    }
    // The primitives read the modelview of the view's own context.
    view->make_current();
    view->draw();
    bool written = EndRayFile();
    view->redraw();
    // A file that filled the disk part-way is no saved scene.
    if (!written) {
        fl_alert("Error opening file.");
    }
}
