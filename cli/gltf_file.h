// glTF 2.0 files of the figure's mesh: binary (.glb), or JSON with its buffer inside as a
// data URI (.gltf), each part a node and mesh of its own, each colour a material, with the
// model window's camera.
#pragma once

#include <string>

struct MeshScene;

// Writes the file whole or not at all; false, with errno saying why where it can, and any
// earlier file there intact, when it could not be.
bool WriteGltfFile(const std::string& path, const MeshScene& scene, bool binary);
