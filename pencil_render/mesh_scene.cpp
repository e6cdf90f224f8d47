// The mesh of a frame's pose, with the camera it was seen from and its record of numbers.
#include "pencil_render/mesh_scene.h"

#include "cli/mesh_file.h"
#include "cli/output_kinds.h"
#include "cli/printable_solid.h"
#include "cli/program_main.h"
#include "drawing/figure_mesh.h"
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

PrintableSolid SolidToPrint(const PrintableSolids& solids, const FigureMesh& figure,
                            const std::string& path) {
    PrintableSolid solid = solids.solidOf(figure);
    for (const std::vector<std::string>& piece : solid.floating) {
        std::string parts;
        for (const std::string& name : piece) {
            parts += (parts.empty() ? "" : ", ") + name;
        }
        Say(path + ": a piece stands apart from the base and prints on its own: " +
            (parts.empty() ? "no part found in it" : parts));
    }
    return solid;
}
