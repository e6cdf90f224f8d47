// Running pencil-render as a user does, with no display, from the tests.
#pragma once

#include <string>
#include <vector>

struct RenderRun {
    int status = -1;     // the exit status, or -1 when it did not exit
    std::string errors;  // what it wrote to standard error
    std::string output;  // and to standard output
};

// The path of the pencil-render program under test.
const char* PencilRenderProgram();

// Runs pencil-render with args and with DISPLAY unset.
RenderRun RunPencilRender(const std::vector<std::string>& args);

// Runs a shell command line and returns its exit status.
int RunShell(const std::string& command);

// The pixels of a picture file as ImageMagick reads them: rows of red, green, blue, top row
// first; empty if it could not read the file.
std::string PixelsByImageMagick(const std::string& path);

// "" when two pictures of rows of red, green, blue bytes are the same; otherwise how many
// pixels differ, and the first that does.
std::string PictureDifference(const std::string& expected, const std::string& actual, int width);
