// Reading pencil-render's options, each value checked before anything is drawn.
#include "pencil_render/render_options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cli/command_line.h"
#include "cli/cores.h"
#include "pencil_render/frame_sequence.h"

const char kRenderUsage[] =
    "usage: pencil-render [POSE.pos] -o OUT.png|OUT.bmp [--ray OUT.ray] [--size WxH]\n"
    "                     [--mesh OUT.glb|OUT.gltf|OUT.obj|OUT.stl]\n"
    "                     [--mode normal|flat|wireframe] [--quality high|medium|low|poor]\n"
    "       pencil-render --from A.pos --to B.pos --frames N -o PATTERN [--frame K] [--jobs N]\n"
    "       pencil-render [POSE.pos] --sweep-animation1 FROM:TO --frames N -o PATTERN\n"
    "       pencil-render --help\n";

namespace {

const char kSequences[] = "SEQUENCES";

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

// An output that is an input, or the other output, of the same call: false with error
// saying which, for any frame.
bool NoOutputOverwrites(const RenderCommand& o, std::string* error) {
    std::vector<std::pair<std::string, NamedFile>> inputs;
    for (const auto& [what, path] :
         {std::pair<const char*, const std::string&>{"POSE.pos", o.posePath},
          {"--from", o.fromPath},
          {"--to", o.toPath}}) {
        if (!path.empty()) {
            inputs.emplace_back(std::string(what) + " " + path, NamedFile(path));
        }
    }
    int first = o.onlyFrame >= 0 ? o.onlyFrame : 0;
    int last = o.onlyFrame >= 0 ? o.onlyFrame : std::max(o.frames, 1) - 1;
    for (int frame = first; frame <= last; ++frame) {
        std::vector<std::pair<std::string, NamedFile>> outputs;
        for (const auto& [what, pattern] :
             {std::pair<const char*, const std::string&>{"-o", o.picturePath},
              {"--ray", o.rayPath},
              {"--mesh", o.meshPath}}) {
            if (!pattern.empty()) {
                std::string path = o.IsSequence() ? *FramePath(pattern, frame) : pattern;
                outputs.emplace_back(std::string(what) + " " + path, NamedFile(path));
                if (&pattern == &o.meshPath && IsObjName(path)) {
                    std::string library = MaterialLibraryOf(path);
                    outputs.emplace_back("--mesh's " + library, NamedFile(library));
                }
            }
        }
        for (size_t i = 0; i < outputs.size(); ++i) {
            for (const auto& other : inputs) {
                if (outputs[i].second == other.second) {
                    *error = outputs[i].first + " would overwrite " + other.first;
                    return false;
                }
            }
            for (size_t j = 0; j < i; ++j) {
                if (outputs[i].second == outputs[j].second) {
                    *error = outputs[i].first + " is the same file as " + outputs[j].first;
                    return false;
                }
            }
        }
    }
    return true;
}

// The checks of the options taken together.
bool Consistent(const RenderCommand& o, std::string* error) {
    bool fromTo = !o.fromPath.empty() || !o.toPath.empty();
    bool sequence = fromTo || o.sweep;
    auto fail = [error](const char* what) {
        *error = what;
        return false;
    };
    if (o.picturePath.empty() && o.rayPath.empty() && o.meshPath.empty()) {
        return fail("nothing to write: give -o, --ray, --mesh or more than one");
    }
    if (!o.picturePath.empty() && !IsPictureName(o.picturePath)) {
        return fail(kPictureNameRule);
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
    if (!o.rayPath.empty() && !EndsWithIgnoringCase(o.rayPath, ".ray")) {
        return fail("the ray file's name must end in .ray");
    }
    if (!o.meshPath.empty() && !IsMeshName(o.meshPath)) {
        return fail(kMeshNameRule);
    }
    for (const std::string* pattern : {&o.picturePath, &o.rayPath, &o.meshPath}) {
        if (HoldsControlCharacter(*pattern)) {
            return fail(kControlCharacterRule);
        }
        if (sequence && !pattern->empty() && !FramePath(*pattern, 0)) {
            return fail("a sequence's file names need one frame number, such as %04d");
        }
    }
    return NoOutputOverwrites(o, error);
}

}  // namespace

std::vector<Option> RenderOptionTable(RenderCommand* c) {
    const std::vector<std::pair<const char*, int>> modes = {
        {"normal", Normal}, {"flat", FlatShaded}, {"wireframe", Wireframe}};
    const std::vector<std::pair<const char*, int>> qualities = {
        {"high", High}, {"medium", Medium}, {"low", Low}, {"poor", Poor}};
    return {
        TextOption("-o", "OUT", "the picture, a .png or .bmp file", &c->picturePath),
        TextOption("--ray", "OUT.ray", "the ray-tracer scene of the same pose and camera",
                   &c->rayPath),
        TextOption("--mesh", "OUT",
                   "the posed figure as a mesh for other 3-D tools, with its camera: .glb or "
                   ".gltf (glTF 2.0), .obj (with its .mtl beside it) or .stl",
                   &c->meshPath),
        SizeOption("--size", kMaxPictureSide, "the picture's size in pixels", &c->width, &c->height,
                   "the model window"),
        ChoiceOption("--mode", "M", "the draw mode", modes, &c->renderMode),
        ChoiceOption("--quality", "Q", "the tessellation of the curved parts", qualities,
                     &c->qualityLevel),
        HelpOption(),
        TextOption("--from", "A.pos",
                   "the first pose of a sequence from one position file to another: the camera "
                   "and every control move linearly, the first frame is A and the last is B",
                   &c->fromPath, kSequences),
        TextOption("--to", "B.pos", "the last pose of that sequence", &c->toPath, kSequences),
        CustomOption("--sweep-animation1", "FROM:TO",
                     "a sequence of the canned pose, \"Animation1\" going from FROM to TO, seen "
                     "from the camera of POSE.pos or the start-up camera",
                     "two numbers FROM:TO", kSequences,
                     [c](const std::string& value) {
                         c->sweep = ParseRange(value, &c->sweepFrom, &c->sweepTo);
                         return c->sweep;
                     }),
        WholeNumberOption("--frames", "N", 1, kMaxFrames, "the frames of a sequence", &c->frames,
                          "", kSequences),
        WholeNumberOption("--frame", "K", 0, kMaxFrames - 1,
                          "draw only frame K of the sequence, counted from 0", &c->onlyFrame,
                          "every frame", kSequences),
        WholeNumberOption("--jobs", "N", 1, kMaxWorkers, "draw frames in N processes", &c->jobs,
                          "one per core", kSequences),
    };
}

ParseOutcome ParseRenderCommand(int argc, const char* const* argv, RenderCommand* command,
                                std::string* error) {
    RenderCommand c;
    ParseOutcome outcome =
        ReadOptions(argc, argv, RenderOptionTable(&c), "POSE.pos", &c.posePath, error);
    if (outcome == ParseOutcome::Run && !Consistent(c, error)) {
        return ParseOutcome::Usage;
    }
    *command = c;
    return outcome;
}

std::string RenderHelp() {
    RenderCommand defaults;
    std::vector<Option> options = RenderOptionTable(&defaults);
    return R"(PENCIL-RENDER(1)

NAME
    pencil-render - draw the pencil figure's poses as pictures, ray files, meshes and
    frame sequences, with no window and no display

SYNOPSIS
    pencil-render [POSE.pos] -o OUT.png|OUT.bmp [--ray OUT.ray] [--mesh OUT.glb] [options]
    pencil-render --from A.pos --to B.pos --frames N -o PATTERN [options]
    pencil-render [POSE.pos] --sweep-animation1 FROM:TO --frames N -o PATTERN [options]

DESCRIPTION
    Draws the pose and camera of a position file saved by the modeler (the start-up
    pose and camera when none is given) as the model window draws them, and writes the
    picture as PNG or BMP, chosen by the name's ending. The BMP file holds the same bytes
    as the modeler's Save Bitmap File, and --ray writes the same scene as its Save
    Raytracer File. It draws with GL through EGL and needs no X server.

    --mesh writes the posed figure for other 3-D tools: the triangles the model window
    draws at the quality asked for, one named part a node ("left arm's forearm"), each
    part's colour its material, in the scene's own frame (+y up, the floor's top at
    y = 0.01), with the window's camera at the picture's aspect (--size) as the file's
    camera (glTF), so that a viewer opening it on that camera shows the window's view.
    A mesh alone needs no GL.

OPTIONS
)" + OptionHelp(options, kOptionsSection) +
           R"(
SEQUENCES
)" + OptionHelp(options, kSequences) +
           R"(
    A sequence's -o, --ray and --mesh are patterns that hold the frame number once, as %d
    or with a width such as %04d; %% stands for %. The folder must exist. A progress bar
    shows on a terminal.

PICTURES LARGER THAN THE DRIVER DRAWS
    A picture larger than the driver's largest pbuffer (4096 pixels a side with Mesa) is
    drawn in tiles of that size, each with its own part of the projection, and may differ
    from one drawn whole only along the tiles' edges. With the variable
    )" + std::string(kTileSideVariable) +
           R"(=N, tiles are at most N pixels a side. A 16384 x 16384
    picture takes about 1.8 GB of memory as BMP and 1.1 GB as PNG, in 9 seconds here.

EXIT STATUS
    0 when everything asked for was written; 1 when a position file could not be read
    or a file could not be written (each file is written whole or not at all, and every
    frame already written stays); 2 for an unknown option or value.

EXAMPLES
    pencil-render posed.pos -o posed.png --size 1920x1080 --quality high
    pencil-render posed.pos --mesh posed.glb --quality high
    pencil-render --sweep-animation1 0:90 --frames 30 -o frames/frame-%02d.png
    parallel --sshloginfile hosts pencil-render --from a.pos --to b.pos --frames 1000 \
        -o frames/frame-%04d.png --frame {} ::: $(seq 0 999)
)";
}
