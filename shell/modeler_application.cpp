// Control rows, the animation timer and the event loop of the modeler.
#include "shell/modeler_application.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Pack.H>
#include <FL/Fl_Value_Slider.H>
#include <FL/Fl_Window.H>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/user_interface.h"
#include "shell/window_identity.h"
#include "viewing/modeler_view.h"

namespace {

const double kAnimationPeriod = 0.025;
const int kRowHeight = 20;

// The decimal a float step was written as (0.1, not 0.100000001): the slider shows as many
// digits as its step has.
double StepAsWritten(float step) {
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", step);
    return std::strtod(text, nullptr);
}

void OnSliderChanged(Fl_Widget*, void*) {
    ModelerApplication::Singleton()->ui->view->redraw();
}

// While animating, each tick draws the view itself, then wakes the event loop: the toolkit
// counts its wait for the next tick from before the draw, and would wait a whole period
// after a picture that took most of one.
void AnimationTick(void*) {
    ModelerApplication* app = ModelerApplication::Singleton();
    Fl::repeat_timeout(kAnimationPeriod, AnimationTick);
    if (app->animateEnabled) {
        app->ui->view->redraw();
        Fl::flush();
        Fl::awake();
    }
}

}  // namespace

ModelerApplication* ModelerApplication::instance = nullptr;

ModelerApplication* ModelerApplication::Singleton() {
    if (!instance) {
        instance = new ModelerApplication;
    }
    return instance;
}

ModelerApplication::~ModelerApplication() {
    Fl::remove_timeout(AnimationTick);
    delete ui;
    delete[] rowLabels;
    delete[] rowSliders;
    if (instance == this) {
        instance = nullptr;
    }
}

void ModelerApplication::Init(ViewFactory factory, const ControlSpec* controls, int count) {
    if (controlCount != -1) {
        return;
    }
    animateEnabled = false;
    controlCount = count;
    GiveWindowsTheirIdentity();
    ui = new UserInterface;
    rowLabels = new Fl_Box*[count];
    rowSliders = new Fl_Value_Slider*[count];

    int width = ui->sliderColumn->w();
    ui->sliderColumn->begin();
    for (int i = 0; i < count; ++i) {
        const ControlSpec& control = controls[i];
        ui->controlList->add(control.name);

        Fl_Box* label = new Fl_Box(0, 0, width, kRowHeight, control.name);
        label->labelsize(10);
        label->hide();
        label->box(FL_FLAT_BOX);
        rowLabels[i] = label;

        Fl_Value_Slider* slider = new Fl_Value_Slider(0, 0, width, kRowHeight);
        slider->type(FL_HOR_SLIDER);
        slider->bounds(control.minimum, control.maximum);
        slider->step(StepAsWritten(control.step));
        slider->value(control.value);
        slider->hide();
        slider->callback(OnSliderChanged);
        rowSliders[i] = slider;
    }
    ui->sliderColumn->end();

    Fl_Window* window = ui->modelWindow;
    window->remove(ui->view);
    delete ui->view;
    window->begin();
    ui->view = factory(0, 0, window->w(), window->h(), nullptr);
    window->resizable(ui->view);
    window->end();
}

int ModelerApplication::Run() {
    if (controlCount == -1) {
        std::fputs("ERROR: ModelerApplication must be initialized before Run()!\n", stderr);
        return -1;
    }
    Fl::visual(FL_DOUBLE);
    // Makes Fl::awake wake the event loop.
    Fl::lock();
    ui->ShowAll();
    Fl::add_timeout(0, AnimationTick);
    return Fl::run();
}

double ModelerApplication::SliderValue(int index) const {
    return rowSliders[index]->value();
}

void ModelerApplication::SetSliderValue(int index, double value) {
    rowSliders[index]->value(value);
}

void ModelerApplication::ShowControlRow(int index) {
    rowLabels[index]->show();
    rowSliders[index]->show();
    ui->mainWindow->redraw();
}

void ModelerApplication::HideControlRow(int index) {
    rowLabels[index]->hide();
    rowSliders[index]->hide();
    ui->mainWindow->redraw();
}
