// The pencil figure in the real shell, shown and drawn once, for tests of what the figure
// and the file commands do with its controls.
#pragma once

#include <FL/Fl.H>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "model/pencil_main.h"
#include "model/pencil_view.h"
#include "shell/modeler_application.h"
#include "shell/user_interface.h"
#include "tests/application_fixture.h"
#include "tests/clean_state.h"
#include "tests/gl_context.h"

class FigureTest : public ApplicationTest<PencilView> {
  protected:
    void SetUp() override { Build(CreatePencilView, table.data(), PencilControlCount); }

    void ShowAndDraw() {
        ui->ShowAll();
        WaitUntilShown(ui->modelWindow);
        // The context turns valid once the view has drawn.
        WaitFor([this] { return view->valid() != 0; }, "the model view's first draw");
        Draw();
    }

    // Shows the windows as a modeler just started does, and loads the position file, if any.
    void ShowPoseFile(const std::string& file) {
        ShowAndDraw();
        if (!file.empty()) {
            ASSERT_TRUE(ui->LoadPositionsFrom(file.c_str()));
            Draw();
        }
    }

    // Draws the view as the event loop does.
    void Draw() {
        KeepingGlState([&] {
            view->redraw();
            Fl::flush();
        });
    }

    // Draws the view at once, with its context current: for drawing into a ray file or GL's
    // feedback buffer.
    void DrawNow() {
        KeepingGlState([&] { view->draw(); });
    }

    // Runs draw and checks that it leaves GL as it found it: both matrix stacks at their
    // depths, the matrix mode, and no error.
    template <typename Draw>
    void KeepingGlState(Draw draw) {
        view->make_current();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "an error from before the draw";
        std::array<GLint, 3> before = GlMatrixState();
        draw();
        view->make_current();
        EXPECT_EQ(GlMatrixState(), before) << "modelview depth, projection depth, matrix mode";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    static std::array<GLint, 3> GlMatrixState() {
        std::array<GLint, 3> state;
        glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &state[0]);
        glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &state[1]);
        glGetIntegerv(GL_MATRIX_MODE, &state[2]);
        return state;
    }

    std::vector<double> Controls() {
        std::vector<double> values;
        for (int i = 0; i < app->ControlCount(); ++i) {
            values.push_back(app->SliderValue(i));
        }
        return values;
    }

    std::array<ControlSpec, PencilControlCount> table = PencilControls();
};
