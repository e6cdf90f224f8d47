// The pose check of every draw, writing the pose table into the sliders.
#include "model/pose_check.h"

#include "model/pencil_main.h"
#include "model/pencil_pose.h"
#include "shell/modeler_application.h"

void ApplyPose(double a) {
    PoseArray pose = PoseValues(a);
    ModelerApplication* app = ModelerApplication::Singleton();
    // A pose index is also the slider index; "Animation1" itself is not written.
    for (int i = 0; i < int(pose.size()); ++i) {
        app->SetSliderValue(i, pose[i]);
    }
}

void CheckPose(double* lastAnimation) {
    ModelerApplication* app = ModelerApplication::Singleton();
    double a = app->SliderValue(Animation1);
    if (app->controlsRestored) {
        // The flag holds for one draw. The value is still recorded below, so the next draw sees no
        // change and keeps the restored controls.
        app->controlsRestored = false;
    } else if (!(a == *lastAnimation)) {
        ApplyPose(a);
    }
    *lastAnimation = a;
}
