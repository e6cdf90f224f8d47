// The description of a model's control, apart from the widgets that show it.
#pragma once

// One control of a model: a zero-terminated name and the slider's bounds, step and start.
struct ControlSpec {
    char name[128];
    float minimum = 0;
    float maximum = 1;
    float step = 0.1f;
    float value = 0;

    ControlSpec() = default;
    ControlSpec(const char* text, float minimum, float maximum, float step, float value);
    ControlSpec(const ControlSpec& other);
    ControlSpec& operator=(const ControlSpec& other);
};
