// Reading pencil-render's options, each value checked before anything is drawn.
#include "pencil_render/render_options.h"

#include <cmath>
#include <cstdlib>

#include "pencil_render/frame_sequence.h"
#include "shell/command_line.h"

const char kRenderUsage[] =
    "usage: pencil-render [POSE.pos] -o OUT.png|OUT.bmp [--ray OUT.ray] [--size WxH]\n"
    "                     [--mode normal|flat|wireframe] [--quality high|medium|low|poor]\n"
    "       pencil-render --from A.pos --to B.pos --frames N -o PATTERN [--frame K] [--jobs N]\n"
    "       pencil-render [POSE.pos] --sweep-animation1 FROM:TO --frames N -o PATTERN\n"
    "       pencil-render --help\n";

const char kRenderHelp[] =
    "PENCIL-RENDER(1)\n"
    "\n"
    "NAME\n"
    "    pencil-render - draw the pencil figure's poses as pictures, ray files and frame\n"
    "    sequences, with no window and no display\n"
    "\n"
    "SYNOPSIS\n"
    "    pencil-render [POSE.pos] -o OUT.png|OUT.bmp [--ray OUT.ray] [options]\n"
    "    pencil-render --from A.pos --to B.pos --frames N -o PATTERN [options]\n"
    "    pencil-render [POSE.pos] --sweep-animation1 FROM:TO --frames N -o PATTERN [options]\n"
    "\n"
    "DESCRIPTION\n"
    "    Draws the pose and camera of a position file saved by the modeler (the start-up\n"
    "    pose and camera when none is given) as the model window draws them, and writes the\n"
    "    picture as PNG or BMP, chosen by the name's ending. The BMP file holds the same bytes\n"
    "    as the modeler's Save Bitmap File, and --ray writes the same scene as its Save\n"
    "    Raytracer File. It draws with GL through EGL and needs no X server.\n"
    "\n"
    "OPTIONS\n"
    "    -o OUT          the picture, a .png or .bmp file\n"
    "    --ray OUT.ray   the ray-tracer scene of the same pose and camera\n"
    "    --size WxH      the picture's size in pixels, at most 16384 a side (340x296, the\n"
    "                    model window)\n"
    "    --mode M        normal, flat or wireframe (normal)\n"
    "    --quality Q     high, medium, low or poor, the tessellation of the curved parts\n"
    "                    (medium)\n"
    "    --help          this text\n"
    "\n"
    "SEQUENCES\n"
    "    --from A.pos --to B.pos --frames N\n"
    "                    N frames from pose A to pose B: the camera and every control move\n"
    "                    linearly, the first frame is A and the last is B\n"
    "    --sweep-animation1 FROM:TO --frames N\n"
    "                    N frames of the canned pose, \"Animation1\" going from FROM to TO,\n"
    "                    seen from the camera of POSE.pos or the start-up camera\n"
    "    --frame K       draw only frame K (counted from 0) of the sequence\n"
    "    --jobs N        draw frames in N processes (one per core)\n"
    "\n"
    "    A sequence's -o and --ray are patterns that hold the frame number once, as %d or\n"
    "    with a width such as %04d; %% stands for %. The folder must exist. A progress bar\n"
    "    shows on a terminal.\n"
    "\n"
    "EXIT STATUS\n"
    "    0 when everything asked for was written; 1 when a position file could not be read\n"
    "    or a file could not be written (each file is written whole or not at all, and every\n"
    "    frame already written stays); 2 for an unknown option or value.\n"
    "\n"
    "EXAMPLES\n"
    "    pencil-render posed.pos -o posed.png --size 1920x1080 --quality high\n"
    "    pencil-render --sweep-animation1 0:90 --frames 30 -o frames/frame-%02d.png\n"
    "    parallel --sshloginfile hosts pencil-render --from a.pos --to b.pos --frames 1000 \\\n"
    "        -o frames/frame-%04d.png --frame {} ::: $(seq 0 999)\n";

namespace {

bool ParseNumber(const std::string& text, double* value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    double number = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(number)) {
        return false;
    }
    *value = number;
    return true;
}

bool ParseRange(const std::string& text, double* from, double* to) {
    size_t colon = text.find(':');
    return colon != std::string::npos && ParseNumber(text.substr(0, colon), from) &&
           ParseNumber(text.substr(colon + 1), to);
}

template <size_t N>
bool ParseName(const std::string& text, const char* const (&names)[N], const int (&values)[N],
               int* value) {
    for (size_t i = 0; i < N; ++i) {
        if (text == names[i]) {
            *value = values[i];
            return true;
        }
    }
    return false;
}

// Takes one option and its value; false with error set for anything it does not know.
bool TakeOption(const std::string& name, const std::string& value, RenderOptions* o,
                std::string* error) {
    static const char* const modeNames[] = {"normal", "flat", "wireframe"};
    static const int modes[] = {Normal, FlatShaded, Wireframe};
    static const char* const qualityNames[] = {"high", "medium", "low", "poor"};
    static const int qualities[] = {High, Medium, Low, Poor};
    bool ok = true;
    if (name == "-o") {
        o->picturePath = value;
    } else if (name == "--ray") {
        o->rayPath = value;
    } else if (name == "--from") {
        o->fromPath = value;
    } else if (name == "--to") {
        o->toPath = value;
    } else if (name == "--size") {
        ok = ParsePictureSize(value, kMaxPictureSide, &o->width, &o->height);
    } else if (name == "--mode") {
        ok = ParseName(value, modeNames, modes, &o->renderMode);
    } else if (name == "--quality") {
        ok = ParseName(value, qualityNames, qualities, &o->qualityLevel);
    } else if (name == "--frames") {
        ok = ParseWholeNumber(value, 1, 1000000, &o->frames);
    } else if (name == "--frame") {
        ok = ParseWholeNumber(value, 0, 1000000, &o->onlyFrame);
    } else if (name == "--jobs") {
        ok = ParseWholeNumber(value, 1, 4096, &o->jobs);
    } else if (name == "--sweep-animation1") {
        o->sweep = ParseRange(value, &o->sweepFrom, &o->sweepTo);
        ok = o->sweep;
    } else {
        *error = "unknown option " + name;
        return false;
    }
    if (!ok) {
        *error = "bad value for " + name + ": \"" + value + "\"";
    }
    return ok;
}

// The options that take a value.
const std::vector<std::string> kValueOptions = {"-o",
                                                "--ray",
                                                "--from",
                                                "--to",
                                                "--size",
                                                "--mode",
                                                "--quality",
                                                "--frames",
                                                "--frame",
                                                "--jobs",
                                                "--sweep-animation1"};

// The checks of the options taken together.
bool Consistent(const RenderOptions& o, std::string* error) {
    bool fromTo = !o.fromPath.empty() || !o.toPath.empty();
    bool sequence = fromTo || o.sweep;
    auto fail = [error](const char* what) {
        *error = what;
        return false;
    };
    if (o.picturePath.empty() && o.rayPath.empty()) {
        return fail("nothing to write: give -o, --ray or both");
    }
    if (!o.picturePath.empty() && !EndsWithIgnoringCase(o.picturePath, ".png") &&
        !EndsWithIgnoringCase(o.picturePath, ".bmp")) {
        return fail("the picture's name must end in .png or .bmp");
    }
    if (fromTo && (o.fromPath.empty() || o.toPath.empty())) {
        return fail("--from and --to go together");
    }
    if (fromTo && (o.sweep || !o.posePath.empty())) {
        return fail("--from and --to take no POSE.pos and no --sweep-animation1");
    }
    if (sequence != (o.frames > 0)) {
        return fail(sequence ? "a sequence needs --frames N" : "--frames needs a sequence");
    }
    if (o.onlyFrame >= 0 && !(sequence && o.onlyFrame < o.frames)) {
        return fail("--frame K needs a sequence of more than K frames");
    }
    for (const std::string* pattern : {&o.picturePath, &o.rayPath}) {
        if (sequence && !pattern->empty() && !FramePath(*pattern, 0)) {
            return fail("a sequence's file names need one frame number, such as %04d");
        }
    }
    return true;
}

}  // namespace

ParseOutcome ParseRenderOptions(int argc, const char* const* argv, RenderOptions* options,
                                std::string* error) {
    RenderOptions o;
    for (int i = 0; i < argc;) {
        if (std::string(argv[i]) == "--help") {
            return ParseOutcome::Help;
        }
        CommandArgument arg;
        if (!ReadArgument(argc, argv, &i, kValueOptions, &arg, error)) {
            return ParseOutcome::Usage;
        }
        if (!arg.option && !o.posePath.empty()) {
            *error = "more than one POSE.pos";
            return ParseOutcome::Usage;
        }
        if (!arg.option) {
            o.posePath = arg.name;
        } else if (!TakeOption(arg.name, arg.value, &o, error)) {
            return ParseOutcome::Usage;
        }
    }
    if (!Consistent(o, error)) {
        return ParseOutcome::Usage;
    }
    *options = o;
    return ParseOutcome::Render;
}
