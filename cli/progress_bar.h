// A progress bar on standard error for the programs that work through many pictures or
// tiles; it shows only while standard error is a terminal.
#pragma once

#include <cstddef>
#include <string>

class ProgressBar {
  public:
    // A bar counting total steps of what unit names ("frames", "tiles").
    ProgressBar(size_t total, std::string unit);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    void Step() { Show(done + 1); }
    void Show(size_t stepsDone);
    // Ends the bar's line, so that what is said next has a line of its own; the bar shows no
    // more.
    void End();

  private:
    size_t total, done = 0;
    std::string unit;
    bool shown;
};
