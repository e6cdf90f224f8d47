// What a mesh file may be, which the options are checked against before any mesh is made,
// and the figure's height they give in its units.
#pragma once

// How much a mesh may be scaled: past these a float's seven digits no longer hold the
// figure's smallest parts apart, or its largest numbers within the formats' own.
constexpr double kMinMeshScale = 0.000001;
constexpr double kMaxMeshScale = 1000000;

// How tall the start-up figure stands at a scale of 1, from the floor's top to the top of
// its eraser, in the scene's units.
constexpr double kFigureHeight = 5.97;
