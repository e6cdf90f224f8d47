// The ray file: a text scene for a separate ray tracer, written by the primitives while open.
#pragma once

// Opens the file and writes the preamble; a file already open is closed first.
bool BeginRayFile(const char* path);
// Closes the ray file and leaves ray mode; false if any of it failed to reach the disk.
bool EndRayFile();
// The opening of a block: a modelview matrix as GL stores it (column by column), written
// row by row. With no ray file open it ends the program with status -1.
void WriteRayTransform(const double modelview[16]);
// The material of a block: a diffuse colour, written as diffuse and as ambient. With no
// ray file open it ends the program with status -1.
void WriteRayMaterial(const float diffuse[4]);
