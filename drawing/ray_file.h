// The ray file: a text scene for a separate ray tracer, written by the primitives while open.
#pragma once

// Opens the file and writes the preamble; a file already open is closed first.
bool BeginRayFile(const char* path);
// Closes the ray file and leaves ray mode; false if any of it failed to reach the disk.
bool EndRayFile();
// The opening of a block: the current GL modelview matrix, row by row.
void WriteRayTransform();
// The material of a block: the stored diffuse colour, as diffuse and as ambient.
void WriteRayMaterial();
