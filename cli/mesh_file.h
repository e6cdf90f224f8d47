// The figure's mesh as the files other 3-D tools open: glTF 2.0 (binary .glb, or .gltf with
// its buffer inside), OBJ with its .mtl beside it, and binary STL, chosen by the name's
// ending (OutputKindOf). Each is written whole or not at all.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "viewing/orbit_camera.h"
#include "viewing/vector_math.h"

class FigureMesh;

// The writers copy the parts' arrays and numbers into the files as they lie in memory: three
// floats a vector with nothing between them, and little-endian, as glTF and STL take them.
static_assert(sizeof(Vector3) == 3 * sizeof(float), "a Vector3 is three packed floats");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the files' numbers are little-endian");

// What a mesh file holds beside the mesh: the camera it was seen from, for glTF's camera
// (the view's eye, its rotation and the picture's aspect) and for the scene's record of
// what it was made from (the camera's numbers and every control's name and value).
struct MeshScene {
    const FigureMesh* mesh = nullptr;
    ViewTransform view;
    double aspect = 1;
    std::vector<std::pair<std::string, double>> camera;
    // The numbers of a camera asked for that could not be used, where camera stood in.
    std::vector<std::pair<std::string, double>> cameraAskedFor;
    std::vector<std::pair<std::string, double>> controls;
};

// Writes the mesh file (for OBJ, its .mtl as well); false, with errno saying why where it
// can, failed naming the file that could not be written, and every earlier file intact,
// when they could not all be written whole.
bool WriteMeshFile(const std::string& path, const MeshScene& scene, std::string* failed);
