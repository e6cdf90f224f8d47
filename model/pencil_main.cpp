// The modeler's entry point: the pencil figure's controls and view handed to the shell.
#include "model/pencil_main.h"
#include "model/pencil_view.h"
#include "shell/modeler_application.h"

int main(int, char**) {
    // The row labels show these names in place, so the table lives as long as the loop.
    std::array<ControlSpec, PencilControlCount> controls = PencilControls();
    ModelerApplication* app = ModelerApplication::Singleton();
    app->Init(CreatePencilView, controls.data(), PencilControlCount);
    int status = app->Run();
    delete app;
    return status;
}
