// The process-wide draw settings, and the slice counts of the quality levels.
#include "drawing/draw_settings.h"

DrawSettings* DrawSettings::Singleton() {
    static DrawSettings* instance = new DrawSettings;
    return instance;
}

int SliceCount(int qualityLevel) {
    switch (qualityLevel) {
        case High:
            return 32;
        case Low:
            return 12;
        case Poor:
            return 8;
        default:
            return 20;
    }
}

void SetRenderMode(int mode) {
    DrawSettings::Singleton()->renderMode = mode;
}

void SetQualityLevel(int level) {
    DrawSettings::Singleton()->qualityLevel = level;
}
