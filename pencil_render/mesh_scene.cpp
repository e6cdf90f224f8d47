// The mesh of a frame's pose, with the camera it was seen from and its record of numbers.
#include "pencil_render/mesh_scene.h"

#include <algorithm>
#include <cmath>

#include "cli/command_line.h"
#include "cli/mesh_file.h"
#include "cli/mesh_limits.h"
#include "cli/output_kinds.h"
#include "cli/printable_solid.h"
#include "cli/program_main.h"
#include "drawing/figure_mesh.h"
#include "files/save_result.h"
#include "model/pencil_drawing.h"
#include "viewing/orbit_camera.h"

MeshScene MeshSceneOf(const FramePose& pose, const std::string& path, double scale, int width,
                      int height, FigureMesh* mesh) {
    *mesh = MeshOfPencilFigure(pose.controls, MeshFilePlacement(path, scale), NamesGltf(path));
    OrbitCamera camera;
    PlaceCamera(pose.camera, &camera);
    MeshScene scene;
    scene.mesh = mesh;
    scene.scale = scale;
    scene.view = camera.ViewTransformToShow();
    scene.aspect = double(width) / height;
    auto numbers = [](const CameraPlacement& c) {
        std::vector<std::pair<std::string, double>> named;
        CameraNumbers n = NumbersOf(c);
        for (size_t k = 0; k < kCameraNumberCount; ++k) {
            named.emplace_back(kCameraNumbers[k].name, n[k]);
        }
        return named;
    };
    // The camera the file holds is the one it was seen from: where the pose's cannot be used,
    // the start-up camera stands in, and the pose's numbers are kept beside it.
    if (camera.CanShowItsView()) {
        scene.camera = numbers(pose.camera);
    } else {
        scene.camera = numbers(StartUpPose().camera);
        scene.cameraAskedFor = numbers(pose.camera);
    }
    auto controls = PencilControls();
    for (int k = 0; k < PencilControlCount; ++k) {
        scene.controls.emplace_back(controls[k].name, pose.controls[k]);
    }
    return scene;
}

namespace {

// The extent of a figure's mesh along axis, its floor left out or not.
double ExtentOf(const FigureMesh& mesh, int axis, bool withFloor) {
    double low = INFINITY, high = -INFINITY;
    for (const MeshPart& part : mesh.Parts()) {
        if (withFloor || part.name != kFloorPart) {
            for (const Vector3& p : part.positions) {
                low = std::min(low, double(p[axis]));
                high = std::max(high, double(p[axis]));
            }
        }
    }
    return high - low;
}

// The axis a file's up is along: an STL's +z, the others' +y.
int UpAxisOf(const std::string& path) {
    return OutputKindOf(path, OutputFamily::Mesh) == OutputKind::Stl ? 2 : 1;
}

// A print is of the figure, wherever it stands: its position is left out, so that a figure
// moved far off keeps every digit of its shape.
FramePose PoseToPrint(FramePose pose) {
    for (int control : {XPosition, YPosition, ZPosition}) {
        pose.controls[control] = 0;
    }
    return pose;
}

// Why a figure of that mesh cannot be printed in a solid that tall; empty where it can.
std::string RefusalOf(const FigureMesh& figure, double height) {
    double wide = ExtentOf(figure, 0, false) + 2 * kBaseMargin,
           deep = ExtentOf(figure, 1, false) + 2 * kBaseMargin;
    if (!std::isfinite(wide) || !std::isfinite(deep) || !std::isfinite(height)) {
        return "the pose places the figure's parts farther than a number holds";
    }
    if (std::max({wide, deep, height}) > kMaxPrintSide) {
        return "the print would be " + FormatNumber(wide) + " by " + FormatNumber(deep) + " by " +
               FormatNumber(height) + " mm, more than the " + FormatNumber(kMaxPrintSide) +
               " mm each way a printable solid is made for";
    }
    if (height < kMinPrintHeight) {
        return "the print would be " + FormatNumber(height) + " mm tall, less than the " +
               FormatNumber(kMinPrintHeight) +
               " mm a printable solid is made for, under which its base hides the figure";
    }
    return "";
}

}  // namespace

double MeshScaleFor(const FramePose& pose, const std::string& path, const MeshSize& size,
                    bool printable) {
    if (size.height <= 0) {
        return size.scale > 0 ? size.scale : 1;
    }
    FigureMesh mesh = MeshOfPencilFigure(pose.controls, MeshFilePlacement(path, 1), false);
    double tall = ExtentOf(mesh, UpAxisOf(path), !printable);
    double scale = (size.height - (printable ? kMinPrintThickness : 0)) / tall;
    return std::isfinite(scale) && scale > 0 ? scale : 0;
}

std::string NoHeightToScale(double height) {
    return "the pose gives the figure no height to make it " + FormatNumber(height) + " tall";
}

SaveResult WritePrintableSolid(const PrintableSolids& solids, const FramePose& pose,
                               const std::string& path, const MeshSize& size) {
    FramePose placed = PoseToPrint(pose);
    double scale = MeshScaleFor(placed, path, size, true);
    if (scale <= 0) {
        return SaveResult::Refused(NoHeightToScale(size.height), path);
    }
    FigureMesh figure = MeshOfPencilFigure(placed.controls, MeshFilePlacement(path, scale), false);
    const char* nothing = "the pose leaves no part of the figure to print";
    if (std::all_of(figure.Parts().begin(), figure.Parts().end(), [](const MeshPart& part) {
            return part.name == kFloorPart || part.positions.empty();
        })) {
        return SaveResult::Refused(nothing, path);
    }
    double height = size.height > 0 ? size.height : ExtentOf(figure, 2, false) + kMinPrintThickness;
    if (std::string refusal = RefusalOf(figure, height); !refusal.empty()) {
        return SaveResult::Refused(refusal, path);
    }
    PrintableSolid solid = solids.solidOf(figure, size.height);
    if (solid.indices.empty()) {
        return SaveResult::Refused(nothing, path);
    }
    for (const std::vector<std::string>& piece : solid.floating) {
        std::string parts;
        for (const std::string& name : piece) {
            parts += (parts.empty() ? "" : ", ") + name;
        }
        Say(path + ": a piece stands apart from the base and prints on its own: " +
            (parts.empty() ? "no part found in it" : parts));
    }
    if (size.height <= 0 && size.scale <= 0) {
        float top = 0;
        for (const Vector3& p : solid.positions) {
            top = std::max(top, p.z);
        }
        Say(path + ": printed " + FormatNumber(std::round(top * 10) / 10) +
            " mm tall; --mesh-height MM prints it MM mm tall");
    }
    return WriteStlFile(path, {solid.positions, solid.indices});
}
