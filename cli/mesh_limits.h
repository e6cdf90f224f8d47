// What a mesh file may be, which the options are checked against before any mesh is made,
// and the figure's height they give in its units.
#pragma once

#include <cstddef>

// How much a mesh may be scaled: past these a float's seven digits no longer hold the
// figure's smallest parts apart, or its largest numbers within the formats' own.
constexpr double kMinMeshScale = 0.000001;
constexpr double kMaxMeshScale = 1000000;
// How tall a mesh may be asked to be, in its units: the scales' range over the figure's
// height, within a few digits.
constexpr double kMinMeshHeight = 0.00001;
constexpr double kMaxMeshHeight = 1000000;

// How large a mesh is asked for: by a scale (MeshFilePlacement's), or by the height of the
// whole mesh written, its floor or a printable solid's base among it; 0 for what is not
// asked for. Neither is a scale of 1.
struct MeshSize {
    double scale = 0;
    double height = 0;
};

// How tall the start-up figure stands at a scale of 1, from the floor's top to the top of
// its eraser, in the scene's units.
constexpr double kFigureHeight = 5.97;

// A printable solid (cli/printable_solid.h).
// What a printer can lay down, in millimetres: a wall thinner than this is thickened to it.
constexpr double kMinPrintThickness = 0.4;
// The base: at least this thick, and a fiftieth of the figure's height for a tall one, so
// that it stays flat; as wide as the figure's footprint and this much more each way.
constexpr double kMinBaseThickness = 2;
constexpr double kBaseHeightShare = 0.02;
constexpr double kBaseMargin = 3;
// The solid's voxels: a tenth of a millimetre for a print whose largest side is 100 mm,
// growing as the square root of that side (finer, for its size, for a larger print, and
// its memory growing with the side, not its square), never finer than kMinVoxel.
// Only the figure and the block of base it stands in are voxels: the rest of the base is
// that block stretched, so that a wide pose costs no more than a narrow one.
constexpr double kVoxelAt100 = 0.1;
constexpr double kMinVoxel = 0.05;
// The sizes of print a solid is made for, in millimetres: below the smallest, the base would
// hide most of the figure (it sinks the figure's tip some 1.6 mm); past the largest each way,
// more than any printer takes, the voxels would outgrow the memory.
constexpr double kMinPrintHeight = 5;
constexpr double kMaxPrintSide = 1000;
// What making a solid takes at most, which each process making one needs beside its drawing:
// its memory grows with the print's largest side, and the most measured, a pose drawn at
// random lying 1,000 mm across (the largest side made), took 1.4 GB at its peak; with room.
constexpr size_t kPrintableSolidBytes = size_t(2048) << 20;
