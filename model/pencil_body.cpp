// The body's sweep: each ring framed by the chord from the previous curve point.
#include "model/pencil_body.h"

#include <cmath>

namespace {

// The figure's own pi, cut after eight decimals. Its turns are made with it rather than
// with M_PI, and the golden pictures and files hold every digit of the difference.
const double kFiguresPi = 3.14159265;
// The six sides' angles, the odd multiples of the figure's pi / 6, as the figure gives them:
// 3.14159265 / 6 and the rest, each rounded to nine decimals, which differ from the
// quotients in double in their last bits.
const double kSectionAngles[kBodySides] = {0.523598775, 1.570796325, 2.617993875,
                                           3.665191425, 4.712388975, 5.759586525};
// Attachments turn 1.65 times the angle between the figure's axis and the tangent, in
// degrees per radian by the figure's pi: 94.53803630461128, where M_PI would give
// 94.53803619658584.
const double kRotationFactor = 1.65 * 180 / kFiguresPi;

// The samples run from t = 0.01 in steps of 0.01 to 1.01, a step past the curve's end.
// Summed in double, the last sample's t comes to 1.0100000000000007, just past 1.01: the
// slack keeps that sample in.
const double kSampleStep = 0.01;
const double kLastSample = 1.01;
const double kSampleSlack = 0.000000001;
// Maps a sample's t onto 0 to 1 for the attachment heights.
const double kPerLastSample = 1 / kLastSample;
const double kArmsAt = 0.65;
const double kEyesAt = 0.95;
// The eraser sits on the sample whose t, with this slack, passes 1.01: the last one. Its
// summed t is past 1.01 already, so the slack changes nothing in double; it is kept as the
// figure's own data, and holds the eraser on the last sample for a sum that falls short
// (in float, or with another step).
const double kEraserSlack = 0.00000001;

// The frame of a body that runs straight up its axis; the sweep starts from it.
const BodyFrame kStraightFrame = {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}};

// Normalises v in place; false, leaving v alone, when v has no usable length.
bool NormalizeIfPossible(Vector3& v) {
    if (!v.HasUsableLength()) {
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

}  // namespace

BodyCurve BodyCurveFor(const PencilControlValues& controls, double lengthScale) {
    double w = controls[PencilWidth], h = controls[Height];
    // Each product runs left to right, the control first, so that a value gives the same
    // float whichever way it arrived.
    auto point = [&](int x, int y, int z) {
        return Vector3(float(controls[x] * w * 0.5), float(controls[y] * w * 0.5),
                       float(controls[z] * h * lengthScale));
    };
    return {point(CurveHipX, CurveHipY, CurveHipZ), point(CurveArmX, CurveArmY, CurveArmZ),
            point(CurveTopX, CurveTopY, CurveTopZ)};
}

std::vector<BodySample> SweepBody(const BodyCurve& curve) {
    std::vector<BodySample> samples;
    Vector3 previousPoint;
    BodyFrame previousFrame = kStraightFrame;
    bool armsDone = false, eyesDone = false;
    for (double t = kSampleStep; t <= kLastSample + kSampleSlack; t += kSampleStep) {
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
        for (int k = 0; k < kBodySides; ++k) {
            float cx = float(0.5 * std::cos(kSectionAngles[k]));
            float cy = float(0.5 * std::sin(kSectionAngles[k]));
            sample.ring[k] = MapPoint(frame, cx, cy, p.z);
            sample.normals[k] = MapPoint(frame, cx - p.x, cy - p.y, 0);
        }
        double s = t * kPerLastSample;
        sample.arms = s > kArmsAt && !armsDone;
        sample.eyes = s > kEyesAt && !eyesDone;
        sample.eraser = t + kEraserSlack > kLastSample;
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
