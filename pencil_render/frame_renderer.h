// Drawing frame poses as the model window draws them, into a context of its own, and
// writing each frame's picture, ray file and mesh.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/mesh_limits.h"
#include "drawing/draw_modes.h"
#include "pencil_render/frame_sequence.h"
#include "pencil_render/offscreen_context.h"
#include "viewing/view_frame.h"

struct PrintableSolids;
struct SaveResult;

// The files of one frame; an empty name is a file not asked for.
struct FrameFiles {
    std::string picture;
    std::string ray;
    std::string mesh;
    // Where not null, takes the frame's picture (rows of red, green, blue, bottom row first)
    // in place of a picture file.
    std::vector<unsigned char>* pixels = nullptr;
};

class FrameRenderer {
  public:
    // A renderer of width by height pictures in the given draw mode and quality, or null
    // with error set when GL cannot draw them. A picture larger than the driver's largest
    // pbuffer, or than tileSide a side when that is above 0, is drawn in tiles. Without
    // withGL it makes no GL context, and writes meshes only.
    static std::unique_ptr<FrameRenderer> Create(int width, int height, RenderMode renderMode,
                                                 QualityLevel qualityLevel, int tileSide,
                                                 bool withGL, std::string* error);

    // Sizes the meshes written after.
    void SizeMeshes(const MeshSize& size) { meshSize = size; }
    // Writes each mesh after as the solid a printer takes, made by solids (the printable
    // module's); null for meshes as they are drawn.
    void MakeMeshesPrintable(const PrintableSolids* solids) { printable = solids; }

    // Draws the pose and writes each of its files; the first failure, having said on
    // standard error which file could not be written and why, when any could not.
    SaveResult Render(const FramePose& pose, const FrameFiles& files);

  private:
    FrameRenderer() = default;
    // Sets up the frame of pose, whole or of one tile, for the figure to be drawn.
    void BeginFrame(const FramePose& pose, const PictureTile* tile);
    // The picture of pose, drawn whole or tile by tile.
    std::vector<unsigned char> DrawPicture(const FramePose& pose);
    SaveResult WritePicture(const FramePose& pose, const std::string& path);
    SaveResult WriteRay(const FramePose& pose, const std::string& path);
    SaveResult WriteMesh(const FramePose& pose, const std::string& path);

    std::unique_ptr<OffscreenContext> context;
    int width = 0, height = 0;
    MeshSize meshSize;
    const PrintableSolids* printable = nullptr;
};
