// The model window's picture and its perspective, the same wherever the figure is drawn or
// traced: the window, pencil-render, the ray file's camera and zul-trace's eye camera.
#pragma once

// The model window's picture, in pixels: what a saved bitmap holds.
constexpr int kViewWidth = 340;
constexpr int kViewHeight = 296;

// The vertical field of view, in degrees, and the nearest and farthest distances drawn: the
// figure stands about 20 units from the camera, and the floor never reaches 100.
constexpr double kFieldOfViewDegrees = 30;
constexpr double kNearPlane = 1;
constexpr double kFarPlane = 100;
