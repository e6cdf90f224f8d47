// The pencil's body without GL: its Bezier curve from the control values, the sweep of 101
// framed hexagonal rings up the curve, and where the arms, eyes and eraser sit on it.
#pragma once

#include <vector>

#include "model/pencil_main.h"
#include "viewing/vector_math.h"

// The sides of the body's hexagonal section.
const int kBodySides = 6;

// The body's curve: its first control point is the origin.
struct BodyCurve {
    Vector3 p1, p2, p3;
};

// The body's curve for the control values, its length scaled by lengthScale.
BodyCurve BodyCurveFor(const PencilControlValues& controls, double lengthScale);

struct BodyFrame {
    Vector3 n, b, t;
};

// One step of the sweep up the body.
struct BodySample {
    double t;
    // The previous sample's curve point, whose height the ring stands at.
    Vector3 point;
    BodyFrame frame;
    Vector3 ring[kBodySides];
    Vector3 normals[kBodySides];
    // The attachments this sample carries.
    bool arms, eyes, eraser;
};

// The 101 samples of the body. Where the curve stalls or its first chord runs along y,
// a sample keeps the previous sample's frame, so every frame is orthonormal and finite.
std::vector<BodySample> SweepBody(const BodyCurve& curve);

// Where an attachment sits on a sample: the ring's centre, turned 1.65 times the angle
// between the figure's axis and the tangent.
struct AttachmentPlacement {
    Vector3 centre;
    bool rotated;
    double angle;  // degrees
    Vector3 axis;
};

AttachmentPlacement PlaceAttachment(const BodySample& sample);
