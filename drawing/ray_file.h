// The ray file: a text scene for a separate ray tracer, written by the primitives while open.
// Every block is written from the numbers handed in: the modelview matrix as GL stores it
// (column by column), the shape's own numbers and the diffuse colour.
#pragma once

#include "files/save_result.h"
#include "viewing/vector_math.h"

// The file's first line is the format's name and its version: "ZUL-raytracer 1.0".
constexpr char kRayFormatName[] = "ZUL-raytracer";
constexpr char kRayFormatVersion[] = "1.0";

// Opens the file and writes the preamble; a file already open is closed first. A path that
// is null leaves an open file open.
SaveResult BeginRayFile(const char* path, bool notice = true);

// The format's fixed notice, which BeginRayFile gives on standard error unless told not to.
extern const char kRayFileNotice[];

// Closes the ray file and leaves ray mode; a failure if any of it failed to reach the disk.
// With no file open there is nothing to close.
SaveResult EndRayFile();
// Leaves ray mode with nothing of the file kept: what was written goes, and any earlier file
// of that name stays as it was.
void AbandonRayFile();

// A ray file open while it lasts, abandoned when it ends, however it ends, unless Finish
// closed it first.
class RayFileOpen {
  public:
    explicit RayFileOpen(const char* path, bool notice = true)
        : begun(BeginRayFile(path, notice)) {}
    ~RayFileOpen() { AbandonRayFile(); }
    RayFileOpen(const RayFileOpen&) = delete;
    RayFileOpen& operator=(const RayFileOpen&) = delete;

    bool Begun() const { return bool(begun); }
    // Whether the file began and all of it reached the disk.
    SaveResult Finish() {
        SaveResult ended = EndRayFile();
        return begun ? ended : begun;
    }

  private:
    SaveResult begun;
};
// The opening of a block: a modelview matrix as GL stores it (column by column), written
// row by row. With no ray file open it ends the program with status -1.
void WriteRayTransform(const double modelview[16]);
// The material of a block: a diffuse colour, written as diffuse and as ambient. With no
// ray file open it ends the program with status -1.
void WriteRayMaterial(const float diffuse[4]);

// Whole blocks of each shape: transform, shape, material, closing. With no ray file open
// each ends the program with status -1.
void WriteRaySphere(const double modelview[16], const float diffuse[4], double radius);
// The box from the origin to (sx, sy, sz), as a scaled unit box about its centre.
void WriteRayBox(const double modelview[16], const float diffuse[4], double sx, double sy,
                 double sz);
void WriteRayCone(const double modelview[16], const float diffuse[4], double height,
                  double bottomRadius, double topRadius);
void WriteRayTriangle(const double modelview[16], const float diffuse[4], const double corners[9]);
// A strip of triangles as a mesh whose every face keeps the strip's orientation.
void WriteRayStrip(const double modelview[16], const float diffuse[4], const Vector3* lower,
                   const Vector3* upper, int pairs);
