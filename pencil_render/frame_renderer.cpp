// One frame: the view set up for its camera, the figure drawn from its controls, the
// picture read back, and the same drawing written as a ray file and as a mesh.
#include "pencil_render/frame_renderer.h"

#include <algorithm>

#include "cli/command_line.h"
#include "cli/mesh_file.h"
#include "cli/output_kinds.h"
#include "cli/picture_file.h"
#include "cli/printable_solid.h"
#include "drawing/draw_settings.h"
#include "drawing/ray_file.h"
#include "files/replace_file.h"
#include "model/pencil_drawing.h"
#include "pencil_render/mesh_scene.h"
#include "viewing/view_frame.h"

std::unique_ptr<FrameRenderer> FrameRenderer::Create(int width, int height, RenderMode renderMode,
                                                     QualityLevel qualityLevel, int tileSide,
                                                     bool withGL, std::string* error) {
    std::unique_ptr<FrameRenderer> renderer(new FrameRenderer);
    renderer->width = width;
    renderer->height = height;
    SetQualityLevel(qualityLevel);
    if (!withGL) {
        return renderer;
    }
    renderer->context = OffscreenContext::Create(width, height, tileSide, error);
    if (!renderer->context) {
        return nullptr;
    }
    SetUpViewContext();
    // The modeler starts in Normal mode, and the other modes draw with the ambient colour
    // that its last Normal frame left in GL. A Normal frame drawn first leaves the same.
    SetRenderMode(RenderMode::Normal);
    renderer->BeginFrame(StartUpPose(), nullptr);
    DrawPencilFigure(StartUpPose().controls);
    SetRenderMode(renderMode);
    return renderer;
}

void FrameRenderer::BeginFrame(const FramePose& pose, const PictureTile* tile) {
    OrbitCamera camera;
    PlaceCamera(pose.camera, &camera);
    if (tile) {
        BeginViewFrameTile(width, height, *tile, camera.ViewTransformToShow());
    } else {
        BeginViewFrame(width, height, camera.ViewTransformToShow());
    }
}

std::vector<unsigned char> FrameRenderer::DrawPicture(const FramePose& pose) {
    int tileWidth = context->Width(), tileHeight = context->Height();
    if (tileWidth == width && tileHeight == height) {
        BeginFrame(pose, nullptr);
        DrawPencilFigure(pose.controls);
        return ReadViewPicture(width, height);
    }
    // Each tile is drawn with its part of the projection and copied into its rows.
    std::vector<unsigned char> picture(size_t(width) * height * 3);
    for (int y = 0; y < height; y += tileHeight) {
        for (int x = 0; x < width; x += tileWidth) {
            PictureTile tile{x, y, std::min(tileWidth, width - x),
                             std::min(tileHeight, height - y)};
            BeginFrame(pose, &tile);
            DrawPencilFigure(pose.controls);
            std::vector<unsigned char> part = ReadViewPicture(tile.w, tile.h);
            for (int row = 0; row < tile.h; ++row) {
                std::copy_n(&part[size_t(row) * tile.w * 3], size_t(tile.w) * 3,
                            &picture[(size_t(y + row) * width + x) * 3]);
            }
        }
    }
    return picture;
}

namespace {

// The result of a save, said on standard error as a file of a kind when it failed.
SaveResult SaidWhenNotSaved(const char* kind, const std::string& path, const SaveResult& saved) {
    if (!saved) {
        SayNotSaved(kind, path, saved);
    }
    return saved;
}

}  // namespace

SaveResult FrameRenderer::Render(const FramePose& pose, const FrameFiles& files) {
    // Each file asked for is tried, whichever of the others fails; the first that failed
    // is the frame's result.
    SaveResult first;
    auto tried = [&first](const SaveResult& saved) {
        if (first && !saved) {
            first = saved;
        }
    };
    if (files.pixels) {
        *files.pixels = DrawPicture(pose);
    }
    if (!files.picture.empty()) {
        tried(WritePicture(pose, files.picture));
    }
    if (!files.ray.empty()) {
        tried(WriteRay(pose, files.ray));
    }
    if (!files.mesh.empty()) {
        tried(WriteMesh(pose, files.mesh));
    }
    return first;
}

SaveResult FrameRenderer::WritePicture(const FramePose& pose, const std::string& path) {
    std::vector<unsigned char> picture = DrawPicture(pose);
    return SaidWhenNotSaved("picture file", path, WritePictureFile(path, width, height, picture));
}

SaveResult FrameRenderer::WriteRay(const FramePose& pose, const std::string& path) {
    // The primitives write their blocks, from GL's modelview, in place of drawing.
    RayFileOpen ray(path.c_str(), false);
    if (ray.Begun()) {
        BeginFrame(pose, nullptr);
        DrawPencilFigure(pose.controls);
    }
    return SaidWhenNotSaved("ray file", path, ray.Finish());
}

SaveResult FrameRenderer::WriteMesh(const FramePose& pose, const std::string& path) {
    SaveResult saved;
    if (printable) {
        saved = WritePrintableSolid(*printable, pose, path, meshSize);
    } else {
        FigureMesh mesh;
        double scale = MeshScaleFor(pose, path, meshSize, false);
        saved = scale > 0
                    ? WriteMeshFile(path, MeshSceneOf(pose, path, scale, width, height, &mesh))
                    : SaveResult::Refused(NoHeightToScale(meshSize.height), path);
    }
    bool library = !saved && saved.failed == MaterialLibraryOf(path);
    return SaidWhenNotSaved(library ? "material library" : "mesh file",
                            library ? saved.failed : path, saved);
}
