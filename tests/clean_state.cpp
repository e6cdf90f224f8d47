// Returning the process to the state a fresh start has, between tests.
#include "tests/clean_state.h"

#include <gtest/gtest.h>

#include "drawing/draw_settings.h"
#include "drawing/ray_file.h"
#include "shell/modeler_application.h"

namespace {

// Taken before any test runs.
const DrawSettings kStartSettings = *DrawSettings::Singleton();

}  // namespace

void EndTestCleanly() {
    DrawSettings* settings = DrawSettings::Singleton();
    EXPECT_EQ(settings->rayFile, nullptr) << "a test left a ray file open";
    if (settings->rayFile) {
        EndRayFile();
    }
    *settings = kStartSettings;
    delete ModelerApplication::Singleton();
}
