// The process-wide draw settings: the draw mode, the quality level, the current material,
// and the ray file or mesh the primitives write to while one is open.
#pragma once

#include <cstdio>

#include "drawing/draw_modes.h"

class FigureMesh;

class DrawSettings {
  public:
    static DrawSettings* Singleton();

    FILE* rayFile = nullptr;
    FigureMesh* mesh = nullptr;
    RenderMode renderMode = RenderMode::Normal;
    QualityLevel qualityLevel = QualityLevel::Medium;
    float ambient[4] = {0, 0, 0, 1};
    float diffuse[4] = {0.5f, 0.5f, 0.5f, 1};
    // What the current material colours ("body", "eraser"), for the meshes' materials.
    const char* material = "";

  private:
    DrawSettings() = default;
};

// The slice and stack count of a quality level's curved surfaces.
int SliceCount(QualityLevel level);

void SetRenderMode(RenderMode mode);
void SetQualityLevel(QualityLevel level);
