// glTF 2.0 files of the figure: binary (.glb), or JSON with its buffer inside as a data URI
// (.gltf). The figure is a tree of nodes that follows its joints, each part a node or drawn
// by its joint's, each colour a material, with the model window's camera; a sequence is one
// animation of its frames.
#pragma once

#include <string>

#include "cli/node_transform.h"
#include "files/save_result.h"

struct MeshScene;
struct Rig;

// The camera's node in a frame: at the view's eye, turned as the view is.
NodeTransform CameraNodeOf(const MeshScene& scene);

// Writes the rig, with the first frame's perspective and its record of the camera and the
// controls, and a rig of more than one frame as an animation at framesPerSecond; whole or
// not at all: a failure, with any earlier file there intact, when it could not be.
SaveResult WriteGltfFile(const std::string& path, const Rig& rig, const MeshScene& first,
                         int framesPerSecond, bool binary);
