// One frame: the view set up for its camera, the figure drawn from its controls, the
// picture read back, and the same drawing written as a ray file.
#include "pencil_render/frame_renderer.h"

#include <cerrno>
#include <cstdio>

#include "cli/command_line.h"
#include "cli/picture_file.h"
#include "drawing/draw_settings.h"
#include "drawing/ray_file.h"
#include "model/pencil_drawing.h"
#include "viewing/view_frame.h"

std::unique_ptr<FrameRenderer> FrameRenderer::Create(int width, int height, int renderMode,
                                                     int qualityLevel, std::string* error) {
    std::unique_ptr<FrameRenderer> renderer(new FrameRenderer);
    renderer->context = OffscreenContext::Create(width, height, error);
    if (!renderer->context) {
        return nullptr;
    }
    renderer->width = width;
    renderer->height = height;
    SetUpViewContext();
    // The modeler starts in Normal mode, and the other modes draw with the ambient colour
    // that its last Normal frame left in GL. A Normal frame drawn first leaves the same.
    SetRenderMode(Normal);
    renderer->Draw(StartUpPose());
    SetRenderMode(renderMode);
    SetQualityLevel(qualityLevel);
    return renderer;
}

void FrameRenderer::Draw(const FramePose& pose) {
    OrbitCamera camera;
    PlaceCamera(pose.camera, &camera);
    BeginViewFrame(width, height, camera.ViewTransformToShow());
    DrawPencilFigure(pose.controls);
}

bool FrameRenderer::Render(const FramePose& pose, const FrameFiles& files) {
    if (!files.picture.empty()) {
        Draw(pose);
        errno = 0;
        if (!WritePictureFile(files.picture, width, height, ReadViewPicture(width, height))) {
            std::fprintf(stderr, "Error: couldn't write picture file %s%s\n", files.picture.c_str(),
                         BecauseOfErrno().c_str());
            return false;
        }
    }
    if (!files.ray.empty()) {
        // The primitives write their blocks, from GL's modelview, in place of drawing.
        errno = 0;
        bool begun = BeginRayFile(files.ray.c_str(), false);
        if (begun) {
            Draw(pose);
        }
        if (!EndRayFile() || !begun) {
            std::fprintf(stderr, "Error: couldn't write ray file %s%s\n", files.ray.c_str(),
                         BecauseOfErrno().c_str());
            return false;
        }
    }
    return true;
}
