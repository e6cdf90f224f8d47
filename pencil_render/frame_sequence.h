// The poses of the frames pencil-render draws: one pose, the way from one pose to another,
// "Animation1" swept from one value to another, a turntable, or key poses along a curve;
// and the names of the frames' files.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "files/position_file.h"
#include "model/pencil_main.h"

// The camera and every control of one picture.
struct FramePose {
    CameraPlacement camera;
    PencilControlValues controls;
};

// The camera and controls of the modeler's first picture.
FramePose StartUpPose();

// The start-up pose with a position file's camera and the controls it holds, as the
// modeler shows the file loaded after its first picture.
FramePose PoseWithPositions(const CameraPlacement& camera,
                            const std::vector<std::optional<float>>& controls);

// The pose a fraction t of the way from a to b: the camera and every control linear in t,
// a itself at 0 and b itself at 1.
FramePose PoseBetween(const FramePose& a, const FramePose& b, double t);

// The canned pose "Animation1" asks for at the value animation, seen from camera.
FramePose AnimationPose(const CameraPlacement& camera, double animation);

// What the frames of a run are: one picture; the way from one pose to another in even
// steps; "Animation1" swept from one value to another; a turntable; key poses along a curve.
enum class SequenceKind { Still, FromTo, Sweep, Turntable, Keys };

// The poses of a sequence of frames; a single picture is a sequence of one.
struct PoseSequence {
    SequenceKind kind = SequenceKind::Still;
    // The still's pose; the first of from-to, whose last is last; the pose whose camera a
    // sweep takes. A turntable turns first's camera once round its target over the frames,
    // frame k at k / frames of the turn, so that the frame after the last would be the first
    // again.
    FramePose first, last;
    double sweepFrom = 0, sweepTo = 0;
    // Key poses, two or more, which the frames go through in order (PoseAlongKeys).
    std::vector<FramePose> keys;
    int frames = 1;

    FramePose Frame(int frame) const;
};

// The frame of frames at which key k of keys is reached: the keys spread evenly, the first
// at frame 0 and the last at the last frame.
int KeyFrame(int key, int keys, int frames);

// The pose of frame among frames that go through keys in order, each key itself at its own
// frame: between them, a Catmull-Rom curve through the keys (the end keys doubled) on the
// camera's numbers and on every control, each control held within its range or the keys'.
// The camera's angles go the shorter way round from one key to the next. Two keys give a
// gentle start and end: half the linear speed at each key, a quarter more in the middle.
FramePose PoseAlongKeys(const std::vector<FramePose>& keys, int frame, int frames);

// How far frame lies along a sequence of frames: 0 for the first, 1 for the last.
double FrameFraction(int frame, int frames);

// The file name of a frame: the pattern with its one frame number, written "%d" or with a
// width such as "%04d", replaced by frame, and each "%%" by "%". Nothing for a pattern with
// no frame number, more than one, or any other "%".
std::optional<std::string> FramePath(const std::string& pattern, int frame);

// The frame whose file name by the pattern is name, if there is one.
std::optional<int> FrameNamed(const std::string& pattern, const std::string& name);
