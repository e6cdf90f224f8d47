// Orbit, pan and dolly of the eye about its target, and the look-at transform it gives.
#include "viewing/orbit_camera.h"

#include <cmath>

namespace {

// Turns pointer drags and assigned numbers into an eye about a target, and those into a viewing
// transform. Drag steps and the Assign methods change the numbers and mark them stale; the eye and
// up are rebuilt when a view is asked for, or at once by a pan step. A viewpoint that
// LookAtRotation accepts is remembered, to be shown while a later one is refused.
const float kTwoPi = 6.2831855f;
// The exact value of the float kTwoPi, so fmod takes off the same turn that WrapNegativeOnce adds.
const double kTwoPiAsDouble = 6.2831854820251465;
const float kHalfPi = 1.5707964f;
const float kThreeHalvesPi = 4.712389f;

const float kPanPerPixel = 0.03f;
const float kOrbitPerPixel = 0.011111111f;
const float kDollyPerPixel = 0.08f;

// One turn is added however far below 0 the angle lies: -0.1 becomes about 6.183, but -7 only
// about -0.717.
float WrapNegativeOnce(float angle) {
    return angle < 0 ? angle + kTwoPi : angle;
}

}  // namespace

bool LookAtRotation(Vector3 eye, Vector3 target, Vector3 up, Matrix4* rotation) {
    Vector3 f = target - eye;
    Vector3 s = Cross(f, up);
    // Tested before anything is normalised, since a length of 0 or infinity would fill the matrix
    // with unusable numbers.
    if (!f.HasUsableLength() || !up.HasUsableLength() || !s.HasUsableLength()) {
        return false;
    }
    f.Normalize();
    Vector3 n = up;
    n.Normalize();
    s = Cross(f, n);
    s.Normalize();
    Vector3 u = Cross(s, f);
    u.Normalize();
    *rotation = Matrix4(s.x, s.y, s.z, 0, u.x, u.y, u.z, 0, -f.x, -f.y, -f.z, 0, 0, 0, 0, 1);
    return true;
}

OrbitCamera::OrbitCamera()
    : elevation(0.2f),
      azimuth(3.1415927f),
      dolly(-20.0f),
      twist(0),
      stale(false),
      lastPointerX(0),
      lastPointerY(0),
      dragMode(DragMode::None) {
    RecomputeEyeAndUp();
    shownEye = eye;
    shownTarget = target;
    shownUp = up;
}

void OrbitCamera::RecomputeEyeAndUp() {
    // Raised about x first, then swung about y: elevation 0.2, azimuth pi and dolly -20 put the
    // eye about (0, 3.97, 19.6) from the target.
    Vector3 raised = RotationXMatrix(elevation) * Vector3(0, 0, dolly);
    eye = TranslationMatrix(target) * (RotationYMatrix(azimuth) * raised);

    double turn = std::fmod(double(elevation), kTwoPiAsDouble);
    // Between a quarter and three quarters of a turn the eye is past the pole, so up flips:
    // elevation 2 gives -1, 5 gives 1.
    bool upsideDown = turn > kHalfPi && turn < kThreeHalvesPi;
    up = Vector3(0, upsideDown ? -1.0f : 1.0f, 0);
    stale = false;
}

ViewTransform OrbitCamera::ViewTransformToShow() {
    if (stale) {
        RecomputeEyeAndUp();
    }
    ViewTransform view;
    if (LookAtRotation(eye, target, up, &view.rotation)) {
        shownEye = eye;
        shownTarget = target;
        shownUp = up;
        view.eye = eye;
    } else {
        LookAtRotation(shownEye, shownTarget, shownUp, &view.rotation);
        view.eye = shownEye;
    }
    return view;
}

bool OrbitCamera::CanShowItsView() {
    if (stale) {
        RecomputeEyeAndUp();
    }
    Matrix4 rotation;
    return LookAtRotation(eye, target, up, &rotation);
}

void OrbitCamera::BeginDrag(DragMode mode, int x, int y) {
    dragMode = mode;
    lastPointerX = float(x);
    lastPointerY = float(y);
}

void OrbitCamera::DragTo(int x, int y) {
    float dx = float(x) - lastPointerX;
    float dy = float(y) - lastPointerY;
    lastPointerX = float(x);
    lastPointerY = float(y);

    switch (dragMode) {
        case DragMode::Pan: {
            // An earlier step may have left the eye and up stale, and the pan's axes are taken
            // from them.
            RecomputeEyeAndUp();
            Vector3 v = eye - target;
            Vector3 right = Cross(up, v);
            // With the eye on the target (a dolly of 0) or out of a float's range there is no
            // plane to pan in, and the step moves nothing.
            if (!right.HasUsableLength()) {
                break;
            }
            right.Normalize();
            Vector3 upward = Cross(v, right);
            if (!upward.HasUsableLength()) {
                break;
            }
            upward.Normalize();
            // A dx of 10 moves the target 0.3 against right; the eye follows when it is next
            // recomputed from the target.
            target = target + right * (dx * -kPanPerPixel) + upward * (dy * kPanPerPixel);
            stale = true;
            break;
        }
        case DragMode::Orbit:
            azimuth = azimuth + dx * -kOrbitPerPixel;
            elevation = WrapNegativeOnce(elevation + dy * kOrbitPerPixel);
            stale = true;
            break;
        case DragMode::Dolly:
            // Nothing holds dolly below 0: at 0 the eye meets the target and the last good
            // viewpoint is shown.
            dolly = dolly + dy * -kDollyPerPixel;
            stale = true;
            break;
        case DragMode::None:
            break;
    }
}

void OrbitCamera::EndDrag(int, int) {
    dragMode = DragMode::None;
}

void OrbitCamera::AssignElevation(float e) {
    elevation = WrapNegativeOnce(e);
    stale = true;
}

void OrbitCamera::AssignAzimuth(float a) {
    azimuth = a;
    stale = true;
}

void OrbitCamera::AssignDolly(float d) {
    dolly = d;
    stale = true;
}

void OrbitCamera::AssignTwist(float t) {
    twist = t;
    stale = true;
}

void OrbitCamera::AssignTarget(Vector3 t) {
    target = t;
    stale = true;
}
