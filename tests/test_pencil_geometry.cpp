// The body's sweep without GL: rings, frames, attachments and the degenerate curves that
// the sliders reach; and the pose table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/pencil_body.h"
#include "model/pencil_main.h"
#include "model/pencil_pose.h"

namespace {

// The six corners of the section in radians, 30, 90, 150, 210, 270 and 330 degrees, in the order
// the sweep stores them. The straight-body test negates cosine and sine, so with radius 0.5 corner
// 1 is expected at (0, -0.5), not (0, 0.5).
const double kSectionAngles[6] = {0.523598775, 1.570796325, 2.617993875,
                                  3.665191425, 4.712388975, 5.759586525};

// Checks unit length by squared length, then the three right angles. A NaN component fails as
// well, since no comparison with NaN holds. The sign of the frame is not checked: n, b and t may
// be left-handed and still pass.
void ExpectOrthonormal(const BodyFrame& f) {
    EXPECT_NEAR(Dot(f.n, f.n), 1, 1e-5);
    EXPECT_NEAR(Dot(f.b, f.b), 1, 1e-5);
    EXPECT_NEAR(Dot(f.t, f.t), 1, 1e-5);
    EXPECT_NEAR(Dot(f.n, f.b), 0, 1e-5);
    EXPECT_NEAR(Dot(f.n, f.t), 0, 1e-5);
    EXPECT_NEAR(Dot(f.b, f.t), 0, 1e-5);
}

// The default figure: width 0.4 and height 0.7, the body scaled by 10.
const BodyCurve kStraight = {{0, 0, 2.31f}, {0, 0, 4.62f}, {0, 0, 7}};

TEST(PencilBody, StraightBodyHasRegularHexagonsOnTheAxis) {
    std::vector<BodySample> samples = SweepBody(kStraight);
    ASSERT_EQ(samples.size(), 101u);
    EXPECT_TRUE(samples[0].point.IsZero()) << "the first ring stands at the top of the tip";
    // Starts below zero so that the first ring, at z = 0, passes the strict comparison; from there
    // each ring must stand above the one before.
    float previousZ = -1;
    for (const BodySample& sample : samples) {
        // Normalising in float may leave the tangent a rounding step short of 1.
        EXPECT_TRUE(sample.frame.t.x == 0 && sample.frame.t.y == 0);
        EXPECT_NEAR(sample.frame.t.z, 1, 1e-7);
        EXPECT_GT(sample.point.z, previousZ);
        previousZ = sample.point.z;
        for (int k = 0; k < 6; ++k) {
            EXPECT_NEAR(sample.ring[k].x, -0.5 * std::cos(kSectionAngles[k]), 1e-6);
            EXPECT_NEAR(sample.ring[k].y, -0.5 * std::sin(kSectionAngles[k]), 1e-6);
            EXPECT_NEAR(sample.ring[k].z, sample.point.z, 1e-6);
            EXPECT_NEAR(sample.normals[k].z, 0, 1e-6);
        }
        AttachmentPlacement placement = PlaceAttachment(sample);
        // With no turn the attachment sits at the sample's own height on the axis, which the next
        // two checks confirm.
        EXPECT_FALSE(placement.rotated);
        EXPECT_NEAR(placement.centre.z, sample.point.z, 1e-6);
        EXPECT_EQ(placement.centre.x, 0);
    }
    // The last sample's t is 1.01 although its point is at the curve's end, so t is not the
    // parameter at which the stored point can be computed again.
    EXPECT_NEAR(samples.back().t, 1.01, 1e-9);
    EXPECT_NEAR(samples.back().point.z, 7, 1e-4) << "the last ring stands at the curve's end";
}

// Normalising may leave a straight tangent at (0, 0, 0.99999994); that is no reason to turn.
TEST(PencilBody, StraightBodyOfAnyHeightTurnsNoAttachment) {
    // Heights 0.1 to 5.0 are the steps of the Height slider apart from 0. Each is tried as a
    // double and as a float widened again, because 0.7 and double(0.7f) round differently on their
    // way to the control points.
    for (int tenths = 1; tenths <= 50; ++tenths) {
        for (double height : {tenths / 10.0, double(float(tenths / 10.0))}) {
            // The product is taken in double and narrowed once at the end. A height of 0.7 gives
            // 2.31, 4.62 and 7, the control points of kStraight.
            auto z = [&](double control) { return float(control * height * 10); };
            BodyCurve curve = {{0, 0, z(0.33)}, {0, 0, z(0.66)}, {0, 0, z(1)}};
            for (const BodySample& sample : SweepBody(curve)) {
                EXPECT_FALSE(PlaceAttachment(sample).rotated)
                    << "height " << height << ", t " << sample.t;
            }
        }
    }
}

// Each coordinate is control times width (or height) times its factor, in that order, so a
// curve control read from a file meets a height set on its slider as it would anywhere.
TEST(PencilBody, CurveMultipliesLeftToRight) {
    // The braces set every control to zero, so only the five assigned below can move the curve.
    PencilControlValues controls{};
    controls[Height] = 0.3;
    controls[PencilWidth] = 0.3;
    // The float is widened on purpose: it holds about -3.80999994, not -3.81, and the result below
    // depends on those last digits.
    controls[CurveTopZ] = double(-3.81f);
    controls[CurveTopX] = double(-3.81f);
    controls[CurveArmY] = double(-3.81f);
    BodyCurve curve = BodyCurveFor(controls, 10);
    EXPECT_EQ(curve.p3.z, float(double(-3.81f) * 0.3 * 10));
    // The exact product lies halfway between these two neighbouring floats, so the rounding of the
    // intermediate double decides which one comes out. Multiplying 0.3 by 10 first can therefore
    // change the result.
    EXPECT_EQ(curve.p3.z, -11.429999351501465f) << "not -11.430000305175781";
    EXPECT_EQ(curve.p3.x, float(double(-3.81f) * 0.3 * 0.5));
    EXPECT_EQ(curve.p2.y, float(double(-3.81f) * 0.3 * 0.5));
}

// The ring is turned by the matrix whose rows are n, b and t, applied to (0, 0, z). Its centre is
// that matrix's third column times z, so the x and y of the sample's point have no part in it.
TEST(PencilBody, BentBodyTurnsEachRingThroughItsFrame) {
    BodyCurve bent = {{0.4f, -0.3f, 2.31f}, {-0.2f, 0.5f, 4}, {0.6f, 0.1f, 7}};
    for (const BodySample& sample : SweepBody(bent)) {
        const BodyFrame& f = sample.frame;
        ExpectOrthonormal(f);
        float z = sample.point.z;
        Vector3 centre;
        for (const Vector3& point : sample.ring) {
            // The mean of the six corners is the centre, because opposite corners lie half a turn
            // apart and cancel.
            centre = centre + point * (1.0 / 6);
        }
        EXPECT_NEAR(centre.x, f.n.z * z, 1e-4);
        EXPECT_NEAR(centre.y, f.b.z * z, 1e-4);
        EXPECT_NEAR(centre.z, f.t.z * z, 1e-4);
        // Attachments must land on the same centre as the ring, or the arms and eyes would come
        // off a bent body.
        Vector3 placed = PlaceAttachment(sample).centre;
        EXPECT_NEAR(placed.x, f.n.z * z, 1e-6);
        EXPECT_NEAR(placed.z, f.t.z * z, 1e-6);
        for (const Vector3& point : sample.ring) {
            EXPECT_NEAR(Dot(point - centre, point - centre), 0.25, 1e-4) << "radius 0.5";
        }
    }
}

// The flags depend on the sample's number alone, counted from 1, and not on the curve. They also
// fix the block order that the view test relies on: 66 strips before the arms, 30 more before the
// eyes and 5 before the eraser.
TEST(PencilBody, AttachmentsFireAtSamples66And96And101ForAnyCurve) {
    const BodyCurve curves[] = {kStraight,
                                {{1, 1, 1}, {-2, 3, 0.5f}, {0, 0, 9}},
                                {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                                {{0, 0, -2}, {0, 0, -4}, {0, 0, -7}}};
    for (const BodyCurve& curve : curves) {
        std::vector<BodySample> samples = SweepBody(curve);
        ASSERT_EQ(samples.size(), 101u);
        for (size_t i = 0; i < samples.size(); ++i) {
            EXPECT_EQ(samples[i].arms, i + 1 == 66) << "sample " << i + 1;
            EXPECT_EQ(samples[i].eyes, i + 1 == 96) << "sample " << i + 1;
            EXPECT_EQ(samples[i].eraser, i + 1 == 101) << "sample " << i + 1;
        }
    }
}

// These curves have chords of no length, or chords along an axis, where a plain normalised
// difference or cross product would divide by zero.
TEST(PencilBody, DegenerateCurvesKeepFiniteOrthonormalFrames) {
    struct Case {
        const char* name;
        BodyCurve curve;
    } cases[] = {
        {"all points coincide", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"first chord along y", {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}}},
        {"straight down", {{0, 0, -2}, {0, 0, -4}, {0, 0, -7}}},
        {"stalls midway", {{0, 0, 3}, {0, 0, 3}, {0, 0, 3}}},
        {"folds back on itself", {{0, 0, 5}, {0, 0, -5}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        for (const BodySample& sample : SweepBody(c.curve)) {
            ExpectOrthonormal(sample.frame);
            for (int k = 0; k < 6; ++k) {
                ASSERT_TRUE(sample.ring[k].IsFinite() && sample.normals[k].IsFinite()) << c.name;
            }
            AttachmentPlacement placement = PlaceAttachment(sample);
            // The angle needs its own check, since the arc cosine of a value rounded just past 1
            // is NaN even when the tangent is finite.
            ASSERT_TRUE(placement.centre.IsFinite() && placement.axis.IsFinite() &&
                        std::isfinite(placement.angle))
                << c.name;
            // The axis has to be of unit length only where a turn is made; otherwise it need only
            // be finite.
            if (placement.rotated) {
                EXPECT_NEAR(Dot(placement.axis, placement.axis), 1, 1e-5) << c.name;
            }
        }
    }
}

// Here z cross t is zero and gives no axis, so x stands in for it. The half turn of 180 degrees is
// stretched by 1.65 to 297.
TEST(PencilBody, TangentStraightDownTurnsAboutX) {
    BodySample sample = SweepBody({{0, 0, -2}, {0, 0, -4}, {0, 0, -7}})[50];
    EXPECT_EQ(sample.frame.t, Vector3(0, 0, -1));
    AttachmentPlacement placement = PlaceAttachment(sample);
    EXPECT_TRUE(placement.rotated);
    EXPECT_NEAR(placement.angle, 1.65 * 180, 1e-4);
    EXPECT_EQ(placement.axis, Vector3(1, 0, 0));
}

TEST(PencilBody, TiltedTangentTurnsAboutZCrossT) {
    BodySample sample;
    sample.point = Vector3(0, 0, 2);
    // A frame written by hand, with t tilted from z towards x. Z cross t is (0, 0.8, 0), which
    // normalises to the y axis expected below.
    sample.frame = {{0, 1, 0}, {-0.6f, 0, 0.8f}, {0.8f, 0, 0.6f}};
    AttachmentPlacement placement = PlaceAttachment(sample);
    EXPECT_TRUE(placement.rotated);
    // The factor is 1.65 * 180 / pi: acos(0.6) is 53.13 degrees, which becomes about 87.66. The
    // centre's height is t.z times the point's z, 0.6 * 2 = 1.2.
    EXPECT_NEAR(placement.angle, std::acos(0.6) * 94.53803630461128, 1e-4);
    EXPECT_NEAR(placement.axis.x, 0, 1e-7);
    EXPECT_NEAR(placement.axis.y, 1, 1e-7);
    EXPECT_NEAR(placement.centre.z, 1.2, 1e-6);
}

// The pose's values themselves are pinned by the position files saved from it
// (tests/golden/start-up.pos, animation-0.pos, animation-90.pos).
TEST(PencilPose, ThreeControlsMoveLinearlyWithAnimation1AndTheRestHoldStill) {
    PoseArray first = PoseValues(0), last = PoseValues(90);
    std::vector<int> moving;
    // Animation1 is the last control and the input of the pose, so the loop stops before it.
    for (int k = 0; k < Animation1; ++k) {
        if (first[k] != last[k]) {
            moving.push_back(k);
        }
    }
    EXPECT_EQ(moving, (std::vector<int>{RElbow, LWristRotate, CurveHipY}));
    // Beyond the slider's ends too, as a position file may set it.
    for (double a : {0.4, 45.0, 89.9, -30.0, 1000.0}) {
        PoseArray pose = PoseValues(a);
        for (int k = 0; k < Animation1; ++k) {
            // The line through the values at 0 and 90 is carried on without clamping: -30 goes a
            // third of the span backwards, and 1000 about eleven spans forwards.
            EXPECT_NEAR(pose[k], first[k] + a / 90 * (last[k] - first[k]), 1e-9)
                << "control " << k << " at " << a;
        }
    }
    // A value that is no number moves the three to none, and leaves the rest as they are.
    PoseArray lost = PoseValues(std::nan(""));
    for (int k = 0; k < Animation1; ++k) {
        bool moves = std::find(moving.begin(), moving.end(), k) != moving.end();
        EXPECT_EQ(std::isnan(lost[k]), moves) << k;
        if (!moves) {
            // The still controls must not be computed as a start plus zero times the animation,
            // because zero times NaN is NaN.
            EXPECT_EQ(lost[k], first[k]) << k;
        }
    }
}

TEST(PencilControls, TableHoldsTheFigure31Controls) {
    std::array<ControlSpec, PencilControlCount> table = PencilControls();
    ASSERT_EQ(table.size(), 31u);
    struct Row {
        int index;
        const char* name;
        float minimum, maximum, step, value;
    } rows[] = {{XPosition, "X Position", -5, 5, 0.1f, 0},
                {TiltAzimuth, "Tilt Azimuth", -180, 180, 0.5f, 90},
                {Height, "Height", 0, 5, 0.1f, 0.7f},
                {RArmUpDown, "R Arm Up/Down", -125, 90, 0.1f, 45},
                {LArmUpDown, "L Arm Up/Down", -125, 90, 0.1f, 0.4f},
                {RElbow, "R Elbow", 0, 125, 0.1f, 0.4f},
                {LFingerCurl, "L Finger Curl", 0, 90, 0.1f, 0.4f},
                {CurveTopX, "CurveTopX", -4, 4, 0.01f, 0},
                {CurveHipY, "CurveHipY", -4, 4, 0.01f, 0},
                {CurveArmZ, "CurveArmZ", -4, 4, 0.01f, 0.66f},
                {Animation1, "Animation1", 0, 90, 0.1f, 0.4f}};
    for (const Row& row : rows) {
        // Rows are found through the control's index, so a name or range stored under the wrong
        // index fails here even if the table holds it elsewhere.
        const ControlSpec& control = table[row.index];
        EXPECT_STREQ(control.name, row.name);
        EXPECT_EQ(control.minimum, row.minimum) << row.name;
        EXPECT_EQ(control.maximum, row.maximum) << row.name;
        EXPECT_EQ(control.step, row.step) << row.name;
        EXPECT_EQ(control.value, row.value) << row.name;
    }
}

}  // namespace
