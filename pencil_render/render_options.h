// pencil-render's command line: what to draw, how, and where to write it.
#pragma once

#include <string>
#include <vector>

#include "cli/mesh_limits.h"
#include "cli/option_table.h"
#include "cli/video_limits.h"
#include "drawing/draw_modes.h"
#include "pencil_render/frame_sequence.h"
#include "viewing/view_projection.h"

// The most frames of one sequence: eleven and a half hours of film at 24 frames a second.
constexpr int kMaxFrames = 1000000;
// The most frames of one animated mesh: 100 seconds at 24 frames a second. The body's
// weights are a frame's count of numbers at each frame, which readers unpack whole: 23 MB
// at this many frames, growing as the square (400 MB at 10,000). The file also holds the
// body's shape at every frame, some 34 kB a frame at high quality, made in memory before it
// is saved.
constexpr int kMaxAnimatedMeshFrames = 2400;

struct RenderCommand {
    std::string posePath;     // the pose of a single picture; the start-up pose when empty
    std::string picturePath;  // .png or .bmp; a frame-name pattern for a sequence
    std::string rayPath;      // likewise
    std::string meshPath;     // .glb, .gltf, .obj or .stl; likewise
    int width = kViewWidth;
    int height = kViewHeight;
    RenderMode renderMode = RenderMode::Normal;
    QualityLevel qualityLevel = QualityLevel::Medium;

    // What the frames are, which the parser finds from the options below once it has
    // found that they ask for one kind alone.
    SequenceKind sequence = SequenceKind::Still;
    // A sequence goes from one position file to another, sweeps "Animation1", turns the
    // camera once round the figure, or goes through key poses.
    std::string fromPath, toPath;
    bool sweep = false;
    double sweepFrom = 0, sweepTo = 0;
    bool turntable = false;
    std::vector<std::string> keyPaths;
    int frames = 0;          // 0 for a single picture
    int fps = 0;             // a video's or an animated mesh's frames a second; 0 for the default
    MeshSize meshSize;       // every mesh's
    bool printable = false;  // an STL as one solid on a base, for a printer
    int onlyFrame = -1;      // the one frame to draw, or -1 for all of them
    int jobs = 0;            // processes drawing frames; 0 for one per core

    bool IsSequence() const { return frames > 0; }
    // -o names one video of a whole sequence, rather than a picture of each frame: it ends
    // in a video's ending and holds no frame number.
    bool IsVideo() const;
    // The format of the video -o names; only for a video.
    VideoFormat VideoFormatOf() const;
    // --mesh names one glTF of a whole sequence, its frames one animation: it ends in .glb
    // or .gltf and holds no frame number.
    bool IsAnimatedMesh() const;
    // A mesh alone needs no GL.
    bool NeedsGL() const { return !picturePath.empty() || !rayPath.empty(); }
};

// An output's name, or pattern, with what names it (-o, --ray, --mesh, and "--mesh's" for
// an OBJ's library), and whether it names one file of the whole sequence, as a video and an
// animated mesh do, rather than a file a frame.
struct OutputPattern {
    std::string what;
    std::string pattern;
    bool whole = false;
};

// The outputs the command names.
std::vector<OutputPattern> OutputsAskedFor(const RenderCommand& o);

// The section of the manual that the sequences' options are listed in.
constexpr char kSequencesSection[] = "SEQUENCES";

// pencil-render's options, reading into command.
std::vector<Option> RenderOptionTable(RenderCommand* command);

// Reads the arguments after the program name. On Usage, error says what was wrong.
ParseOutcome ParseRenderCommand(int argc, const char* const* argv, RenderCommand* command,
                                std::string* error);

// The environment variable that sets the largest side of the tiles a large picture is drawn
// in; without it, tiles are the driver's largest pbuffer.
constexpr char kTileSideVariable[] = "PENCIL_RENDER_TILE_SIDE";

// The short usage lines, and the full description --help prints.
std::string RenderUsage();
std::string RenderHelp();
