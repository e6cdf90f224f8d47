// The pencil figure in the real shell, shown and drawn once, for tests of what the figure
// and the file commands do with its controls.
#pragma once

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <vector>

#include "model/pencil_main.h"
#include "model/pencil_view.h"
#include "shell/modeler_application.h"
#include "shell/user_interface.h"
#include "tests/clean_state.h"
#include "tests/gl_context.h"

class FigureTest : public testing::Test {
  protected:
    void SetUp() override {
        app = ModelerApplication::Singleton();
        app->Init(CreatePencilView, table.data(), PencilControlCount);
        ui = app->ui;
        view = static_cast<PencilView*>(ui->view);
    }

    void TearDown() override { EndTestCleanly(); }

    void ShowAndDraw() {
        ui->ShowAll();
        WaitUntilShown(ui->modelWindow);
        // The context turns valid once the view has drawn.
        while (!view->valid()) {
            Fl::wait(0.05);
        }
    }

    void Draw() {
        view->redraw();
        Fl::flush();
    }

    std::vector<double> Controls() {
        std::vector<double> values;
        for (int i = 0; i < app->ControlCount(); ++i) {
            values.push_back(app->SliderValue(i));
        }
        return values;
    }

    std::array<ControlSpec, PencilControlCount> table = PencilControls();
    ModelerApplication* app;
    UserInterface* ui;
    PencilView* view;
};
