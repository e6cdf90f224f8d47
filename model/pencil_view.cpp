// Draws the pencil figure from its controls through the primitives of the drawing back end.
#include "model/pencil_view.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "drawing/draw_settings.h"
#include "model/pencil_main.h"
#include "model/pencil_pose.h"
#include "shell/modeler_application.h"

namespace {

const int kSides = 6;
const double kSectionAngles[kSides] = {0.523598775, 1.570796325, 2.617993875,
                                       3.665191425, 4.712388975, 5.759586525};
const double kRotationFactor = 94.53803630461128;  // 1.65 x 180 / pi, in degrees per radian

// The frame of a body that runs straight up its axis; the sweep starts from it.
const BodyFrame kStraightFrame = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};

double Control(int index) {
    return ModelerApplication::Singleton()->SliderValue(index);
}

// Normalises v in place; false, leaving v alone, when v has no usable length.
bool NormalizeIfPossible(Vector3& v) {
    float lengthSquared = v.LengthSquared();
    if (!(lengthSquared > 0) || !std::isfinite(lengthSquared)) {
        return false;
    }
    v.Normalize();
    return true;
}

// The frame of the chord from the previous point, or the previous frame where the chord
// or its normal has no length.
BodyFrame NextFrame(Vector3 chord, const BodyFrame& previous, bool first) {
    BodyFrame frame;
    frame.t = chord;
    if (!NormalizeIfPossible(frame.t)) {
        return previous;
    }
    frame.n = first ? Cross(frame.t, Vector3(0, 1, 0)) : Cross(previous.b, frame.t);
    if (!NormalizeIfPossible(frame.n)) {
        return previous;
    }
    frame.b = Cross(frame.t, frame.n);
    if (!NormalizeIfPossible(frame.b)) {
        return previous;
    }
    return frame;
}

Vector3 MapPoint(const Matrix4& frame, float x, float y, float z) {
    Vector4 mapped = frame * Vector4(x, y, z, 1);
    return {mapped.x, mapped.y, mapped.z};
}

float CurveCoordinate(double t, float p1, float p2, float p3) {
    double u = 1 - t;
    return float(3 * t * u * u * p1 + 3 * t * t * u * p2 + t * t * t * p3);
}

void Attach(const BodySample& sample, void (*drawPart)()) {
    double w = Control(PencilWidth), h = Control(Height);
    // At a width or height of 0 the part has no size, and its placement no inverse scale;
    // GL keeps the inverse in single precision, where it must be finite too.
    if (!(w != 0 && h != 0 && FiniteAsFloat(1 / w) && FiniteAsFloat(1 / h))) {
        return;
    }
    AttachmentPlacement placement = PlaceAttachment(sample);
    glPushMatrix();
    glTranslated(placement.centre.x, placement.centre.y, placement.centre.z);
    glScaled(1 / w, 1 / w, 1 / h);
    if (placement.rotated) {
        glRotated(placement.angle, placement.axis.x, placement.axis.y, placement.axis.z);
    }
    drawPart();
    glPopMatrix();
}

void SetBodyColours() {
    SetMaterialAmbient(0.2f, 0.2f, 0.2f);
    SetMaterialDiffuse(1, 0.86f, 0);
}

void DrawArms() {
    glScaled(Control(PencilWidth), Control(PencilWidth), Control(Height));
    DrawArm(false);
    DrawArm(true);
    SetBodyColours();
}

void DrawEyesOnBody() {
    glScaled(Control(PencilWidth), Control(PencilWidth), Control(Height));
    glTranslated(0, 0, -0.8);
    glRotated(-90, 0, 1, 0);
    glTranslated(0, 0, 0.65);
    DrawEyes();
    SetBodyColours();
}

void DrawEraserOnBody() {
    glScaled(Control(PencilWidth) * 0.5, Control(PencilWidth) * 0.5, Control(Height) * 0.5);
    DrawEraserEnd();
}

}  // namespace

PencilView::PencilView(int x, int y, int w, int h, const char* label)
    : ModelerView(x, y, w, h, label) {}

ModelerView* CreatePencilView(int x, int y, int w, int h, const char* label) {
    return new PencilView(x, y, w, h, label);
}

void PencilView::draw() {
    ModelerView::draw();

    SetMaterialAmbient(0.1f, 0.1f, 0.1f);
    SetMaterialDiffuse(0.5f, 0.5f, 0);
    glPushMatrix();
    glTranslated(-2.5, 0, -2.5);
    RenderBox(5, 0.01f, 5);
    glPopMatrix();

    CheckPose(&lastAnimation);

    double w = Control(PencilWidth), h = Control(Height);
    glPushMatrix();
    glTranslated(Control(XPosition), Control(YPosition), Control(ZPosition));
    glRotated(-90, 1, 0, 0);
    glRotated(Control(TiltAzimuth), 0, 0, 1);
    glRotated(Control(Tilt), 1, 0, 0);
    glScaled(w, w, h);

    glPushMatrix();
    SetMaterialAmbient(0.1f, 0.1f, 0.1f);
    SetMaterialDiffuse(0.85f, 0.85f, 0.655f);
    RenderHexCylinder(1, 0, 0.5);

    glPushMatrix();
    DrawPencilBody(10);
    glPopMatrix();

    glPopMatrix();
    glPopMatrix();
}

BodyCurve ReadBodyCurve(double lengthScale) {
    double w = Control(PencilWidth), h = Control(Height);
    // Each product runs left to right, the control first, so that a value gives the same
    // float whichever way it arrived.
    auto point = [&](int x, int y, int z) {
        return Vector3(float(Control(x) * w * 0.5), float(Control(y) * w * 0.5),
                       float(Control(z) * h * lengthScale));
    };
    return {point(CurveHipX, CurveHipY, CurveHipZ), point(CurveArmX, CurveArmY, CurveArmZ),
            point(CurveTopX, CurveTopY, CurveTopZ)};
}

std::vector<BodySample> SweepBody(const BodyCurve& curve) {
    std::vector<BodySample> samples;
    Vector3 previousPoint;
    BodyFrame previousFrame = kStraightFrame;
    bool armsDone = false, eyesDone = false;
    for (double t = 0.01; t <= 1.010000001; t += 0.01) {
        Vector3 point(CurveCoordinate(t, curve.p1.x, curve.p2.x, curve.p3.x),
                      CurveCoordinate(t, curve.p1.y, curve.p2.y, curve.p3.y),
                      CurveCoordinate(t, curve.p1.z, curve.p2.z, curve.p3.z));
        BodySample sample;
        sample.t = t;
        sample.point = previousPoint;
        sample.frame = NextFrame(point - previousPoint, previousFrame, samples.empty());
        const BodyFrame& f = sample.frame;
        const Vector3& p = previousPoint;
        Matrix4 frame(f.n.x, f.n.y, f.n.z, 0, f.b.x, f.b.y, f.b.z, 0, f.t.x, f.t.y, f.t.z, 0, p.x,
                      p.y, p.z, 1);
        for (int k = 0; k < kSides; ++k) {
            float cx = float(0.5 * std::cos(kSectionAngles[k]));
            float cy = float(0.5 * std::sin(kSectionAngles[k]));
            sample.ring[k] = MapPoint(frame, cx, cy, p.z);
            sample.normals[k] = MapPoint(frame, cx - p.x, cy - p.y, 0);
        }
        double s = t * 0.9900990099009901;
        sample.arms = s > 0.65 && !armsDone;
        sample.eyes = s > 0.95 && !eyesDone;
        sample.eraser = t + 0.00000001 > 1.01;
        armsDone = armsDone || sample.arms;
        eyesDone = eyesDone || sample.eyes;
        samples.push_back(sample);
        previousPoint = point;
        previousFrame = sample.frame;
    }
    return samples;
}

AttachmentPlacement PlaceAttachment(const BodySample& sample) {
    const BodyFrame& f = sample.frame;
    float z = sample.point.z;
    AttachmentPlacement placement;
    placement.centre = Vector3(f.n.z * z, f.b.z * z, f.t.z * z);
    double sideways = std::sqrt(double(f.t.x) * f.t.x + double(f.t.y) * f.t.y);
    // A tangent straight up needs no turn, even where normalising left it a rounding step
    // short of unit length.
    placement.rotated = !(sideways == 0 && f.t.z > 0);
    // The normalised tangent may stand a rounding step beyond unit length.
    double cosine = std::fmax(-1.0, std::fmin(1.0, double(f.t.z)));
    placement.angle = std::acos(cosine) * kRotationFactor;
    if (sideways > 0) {
        placement.axis = Vector3(float(-f.t.y / sideways), float(f.t.x / sideways), 0);
    } else {
        // Straight down the axis every perpendicular axis turns it alike; x is taken.
        placement.axis = Vector3(1, 0, 0);
    }
    return placement;
}

void PencilView::DrawPencilBody(double lengthScale) {
    SetBodyColours();
    glTranslated(0, 0, 1);
    std::vector<BodySample> samples = SweepBody(ReadBodyCurve(lengthScale));
    Vector3 previousRing[kSides + 1] = {};
    for (const BodySample& sample : samples) {
        // The strip closes the tube by repeating the first pair.
        Vector3 ring[kSides + 1], normals[kSides + 1];
        for (int k = 0; k <= kSides; ++k) {
            ring[k] = sample.ring[k % kSides];
            normals[k] = sample.normals[k % kSides];
        }
        RenderTriangleStrip(previousRing, ring, normals, kSides + 1);
        if (sample.arms) {
            Attach(sample, DrawArms);
        }
        if (sample.eyes) {
            Attach(sample, DrawEyesOnBody);
        }
        if (sample.eraser) {
            Attach(sample, DrawEraserOnBody);
        }
        std::copy(ring, ring + kSides + 1, previousRing);
    }
}

void DrawArm(bool left) {
    // The left arm reads the controls seven places on, and is the mirror image in y.
    int side = left ? LArmInOut - RArmInOut : 0;
    double w = Control(PencilWidth), h = Control(Height);
    glPushMatrix();
    if (left) {
        glScaled(1, -1, 1);
    }
    glTranslated(0, 0.525, 0);
    glScaled(2 * h, 2 * h, 2 * w / h);
    glRotated(90, 1, 0, 0);
    glRotated(-90, 0, 1, 0);

    SetMaterialAmbient(0.1f, 0.1f, 0.1f);
    SetMaterialDiffuse(1, 1, 1);
    RenderSphere(0.1);

    glRotated(-Control(RArmInOut + side), 0, 1, 0);
    glRotated(-Control(RArmUpDown + side), 1, 0, 0);
    glRotated(-Control(RShoulderRotate + side), 0, 0, 1);
    RenderCylinder(1.3, 0.1, 0.1);
    glTranslated(0, 0, 1.3);

    glPushMatrix();
    RenderSphere(0.1);
    glRotated(Control(RElbow + side), 0, 1, 0);
    glRotated(Control(RWristRotate + side), 0, 0, 1);
    RenderCylinder(1, 0.1, 0.087);
    glTranslated(0, 0, 1);
    glRotated(Control(RWristUp + side), 1, 0, 0);
    glTranslated(0, 0, 0.1);

    glPushMatrix();
    glPushMatrix();
    glScaled(1, 0.5, 1);
    RenderSphere(0.2);
    glPopMatrix();
    DrawHand(left);
    glPopMatrix();
    glPopMatrix();
    glPopMatrix();
}

void DrawHand(bool left) {
    double curl = Control(left ? LFingerCurl : RFingerCurl);
    glPushMatrix();
    glTranslated(0, 0.05, 0);

    glPushMatrix();
    glScaled(1, 1, 0.6);
    glRotated(-25, 0, 1, 0);
    glTranslated(-0.1, 0, 0.01);
    glRotated(5, 0, 1, 1);
    DrawFinger(curl);
    glPopMatrix();

    glPushMatrix();
    glScaled(1, 1, 0.85);
    glRotated(-12, 0, 1, 0);
    glTranslated(-0.05, 0, 0.01);
    DrawFinger(curl);
    glPopMatrix();

    glPushMatrix();
    glScaled(1, 1, 0.93);
    glTranslated(0, 0, 0.01);
    DrawFinger(curl);
    glPopMatrix();

    glPushMatrix();
    glScaled(1, 1, 0.85);
    glRotated(12, 0, 1, 0);
    glTranslated(0.05, 0, 0.01);
    DrawFinger(curl);
    glPopMatrix();

    glPushMatrix();
    glTranslated(0.1, -0.06, -0.1);
    glRotated(70, 0, 1, 0);
    glRotated(-20, 0, 0, 1);
    glScaled(1, 1, 0.55);
    DrawFinger(curl);
    glPopMatrix();

    glPopMatrix();
}

void DrawFinger(double curl) {
    glPushMatrix();
    glTranslated(0, 0, 0.125);
    RenderSphere(0.05);
    for (int joint = 0; joint < 2; ++joint) {
        glRotated(curl, 1, 0, 0);
        RenderCylinder(0.25, 0.05, 0.05);
        glTranslated(0, 0, 0.25);
        RenderSphere(0.05);
    }
    glPopMatrix();
}

void DrawEyes() {
    glPushMatrix();
    glScaled(0.25, 0.5, 0.5);
    glTranslated(0, -1, 0);
    DrawEye();
    glTranslated(0, 2, 0);
    DrawEye();
    glPopMatrix();
}

void DrawEye() {
    glPushMatrix();
    SetMaterialAmbient(0.1f, 0.1f, 0.1f);
    SetMaterialDiffuse(1, 1, 1);
    RenderCylinder(0.1, 1, 1);
    glTranslated(-0.5, 0, 0.01);
    glScaled(0.3, 0.3, 1);
    SetMaterialAmbient(0.1f, 0.1f, 0.1f);
    SetMaterialDiffuse(0, 0, 0);
    RenderCylinder(0.2, 1, 1);
    glPopMatrix();
}

void DrawEraserEnd() {
    glPushMatrix();
    SetMaterialAmbient(0.1f, 0.1f, 0.1f);
    SetMaterialDiffuse(0.5f, 0.5f, 0.5f);
    RenderCylinder(0.75, 1, 1);
    SetMaterialAmbient(0.1f, 0.1f, 0.1f);
    SetMaterialDiffuse(1, 0, 0);
    glTranslated(0, 0, 0.75);
    RenderCylinder(0.3375, 1, 1);
    glPopMatrix();
}
