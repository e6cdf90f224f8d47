// The pencil figure's 31 controls: their indices, which position files use too, and table.
#pragma once

#include <array>

#include "shell/control_spec.h"

enum PencilControl {
    XPosition,
    YPosition,
    ZPosition,
    Tilt,
    TiltAzimuth,
    Height,
    PencilWidth,
    RArmInOut,
    RArmUpDown,
    RShoulderRotate,
    RElbow,
    RWristRotate,
    RWristUp,
    RFingerCurl,
    LArmInOut,
    LArmUpDown,
    LShoulderRotate,
    LElbow,
    LWristRotate,
    LWristUp,
    LFingerCurl,
    CurveTopX,
    CurveArmX,
    CurveHipX,
    CurveTopY,
    CurveArmY,
    CurveHipY,
    CurveTopZ,
    CurveArmZ,
    CurveHipZ,
    Animation1,
    PencilControlCount
};

// The value of every control, by index.
using PencilControlValues = std::array<double, PencilControlCount>;

// The floor slab the figure stands on: kFloorSide square, centred under the origin, from
// y = 0 up to its top at kFloorTop.
constexpr double kFloorSide = 5;
constexpr float kFloorTop = 0.01f;

// Angles in degrees. The curve controls are grouped by axis, not by point.
inline std::array<ControlSpec, PencilControlCount> PencilControls() {
    return {{
        {"X Position", -5, 5, 0.1f, 0},
        {"Y Position", 0, 5, 0.1f, 0},
        {"Z Position", -5, 5, 0.1f, 0},
        {"Tilt", -90, 90, 0.1f, 0},
        {"Tilt Azimuth", -180, 180, 0.5f, 90},
        {"Height", 0, 5, 0.1f, 0.7f},
        {"Pencil Width", 0, 1, 0.05f, 0.4f},
        {"R Arm In/Out", -20, 125, 0.1f, 90},
        {"R Arm Up/Down", -125, 90, 0.1f, 45},
        {"R Shoulder Rotate", -125, 90, 0.1f, 0.4f},
        {"R Elbow", 0, 125, 0.1f, 0.4f},
        {"R Wrist Rotate", -90, 125, 0.1f, 0.4f},
        {"R Wrist Up", -90, 125, 0.1f, 0.4f},
        {"R Finger Curl", 0, 90, 0.1f, 0.4f},
        {"L Arm In/Out", -20, 125, 0.1f, 90},
        {"L Arm Up/Down", -125, 90, 0.1f, 0.4f},
        {"L Shoulder Rotate", -125, 90, 0.1f, 0.4f},
        {"L Elbow", 0, 125, 0.1f, 0.4f},
        {"L Wrist Rotate", -90, 125, 0.1f, 0.4f},
        {"L Wrist Up", -90, 125, 0.1f, 0.4f},
        {"L Finger Curl", 0, 90, 0.1f, 0.4f},
        {"CurveTopX", -4, 4, 0.01f, 0},
        {"CurveArmX", -4, 4, 0.01f, 0},
        {"CurveHipX", -4, 4, 0.01f, 0},
        {"CurveTopY", -4, 4, 0.01f, 0},
        {"CurveArmY", -4, 4, 0.01f, 0},
        {"CurveHipY", -4, 4, 0.01f, 0},
        {"CurveTopZ", -4, 4, 0.01f, 1},
        {"CurveArmZ", -4, 4, 0.01f, 0.66f},
        {"CurveHipZ", -4, 4, 0.01f, 0.33f},
        {"Animation1", 0, 90, 0.1f, 0.4f},
    }};
}
