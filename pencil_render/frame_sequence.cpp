// Frame poses as linear steps between two poses, and frame names from a pattern.
#include "pencil_render/frame_sequence.h"

#include <climits>
#include <cmath>
#include <cstdio>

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
                            const std::vector<std::optional<double>>& controls) {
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
    const CameraPlacement &from = a.camera, &to = b.camera;
    pose.camera.elevation = Between(from.elevation, to.elevation, t);
    pose.camera.azimuth = Between(from.azimuth, to.azimuth, t);
    pose.camera.dolly = Between(from.dolly, to.dolly, t);
    pose.camera.twist = Between(from.twist, to.twist, t);
    for (int k = 0; k < 3; ++k) {
        pose.camera.target[k] = Between(from.target[k], to.target[k], t);
    }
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

FramePose PoseSequence::Frame(int frame) const {
    if (turntable) {
        FramePose pose = first;
        pose.camera.azimuth = float(double(first.camera.azimuth) + 2 * M_PI * frame / frames);
        return pose;
    }
    double t = FrameFraction(frame, frames);
    return sweep ? AnimationPose(first.camera, Between(sweepFrom, sweepTo, t))
                 : PoseBetween(first, last, t);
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
