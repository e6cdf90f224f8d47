// The pencil figure's view and drawing: floor, tip, a body swept along a Bezier curve, arms
// with five-fingered hands, eyes and an eraser end, all following the controls.
#pragma once

#include <vector>

#include "viewing/modeler_view.h"
#include "viewing/vector_math.h"

class PencilView : public ModelerView {
  public:
    PencilView(int x, int y, int w, int h, const char* label);
    ~PencilView() override = default;

    void draw() override;
    void DrawPencilBody(double lengthScale);

    // The "Animation1" value seen by the previous draw.
    double lastAnimation = 0.0;
};

ModelerView* CreatePencilView(int x, int y, int w, int h, const char* label);

// The body's curve: its first control point is the origin.
struct BodyCurve {
    Vector3 p1, p2, p3;
};

// The body's curve from the controls, its length scaled by lengthScale.
BodyCurve ReadBodyCurve(double lengthScale);

struct BodyFrame {
    Vector3 n, b, t;
};

// One step of the sweep up the body.
struct BodySample {
    double t;
    // The previous sample's curve point, whose height the ring stands at.
    Vector3 point;
    BodyFrame frame;
    Vector3 ring[6];
    Vector3 normals[6];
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

void DrawArm(bool left);
void DrawHand(bool left);
void DrawFinger(double curl);
void DrawEyes();
void DrawEye();
void DrawEraserEnd();
