// Reading pencil-render's options, each value checked before anything is drawn.
#include "pencil_render/render_options.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>

#include "cli/command_line.h"
#include "cli/cores.h"
#include "cli/mesh_file.h"
#include "cli/output_kinds.h"
#include "files/path_text.h"
#include "pencil_render/frame_sequence.h"
#include "pencil_render/frame_workers.h"

// What is required and what is optional: at least one of -o, --ray and --mesh, each a name
// or, in a sequence, a pattern.
std::string RenderUsage() {
    return "usage: pencil-render [POSE.pos] [-o " + EndingsInUsage(OutputFamily::Picture) +
           "] [--ray " + EndingsInUsage(OutputFamily::RayFile) +
           "]\n"
           "                     [--mesh " +
           EndingsInUsage(OutputFamily::Mesh) +
           "] [--mesh-scale S]\n"
           "                     [--size WxH] [--mode normal|flat|wireframe]\n"
           "                     [--quality high|medium|low|poor]\n"
           "       pencil-render --from A.pos --to B.pos --frames N [-o|--ray|--mesh PATTERN]...\n"
           "                     [--frame K] [--jobs N] [options]\n"
           "       pencil-render [POSE.pos] --sweep-animation1 FROM:TO --frames N\n"
           "                     [-o|--ray|--mesh PATTERN]... [--frame K] [--jobs N] [options]\n"
           "       pencil-render [POSE.pos] --turntable --frames N [-o|--ray|--mesh PATTERN]...\n"
           "                     [options]\n"
           "       pencil-render --keys A.pos B.pos... --frames N [-o|--ray|--mesh PATTERN]...\n"
           "                     [options]\n"
           "       pencil-render SEQUENCE [-o " +
           EndingsInUsage(OutputFamily::Video) +
           "] [--fps N] [options]\n"
           "       pencil-render SEQUENCE [--mesh OUT.glb|OUT.gltf] [--fps N] [options]\n"
           "       pencil-render -h|--help|--version\n"
           "       (at least one of -o, --ray and --mesh)\n";
}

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

using NamedFiles = std::vector<std::pair<std::string, NamedFile>>;

// An output's name, or pattern, with what names it.
struct OutputPattern {
    std::string what;  // -o, --ray, --mesh and an OBJ's library
    std::string pattern;
    bool whole = false;  // one file of the whole sequence, as a video is: no pattern
};

// Whether the output names one file of the whole sequence: a video, or an animated mesh.
bool WholeSequence(const RenderCommand& o, const std::string& pattern) {
    return (&pattern == &o.picturePath && o.IsVideo()) ||
           (&pattern == &o.meshPath && o.IsAnimatedMesh());
}

std::vector<OutputPattern> OutputPatterns(const RenderCommand& o) {
    std::vector<OutputPattern> patterns;
    for (const auto& [what, pattern] :
         {std::pair<const char*, const std::string&>{"-o", o.picturePath},
          {"--ray", o.rayPath},
          {"--mesh", o.meshPath}}) {
        if (!pattern.empty()) {
            patterns.push_back({what, pattern, WholeSequence(o, pattern)});
            if (&pattern == &o.meshPath &&
                OutputKindOf(pattern, OutputFamily::Mesh) == OutputKind::Obj) {
                patterns.push_back({"--mesh's", MaterialLibraryOf(pattern)});
            }
        }
    }
    return patterns;
}

// An output of the frame that is an input, or another output of it: false with error
// saying which.
bool FrameOverwritesNothing(const RenderCommand& o, const NamedFiles& inputs, int frame,
                            std::string* error) {
    NamedFiles outputs;
    for (const auto& [what, pattern, whole] : OutputPatterns(o)) {
        std::string path = o.IsSequence() && !whole ? *FramePath(pattern, frame) : pattern;
        outputs.emplace_back(what + " " + path, NamedFile(path));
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
    return true;
}

// A folder's entries, each by its name, inode and kind, as a listing of it tells them.
struct FolderEntry {
    std::string name;
    unsigned long long inode;
    unsigned char type;
};

std::vector<FolderEntry> Entries(const std::string& folder) {
    std::vector<FolderEntry> entries;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            entries.push_back({entry->d_name, entry->d_ino, entry->d_type});
        }
        closedir(dir);
    }
    return entries;
}

// The frames of a sequence, from first to last, whose files could be an input or another
// output: where a frame's name in its folder is a link, is an input, or has an inode that an
// input or another name there has. Each pattern's folder is read once, so that a sequence of
// a million frames is checked in a moment; the names of the other frames are new files, or
// files of their own that only they name.
std::set<int> FramesToCheck(const RenderCommand& o, const NamedFiles& inputs, int first, int last) {
    std::set<int> frames;
    auto mark = [&](const std::string& pattern, const std::string& name) {
        std::optional<int> frame = FrameNamed(pattern, name);
        if (frame && *frame >= first && *frame <= last) {
            frames.insert(*frame);
        }
    };
    struct Folder {
        std::vector<FolderEntry> entries;
        unsigned long long device = 0;
        std::string real;
    };
    std::map<std::string, Folder> folders;
    // The names each file has in the folders, by its device and inode in one key: two files
    // that share a key are checked as if they were one.
    std::unordered_map<unsigned long long, int> names;
    auto key = [](unsigned long long device, unsigned long long inode) {
        return inode * 1000003 + device;
    };
    for (const auto& [what, pattern, whole] : OutputPatterns(o)) {
        std::string given = FolderPartOf(pattern), path = given.empty() ? "." : given;
        struct stat info;
        char real[PATH_MAX];
        if (folders.count(given) || stat(path.c_str(), &info) != 0 ||
            !realpath(path.c_str(), real)) {
            continue;
        }
        Folder& folder = folders[given];
        folder = {Entries(path), info.st_dev, std::string(real) + "/"};
        for (const FolderEntry& entry : folder.entries) {
            ++names[key(folder.device, entry.inode)];
        }
    }
    for (const auto& [what, pattern, whole] : OutputPatterns(o)) {
        auto found = folders.find(FolderPartOf(pattern));
        if (found == folders.end()) {
            continue;
        }
        const std::string& given = found->first;
        const Folder& folder = found->second;
        for (const FolderEntry& entry : folder.entries) {
            bool linked = entry.type == DT_LNK || entry.type == DT_UNKNOWN ||
                          names[key(folder.device, entry.inode)] > 1 ||
                          std::any_of(inputs.begin(), inputs.end(), [&](const auto& input) {
                              return input.second.Is(folder.device, entry.inode);
                          });
            if (linked) {
                mark(pattern, given + entry.name);
            }
        }
        for (const auto& input : inputs) {
            const std::string& name = input.second.Name();
            if (FolderPartOf(name) == folder.real) {
                mark(pattern, given + name.substr(folder.real.size()));
            }
        }
    }
    return frames;
}

// An output that is an input, or another output, of the same call: false with error saying
// which, for any frame.
bool NoOutputOverwrites(const RenderCommand& o, std::string* error) {
    NamedFiles inputs;
    for (const auto& [what, path] :
         {std::pair<const char*, const std::string&>{"POSE.pos", o.posePath},
          {"--from", o.fromPath},
          {"--to", o.toPath}}) {
        if (!path.empty()) {
            inputs.emplace_back(std::string(what) + " " + path, NamedFile(path));
        }
    }
    for (const std::string& path : o.keyPaths) {
        inputs.emplace_back("--keys " + path, NamedFile(path));
    }
    int first = o.onlyFrame >= 0 ? o.onlyFrame : 0;
    int last = o.onlyFrame >= 0 ? o.onlyFrame : std::max(o.frames, 1) - 1;
    // Where a pattern's folder holds the frame number, each frame has a folder of its own,
    // and each is checked.
    bool foldersNumbered = false, anyWhole = false;
    for (const auto& [what, pattern, whole] : OutputPatterns(o)) {
        foldersNumbered = foldersNumbered || FolderPartOf(pattern).find('%') != std::string::npos;
        anyWhole = anyWhole || whole;
    }
    if (!o.IsSequence() || foldersNumbered) {
        for (int frame = first; frame <= last; ++frame) {
            if (!FrameOverwritesNothing(o, inputs, frame, error)) {
                return false;
            }
        }
        return true;
    }
    // A whole output is checked with the first frame at least.
    std::set<int> checked = FramesToCheck(o, inputs, first, last);
    if (anyWhole) {
        checked.insert(first);
    }
    for (int frame : checked) {
        if (!FrameOverwritesNothing(o, inputs, frame, error)) {
            return false;
        }
    }
    return true;
}

// Whether an output's name, where there is one, ends as one of its family's kinds: false
// with error saying how it must end.
bool NamedAsItsKind(OutputFamily family, const std::string& path, std::string* error) {
    if (!path.empty() && !OutputKindOf(path, family)) {
        *error = NameRule(family);
        return false;
    }
    return true;
}

// The checks of a video and the options only a video takes.
bool VideoConsistent(const RenderCommand& o, std::string* error) {
    auto fail = [error](const std::string& what) {
        *error = what;
        return false;
    };
    std::string endings = EndingsInWords(OutputFamily::Video);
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
    if (!o.IsVideo()) {
        return o.fps == 0 || o.IsAnimatedMesh() ||
               fail("--fps needs a video (-o ending in " + endings +
                    ") or an animated mesh (--mesh ending in .glb or .gltf)");
    }
    if (!o.IsSequence()) {
        return fail("a video (-o ending in " + endings + ") needs a sequence of --frames N");
    }
    if (o.onlyFrame >= 0) {
        return fail(
            "--frame K draws one frame, which a video cannot be: give -o a pattern of "
            "frames such as f-%04d.png");
    }
    int videoWidth, videoHeight;
    VideoSize(o.VideoFormatOf(), o.width, o.height, &videoWidth, &videoHeight);
    if (!VideoTakesPictureOf(videoWidth, videoHeight)) {
        return fail("a video's picture of " + std::to_string(videoWidth) + "x" +
                    std::to_string(videoHeight) + " is larger than FFmpeg takes: (width + " +
                    std::to_string(kVideoPictureMargin) + ") x (height + " +
                    std::to_string(kVideoPictureMargin) + ") must stay below " +
                    std::to_string(kVideoPictureLimit) + ", " +
                    std::to_string(LargestVideoHeight(videoWidth)) + " rows at this width");
    }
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
    if (!o.IsVideo() && !NamedAsItsKind(OutputFamily::Picture, o.picturePath, error)) {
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
    if (o.keyPaths.size() == 1) {
        return fail("--keys takes two position files or more");
    }
    if (keys && o.frames > 0 && o.frames < int(o.keyPaths.size())) {
        return fail("--keys of " + std::to_string(o.keyPaths.size()) +
                    " poses need as many --frames at least, one for each");
    }
    if (o.turntable && (fromTo || o.sweep)) {
        return fail(
            "--turntable turns the camera of POSE.pos or the start-up camera, with no "
            "--from, --to or --sweep-animation1");
    }
    if (sequence != (o.frames > 0)) {
        return fail(sequence ? "a sequence needs --frames N" : "--frames needs a sequence");
    }
    if (o.onlyFrame >= 0 && !(sequence && o.onlyFrame < o.frames)) {
        return fail("--frame K needs a sequence of more than K frames");
    }
    if (!VideoConsistent(o, error)) {
        return false;
    }
    if (!NamedAsItsKind(OutputFamily::RayFile, o.rayPath, error) ||
        !NamedAsItsKind(OutputFamily::Mesh, o.meshPath, error)) {
        return false;
    }
    for (const std::string* pattern : {&o.picturePath, &o.rayPath, &o.meshPath}) {
        if (HoldsControlCharacter(*pattern)) {
            return fail(kControlCharacterRule);
        }
        bool whole = WholeSequence(o, *pattern);
        if (sequence && !pattern->empty() && !whole && !FramePath(*pattern, 0)) {
            return fail("a sequence's file names need one frame number, such as %04d");
        }
        if (!sequence && FramePath(*pattern, 0)) {
            return fail(*pattern + " holds a frame number, which only a sequence's names take");
        }
    }
    return NoOutputOverwrites(o, error);
}

}  // namespace

bool RenderCommand::IsVideo() const {
    return OutputKindOf(picturePath, OutputFamily::Video) && !FramePath(picturePath, 0);
}

VideoFormat RenderCommand::VideoFormatOf() const {
    switch (*OutputKindOf(picturePath, OutputFamily::Video)) {
        case OutputKind::Mp4:
            return VideoFormat::Mp4;
        case OutputKind::Webm:
            return VideoFormat::Webm;
        case OutputKind::Gif:
            return VideoFormat::Gif;
        // The options let no other kind through as a video.
        case OutputKind::Png:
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

bool RenderCommand::IsAnimatedMesh() const {
    return IsSequence() && NamesGltf(meshPath) && !FramePath(meshPath, 0);
}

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
                " units tall (an STL's unit, for a "
                "slicer, is a millimetre: S " +
                FormatNumber(std::round(10000 / kFigureHeight) / 100) +
                " prints it 100 mm tall) (1)",
            "a number S from " + FormatNumber(kMinMeshScale) + " to " + FormatNumber(kMaxMeshScale),
            kOptionsSection,
            [c](const std::string& value) {
                double scale = 0;
                bool taken =
                    ParseNumber(value, &scale) && scale >= kMinMeshScale && scale <= kMaxMeshScale;
                c->meshScale = taken ? scale : c->meshScale;
                return taken;
            }),
        ChoiceOption("--mode", "M", "the draw mode", modes, &c->renderMode),
        ChoiceOption("--quality", "Q", "the tessellation of the curved parts", qualities,
                     &c->qualityLevel),
        HelpOption(),
        VersionOption(),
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
        ListOption("--keys", "A.pos B.pos...",
                   "a sequence through two or more position files in order, each key at its own "
                   "frame, the keys spread evenly over the frames, the motion between them a "
                   "smooth curve through them all (two keys start and end gently)",
                   &c->keyPaths, kSequences),
        FlagOption("--turntable",
                   "a sequence that turns the camera of POSE.pos, or the start-up camera, once "
                   "round its target, the pose held: frame k at k/N of the turn, so that the "
                   "sequence loops",
                   &c->turntable, kSequences),
        WholeNumberOption("--frames", "N", 1, kMaxFrames, "the frames of a sequence", &c->frames,
                          "", kSequences),
        WholeNumberOption("--frame", "K", 0, kMaxFrames - 1,
                          "draw only frame K of the sequence, counted from 0", &c->onlyFrame,
                          "every frame", kSequences),
        WholeNumberOption("--jobs", "N", 1, kMaxWorkers,
                          "draw frames in N processes, as many as half the memory free holds",
                          &c->jobs, "one per core", kSequences),
        WholeNumberOption("--fps", "N", kMinFramesPerSecond, kMaxFramesPerSecond,
                          "a video's or an animated mesh's frames a second", &c->fps,
                          std::to_string(kDefaultFramesPerSecond).c_str(), kSequences),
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
    c.sequence = KindAskedFor(c);
    *command = c;
    return outcome;
}

std::string RenderHelp() {
    RenderCommand defaults;
    std::vector<Option> options = RenderOptionTable(&defaults);
    return R"(PENCIL-RENDER(1)

NAME
)" + FilledHelp(R"(pencil-render - draw the pencil figure's poses as pictures, ray files, meshes
    and frame sequences, with no window and no display)") +
           R"(
SYNOPSIS
    pencil-render [POSE.pos] [-o OUT.png|OUT.bmp] [--ray OUT.ray]
        [--mesh OUT.glb] [options]
    pencil-render --from A.pos --to B.pos --frames N
        [-o|--ray|--mesh PATTERN]... [options]
    pencil-render [POSE.pos] --sweep-animation1 FROM:TO --frames N
        [-o|--ray|--mesh PATTERN]... [options]
    pencil-render [POSE.pos] --turntable --frames N [-o|--ray|--mesh PATTERN]...
        [options]
    pencil-render --keys A.pos B.pos... --frames N [-o|--ray|--mesh PATTERN]...
        [options]
    pencil-render SEQUENCE -o OUT.mp4|OUT.webm|OUT.gif [--fps N] [options]
    pencil-render SEQUENCE --mesh OUT.glb|OUT.gltf [--fps N] [options]
    pencil-render -h|--help|--version

    At least one of -o, --ray and --mesh is given.

DESCRIPTION
)" + FilledHelp(R"(Draws the pose and camera of a position file saved by the modeler (the start-up
    pose and camera when none is given) as the model window draws them, and writes the
    picture as PNG or BMP, chosen by the name's ending. The BMP file holds the same bytes
    as the modeler's Save Bitmap File, and --ray writes the same scene as its Save
    Raytracer File. It draws with GL through EGL and needs no X server.

    --mesh writes the posed figure for other 3-D tools: the triangles the model window
    draws at the quality asked for, each part's colour its material, in the scene's own
    frame (+y up, the floor's top at y = 0.01), with the window's camera at the
    picture's aspect (--size) as the file's camera (glTF), so that a viewer opening it
    on that camera shows the window's view. OBJ and STL hold each named part ("left
    arm's forearm") placed in the scene. A glTF holds the figure as a tree that follows
    its joints: the whole figure one node ("pencil figure"), the body below it, and a
    node at each joint the controls turn ("right arm's shoulder joint", "right arm's
    elbow joint", "right arm's wrist", each finger's "first joint" and "second joint",
    each eye, the "eraser end"), each with its own translation, rotation and scale, so
    that turning a joint's node in another tool turns what hangs from it about the
    joint. A joint's node draws the part that runs from it (the elbow joint the
    forearm); every other part is a node below its joint in its own frame. Where a
    placement shears (a scale that is not the same along every axis, turned after), the
    node's turn inside it is a node of its own, named "... shear". Parts of one shape
    share one mesh ("sphere 2").
    An STL stands as slicers stand it: +z up, the floor's top at z = 0, the figure
    centred on it. --mesh-scale scales every format, the glTF's camera with it. A mesh
    alone needs no GL.)") +
           R"(
OPTIONS
)" + OptionHelp(options, kOptionsSection) +
           R"(
SEQUENCES
)" + OptionHelp(options, kSequences) +
           "\n" +
           FilledHelp(
               R"(A sequence's -o, --ray and --mesh are patterns that hold the frame number once,
    as %d or with a width such as %04d; %% stands for %. The folder must exist. A progress
    bar shows on a terminal.)") +
           R"(
VIDEOS
)" +
           FilledHelp(
               R"(With -o naming a video (.mp4, .webm or .gif, and no frame number), the whole
    sequence becomes one video of --fps frames a second: MP4 as H.264 in 4:2:0 with its
    index at the front, so that a browser plays it at once; WebM as VP9; a GIF that
    loops, with one palette made from all of its frames and no dithering. The processes
    that draw hand their pictures to this one, which encodes them in order as they come
    and holds at most )" +
               std::to_string(kWaitingPicturesPerProcess) + " pictures a process (and " +
               std::to_string(kWaitingPictureBytes >> 20) +
               R"( MB in all) that wait
    for one before them; the progress bar counts the frames encoded. The video is made
    in memory and written whole once its last frame is in: a run that is interrupted,
    or that a frame or the disk fails, leaves no file and any earlier file of the name
    as it was. H.264 needs even sides, so an MP4 of an odd width or height has one more
    column or row, a copy of the picture's last. A GIF's frames last whole hundredths
    of a second, as near the rate as they come, so a GIF plays )" +
               std::to_string(kMaxGifFramesPerSecond) +
               R"( frames a second at most. FFmpeg takes no picture whose (width + )" +
               std::to_string(kVideoPictureMargin) + ") x (height + " +
               std::to_string(kVideoPictureMargin) + ") reaches " +
               std::to_string(kVideoPictureLimit) + " (" + std::to_string(kMaxPictureSide) + " x " +
               std::to_string(LargestVideoHeight(kMaxPictureSide)) +
               R"( at most), and such a video is refused; so is one whose encoding would take more than half
    of the memory free at the start, about )" +
               std::to_string(kVideoEncodingFixedBytes >> 20) + " MB and " +
               std::to_string(VideoEncodingBytesPerPixel(VideoFormat::Mp4)) +
               " bytes a pixel for MP4, " +
               std::to_string(VideoEncodingBytesPerPixel(VideoFormat::Webm)) + " for WebM and " +
               std::to_string(VideoEncodingBytesPerPixel(VideoFormat::Gif)) +
               R"( for a GIF. A video takes no --frame K.)") +
           R"(
ANIMATED MESHES
)" +
           FilledHelp(
               R"(With --mesh naming a glTF (.glb or .gltf, and no frame number), the whole sequence
    becomes one file with one animation, "sequence", of --fps frames a second: every
    frame a key, linear to the next, on the translation, rotation and scale of each node
    that moves, the camera's too. The body's strips, whose shape the curve controls
    change, are one mesh with a morph target for each frame after the first, weighted 1
    at its own frame and 0 at every other. A part that a frame leaves out (a number that
    is not finite) is scaled to nothing in that frame, or drawn as a point where it is
    part of a changing mesh. The file is made in memory and written whole once its last
    frame is in; it holds )" +
               std::to_string(kMaxAnimatedMeshFrames) +
               R"( frames at most, and takes no --frame K.)") +
           R"(
PICTURES LARGER THAN THE DRIVER DRAWS
)" +
           FilledHelp(
               R"(A picture larger than the driver's largest pbuffer (4096 pixels a side with Mesa) is
    drawn in tiles of that size, each with its own part of the projection, and may differ
    from one drawn whole only along the tiles' edges. With the variable
    )" + std::string(kTileSideVariable) +
               R"(=N, tiles are at most N pixels a side. A )" + std::to_string(kMaxPictureSide) +
               " x " + std::to_string(kMaxPictureSide) + R"(
    picture takes about 1.8 GB of memory as BMP and 1.1 GB as PNG.)") +
           R"(
EXIT STATUS
)" + FilledHelp(R"(0 when everything asked for was written; 1 when a position file could not be read
    or a file could not be written (each file is written whole or not at all, the others
    are still written, and every frame already written stays); 2 for an unknown option
    or value. A sequence interrupted by SIGINT, SIGTERM or SIGHUP finishes the frames it is
    drawing, names the frames not written and the video or animated mesh it loses, and
    ends by that signal.)") +
           R"(
EXAMPLES
    pencil-render posed.pos -o posed.png --size 1920x1080 --quality high
    pencil-render posed.pos --mesh posed.glb --quality high
    pencil-render --sweep-animation1 0:90 --frames 48 --mesh sweep.glb
    pencil-render --sweep-animation1 0:90 --frames 30 -o frames/f-%02d.png
    pencil-render --sweep-animation1 0:90 --frames 48 -o sweep.gif
    pencil-render posed.pos --turntable --frames 96 -o turntable.mp4
    pencil-render --keys stand.pos wave.pos bow.pos --frames 73 -o keys.webm
    parallel --sshloginfile hosts pencil-render --from a.pos --to b.pos \
        --frames 1000 -o frames/frame-%04d.png --frame {} ::: $(seq 0 999)

SEE ALSO
    modeler(1), zul-trace(1), parallel(1)
)";
}
