// The pose: 27 fixed values, and three that move with "Animation1" / 90.
#include "model/pencil_pose.h"

#include "model/pencil_main.h"
#include "shell/modeler_application.h"

std::array<double, 30> PoseValues(double a) {
    double f = a * 0.011111111111111112;
    return {0,
            0,
            0,
            0,
            90,
            0.7,
            0.4,
            84.000001,
            9.8,
            90,
            f * 49.400001 + 43.8,
            0.4,
            0.4,
            0.4,
            52.100001,
            -27.8,
            -10.8,
            58.600001,
            f * 29.1 - 25.6,
            -75.400001,
            6.6,
            0,
            0,
            0,
            0,
            0.02,
            1.06 - f * 5.0600000000000005,
            1,
            0.66,
            0.33};
}

void ApplyPose(double a) {
    std::array<double, 30> pose = PoseValues(a);
    ModelerApplication* app = ModelerApplication::Singleton();
    for (int i = 0; i < int(pose.size()); ++i) {
        app->SetSliderValue(i, pose[i]);
    }
}

void CheckPose(double* lastAnimation) {
    ModelerApplication* app = ModelerApplication::Singleton();
    double a = app->SliderValue(Animation1);
    if (app->controlsRestored) {
        app->controlsRestored = false;
    } else if (!(a == *lastAnimation)) {
        ApplyPose(a);
    }
    *lastAnimation = a;
}
