// The application object: owns the controls of a model, builds its windows and runs the
// event loop. A model hands it a table of named controls and a factory for its view.
#pragma once

#include "shell/control_spec.h"

class Fl_Box;
class Fl_Value_Slider;
class ModelerView;
class UserInterface;

// Makes the model's view; it becomes a child of the model window, which owns it.
using ViewFactory = ModelerView* (*)(int x, int y, int w, int h, const char* label);

class ModelerApplication {
  public:
    static ModelerApplication* Singleton();
    ~ModelerApplication();

    // Builds both windows, one hidden row per control and the model's view. The control
    // table must outlive the event loop: the row labels show its names in place.
    // Only the first call builds anything.
    void Init(ViewFactory factory, const ControlSpec* controls, int count);
    // Shows the windows and runs the event loop until no window is shown.
    int Run();

    int ControlCount() const { return controlCount; }
    double SliderValue(int index) const;
    // Stores the value as it is, unclamped, without running the slider's callback.
    void SetSliderValue(int index, double value);
    void ShowControlRow(int index);
    void HideControlRow(int index);

    UserInterface* ui = nullptr;
    int controlCount = -1;
    Fl_Box** rowLabels = nullptr;
    Fl_Value_Slider** rowSliders = nullptr;
    bool animateEnabled = false;
    // Set when a position file has just put back every control; the model's next draw
    // takes the restored values as they are.
    bool controlsRestored = false;

  private:
    ModelerApplication() = default;
    static ModelerApplication* instance;
};
