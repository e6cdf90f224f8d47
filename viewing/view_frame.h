// The GL set-up of every picture of the view, in whatever context draws it: the state a new
// context needs, then the projection, the camera and the two fixed lights of each frame.
#pragma once

#include <vector>

#include "viewing/orbit_camera.h"

// Depth testing, lighting with both lights, smooth shading and normalised normals.
void SetUpViewContext();

// Clears a w by h picture and sets the 30-degree projection, the view transform and the
// lights, leaving GL in modelview mode for the model to draw.
void BeginViewFrame(int w, int h, const ViewTransform& view);

// A part of a picture: columns x to x + w and rows y to y + h, counted from the bottom left.
struct PictureTile {
    int x, y, w, h;
};

// The same for the part tile of a w by h picture, drawn into a tile.w by tile.h viewport:
// the whole picture's projection cut down to the tile.
void BeginViewFrameTile(int w, int h, const PictureTile& tile, const ViewTransform& view);

// The w by h picture in the buffer GL reads from (a view's back buffer, or a pbuffer): rows
// of red, green, blue, bottom row first, packed. GL's packing settings are left as they were.
std::vector<unsigned char> ReadViewPicture(int w, int h);
