// Running the companion programs as a user does, with no display, from the tests, and
// reading the pictures they write.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    int status = -1;     // the exit status, or -1 when it did not exit
    std::string errors;  // what it wrote to standard error
    std::string output;  // and to standard output
};

// The paths of the programs under test.
const char* PencilRenderProgram();
const char* ZulTraceProgram();

// Runs program with args, no standard input and DISPLAY unset.
ProgramRun RunProgram(const char* program, const std::vector<std::string>& args);

inline ProgramRun RunPencilRender(const std::vector<std::string>& args) {
    return RunProgram(PencilRenderProgram(), args);
}

inline ProgramRun RunZulTrace(const std::vector<std::string>& args) {
    return RunProgram(ZulTraceProgram(), args);
}

// Starts program with args as RunProgram does, in a process group of its own, and sends it
// signal after delay seconds: to the whole group when group is set, as a terminal's Ctrl-C
// does, else to the program alone, as a process manager does. Waits until every process of
// the group has ended, and returns how the program ended: its exit status, or 128 plus the
// signal that ended it.
// What it writes on standard error goes to errorsPath, when one is given. With
// afterItCatches, the delay counts from the moment the program has a handler for the signal,
// so that a loaded machine that starts it late does not have it ended before it can note
// the signal.
int RunAndSignal(const char* program, const std::vector<std::string>& args, int signal,
                 double delay, bool group, const std::string& errorsPath = "",
                 bool afterItCatches = false);

// What program with args writes to a terminal: run under script(1), in a pseudo-terminal,
// with DISPLAY unset.
std::string OnTerminal(const char* program, const std::vector<std::string>& args);

// The length of the longest line of text.
size_t WidestLine(const std::string& text);

// Runs a shell command line and returns its exit status.
int RunShell(const std::string& command);

// The pixels of a picture file as ImageMagick reads them: rows of red, green, blue, top row
// first; empty if it could not read the file.
std::string PixelsByImageMagick(const std::string& path);

// Whether pngcheck, which checks every chunk's CRC and inflates the pixels' stream with its
// check, finds the PNG file sound.
bool PngcheckFindsItSound(const std::string& path);

// "" when two pictures of rows of red, green, blue bytes are the same; otherwise how many
// pixels differ, and the first that does.
std::string PictureDifference(const std::string& expected, const std::string& actual, int width);
