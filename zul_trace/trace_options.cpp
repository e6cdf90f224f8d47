// Reading zul-trace's options, and its manual.
#include "zul_trace/trace_options.h"

#include "shell/command_line.h"

const char kTraceUsage[] =
    "usage: zul-trace SCENE.ray -o OUT.png|OUT.bmp [--size WxH] [--samples N]\n"
    "                 [--camera file|eye] [--threads N] [--stats]\n"
    "       zul-trace --help\n";

const char kTraceHelp[] =
    "ZUL-TRACE(1)\n"
    "\n"
    "NAME\n"
    "    zul-trace - trace the ray files the modeler writes into pictures\n"
    "\n"
    "SYNOPSIS\n"
    "    zul-trace SCENE.ray -o OUT.png|OUT.bmp [options]\n"
    "\n"
    "DESCRIPTION\n"
    "    Reads a ray file (\"ZUL-raytracer 1.0\") and traces it: ambient light plus the\n"
    "    Lambert light of each directional light times the material's diffuse colour, hard\n"
    "    shadows, and a black background. The picture is PNG or BMP by the name's ending.\n"
    "    The modeler writes every transform in the eye coordinates of its view, so\n"
    "    --camera eye shows what the model window showed, and the file's own camera shows\n"
    "    the scene from where the format puts it.\n"
    "\n"
    "OPTIONS\n"
    "    -o OUT          the picture, a .png or .bmp file\n"
    "    --size WxH      the picture's size in pixels, at most 16384 a side (640x480)\n"
    "    --samples N     an N x N grid of samples in each pixel, N from 1 to 16 (1)\n"
    "    --camera C      file: the file's camera (the default); eye: from the origin looking\n"
    "                    down -z, up +y, with a vertical field of view of 30 degrees\n"
    "    --threads N     trace in N threads (one per core)\n"
    "    --stats         say on standard error how many rays were traced, and how fast\n"
    "    --help          this text\n"
    "\n"
    "THE FORMAT\n"
    "    The unit sphere has radius 1 at the origin; the unit box runs from -0.5 to 0.5 on\n"
    "    each axis; a cone runs along +z from 0 to height, bottom_radius at 0 and\n"
    "    top_radius at height, smooth and closed where a radius is above 0. A transform's\n"
    "    four rows multiply column vectors on their right; its last row is (0,0,0,1). The\n"
    "    camera's fov is the vertical field of view in degrees, with +y up. White space may\n"
    "    stand anywhere between tokens. A mesh holds at most 10000000 points and faces, and\n"
    "    so does a scene; a scene holds at most 1000000 objects, nested at most 64 deep.\n"
    "\n"
    "EXIT STATUS\n"
    "    0 when the picture was written; 1 when the scene could not be read (the message\n"
    "    says FILE:LINE:COLUMN and what was expected there) or the picture could not be\n"
    "    written, which leaves any earlier file of its name as it was; 2 for an unknown\n"
    "    option or value.\n"
    "\n"
    "EXAMPLES\n"
    "    zul-trace scene.ray -o scene.png --camera eye --size 340x296\n"
    "    zul-trace scene.ray -o big.png --size 1920x1080 --samples 4\n";

namespace {

bool TakeOption(const std::string& name, const std::string& value, TraceCommand* c,
                std::string* error) {
    bool ok = true;
    if (name == "-o") {
        c->picturePath = value;
    } else if (name == "--size") {
        ok = ParsePictureSize(value, kMaxTraceSide, &c->trace.width, &c->trace.height);
    } else if (name == "--samples") {
        ok = ParseWholeNumber(value, 1, kMaxSamples, &c->trace.samples);
    } else if (name == "--threads") {
        ok = ParseWholeNumber(value, 1, 4096, &c->trace.threads);
    } else if (name == "--camera") {
        ok = value == "file" || value == "eye";
        c->trace.eyeCamera = value == "eye";
    } else {
        *error = "unknown option " + name;
        return false;
    }
    if (!ok) {
        *error = "bad value for " + name + ": \"" + value + "\"";
    }
    return ok;
}

}  // namespace

TraceParse ParseTraceCommand(int argc, const char* const* argv, TraceCommand* command,
                             std::string* error) {
    TraceCommand c;
    const std::vector<std::string> valueOptions = {"-o", "--size", "--samples", "--threads",
                                                   "--camera"};
    for (int i = 0; i < argc;) {
        std::string word = argv[i];
        if (word == "--help") {
            return TraceParse::Help;
        }
        if (word == "--stats") {
            c.stats = true;
            ++i;
            continue;
        }
        CommandArgument arg;
        if (!ReadArgument(argc, argv, &i, valueOptions, &arg, error)) {
            return TraceParse::Usage;
        }
        if (!arg.option && !c.scenePath.empty()) {
            *error = "more than one SCENE.ray";
            return TraceParse::Usage;
        }
        if (!arg.option) {
            c.scenePath = arg.name;
        } else if (!TakeOption(arg.name, arg.value, &c, error)) {
            return TraceParse::Usage;
        }
    }
    if (c.scenePath.empty()) {
        *error = "no SCENE.ray to trace";
    } else if (c.picturePath.empty()) {
        *error = "no picture to write: give -o OUT.png or -o OUT.bmp";
    } else if (!EndsWithIgnoringCase(c.picturePath, ".png") &&
               !EndsWithIgnoringCase(c.picturePath, ".bmp")) {
        *error = "the picture's name must end in .png or .bmp";
    } else {
        *command = c;
        return TraceParse::Trace;
    }
    return TraceParse::Usage;
}
