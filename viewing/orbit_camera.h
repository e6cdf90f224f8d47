// The viewpoint of the model window: an eye circling a target, driven by mouse drags.
#pragma once

#include "viewing/vector_math.h"

// What a drag of the pointer does to the camera, by the button that drags.
enum class DragMode { None, Pan, Orbit, Dolly };

// The viewing transform: the rotation that turns the view from eye toward target with up
// upward, applied after moving eye to the origin.
struct ViewTransform {
    Matrix4 rotation;
    Vector3 eye;
};

// The rotation of the view from eye toward target. False, with rotation untouched, when the
// eye sits on the target or the view direction is parallel to up: none exists then.
bool LookAtRotation(Vector3 eye, Vector3 target, Vector3 up, Matrix4* rotation);

class OrbitCamera {
  public:
    OrbitCamera();

    void RecomputeEyeAndUp();
    // The viewing transform of this frame. A viewpoint that has none (a dolly of 0, say)
    // shows the last viewpoint that had one.
    ViewTransform ViewTransformToShow();
    // Whether the camera's own view can be shown; where it cannot (a dolly of 0, numbers too
    // large to look along), ViewTransformToShow shows the last one that could.
    bool CanShowItsView();

    void BeginDrag(DragMode mode, int x, int y);
    void DragTo(int x, int y);
    void EndDrag(int x, int y);

    float Elevation() const { return elevation; }
    float Azimuth() const { return azimuth; }
    float Dolly() const { return dolly; }
    float Twist() const { return twist; }
    Vector3 Target() const { return target; }

    // Each writer leaves the eye and up stale until the next view or RecomputeEyeAndUp.
    // A negative elevation has a whole turn added once.
    void AssignElevation(float e);
    void AssignAzimuth(float a);
    void AssignDolly(float d);
    void AssignTwist(float t);
    void AssignTarget(Vector3 t);

    // The eye and up of the numbers as they were when last recomputed.
    Vector3 Eye() const { return eye; }
    Vector3 Up() const { return up; }
    // Whether a number changed since then.
    bool IsStale() const { return stale; }
    DragMode Dragging() const { return dragMode; }
    float LastPointerX() const { return lastPointerX; }
    float LastPointerY() const { return lastPointerY; }

  private:
    float elevation;
    float azimuth;
    float dolly;
    float twist;
    Vector3 target;
    Vector3 eye;
    Vector3 up;
    bool stale;
    float lastPointerX;
    float lastPointerY;
    DragMode dragMode;
    // The most recent eye, target and up from which a viewing transform could be formed.
    Vector3 shownEye, shownTarget, shownUp;
};
