// pencil-render's usage and its manual, which --help prints and the manual page is made of.
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/option_table.h"
#include "cli/output_kinds.h"
#include "pencil_render/frame_workers.h"
#include "pencil_render/render_options.h"

// What is required and what is optional: at least one of -o, --ray and --mesh, each a name
// or, in a sequence, a pattern.
std::string RenderUsage() {
    // Built by hand, not from the option table, so an option added to the table shows here only
    // once it is typed in as well. The endings come from EndingsInUsage, one family for each kind
    // of output, and pictures and videos have separate families though both are named with -o.
    // "usage: " takes 7 columns and "pencil-render " 14, so later forms start after 7 spaces and
    // continuation lines after 21. SEQUENCE in the last forms stands for any of the sequence forms
    // above them. main calls this at every start, before any argument is parsed, and RenderHelp
    // puts the same text through SynopsisOf.
    return "usage: pencil-render [POSE.pos] [-o " + EndingsInUsage(OutputFamily::Picture) +
           "] [--ray " + EndingsInUsage(OutputFamily::RayFile) +
           "]\n"
           "                     [--mesh " +
           EndingsInUsage(OutputFamily::Mesh) +
           "]\n"
           "                     [--mesh-scale S|--mesh-height H] [--printable] [--size WxH]\n"
           "                     [--mode normal|flat|wireframe] [--quality high|medium|low|poor]\n"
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

// main hands this function over uncalled, unlike RenderUsage, whose text it passes ready made. The
// manual is one chain of joined strings: headings as typed, prose through FilledHelp, the synopsis
// from RenderUsage and the option lists from the table. Limits joined in by name, such as
// kMaxGifFramesPerSecond or kMaxAnimatedMeshFrames, follow their constants. Figures typed into the
// prose do not: "more than half of the memory free" has to be changed by hand with
// kMemoryShareDivisor, by which VideoFitsInMemory divides, and EXIT STATUS with what DrawAndWrite
// returns.
std::string RenderHelp() {
    // A fresh command that no argument has been parsed into, so the table, and the help made from
    // it, does not depend on what the user typed; main parses into a different object of its own.
    // It exists because RenderOptionTable needs the address of a command. It is declared before
    // the table and so destroyed after it, which keeps that address good for as long as the table
    // is in use; handing over a temporary or a narrower scope's object would lose this.
    RenderCommand defaults;
    // One table serves both OptionHelp calls below, which differ only in the section passed:
    // kOptionsSection under OPTIONS and kSequencesSection under SEQUENCES. A new section of
    // options would need a call and a heading of its own in the chain. VIDEOS, ANIMATED MESHES and
    // the tile variable are described in prose instead, so a change in how --fps, --frame or
    // --mesh behaves there means editing those paragraphs too, not just the option's entry in the
    // table.
    std::vector<Option> options = RenderOptionTable(&defaults);
    // Raw strings keep line breaks and backslashes as typed, so the pieces that open with a line
    // break leave each heading on its own line, and the backslash in EXAMPLES reaches the reader
    // as the shell's line continuation. A closing parenthesis followed at once by a double quote
    // ends a piece, so the prose must not hold that pair. Inside a FilledHelp argument the first
    // thing joined to a literal has to be a std::string, hence the one made from
    // kTileSideVariable. Shifting by 20 gives whole binary megabytes, rounded down: 3000000 bytes
    // would print as 2. EXAMPLES and SEE ALSO bypass FilledHelp, so their layout here is final.
    return R"(PENCIL-RENDER(1)

NAME
)" + FilledHelp(R"(pencil-render - draw the pencil figure's poses as pictures, ray files, meshes
    and frame sequences, with no window and no display)") +
           R"(
SYNOPSIS
)" + SynopsisOf(RenderUsage()) +
           R"(
DESCRIPTION
)" + FilledHelp(R"(Draws the pose and camera of a position file saved by the modeler (the start-up
    pose and camera when none is given; modeler(1) gives the file's form and the index,
    range and start-up value of each control) as the model window draws them, and writes the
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
    centred on it. --mesh-scale scales every format, the glTF's camera with it, and
    --mesh-height scales it to the height asked for (a sequence's animated glTF at its
    first frame's scale). A mesh alone needs no GL.

    --printable writes the figure as a 3-D printer takes it; --mesh-height 100 makes a
    print 100 mm tall, base included. Each piece that stands apart from the base (an arm
    flung clear of the body) is said by its parts, and a print asked for by no size says
    how tall it was made.)") +
           R"(
OPTIONS
)" + OptionHelp(options, kOptionsSection) +
           R"(
SEQUENCES
)" + OptionHelp(options, kSequencesSection) +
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
               R"( frames at most, and takes no --frame K. A web browser plays it with
    player.html (in /usr/share/zarvek-modeler/ from the package), served from a folder
    that holds it, three.js (three/, as npm installs it) and the file, at the address
    player.html?file=NAME.glb; &time=T shows the animation at T seconds and holds it
    there, &size=WxH makes the picture W x H pixels rather than the window's size.)") +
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
    mkdir -p frames
    parallel --sshloginfile hosts --workdir . --joblog farm.log --retries 3 \
        pencil-render --from a.pos --to b.pos --frames 1000 \
        -o frames/frame-%04d.png --frame {} ::: $(seq 0 999)

SEE ALSO
    modeler(1), zul-trace(1), parallel(1)
)";
}
