// Drawing the bar over itself with a carriage return, and ending its line when done.
#include "cli/progress_bar.h"

#include <unistd.h>

#include <cstdio>

// The terminal test made once here gates both the drawing in Show and the newline in End.
ProgressBar::ProgressBar(size_t total, std::string unit)
    : total(total), unit(std::move(unit)), shown(isatty(STDERR_FILENO)) {
    Show(0);
}

ProgressBar::~ProgressBar() {
    End();
}

void ProgressBar::End() {
    if (shown) {
        std::fputc('\n', stderr);
        // The destructor calls End again, so clearing this keeps a second newline from being
        // written.
        shown = false;
    }
}

void ProgressBar::Show(size_t stepsDone) {
    done = stepsDone;
    if (!shown) {
        return;
    }
    const int width = 40;
    // A total of zero draws a full bar instead of dividing by zero; 10 of 80 gives 400 / 80 = 5
    // marks.
    int filled = total ? int(done * width / total) : width;
    std::fprintf(stderr, "\r[%.*s%*s] %zu/%zu %s", filled,
                 "########################################", width - filled, "", done, total,
                 unit.c_str());
    std::fflush(stderr);
}
