// Keeping the figure's controls in the pose "Animation1" asks for.
#pragma once

// Writes the pose for a into controls 0 to 29.
void ApplyPose(double a);

// Run by every draw: applies the pose when "Animation1" differs from the value the previous
// draw saw, unless the controls were just restored from a position file.
void CheckPose(double* lastAnimation);
