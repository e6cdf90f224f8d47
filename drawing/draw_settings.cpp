// The process-wide draw settings, and the slice counts of the quality levels.
#include "drawing/draw_settings.h"

// Makes the settings on the first call and hands back that same object afterwards, so a mode or
// level set below holds for every later caller.
DrawSettings* DrawSettings::Singleton() {
    static DrawSettings* instance = new DrawSettings;
    return instance;
}

int SliceCount(QualityLevel level) {
    switch (level) {
        case QualityLevel::High:
            return 32;
        case QualityLevel::Medium:
            // Medium leaves the switch for the 20 below, which a value outside the four levels
            // gets too.
            break;
        case QualityLevel::Low:
            return 12;
        case QualityLevel::Poor:
            return 8;
    }
    return 20;
}

void SetRenderMode(RenderMode mode) {
    DrawSettings::Singleton()->renderMode = mode;
}

void SetQualityLevel(QualityLevel level) {
    DrawSettings::Singleton()->qualityLevel = level;
}
