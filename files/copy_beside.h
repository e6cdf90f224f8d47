// The copy of a file's old contents that a save writing it in place keeps beside it
// ("pose.bmp.before-save") until the new are all written and synced, so that a kill in that
// time leaves the old whole. Each copy is marked as this program's, with the file it is of
// and what the save wrote over it: a file of that name that is not marked so is the user's,
// and is never removed, replaced or taken for a copy; and a copy a save left once it was
// finished (a kill before its removal) is told from one whose save was cut short.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

// What a file's copies beside it are, by name in its folder ("" for none).
struct CopiesBeside {
    std::string left;   // a save cut short left it: the file's last whole contents
    std::string stale;  // a save that finished left it: the file holds what that save wrote
    std::string free;   // the first name that a new copy may take
};

// The names a copy of target (a name in folder) may take, first to last: NAME.before-save,
// then NAME.before-save.2 to .9 where a user's files hold those.
std::string CopyName(const std::string& target, int choice);
constexpr int kCopyNameChoices = 9;

// Looks beside target (a name in folder, of the file whose device and inode are given, open
// as descriptor, or -1) for copies of it that this program made.
CopiesBeside LookBeside(int folder, const std::string& target, dev_t device, ino_t inode,
                        int descriptor);

// What identifies the new contents a save writes: their size and a hash of their bytes.
struct Contents {
    uint64_t size = 0;
    uint64_t hash = 0;
};
Contents ContentsOf(const char* bytes, size_t size);

// Makes the copy of the file open as target (described by info) under name in folder, whole
// and synced, with its permissions, marked as a copy of it before new was written; false,
// with nothing left, where it cannot be made (a folder that takes no new file).
bool KeepOldContents(int target, const struct stat& info, int folder, const std::string& name,
                     const Contents& next);

// Removes a copy of this program's beside target, and says so where a save left it: "cut
// short" (left) or "that finished" (stale). It allocates nothing but for its note.
void RemoveCopyBeside(int folder, const std::string& name, const std::string& target,
                      const char* leftBy);

// The path of the copy of the file at path that holds its last whole contents, or "".
std::string LastWholeCopyOf(const std::string& path);
