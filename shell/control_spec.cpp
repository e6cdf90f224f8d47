// Control descriptions, with names held as bounded buffers.
#include "shell/control_spec.h"

#include <cstring>

ControlSpec::ControlSpec(const char* text, float minimum, float maximum, float step, float value)
    : minimum(minimum), maximum(maximum), step(step), value(value) {
    // At most 127 characters, and zeros to the end of the buffer.
    size_t length = strnlen(text, sizeof name - 1);
    std::memcpy(name, text, length);
    std::memset(name + length, 0, sizeof name - length);
}

ControlSpec::ControlSpec(const ControlSpec& other) {
    *this = other;
}

ControlSpec& ControlSpec::operator=(const ControlSpec& other) {
    if (this != &other) {
        std::memcpy(name, other.name, sizeof name);
        minimum = other.minimum;
        maximum = other.maximum;
        step = other.step;
        value = other.value;
    }
    return *this;
}
