// Frame poses (one pose, linear steps from one to another, "Animation1" swept, a turntable,
// key poses along a curve) and frame names from a pattern.
#include "pencil_render/frame_sequence.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "cli/command_line.h"
#include "model/pencil_pose.h"
#include "viewing/orbit_camera.h"

namespace {

double Between(double a, double b, double t) {
    return (1 - t) * a + t * b;
}

float Between(float a, float b, double t) {
    return float(Between(double(a), double(b), t));
}

}  // namespace

FramePose StartUpPose() {
    // The first picture of the modeler shows the canned pose of the start-up "Animation1".
    return AnimationPose(PlacementOf(OrbitCamera()), PencilControls()[Animation1].value);
}

FramePose PoseWithPositions(const CameraPlacement& camera,
                            const std::vector<std::optional<float>>& controls) {
    FramePose pose = StartUpPose();
    pose.camera = camera;
    for (size_t i = 0; i < controls.size() && i < pose.controls.size(); ++i) {
        if (controls[i]) {
            pose.controls[i] = *controls[i];
        }
    }
    return pose;
}

FramePose PoseBetween(const FramePose& a, const FramePose& b, double t) {
    FramePose pose;
    CameraNumbers from = NumbersOf(a.camera), to = NumbersOf(b.camera), camera;
    for (size_t k = 0; k < kCameraNumberCount; ++k) {
        camera[k] = Between(from[k], to[k], t);
    }
    pose.camera = PlacementOfNumbers(camera);
    for (size_t i = 0; i < pose.controls.size(); ++i) {
        pose.controls[i] = Between(a.controls[i], b.controls[i], t);
    }
    return pose;
}

FramePose AnimationPose(const CameraPlacement& camera, double animation) {
    FramePose pose;
    pose.camera = camera;
    PoseArray canned = PoseValues(animation);
    std::copy(canned.begin(), canned.end(), pose.controls.begin());
    pose.controls[Animation1] = animation;
    return pose;
}

double FrameFraction(int frame, int frames) {
    return frames > 1 ? double(frame) / double(frames - 1) : 0.0;
}

int KeyFrame(int key, int keys, int frames) {
    return int(std::lround(double(key) * (frames - 1) / (keys - 1)));
}

namespace {

// The uniform Catmull-Rom curve through b and c, a before them and d after, at t from 0 to 1:
// b itself at 0 and c at 1.
double CatmullRom(double a, double b, double c, double d, double t) {
    return 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t * t +
                  (3 * b - a - 3 * c + d) * t * t * t);
}

// An angle within a turn of none, in double, its sign kept: the camera shows it as it shows
// the angle itself (it turns by it, and picks its up by the angle so reduced), and a curve
// or a step from it keeps its digits however many turns it was (1e30 radians).
double WithinATurn(double angle) {
    return std::fmod(angle, 2 * M_PI);
}

// Where the elevation is among the camera's numbers: the camera holds it in a way of its own.
constexpr size_t kElevation = 0;
static_assert(std::string_view(kCameraNumbers[kElevation].name) == "elevation");

// The keys' numbers as a curve goes through them, the camera's then the controls': each
// angle within a turn, the elevation as the camera holds it (a turn added once below none),
// and each turned by whole turns to lie within half a turn of the one before, so that the
// camera goes the shorter way round.
std::vector<std::vector<double>> KeyNumbers(const std::vector<FramePose>& keys) {
    std::vector<std::vector<double>> numbers;
    for (const FramePose& key : keys) {
        OrbitCamera placed;
        PlaceCamera(key.camera, &placed);
        CameraNumbers camera = NumbersOf(key.camera);
        camera[kElevation] = placed.Elevation();
        std::vector<double> n;
        for (size_t k = 0; k < kCameraNumberCount; ++k) {
            n.push_back(kCameraNumbers[k].angle ? WithinATurn(camera[k]) : camera[k]);
            if (kCameraNumbers[k].angle && !numbers.empty()) {
                double before = numbers.back()[k];
                n[k] -= 2 * M_PI * std::round((n[k] - before) / (2 * M_PI));
            }
        }
        n.insert(n.end(), key.controls.begin(), key.controls.end());
        numbers.push_back(n);
    }
    return numbers;
}

}  // namespace

FramePose PoseAlongKeys(const std::vector<FramePose>& keys, int frame, int frames) {
    int count = int(keys.size());
    int segment = 0;
    while (segment + 2 < count && KeyFrame(segment + 1, count, frames) <= frame) {
        ++segment;
    }
    int from = KeyFrame(segment, count, frames), to = KeyFrame(segment + 1, count, frames);
    if (frame == from || frame == to) {
        return keys[frame == from ? segment : segment + 1];
    }
    double t = double(frame - from) / double(to - from);
    std::vector<std::vector<double>> n = KeyNumbers(keys);
    auto at = [&](size_t k) {
        const std::vector<double>& a = n[std::max(segment - 1, 0)];
        const std::vector<double>& d = n[std::min(segment + 2, count - 1)];
        return CatmullRom(a[k], n[segment][k], n[segment + 1][k], d[k], t);
    };
    FramePose pose;
    CameraNumbers camera;
    for (size_t k = 0; k < kCameraNumberCount; ++k) {
        camera[k] = float(at(k));
    }
    // The camera adds a turn to an elevation below none, once: such a one goes a turn lower,
    // so that the camera holds it as the keys' cameras held theirs, and picks the same up.
    double elevation = at(kElevation);
    camera[kElevation] = float(elevation < 0 ? elevation - 2 * M_PI : elevation);
    pose.camera = PlacementOfNumbers(camera);
    const auto specs = PencilControls();
    for (size_t i = 0; i < pose.controls.size(); ++i) {
        double low = specs[i].minimum, high = specs[i].maximum;
        for (const FramePose& key : keys) {
            low = std::min(low, key.controls[i]);
            high = std::max(high, key.controls[i]);
        }
        pose.controls[i] = std::clamp(at(kCameraNumberCount + i), low, high);
    }
    return pose;
}

FramePose PoseSequence::Frame(int frame) const {
    double t = FrameFraction(frame, frames);
    switch (kind) {
        case SequenceKind::Still:
            break;
        case SequenceKind::FromTo:
            return PoseBetween(first, last, t);
        case SequenceKind::Sweep:
            return AnimationPose(first.camera, Between(sweepFrom, sweepTo, t));
        case SequenceKind::Turntable:
            // Each step from the azimuth within a turn, which a float of many turns has no
            // digits for; the first frame is the pose itself.
            if (frame > 0) {
                FramePose pose = first;
                pose.camera.azimuth =
                    float(WithinATurn(first.camera.azimuth) + 2 * M_PI * frame / frames);
                return pose;
            }
            break;
        case SequenceKind::Keys:
            return PoseAlongKeys(keys, frame, frames);
    }
    return first;
}

std::optional<std::string> FramePath(const std::string& pattern, int frame) {
    std::string path;
    int numbers = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            path += pattern[i];
            continue;
        }
        size_t end = i + 1;
        if (end < pattern.size() && pattern[end] == '%') {
            path += '%';
            i = end;
            continue;
        }
        // An optional 0 and a width of one or two digits, then "d".
        bool zeros = end < pattern.size() && pattern[end] == '0';
        end += zeros;
        int width = 0, digits = 0;
        while (end < pattern.size() && digits < 2 && pattern[end] >= '0' && pattern[end] <= '9') {
            width = width * 10 + (pattern[end++] - '0');
            ++digits;
        }
        if (end >= pattern.size() || pattern[end] != 'd' || ++numbers > 1) {
            return std::nullopt;
        }
        char number[128];
        std::snprintf(number, sizeof number, zeros ? "%0*d" : "%*d", width, frame);
        path += number;
        i = end;
    }
    if (numbers != 1) {
        return std::nullopt;
    }
    return path;
}

std::optional<int> FrameNamed(const std::string& pattern, const std::string& name) {
    // What the pattern's names hold before the number and after it.
    std::string before, after;
    size_t at = 0;
    for (; at < pattern.size() && !(pattern[at] == '%' && pattern.compare(at, 2, "%%") != 0);
         ++at) {
        before += pattern[at];
        at += pattern.compare(at, 2, "%%") == 0;
    }
    size_t number = pattern.find('d', at);
    if (number == std::string::npos) {
        return std::nullopt;
    }
    for (size_t k = number + 1; k < pattern.size(); ++k) {
        after += pattern[k];
        k += pattern.compare(k, 2, "%%") == 0;
    }
    if (name.size() < before.size() + after.size() || name.compare(0, before.size(), before) ||
        name.compare(name.size() - after.size(), after.size(), after)) {
        return std::nullopt;
    }
    // The number, after the spaces a width may put before it; the pattern's own name of that
    // frame says whether it is written so.
    std::string digits = name.substr(before.size(), name.size() - before.size() - after.size());
    digits.erase(0, digits.find_first_not_of(' '));
    int frame = 0;
    if (!ParseWholeNumber(digits, 0, INT_MAX, &frame) || FramePath(pattern, frame) != name) {
        return std::nullopt;
    }
    return frame;
}
