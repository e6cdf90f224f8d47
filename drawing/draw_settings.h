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
    int renderMode = Normal;
    int qualityLevel = Medium;
    float ambient[4] = {0, 0, 0, 1};
    float diffuse[4] = {0.5f, 0.5f, 0.5f, 1};
    float specular[4] = {1, 1, 1, 1};
    float shininess = 0.5f;
    // What the current material colours ("body", "eraser"), for the meshes' materials.
    const char* material = "";

  private:
    DrawSettings() = default;
};

// The slice count of a quality level; a level the View menu never sets counts as Medium.
int SliceCount(int qualityLevel);

void SetRenderMode(int mode);
void SetQualityLevel(int level);
