// The pose table: a fixed value for each control before "Animation1", three of which move with
// "Animation1" / 90.
#include "model/pencil_pose.h"

#include "model/pencil_main.h"

namespace {

// A control's pose value: base, plus slope times "Animation1" / 90 for the moving three.
struct PoseEntry {
    PencilControl control;
    double base;
    double slope;
};

// The values are the pose as it was made, single-precision rounding and all (84.000001,
// 49.400001): every position file saved from it holds them, so they stay as they are.
const PoseEntry kPose[Animation1] = {
    {XPosition, 0, 0},
    {YPosition, 0, 0},
    {ZPosition, 0, 0},
    {Tilt, 0, 0},
    {TiltAzimuth, 90, 0},
    {Height, 0.7, 0},
    {PencilWidth, 0.4, 0},
    {RArmInOut, 84.000001, 0},
    {RArmUpDown, 9.8, 0},
    {RShoulderRotate, 90, 0},
    {RElbow, 43.8, 49.400001},
    {RWristRotate, 0.4, 0},
    {RWristUp, 0.4, 0},
    {RFingerCurl, 0.4, 0},
    {LArmInOut, 52.100001, 0},
    {LArmUpDown, -27.8, 0},
    {LShoulderRotate, -10.8, 0},
    {LElbow, 58.600001, 0},
    {LWristRotate, -25.6, 29.1},
    {LWristUp, -75.400001, 0},
    {LFingerCurl, 6.6, 0},
    {CurveTopX, 0, 0},
    {CurveArmX, 0, 0},
    {CurveHipX, 0, 0},
    {CurveTopY, 0, 0},
    {CurveArmY, 0.02, 0},
    {CurveHipY, 1.06, -5.0600000000000005},
    {CurveTopZ, 1, 0},
    {CurveArmZ, 0.66, 0},
    {CurveHipZ, 0.33, 0},
};

// 1/90 in double: "Animation1" runs over 90.
const double kPerAnimationStep = 0.011111111111111112;

}  // namespace

PoseArray PoseValues(double a) {
    double f = a * kPerAnimationStep;
    PoseArray values;
    for (const PoseEntry& entry : kPose) {
        // The fixed values stay fixed even for an "Animation1" that is not a number.
        values[entry.control] = entry.slope == 0 ? entry.base : entry.base + f * entry.slope;
    }
    return values;
}
