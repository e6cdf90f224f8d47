// Reading pencil-render's options, each value checked before anything is drawn.
#include "pencil_render/render_options.h"

#include <cmath>
#include <cstdlib>

#include "cli/command_line.h"
#include "cli/cores.h"
#include "cli/mesh_limits.h"
#include "cli/output_kinds.h"
#include "pencil_render/frame_sequence.h"
#include "pencil_render/frame_workers.h"
#include "pencil_render/output_collisions.h"

namespace {

// Turns the command line into a filled RenderCommand, or into an error naming the first rule
// broken. Control starts in ParseRenderCommand, which hands ReadOptions a table whose entries
// write straight into a local command; each entry checks its own value as it is read. Consistent
// then tests the options against each other, with VideoConsistent for what depends on a video or
// an animated mesh. The order of those tests matters, as later ones rely on what earlier ones have
// ruled out. What is a video, an animated mesh or a sequence is worked out from the names and the
// frame count whenever it is asked, not stored.
bool ParseNumber(const std::string& text, double* value) {
    // strtod reads no digits from an empty text and leaves end on its terminator, so the test
    // below would take it as 0.
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    double number = std::strtod(text.c_str(), &end);
    // The whole text must be used up, so "1.5x" stops at the x and is refused. The finite test
    // turns away "inf" and "nan", which strtod reads as numbers, and "1e999", which overflows to
    // infinity. Until both pass, value is not written.
    if (*end != '\0' || !std::isfinite(number)) {
        return false;
    }
    *value = number;
    return true;
}

// A number from low to high into value, which a number outside them leaves as it was.
bool ParseNumberWithin(const std::string& text, double low, double high, double* value) {
    double number = 0;
    // The && keeps the bounds from being compared unless the text parsed; both bounds themselves
    // are accepted.
    bool taken = ParseNumber(text, &number) && number >= low && number <= high;
    *value = taken ? number : *value;
    return taken;
}

// Splits at the first colon: "10:45" gives 10 and 45, while "1:2:3" fails because "2:3" is no
// number. Either side empty fails too. The ends may come in either order. A bad second half leaves
// from already written, so the numbers count only when the result is true.
bool ParseRange(const std::string& text, double* from, double* to) {
    size_t colon = text.find(':');
    return colon != std::string::npos && ParseNumber(text.substr(0, colon), from) &&
           ParseNumber(text.substr(colon + 1), to);
}

// Whether an output's name, where there is one, ends as one of its family's kinds: false
// with error saying how it must end.
bool NamedAsItsKind(OutputFamily family, const std::string& path, std::string* error) {
    // An empty path means the output was not asked for, which is no error.
    if (!path.empty() && !OutputKindOf(path, family)) {
        *error = NameRule(family);
        return false;
    }
    return true;
}

// The checks of a video and the options only a video takes.
bool VideoConsistent(const RenderCommand& o, std::string* error) {
    // Returns false so that a check can set the message and end in one return statement.
    auto fail = [error](const std::string& what) {
        *error = what;
        return false;
    };
    std::string endings = EndingsInWords(OutputFamily::Video);
    // Stands before the test for a video, whose early return would otherwise skip these limits for
    // a command that writes an animated mesh and no video.
    if (o.IsAnimatedMesh()) {
        if (o.onlyFrame >= 0) {
            return fail(
                "--frame K draws one frame, which an animated mesh cannot be: give --mesh a "
                "pattern of frames such as f-%04d.glb");
        }
        if (o.frames > kMaxAnimatedMeshFrames) {
            return fail("an animated mesh holds " + std::to_string(kMaxAnimatedMeshFrames) +
                        " frames at most: give --mesh a pattern of frames such as f-%04d.glb");
        }
    }
    // With no video, what remains is --fps: 0 means it was not given, and an animated mesh takes
    // it too. The || reaches fail, and so sets error, only when neither holds.
    if (!o.IsVideo()) {
        return o.fps == 0 || o.IsAnimatedMesh() ||
               fail("--fps needs a video (-o ending in " + endings +
                    ") or an animated mesh (--mesh ending in .glb or .gltf)");
    }
    // IsVideo goes by the name alone, so a single picture sent to "a.mp4" gets this far and is
    // stopped here.
    if (!o.IsSequence()) {
        return fail("a video (-o ending in " + endings + ") needs a sequence of --frames N");
    }
    // Frame 0 is a real choice, so the unset value is -1 and the test is >= 0.
    if (o.onlyFrame >= 0) {
        return fail(
            "--frame K draws one frame, which a video cannot be: give -o a pattern of "
            "frames such as f-%04d.png");
    }
    int videoWidth, videoHeight;
    // The limit is tested on the size VideoSize gives for this format, and the message quotes that
    // size, which need not be the one typed.
    VideoSize(o.VideoFormatOf(), o.width, o.height, &videoWidth, &videoHeight);
    if (!VideoTakesPictureOf(videoWidth, videoHeight)) {
        return fail("a video's picture of " + std::to_string(videoWidth) + "x" +
                    std::to_string(videoHeight) + " is larger than FFmpeg takes: (width + " +
                    std::to_string(kVideoPictureMargin) + ") x (height + " +
                    std::to_string(kVideoPictureMargin) + ") must stay below " +
                    std::to_string(kVideoPictureLimit) + ", " +
                    std::to_string(LargestVideoHeight(videoWidth)) + " rows at this width");
    }
    // Two hundredths a frame make 50 frames a second, three make about 33. An fps of 0, the
    // default rate, is not stopped here.
    if (o.VideoFormatOf() == VideoFormat::Gif && o.fps > kMaxGifFramesPerSecond) {
        std::string most = std::to_string(kMaxGifFramesPerSecond);
        return fail("a GIF plays " + most +
                    " frames a second at most (its frames last whole hundredths, and readers "
                    "take less than two as ten): give --fps " +
                    most + " or less, or an .mp4 or .webm");
    }
    return true;
}

// The kind of sequence the options ask for, where they ask for one alone (Consistent).
SequenceKind KindAskedFor(const RenderCommand& o) {
    // The first match wins, so the answer names the one kind only after Consistent has refused
    // every pair of kinds. Before that it still tells a sequence from a single picture. One of
    // --from and --to is enough to count as FromTo; Consistent refuses the lone one.
    return !o.keyPaths.empty()                        ? SequenceKind::Keys
           : !o.fromPath.empty() || !o.toPath.empty() ? SequenceKind::FromTo
           : o.sweep                                  ? SequenceKind::Sweep
           : o.turntable                              ? SequenceKind::Turntable
                                                      : SequenceKind::Still;
}

// The checks of the options taken together.
bool Consistent(const RenderCommand& o, std::string* error) {
    bool fromTo = !o.fromPath.empty() || !o.toPath.empty();
    bool keys = !o.keyPaths.empty();
    bool sequence = KindAskedFor(o) != SequenceKind::Still;
    auto fail = [error](const std::string& what) {
        *error = what;
        return false;
    };
    if (o.picturePath.empty() && o.rayPath.empty() && o.meshPath.empty()) {
        return fail("nothing to write: give -o, --ray, --mesh or more than one");
    }
    // A video's name is left out here, as its ending is no picture's; VideoConsistent deals with
    // it.
    if (!o.IsVideo() && !NamedAsItsKind(OutputFamily::Picture, o.picturePath, error)) {
        // The hint about videos is added only where a video could have been meant: for a sequence
        // whose name holds no frame number. A name like "f-%04d.xyz" asks for a file a frame, so
        // it gets the picture rule alone.
        if (sequence && FramePath(o.picturePath, 0) == std::nullopt) {
            *error += ", or a video's in " + EndingsInWords(OutputFamily::Video);
        }
        return false;
    }
    if (fromTo && (o.fromPath.empty() || o.toPath.empty())) {
        return fail("--from and --to go together");
    }
    if (fromTo && (o.sweep || !o.posePath.empty())) {
        return fail("--from and --to take no POSE.pos and no --sweep-animation1");
    }
    if (keys && (fromTo || o.sweep || o.turntable || !o.posePath.empty())) {
        return fail("--keys takes no POSE.pos, --from, --to, --sweep-animation1 or --turntable");
    }
    // No paths at all means --keys was not given, so only exactly one is an error.
    if (o.keyPaths.size() == 1) {
        return fail("--keys takes two position files or more");
    }
    // Five keys need --frames 5 or more; 4 is refused. With --frames missing this test is passed
    // over, so that the message below about the missing option is the one shown.
    if (keys && o.frames > 0 && o.frames < int(o.keyPaths.size())) {
        return fail("--keys of " + std::to_string(o.keyPaths.size()) +
                    " poses need as many --frames at least, one for each");
    }
    if (o.turntable && (fromTo || o.sweep)) {
        return fail(
            "--turntable turns the camera of POSE.pos or the start-up camera, with no "
            "--from, --to or --sweep-animation1");
    }
    // Catches both mismatches: a sequence without a frame count, and a count without a sequence.
    // From here on IsSequence, which looks only at frames, agrees with the local sequence, and
    // VideoConsistent relies on that.
    if (sequence != (o.frames > 0)) {
        return fail(sequence ? "a sequence needs --frames N" : "--frames needs a sequence");
    }
    // Frames count from 0, so --frames 10 takes --frame 0 to 9.
    if (o.onlyFrame >= 0 && !(sequence && o.onlyFrame < o.frames)) {
        return fail("--frame K needs a sequence of more than K frames");
    }
    // A value above 0 counts as given.
    if (o.meshSize.scale > 0 && o.meshSize.height > 0) {
        return fail("--mesh-scale and --mesh-height both size the mesh: give one");
    }
    if (o.printable && OutputKindOf(o.meshPath, OutputFamily::Mesh) != OutputKind::Stl) {
        return fail("--printable makes a solid for a printer: give --mesh a name ending in .stl");
    }
    if (!VideoConsistent(o, error)) {
        return false;
    }
    // The name after -o was checked further up; these are the other two outputs.
    if (!NamedAsItsKind(OutputFamily::RayFile, o.rayPath, error) ||
        !NamedAsItsKind(OutputFamily::Mesh, o.meshPath, error)) {
        return false;
    }
    for (const auto& [what, pattern, whole] : OutputsAskedFor(o)) {
        // Comes before the checks on frame numbers, one of which repeats the name in its message.
        if (HoldsControlCharacter(pattern)) {
            return fail(kControlCharacterRule);
        }
        // Frame 0 is only a trial: what matters is whether a name can be made from the pattern,
        // not the name itself. An output that is one file for the whole sequence needs no number.
        if (sequence && !whole && !FramePath(pattern, 0)) {
            return fail("a sequence's file names need one frame number, such as %04d");
        }
        if (!sequence && FramePath(pattern, 0)) {
            return fail(pattern + " holds a frame number, which only a sequence's names take");
        }
    }
    // Runs last, so the names compared have already passed the rules on endings and frame numbers.
    return NoOutputOverwrites(o, error);
}

}  // namespace

// Lists the outputs in the fixed order -o, --ray, --mesh. A ray file is never whole, so a sequence
// writes one for each frame.
std::vector<OutputPattern> OutputsAskedFor(const RenderCommand& o) {
    std::vector<OutputPattern> outputs;
    for (const OutputPattern& output :
         {OutputPattern{"-o", o.picturePath, o.IsVideo()}, OutputPattern{"--ray", o.rayPath, false},
          OutputPattern{"--mesh", o.meshPath, o.IsAnimatedMesh()}}) {
        if (!output.pattern.empty()) {
            outputs.push_back(output);
        }
    }
    return outputs;
}

// "a.mp4" is a video; "a-%04d.mp4" is not, and Consistent then holds it to a picture's endings.
// The frame count plays no part, unlike in IsAnimatedMesh.
bool RenderCommand::IsVideo() const {
    return OutputKindOf(picturePath, OutputFamily::Video) && !FramePath(picturePath, 0);
}

VideoFormat RenderCommand::VideoFormatOf() const {
    // The kind is dereferenced untested, so IsVideo must hold before this is called.
    // VideoConsistent asks only after its own test for that.
    switch (*OutputKindOf(picturePath, OutputFamily::Video)) {
        case OutputKind::Mp4:
            return VideoFormat::Mp4;
        case OutputKind::Webm:
            return VideoFormat::Webm;
        case OutputKind::Gif:
            return VideoFormat::Gif;
        // The options let no other kind through as a video.
        case OutputKind::Png:
        // Naming the kinds instead of writing a default lets a compiler that checks switches over
        // enums point here when a kind is added.
        case OutputKind::Bmp:
        case OutputKind::Ray:
        case OutputKind::Glb:
        case OutputKind::Gltf:
        case OutputKind::Obj:
        case OutputKind::Stl:
            break;
    }
    return VideoFormat::Gif;
}

// Needs a sequence as well as the name: "a.glb" with --frames 48 is one animation, without
// --frames a plain mesh, and "a-%04d.glb" is a mesh for each frame.
bool RenderCommand::IsAnimatedMesh() const {
    return IsSequence() && NamesGltf(meshPath) && !FramePath(meshPath, 0);
}

// The options hold pointers into c, and the lambdas capture c itself, so the command must outlive
// the table and stay where it is while options are read.
std::vector<Option> RenderOptionTable(RenderCommand* c) {
    const std::vector<std::pair<const char*, RenderMode>> modes = {
        {"normal", RenderMode::Normal},
        {"flat", RenderMode::FlatShaded},
        {"wireframe", RenderMode::Wireframe}};
    const std::vector<std::pair<const char*, QualityLevel>> qualities = {
        {"high", QualityLevel::High},
        {"medium", QualityLevel::Medium},
        {"low", QualityLevel::Low},
        {"poor", QualityLevel::Poor}};
    // Limits given here concern one value alone. Those that depend on another option wait for
    // Consistent: --frame takes up to kMaxFrames - 1 here and is held to the actual --frames
    // there.
    return {
        PictureOption(&c->picturePath, "; for a whole sequence, a video: " +
                                           EndingsInWords(OutputFamily::Video, true)),
        TextOption("--ray", "OUT.ray", "the ray-tracer scene of the same pose and camera",
                   &c->rayPath),
        TextOption("--mesh", "OUT",
                   "the posed figure as a mesh for other 3-D tools, with its camera: " +
                       EndingsInWords(OutputFamily::Mesh, true),
                   &c->meshPath),
        PictureSizeOption(&c->width, &c->height, "the model window"),
        CustomOption(
            "--mesh-scale", "S",
            "the mesh's scale, for every format: at 1 the start-up figure stands " +
                FormatNumber(kFigureHeight) +
                " units tall (an STL's unit, for a slicer, is a millimetre) (1)",
            "a number S from " + FormatNumber(kMinMeshScale) + " to " + FormatNumber(kMaxMeshScale),
            kOptionsSection,
            [c](const std::string& value) {
                // The bounds are the constants quoted in the option's text, so the two stay in
                // step. A refused number leaves the scale as it was.
                return ParseNumberWithin(value, kMinMeshScale, kMaxMeshScale, &c->meshSize.scale);
            }),
        CustomOption(
            "--mesh-height", "H",
            "the mesh's size by its height instead: the whole mesh H units tall, its floor or "
            "a printable solid's base among it (an STL's unit, for a slicer, is a millimetre: "
            "H 100 prints the figure 100 mm tall)",
            "a number H from " + FormatNumber(kMinMeshHeight) + " to " +
                FormatNumber(kMaxMeshHeight),
            kOptionsSection,
            [c](const std::string& value) {
                return ParseNumberWithin(value, kMinMeshHeight, kMaxMeshHeight,
                                         &c->meshSize.height);
            }),
        FlagOption("--printable",
                   "the mesh as one closed solid a 3-D printer takes (with --mesh ending in "
                   ".stl): the parts fused, every wall at least " +
                       FormatNumber(kMinPrintThickness) +
                       " mm thick (a thinner one is thickened to it), on a base " +
                       FormatNumber(kMinBaseThickness) + " mm thick at least (" +
                       FormatNumber(kBaseHeightShare * 100) +
                       "% of the figure's height for a taller one) that the tip is sunk into, "
                       "the base's underside at z = 0; made in voxels of " +
                       FormatNumber(kVoxelAt100) +
                       " mm for a print 100 mm tall (its largest side; finer, for its size, "
                       "for a larger one), within which its surface lies of the drawn "
                       "figure's; from " +
                       FormatNumber(kMinPrintHeight) + " mm tall to " +
                       FormatNumber(kMaxPrintSide) + " mm each way",
                   &c->printable),
        ChoiceOption("--mode", "M", "the draw mode", modes, &c->renderMode),
        ChoiceOption("--quality", "Q", "the tessellation of the curved parts", qualities,
                     &c->qualityLevel),
        HelpOption(),
        VersionOption(),
        TextOption("--from", "A.pos",
                   "the first pose of a sequence from one position file to another: the camera "
                   "and every control move linearly, the first frame is A and the last is B",
                   &c->fromPath, kSequencesSection),
        TextOption("--to", "B.pos", "the last pose of that sequence", &c->toPath,
                   kSequencesSection),
        CustomOption("--sweep-animation1", "FROM:TO",
                     "a sequence of the canned pose, \"Animation1\" going from FROM to TO, seen "
                     "from the camera of POSE.pos or the start-up camera",
                     "two numbers FROM:TO", kSequencesSection,
                     [c](const std::string& value) {
                         // The flag records that a range was read, which the numbers cannot show:
                         // "0:0" is a valid range and equals the defaults.
                         c->sweep = ParseRange(value, &c->sweepFrom, &c->sweepTo);
                         return c->sweep;
                     }),
        ListOption("--keys", "A.pos B.pos...",
                   "a sequence through two or more position files in order, each key at its own "
                   "frame, the keys spread evenly over the frames, the motion between them a "
                   "smooth curve through them all (two keys start and end gently)",
                   &c->keyPaths, kSequencesSection),
        FlagOption("--turntable",
                   "a sequence that turns the camera of POSE.pos, or the start-up camera, once "
                   "round its target, the pose held: frame k at k/N of the turn, so that the "
                   "sequence loops",
                   &c->turntable, kSequencesSection),
        WholeNumberOption("--frames", "N", 1, kMaxFrames, "the frames of a sequence", &c->frames,
                          "", kSequencesSection),
        WholeNumberOption("--frame", "K", 0, kMaxFrames - 1,
                          "draw only frame K of the sequence, counted from 0", &c->onlyFrame,
                          "every frame", kSequencesSection),
        WholeNumberOption("--jobs", "N", 1, kMaxWorkers,
                          "draw frames in N processes, as many as half the memory free holds",
                          &c->jobs, "one per core", kSequencesSection),
        WholeNumberOption("--fps", "N", kMinFramesPerSecond, kMaxFramesPerSecond,
                          "a video's or an animated mesh's frames a second", &c->fps,
                          std::to_string(kDefaultFramesPerSecond).c_str(), kSequencesSection),
    };
}

ParseOutcome ParseRenderCommand(int argc, const char* const* argv, RenderCommand* command,
                                std::string* error) {
    // Options are read into a local command, so a line refused by Consistent leaves the caller's
    // untouched.
    RenderCommand c;
    ParseOutcome outcome =
        ReadOptions(argc, argv, RenderOptionTable(&c), "POSE.pos", &c.posePath, error);
    // Only a command that is to run is checked. A request for the help text names no output and
    // would otherwise be refused for having nothing to write.
    if (outcome == ParseOutcome::Run && !Consistent(c, error)) {
        return ParseOutcome::Usage;
    }
    // Set after the checks, when a command that is to run asks for one kind at most.
    c.sequence = KindAskedFor(c);
    *command = c;
    return outcome;
}
