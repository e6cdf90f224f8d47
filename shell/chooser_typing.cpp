// FLTK 1.3.8's file chooser rewrites its name field as keys are typed (a relative name
// becomes absolute, a typed folder becomes the folder shown) but keeps the insertion point
// where it stood, or drops the key, so that the next keys land inside the folder's name.
// After each key typed at the end of a name field, the field is made to hold what was typed:
// as typed or as its absolute form, with the insertion point after it. Where FLTK already
// does so, nothing changes.
#include "shell/chooser_typing.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Input.H>
#include <FL/filename.H>

#include <string>

namespace {

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// A key that inserts text, rather than one that edits, confirms or moves.
bool InsertsText() {
    const char* text = Fl::event_text();
    bool plain = !(Fl::event_state() & (FL_CTRL | FL_ALT | FL_META));
    return plain && Fl::event_length() > 0 && static_cast<unsigned char>(text[0]) >= ' ' &&
           text[0] != 0x7f;
}

bool TypingAtTheEnd(Fl_File_Input* field) {
    return field->position() == field->size() && field->mark() == field->position();
}

// Leaves field holding intended, or its absolute form followed by a completion the chooser
// offers, with the insertion point right after the name.
void HoldTypedName(Fl_File_Input* field, const std::string& intended) {
    std::string now = field->value();
    char absolute[FL_PATH_MAX];
    fl_filename_absolute(absolute, sizeof absolute, intended.c_str());
    for (const std::string& name : {intended, std::string(absolute)}) {
        if (StartsWith(now, name)) {
            int end = int(name.size());
            if (field->position() != end) {
                field->position(end, int(now.size()));
            }
            return;
        }
    }
    field->value(intended.c_str());
    field->position(int(intended.size()));
}

int Dispatch(int event, Fl_Window* window) {
    Fl_File_Input* field =
        event == FL_KEYBOARD ? dynamic_cast<Fl_File_Input*>(Fl::focus()) : nullptr;
    if (!field || !InsertsText() || !TypingAtTheEnd(field)) {
        return Fl::handle_(event, window);
    }
    std::string intended = field->value() + std::string(Fl::event_text(), Fl::event_length());
    int handled = Fl::handle_(event, window);
    // A key that took the focus elsewhere is left to what it did.
    if (Fl::focus() == field) {
        HoldTypedName(field, intended);
    }
    return handled;
}

}  // namespace

void KeepChooserTypingInPlace() {
    Fl::event_dispatch(Dispatch);
}
