// Ray-file text: the preamble, and each block's transform and material from the numbers
// handed in, written to the open ray file.
#include "drawing/ray_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "drawing/draw_settings.h"
#include "files/replace_file.h"
#include "viewing/view_projection.h"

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

// The format's fixed notice, given at every attempt before anything is tried: it is part of
// what an export prints, which scripts that drive the modeler see every time. It reports
// nothing about this export. A program writing many files of one run gives it once.
const char kRayFileNotice[] = "Ray file format output is buggy (qiro)\n";

SaveResult BeginRayFile(const char* path, bool notice) {
    if (notice) {
        std::fputs(kRayFileNotice, stderr);
    }
    if (!path) {
        return SaveResult::Failed(EINVAL);
    }
    EndRayFile();
    raySave = BeginReplacement(path, "w");
    FILE* file = raySave.file;
    DrawSettings::Singleton()->rayFile = file;
    if (!file) {
        return SaveResult::Failed(raySave.error, raySave.target);
    }
    std::fprintf(file, "%s %s\n\n", kRayFormatName, kRayFormatVersion);
    std::fprintf(file, "camera { fov=%g; position=(0,0.8,5); direction=(0,-0.8,-5); }\n\n",
                 kFieldOfViewDegrees);
    std::fputs("directional_light { direction=(-1,-2,-1); color=(0.7,0.7,0.7); }\n\n", file);
    return {};
}

SaveResult EndRayFile() {
    DrawSettings* settings = DrawSettings::Singleton();
    if (!settings->rayFile) {
        return {};
    }
    settings->rayFile = nullptr;
    return FinishReplacement(raySave);
}

void AbandonRayFile() {
    DrawSettings::Singleton()->rayFile = nullptr;
    AbandonReplacement(raySave);
}

// The rows of the column-major matrix m. The third row stands one space further in than
// the others: that is the format as every stored ray file has it, and readers that compare
// files line by line expect it.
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

namespace {

// One block: the transform, the shape that writeShape prints, the material, the closing.
template <typename WriteShape>
void WriteBlock(const double modelview[16], const float diffuse[4], WriteShape writeShape,
                const char* closing) {
    WriteRayTransform(modelview);
    FILE* file = OpenRayFileOrBail();
    writeShape(file);
    WriteRayMaterial(diffuse);
    std::fputs(closing, file);
}

}  // namespace

void WriteRaySphere(const double modelview[16], const float diffuse[4], double radius) {
    auto shape = [&](FILE* file) {
        std::fprintf(file, "scale(%f,%f,%f,sphere {\n", radius, radius, radius);
    };
    WriteBlock(modelview, diffuse, shape, "}))\n");
}

void WriteRayBox(const double modelview[16], const float diffuse[4], double sx, double sy,
                 double sz) {
    auto shape = [&](FILE* file) {
        std::fprintf(file, "scale(%f,%f,%f,translate(0.5,0.5,0.5,box {\n", sx, sy, sz);
    };
    WriteBlock(modelview, diffuse, shape, "})))\n");
}

void WriteRayCone(const double modelview[16], const float diffuse[4], double height,
                  double bottomRadius, double topRadius) {
    auto shape = [&](FILE* file) {
        std::fprintf(file, "cone { height=%f; bottom_radius=%f; top_radius=%f;\n", height,
                     bottomRadius, topRadius);
    };
    WriteBlock(modelview, diffuse, shape, "})\n");
}

void WriteRayTriangle(const double modelview[16], const float diffuse[4], const double c[9]) {
    auto shape = [&](FILE* file) {
        std::fprintf(file,
                     "polymesh { points=((%f,%f,%f),(%f,%f,%f),(%f,%f,%f)); faces=((0,1,2));\n",
                     c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);
    };
    WriteBlock(modelview, diffuse, shape, "})\n");
}

void WriteRayStrip(const double modelview[16], const float diffuse[4], const Vector3* lower,
                   const Vector3* upper, int pairs) {
    // Odd triangles swap their first two corners.
    auto shape = [&](FILE* file) {
        std::fputs("polymesh { points=(", file);
        for (int i = 0; i < 2 * pairs; ++i) {
            Vector3 p = i % 2 == 0 ? lower[i / 2] : upper[i / 2];
            std::fprintf(file, "%s(%f,%f,%f)", i == 0 ? "" : ",", double(p.x), double(p.y),
                         double(p.z));
        }
        std::fputs("); faces=(", file);
        for (int i = 0; i < 2 * pairs - 2; ++i) {
            int first = i % 2 == 0 ? i : i + 1, second = i % 2 == 0 ? i + 1 : i;
            std::fprintf(file, "%s(%d,%d,%d)", i == 0 ? "" : ",", first, second, i + 2);
        }
        std::fputs(");\n", file);
    };
    WriteBlock(modelview, diffuse, shape, "})\n");
}
