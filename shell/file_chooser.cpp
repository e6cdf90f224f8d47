// FLTK 1.3.8's chooser rewrites its name field on every key: it makes a relative name
// absolute in the folder it shows, moves into every folder the name passes, completes the
// name, and leaves the insertion point at the start, so that the next key lands before the
// folder's name (a typed "first.bmp" becomes "/w/p/w/m/w/b/w/…"). Here the chooser is always
// handed the absolute path the typed text means, which it has no reason to rewrite; it still
// lists that path's folder, completes its last step and enables its buttons, and then the
// field is given back what the user typed, with the completion after it when the user types
// at the end. Enter takes the typed path as it means. On an FLTK whose chooser keeps what
// is typed, the same steps change nothing.
#include "shell/file_chooser.h"

#include <FL/Fl.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/filename.H>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "files/path_text.h"
#include "shell/typed_name.h"

namespace {

Fl_File_Input* FindNameField(Fl_Group* group) {
    for (int i = 0; i < group->children(); ++i) {
        Fl_Widget* child = group->child(i);
        if (Fl_File_Input* field = dynamic_cast<Fl_File_Input*>(child)) {
            return field;
        }
        if (Fl_Group* inner = child->as_group()) {
            if (Fl_File_Input* field = FindNameField(inner)) {
                return field;
            }
        }
    }
    return nullptr;
}

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME")) {
        return home;
    }
    const passwd* user = getpwuid(getuid());
    return user ? user->pw_dir : "/";
}

bool IsFolder(const std::string& path) {
    return !path.empty() && fl_filename_isdir(path.c_str());
}

}  // namespace

FileChooser::FileChooser()
    : chooser(new Fl_File_Chooser(".", "*", Fl_File_Chooser::CREATE, "")),
      // The chooser's window is private; its public "New Folder" button sits in it.
      nameField(FindNameField(chooser->newButton->window())),
      chooserCallback(nameField->callback()),
      chooserData(nameField->user_data()),
      asked{"", chooser->directory()},
      saved{"", chooser->directory()},
      workingFolder(chooser->directory()) {
    nameField->callback(OnNameField, this);
}

FileChooser::~FileChooser() {
    delete chooser;
}

std::string FileChooser::Ask(const char* title, const char* pattern, bool saving) {
    chooser->label(title);
    Open(pattern, saving ? &saved : &asked, saving);
    // The preview would try to read every file the user clicks; a name is all that is asked.
    chooser->preview(0);
    chooser->show();
    // The whole name selected, so that typing replaces it and End goes on after it.
    nameField->position(nameField->size(), 0);
    base = handedFolder = chooser->directory();
    while (chooser->shown()) {
        chooser->preview(0);
        Fl::wait();
    }
    FollowChooser();
    const char* answer = chooser->value(1);
    if (!answer) {
        return "";
    }
    asked.answer = ResolveTypedName(answer, base, HomeFolder());
    if (saving) {
        saved.answer = asked.answer;
    }
    return asked.answer;
}

void FileChooser::Open(const char* pattern, Place* place, bool saving) {
    const std::string& lastAnswer = place->answer;
    std::string folder = FolderOf(lastAnswer);
    if (lastAnswer.empty() || !IsFolder(folder)) {
        folder = NearestExistingFolder(place->folder);
    }
    // A save goes nowhere the user cannot write.
    bool writable = access(folder.c_str(), W_OK) == 0;
    if (saving && !writable) {
        folder = workingFolder;
    }
    place->folder = folder;
    // Shown with an empty name, the chooser fills its field with the folder and a slash.
    nameField->value("");
    chooser->filter(pattern);
    chooser->directory(folder.c_str());
    bool showName = !lastAnswer.empty() && (writable || !saving) && !IsFolder(lastAnswer) &&
                    access(lastAnswer.c_str(), F_OK) == 0 &&
                    fl_filename_match(lastAnswer.c_str(), pattern);
    if (showName) {
        chooser->value(lastAnswer.c_str());
    }
}

void FileChooser::OnNameField(Fl_Widget*, void* self) {
    FileChooser* chooser = static_cast<FileChooser*>(self);
    chooser->FollowChooser();
    // Only a key is Enter: a paste that lands after Enter still finds it the last key.
    bool enter = Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter;
    if (enter && Fl::event() == FL_KEYBOARD) {
        chooser->NameEntered();
    } else {
        chooser->NameChanged();
    }
}

// A folder the user moved to by the list, the favourites or the field's own path buttons is
// what a relative name means from then on.
void FileChooser::FollowChooser() {
    if (handedFolder != chooser->directory()) {
        base = handedFolder = chooser->directory();
    }
}

std::string FileChooser::Typed() const {
    return ResolveTypedName(nameField->value(), base, HomeFolder());
}

void FileChooser::NameChanged() {
    std::string typed = nameField->value();
    int position = nameField->position(), mark = nameField->mark();
    std::string path = Typed();
    nameField->value(path.c_str());
    chooserCallback(nameField, chooserData);
    handedFolder = chooser->directory();

    std::string shown = nameField->value();
    std::string leaf = LastNameOf(path);
    bool typingAtTheEnd = position == int(typed.size()) && mark == position;
    if (typingAtTheEnd && !leaf.empty() && EndsWith(typed, leaf) && StartsWith(shown, path) &&
        shown.size() > path.size()) {
        // The chooser completes the name: its rest follows the typing, selected.
        std::string completed = typed + shown.substr(path.size());
        nameField->value(completed.c_str());
        nameField->position(int(completed.size()), int(typed.size()));
    } else {
        nameField->value(typed.c_str());
        nameField->position(position, mark);
    }
}

void FileChooser::NameEntered() {
    std::string path = Typed();
    if (path.empty()) {
        return;
    }
    if (IsFolder(path)) {
        // Enter on another folder opens it, and the field then shows it with a slash; on the
        // folder shown it leaves the field as it is.
        if (FolderOf(path + ".") != chooser->directory()) {
            chooser->directory(path.c_str());
            base = handedFolder = chooser->directory();
        }
        return;
    }
    nameField->value(path.c_str());
    chooser->hide();
}
