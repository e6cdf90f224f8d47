// Reading zul-trace's options, and its manual.
#include "zul_trace/trace_options.h"

#include "cli/command_line.h"
#include "cli/cores.h"
#include "cli/output_kinds.h"
#include "drawing/ray_file.h"
#include "viewing/view_projection.h"
#include "zul_trace/scene_parser.h"

// Turns the argument words into a TraceCommand and writes the manual, both from one option table,
// so that the options parsed and the options described stay the same. Parsing reads into a scratch
// command, checks the two file names against each other and the picture's rules, and hands the
// result over only when all of it holds. The usage lines double as the manual's synopsis but are
// written by hand, so an option added to the table must be added to them too.
std::string TraceUsage() {
    return "usage: zul-trace SCENE.ray -o " + EndingsInUsage(OutputFamily::Picture) +
           " [--size WxH] [--samples N]\n"
           "                 [--camera file|eye] [--threads N] [--stats]\n"
           "       zul-trace -h|--help|--version\n";
}

// The rows keep pointers into c, which must stay alive and in place for as long as the table is
// used.
std::vector<Option> TraceOptionTable(TraceCommand* c) {
    // Each word is paired with the value it stores in eyeCamera: "--camera eye" stores true.
    const std::vector<std::pair<const char*, bool>> cameras = {{"file", false}, {"eye", true}};
    // --samples gives the side of the grid, so 4 means 16 camera rays a pixel. --threads starts at
    // 1 because Trace takes 0 as no number given.
    return {
        PictureOption(&c->picturePath),
        PictureSizeOption(&c->trace.width, &c->trace.height, ""),
        WholeNumberOption("--samples", "N", 1, kMaxSamples,
                          "an N x N grid of samples in each pixel", &c->trace.samples),
        ChoiceOption("--camera", "C",
                     "the file's camera, or the eye's, from the origin looking down -z, up +y, "
                     "with a vertical field of view of " +
                         FormatNumber(kFieldOfViewDegrees) + " degrees",
                     cameras, &c->trace.eyeCamera),
        WholeNumberOption("--threads", "N", 1, kMaxWorkers, "trace in N threads", &c->trace.threads,
                          "one per core"),
        FlagOption("--stats", "say on standard error how many rays were traced, and how fast",
                   &c->stats),
        HelpOption(),
        VersionOption(),
    };
}

ParseOutcome ParseTraceCommand(int argc, const char* const* argv, TraceCommand* command,
                               std::string* error) {
    // Filled in place of *command, which therefore keeps its old value on every outcome but Run.
    TraceCommand c;
    ParseOutcome outcome =
        ReadOptions(argc, argv, TraceOptionTable(&c), "SCENE.ray", &c.scenePath, error);
    // Any other outcome goes back before the names are checked, so those checks see only a command
    // that is to be run.
    if (outcome != ParseOutcome::Run) {
        return outcome;
    }
    // The first check to fail gives the only message. The picture's name is tested for control
    // characters before the one message that quotes it. A scene named a.png with "-o a.png" passes
    // the ending check and is stopped by the last comparison.
    if (c.scenePath.empty()) {
        *error = "no SCENE.ray to trace";
    } else if (c.picturePath.empty()) {
        *error = "no picture to write: give " +
                 SaidAsList(ExampleNames(OutputFamily::Picture, "-o OUT"));
    } else if (!OutputKindOf(c.picturePath, OutputFamily::Picture)) {
        *error = NameRule(OutputFamily::Picture);
    } else if (HoldsControlCharacter(c.picturePath)) {
        *error = kControlCharacterRule;
    } else if (NamedFile(c.picturePath) == NamedFile(c.scenePath)) {
        *error = "-o " + c.picturePath + " would overwrite SCENE.ray " + c.scenePath;
    } else {
        *command = c;
        return ParseOutcome::Run;
    }
    return ParseOutcome::Usage;
}

std::string TraceHelp() {
    // Nothing is parsed into this: the table needs a command to point at, declared first so that
    // it outlives the rows.
    TraceCommand defaults;
    std::vector<Option> options = TraceOptionTable(&defaults);
    // Trace passes ReadSceneFile no limits of its own, so these defaults are the ones enforced,
    // and the manual's numbers follow them.
    SceneLimits limits;
    // The literals are raw: their line breaks and indents are part of the text, which is why the
    // headings stand at the left margin.
    return R"(ZUL-TRACE(1)

NAME
    zul-trace - trace the ray files the modeler writes into pictures

SYNOPSIS
)" + SynopsisOf(TraceUsage()) +
           R"(
DESCRIPTION
)" +
           FilledHelp(R"(Reads a ray file (")" + std::string(kRayFormatName) + " " +
                      kRayFormatVersion + R"(") and traces it: ambient light plus the
    Lambert light of each directional light times the material's diffuse colour, hard
    shadows, and a black background. The picture is PNG or BMP by the name's ending.
    The modeler writes every transform in the eye coordinates of its view, so
    --camera eye shows what the model window showed, and the file's own camera shows
    the scene from where the format puts it.)") +
           R"(
OPTIONS
)" + OptionHelp(options, kOptionsSection) +
           R"(
THE FORMAT
)" +
           FilledHelp(
               R"(The unit sphere has radius 1 at the origin; the unit box runs from -0.5 to 0.5 on
    each axis; a cone runs along +z from 0 to height, bottom_radius at 0 and
    top_radius at height, smooth, and closed at each end unless it comes to a point
    (a radius of 0), as the modeler's six-sided tip has no end. A transform's
    four rows multiply column vectors on their right; its last row is (0,0,0,1). The
    camera's fov is the vertical field of view in degrees, with +y up. White space may
    stand anywhere between tokens. A mesh holds at most )" +
               std::to_string(limits.points) + " points and " + std::to_string(limits.faces) +
               " faces, and so does a scene; a scene holds at most " +
               std::to_string(limits.objects) + " objects, nested at most " +
               std::to_string(limits.depth) + " deep, in a file of at most " +
               SizeInWords(limits.fileBytes) + ".") +
           R"(
EXIT STATUS
)" + FilledHelp(R"(0 when the picture was written; 1 when the scene could not be read (the message
    says FILE:LINE:COLUMN and what was expected there) or the picture could not be
    written, which leaves any earlier file of its name as it was; 2 for an unknown
    option or value.)") +
           R"(
EXAMPLES
    zul-trace scene.ray -o scene.png --camera eye --size )" +
           std::to_string(kViewWidth) + "x" + std::to_string(kViewHeight) + R"(
    zul-trace scene.ray -o big.png --size 1920x1080 --samples 4

SEE ALSO
    modeler(1), pencil-render(1)
)";
}
