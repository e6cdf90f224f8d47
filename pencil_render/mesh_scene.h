// A frame's pose as a mesh file holds it: the figure's mesh placed for the file, its camera
// and its record of the camera and the controls. It needs no GL context.
#pragma once

#include <string>

#include "cli/mesh_limits.h"
#include "pencil_render/frame_sequence.h"

struct MeshScene;
struct SaveResult;
struct PrintableSolid;
struct PrintableSolids;
class FigureMesh;

// The scale of pose's mesh for a file of that name that makes it as large as size asks, or
// 0 where the pose gives it no height that a scale can change. A printable mesh is the
// figure alone, which its base then stands a printed layer above.
double MeshScaleFor(const FramePose& pose, const std::string& path, const MeshSize& size,
                    bool printable);

// Why a mesh cannot be made that tall: its pose gives it no height that a scale can change.
std::string NoHeightToScale(double height);

// Writes the STL at path of the solid a printer takes of pose as large as size asks, made by
// the printable module's solids, or refuses and says why where it cannot be printed. Each
// piece that stands apart from the base is said on standard error, by its parts; and where
// no size is asked for, the height it was made.
SaveResult WritePrintableSolid(const PrintableSolids& solids, const FramePose& pose,
                               const std::string& path, const MeshSize& size);

// The scene of pose's mesh, for a file of that name: the mesh, placed and scaled as the
// file takes it, its camera at the aspect of pictures width by height, and its record of
// the camera and the controls.
MeshScene MeshSceneOf(const FramePose& pose, const std::string& path, double scale, int width,
                      int height, FigureMesh* mesh);
