// Reading the values of command-line options, each checked whole.
#pragma once

#include <string>
#include <vector>

// A decimal whole number from low to high, with no sign or anything after it.
bool ParseWholeNumber(const std::string& text, int low, int high, int* value);

// The largest side of a picture either program draws: a 16384 x 16384 picture's pixels
// already take 768 MB.
constexpr int kMaxPictureSide = 16384;

// A picture size "WxH", each side from 1 to kMaxPictureSide.
bool ParsePictureSize(const std::string& text, int* width, int* height);

// ": " and what the system's error says, for the end of a message about a failed call; ""
// for 0.
std::string BecauseOf(int error);

// A number as %g writes it: 30 as "30".
std::string FormatNumber(double number);

// Words joined as a list is said: "a", "a or b", "a, b or c".
std::string SaidAsList(const std::vector<std::string>& words);

// Whether text holds a control character (C0, DEL, or C1 as UTF-8 writes it), a newline
// among them, which no output's name may hold: an OBJ names its .mtl on a line of its own,
// and a name that breaks over lines breaks what reads it.
bool HoldsControlCharacter(const std::string& text);
extern const char kControlCharacterRule[];

// A file as a command names it: by the file that the end of any chain of links names,
// whether it exists or not, and by its device and inode when it exists, so that two names of
// one file (links, dangling or not, and hard links) are known for one.
class NamedFile {
  public:
    explicit NamedFile(const std::string& path);
    bool operator==(const NamedFile& other) const;

    const std::string& Name() const { return name; }
    // Whether it exists with this device and inode.
    bool Is(unsigned long long device, unsigned long long inode) const {
        return exists && this->device == device && this->inode == inode;
    }

  private:
    std::string name;  // absolute, through the real folder when it exists
    bool exists = false;
    unsigned long long device = 0, inode = 0;
};
