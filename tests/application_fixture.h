// The application built on a table of controls and a view of one kind, for the tests of the
// shell and of the figure in it; what each test leaves is cleaned up after it.
#pragma once

#include <gtest/gtest.h>

#include "shell/modeler_application.h"
#include "shell/user_interface.h"
#include "tests/clean_state.h"

template <typename View>
class ApplicationTest : public testing::Test {
  protected:
    void Build(ViewFactory factory, const ControlSpec* controls, int count) {
        app = ModelerApplication::Singleton();
        app->Init(factory, controls, count);
        ui = app->ui;
        view = static_cast<View*>(ui->view);
    }

    void TearDown() override { EndTestCleanly(); }

    ModelerApplication* app = nullptr;
    UserInterface* ui = nullptr;
    View* view = nullptr;
};
