// The figure's mesh as the files other 3-D tools open: glTF 2.0 (binary .glb, or .gltf with
// its buffer inside), OBJ with its .mtl beside it, and binary STL, chosen by the name's
// ending (OutputKindOf). Each is written whole or not at all.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/gltf_rig.h"
#include "cli/mesh_limits.h"
#include "files/save_result.h"
#include "model/pencil_main.h"
#include "viewing/orbit_camera.h"
#include "viewing/vector_math.h"

class FigureMesh;

// The writers copy the parts' arrays and numbers into the files as they lie in memory: three
// floats a vector with nothing between them, and little-endian, as glTF and STL take them.
static_assert(sizeof(Vector3) == 3 * sizeof(float), "a Vector3 is three packed floats");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the files' numbers are little-endian");

// The frame a mesh file's figure is placed in, scaled by scale: glTF's and OBJ's are the
// scene's own, +y up; an STL stands as slicers stand it, +z up, the floor's top at z = 0 and
// the figure centred on it, its unit taken as a millimetre.
Matrix4 MeshFilePlacement(const std::string& path, double scale);

// What a mesh file holds beside the mesh: the camera it was seen from, for glTF's camera
// (the view's eye, its rotation and the picture's aspect) and for the scene's record of
// what it was made from (the camera's numbers and every control's name and value).
struct MeshScene {
    const FigureMesh* mesh = nullptr;
    double scale = 1;  // the mesh's placement's scale, which the glTF camera keeps to
    ViewTransform view;
    double aspect = 1;
    std::vector<std::pair<std::string, double>> camera;
    // The numbers of a camera asked for that could not be used, where camera stood in.
    std::vector<std::pair<std::string, double>> cameraAskedFor;
    std::vector<std::pair<std::string, double>> controls;
};

// Writes the mesh file (for OBJ, its .mtl as well); a failure naming the file that could
// not be written, with every earlier file intact, when they could not all be written whole.
SaveResult WriteMeshFile(const std::string& path, const MeshScene& scene);

// A surface's triangles, three indices of its positions each, counter-clockwise seen from
// outside.
struct MeshSurface {
    const std::vector<Vector3>& positions;
    const std::vector<uint32_t>& indices;
};

// Writes one surface as a binary STL, whole or not at all, as WriteMeshFile writes a
// figure's.
SaveResult WriteStlFile(const std::string& path, const MeshSurface& surface);

// One glTF file of a whole sequence, its frames one animation, made a frame at a time and
// written whole once the last is in.
class MeshAnimation {
  public:
    explicit MeshAnimation(int framesPerSecond) : framesPerSecond(framesPerSecond) {}

    // Takes what the file needs of the frame's scene: the first frame's camera and
    // record stand for the file's.
    void AddFrame(const MeshScene& scene);
    // Writes the file, as WriteMeshFile writes one.
    SaveResult Write(const std::string& path) const;

  private:
    int framesPerSecond;
    RigBuilder rig;
    MeshScene first;
    bool begun = false;
};
