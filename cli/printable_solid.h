// The posed figure as a 3-D printer takes it: one closed solid, its parts fused, on a base
// that holds it, beside the figure as the window draws it (which stays as it is). Made by
// OpenVDB in a module that pencil-render loads only for a printable mesh: the library brings
// some twenty others, and its logging starts a pool of threads in every process that loads
// it, which no other run should carry into the processes it forks to draw.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/mesh_limits.h"
#include "viewing/vector_math.h"

class FigureMesh;

// The solid: its closed surface, each triangle counter-clockwise seen from outside, in the
// frame of the parts given (an STL's: millimetres, +z up), the base's underside at z = 0;
// and the parts of each piece that stands apart from the base, by name.
struct PrintableSolid {
    std::vector<Vector3> positions;
    std::vector<uint32_t> indices;
    double voxel = 0;   // the side of the voxels it was made in
    double volume = 0;  // in cubic millimetres
    std::vector<std::vector<std::string>> floating;
};

// What the window draws under the figure, which the base replaces.
constexpr char kFloorPart[] = "floor";

// The solid of a figure's placed parts (in an STL's frame, the floor part among them, which
// the base takes the place of): each part closed where it is open, thickened to
// kMinPrintThickness where it is thinner, all fused in one volume with the base, and the
// figure sunk into the base until its lowest point stands kMinPrintThickness above the
// base's underside, centred on it. With a height, the whole solid, base included, is scaled
// to be that tall. Throws std::bad_alloc when memory runs out.
PrintableSolid PrintableSolidOf(const FigureMesh& figure, double height);

// The voxel side of a solid whose largest side is that long, in millimetres.
double PrintVoxelFor(double side);

// The module's table, which its entry gives.
struct PrintableSolids {
    PrintableSolid (*solidOf)(const FigureMesh& figure, double height);
    double (*voxelFor)(double side);
};
constexpr char kPrintableSolidsEntry[] = "PrintableSolidsOfModule";
