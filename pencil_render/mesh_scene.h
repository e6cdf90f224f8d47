// A frame's pose as a mesh file holds it: the figure's mesh placed for the file, its camera
// and its record of the camera and the controls. It needs no GL context.
#pragma once

#include <string>

#include "pencil_render/frame_sequence.h"

struct MeshScene;
struct PrintableSolid;
struct PrintableSolids;
class FigureMesh;

// The solid a printer takes of a figure's mesh placed for the STL at path, made by the
// printable module's solids; each piece that stands apart from the base is said on standard
// error, by its parts.
PrintableSolid SolidToPrint(const PrintableSolids& solids, const FigureMesh& figure,
                            const std::string& path);

// The scene of pose's mesh, for a file of that name: the mesh, placed and scaled as the
// file takes it, its camera at the aspect of pictures width by height, and its record of
// the camera and the controls.
MeshScene MeshSceneOf(const FramePose& pose, const std::string& path, double scale, int width,
                      int height, FigureMesh* mesh);
