// The file choosers of the File menu: a name typed into one means what the user reads in
// its field, and each opens in a folder that exists.
#pragma once

#include <string>

class Fl_File_Chooser;
class Fl_File_Input;
class Fl_Widget;

class FileChooser {
  public:
    FileChooser();
    ~FileChooser();
    FileChooser(const FileChooser&) = delete;
    FileChooser& operator=(const FileChooser&) = delete;

    // Shows the chooser titled title, listing the files that match pattern, until the user
    // answers: the absolute path of the file named, or empty when the user cancels. It opens
    // in the folder of the last answer, showing that name when it is a file of the pattern;
    // where that folder is gone, in the nearest folder that still exists. A chooser for a
    // save goes by the last save alone, so that no file opened sends a save where the user
    // did not save, and opens in the working folder before the first save and where the last
    // save's folder cannot be written now.
    std::string Ask(const char* title, const char* pattern, bool saving);

  private:
    static void OnNameField(Fl_Widget* field, void* self);
    void FollowChooser();
    void NameChanged();
    void NameEntered();
    std::string Typed() const;
    // An answer, and the folder the chooser opened in for it.
    struct Place {
        std::string answer, folder;
    };
    void Open(const char* pattern, Place* place, bool saving);

    Fl_File_Chooser* chooser;
    Fl_File_Input* nameField;
    // The chooser's own handling of its name field, which this one wraps.
    void (*chooserCallback)(Fl_Widget*, void*);
    void* chooserData;
    // The folder that a relative name in the field means, and the folder the chooser showed
    // after it was last handed a name: a change from that is the user's own move.
    std::string base;
    std::string handedFolder;
    // Where the last answer of any kind was, and the last save's.
    Place asked, saved;
    std::string workingFolder;
};
