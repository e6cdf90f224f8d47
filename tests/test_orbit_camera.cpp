// The orbit camera's derived eye and up, its writers and the three kinds of drag step.
#include <gtest/gtest.h>

#include <cmath>

#include "viewing/orbit_camera.h"

namespace {

TEST(OrbitCamera, NewCameraLooksFromBehindAndAbove) {
    // The constructor already derives the eye, so the camera is not stale. The eye is 20 from the
    // origin, with y = 20 sin 0.2 and z = 20 cos 0.2. Its x is not quite 0 because the float
    // azimuth misses pi by about 9e-8, which 19.6 scales to 1.7e-6.
    OrbitCamera camera;
    EXPECT_FLOAT_EQ(camera.Elevation(), 0.2f);
    EXPECT_FLOAT_EQ(camera.Azimuth(), 3.1415927f);
    EXPECT_FLOAT_EQ(camera.Dolly(), -20);
    EXPECT_EQ(camera.Twist(), 0);
    EXPECT_TRUE(camera.Target().IsZero());
    EXPECT_NEAR(camera.Eye().x, 0.0000017, 1e-6);
    EXPECT_NEAR(camera.Eye().y, 3.9733868, 1e-5);
    EXPECT_NEAR(camera.Eye().z, 19.601332, 1e-5);
    EXPECT_EQ(camera.Up(), Vector3(0, 1, 0));
    EXPECT_FALSE(camera.IsStale());
    EXPECT_EQ(camera.Dragging(), DragMode::None);
}

TEST(OrbitCamera, UpFollowsTheReducedElevation) {
    struct Case {
        float elevation;
        // Up turns to -1 once the elevation, less its whole turns, lies between a quarter and
        // three quarters of a turn; both float boundaries still give 1. For example 7.9 reduces to
        // 1.617 and flips, 12.0 reduces to 5.717 and does not, and -3.0 keeps its sign and does
        // not.
        float upY;
    } cases[] = {{1.5707964f, 1}, {1.6f, -1}, {4.712389f, 1}, {4.7f, -1}, {7.9f, -1},
                 {-1.6f, 1},      {-3.0f, 1}, {0, 1},         {12.0f, 1}};
    for (const Case& c : cases) {
        OrbitCamera camera;
        // A negative elevation is reached as a drag or a file reaches it: a whole turn below,
        // with a turn added once.
        camera.AssignElevation(c.elevation < 0 ? c.elevation - 6.2831855f : c.elevation);
        camera.RecomputeEyeAndUp();
        EXPECT_EQ(camera.Up(), Vector3(0, c.upY, 0)) << "elevation " << c.elevation;
    }
}

TEST(OrbitCamera, AssignElevationAddsTwoPiOnceToNegatives) {
    struct Case {
        float assigned, stored;
    } cases[] = {{-1, 5.2831855f}, {-7, -0.7168145f}, {7, 7}, {0.5f, 0.5f}};
    // One turn is added at most and nothing is taken off: -7 stays negative at -0.717, and 7 is
    // stored as it is.
    for (const Case& c : cases) {
        OrbitCamera camera;
        camera.AssignElevation(c.assigned);
        EXPECT_NEAR(camera.Elevation(), c.stored, 1e-6);
        EXPECT_TRUE(camera.IsStale());
    }
    OrbitCamera camera;
    camera.AssignElevation(-7);
    camera.RecomputeEyeAndUp();
    EXPECT_EQ(camera.Up(), Vector3(0, 1, 0));
}

TEST(OrbitCamera, WritersStoreAndLeaveEyeUntilRecompute) {
    OrbitCamera camera;
    Vector3 eye = camera.Eye();
    camera.AssignDolly(-5);
    EXPECT_EQ(camera.Dolly(), -5);
    // A writer only stores its value and marks the camera stale, so the eye is out of date until
    // the recompute below.
    EXPECT_EQ(camera.Eye(), eye);
    camera.AssignAzimuth(1);
    camera.AssignTwist(2);
    camera.AssignTarget({1, 2, 3});
    EXPECT_EQ(camera.Azimuth(), 1);
    EXPECT_EQ(camera.Twist(), 2);
    EXPECT_EQ(camera.Target(), Vector3(1, 2, 3));
    EXPECT_TRUE(camera.IsStale());
    camera.RecomputeEyeAndUp();
    EXPECT_FALSE(camera.IsStale());
    // The height is the target's y plus the distance times the sine of the elevation: 2 + 5 x
    // 0.1987 = 2.993. Azimuth and twist have no part in it.
    EXPECT_NEAR(camera.Eye().y, 2 + 5 * std::sin(0.2f), 1e-5);
}

struct DragCase {
    // The name also becomes part of the test's name, so it has to be unique and made of letters,
    // digits or underscores.
    const char* name;
    // The mode and the pointer's step go in; the remaining fields are the whole state expected
    // afterwards, so a case also shows what its drag must leave alone.
    DragMode mode;
    int dx, dy;
    float elevation, azimuth, dolly;
    Vector3 target;
};

// GoogleTest finds this overload by argument type and prints the name in place of the struct's raw
// bytes.
void PrintTo(const DragCase& c, std::ostream* out) {
    *out << c.name;
}

class OrbitCameraDrag : public testing::TestWithParam<DragCase> {};

TEST_P(OrbitCameraDrag, OneStepFromTheNewCamera) {
    const DragCase& c = GetParam();
    OrbitCamera camera;
    // Starting away from (0, 0) shows that a step uses the difference from the last pointer and
    // not the position itself.
    camera.BeginDrag(c.mode, 100, 50);
    camera.DragTo(100 + c.dx, 50 + c.dy);
    EXPECT_NEAR(camera.Elevation(), c.elevation, 1e-5);
    EXPECT_NEAR(camera.Azimuth(), c.azimuth, 1e-5);
    EXPECT_NEAR(camera.Dolly(), c.dolly, 1e-5);
    EXPECT_NEAR(camera.Target().x, c.target.x, 1e-5);
    EXPECT_NEAR(camera.Target().y, c.target.y, 1e-5);
    EXPECT_NEAR(camera.Target().z, c.target.z, 1e-5);
    EXPECT_EQ(camera.LastPointerX(), 100 + c.dx);
    EXPECT_EQ(camera.LastPointerY(), 50 + c.dy);
    // Without a drag mode the pointer is still recorded, but the camera does not become stale.
    EXPECT_EQ(camera.IsStale(), c.mode != DragMode::None);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, OrbitCameraDrag,
    testing::Values(
        DragCase{"orbitUp", DragMode::Orbit, 0, -30, 6.1498523f, 3.1415927f, -20, {}},
        DragCase{"orbitRight", DragMode::Orbit, 10, 0, 0.2f, 3.0304816f, -20, {}},
        DragCase{"orbitBoth",
                 DragMode::Orbit,
                 10,
                 -5,
                 0.2f - 5 / 90.0f,
                 3.1415927f - 10 / 90.0f,
                 -20,
                 {}},
        DragCase{"dollyDown", DragMode::Dolly, 0, 10, 0.2f, 3.1415927f, -20.8f, {}},
        DragCase{"dollySideways", DragMode::Dolly, 100, 0, 0.2f, 3.1415927f, -20, {}},
        DragCase{"panRight", DragMode::Pan, 10, 0, 0.2f, 3.1415927f, -20, {-0.3f, 0, 0}},
        DragCase{"panDown", DragMode::Pan, 0, 10, 0.2f, 3.1415927f, -20, {0, 0.29402f, -0.05960f}},
        DragCase{"none", DragMode::None, 30, 40, 0.2f, 3.1415927f, -20, {}}),
    [](const testing::TestParamInfo<DragCase>& info) { return info.param.name; });

TEST(OrbitCamera, PanMovesTheEyeWithTheTarget) {
    OrbitCamera camera;
    Vector3 eye = camera.Eye();
    camera.BeginDrag(DragMode::Pan, 0, 0);
    camera.DragTo(10, 0);
    // The drag moves the target only; the eye follows when it is derived again.
    camera.RecomputeEyeAndUp();
    EXPECT_NEAR(camera.Eye().x - eye.x, -0.3, 1e-5);
    EXPECT_NEAR(camera.Eye().y, eye.y, 1e-5);
}

TEST(OrbitCamera, EndDragStopsTheDrag) {
    OrbitCamera camera;
    camera.BeginDrag(DragMode::Orbit, 0, 0);
    camera.EndDrag(5, 5);
    // Clears the stale mark, so that the check below shows whether the later DragTo set it. The
    // unchanged azimuth shows that EndDrag applies no last step for its own coordinates.
    camera.RecomputeEyeAndUp();
    camera.DragTo(50, 50);
    EXPECT_EQ(camera.Dragging(), DragMode::None);
    EXPECT_FALSE(camera.IsStale());
    EXPECT_FLOAT_EQ(camera.Azimuth(), 3.1415927f);
    EXPECT_EQ(camera.LastPointerX(), 50);
}

// From any finite camera a file may give, including the eye on the target and numbers
// near a float's range, no drag step leaves a number that is not finite.
TEST(OrbitCamera, DragsFromAnyFiniteCameraStayFinite) {
    // The largest float is about 3.403e38, so a value of 3.4e38 has little room before it
    // overflows to infinity.
    struct Start {
        const char* name;
        float elevation, azimuth, dolly;
        Vector3 target;
    } starts[] = {
        {"eye on the target", 0.5f, 1, 0, {1, 2, 3}},
        {"looking straight down", 1.5707964f, 0, -20, {}},
        {"far away", 0.2f, 3.1415927f, -3.4e38f, {}},
        {"target far away", 0.2f, 3.1415927f, -20, {3.4e38f, -3.4e38f, 3.4e38f}},
        {"huge angles", 3e38f, -3e38f, -20, {}},
    };
    for (const Start& start : starts) {
        for (DragMode mode : {DragMode::Pan, DragMode::Orbit, DragMode::Dolly}) {
            OrbitCamera camera;
            camera.AssignElevation(start.elevation);
            camera.AssignAzimuth(start.azimuth);
            camera.AssignDolly(start.dolly);
            camera.AssignTarget(start.target);
            camera.BeginDrag(mode, 0, 0);
            camera.DragTo(-300, 400);
            // This step runs against the first, 2300 right and 2400 up, so values near the limit
            // are pushed both ways.
            camera.DragTo(2000, -2000);
            camera.EndDrag(2000, -2000);
            EXPECT_TRUE(std::isfinite(camera.Elevation()) && std::isfinite(camera.Azimuth()) &&
                        std::isfinite(camera.Dolly()) && camera.Target().IsFinite())
                << start.name << ", drag mode " << int(mode);
        }
    }
    OrbitCamera onTarget;
    onTarget.AssignDolly(0);
    onTarget.AssignTarget({1, 2, 3});
    onTarget.BeginDrag(DragMode::Pan, 0, 0);
    // With the eye on the target there is no view direction, hence no right or up to pan along,
    // and the target must stay exactly as it was.
    onTarget.DragTo(25, -7);
    EXPECT_EQ(onTarget.Target(), Vector3(1, 2, 3)) << "no plane to pan in";
}

}  // namespace
