// Saving over a file without ever leaving it half written: a save writes to a file of no
// name beside the target, which is given a name of its own once all of it is on disk and
// then, at once, the target's. A program ended at any moment leaves the target either as it
// was or whole and new; only one killed (SIGKILL) in the few instructions between those two
// names leaves a whole file named ".saving-" and a number beside the target, and the next
// save of that name removes it. Where the file system has no unnamed files, a named
// temporary serves, which the program removes when a signal ends it (SIGINT, SIGTERM,
// SIGHUP, SIGPIPE), and the next save of that name removes when a kill left it.
// Where a new file would break what writing in place keeps (the target's other hard links,
// its owner, a folder that takes no new file) or cannot stand in for it (a device), the
// target is written in place instead, from memory once the save is finished.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "files/copy_beside.h"
#include "files/save_result.h"

// A save under way; one that ends unfinished, however it ends, is abandoned.
struct Replacement {
    Replacement() = default;
    Replacement(Replacement&& other) noexcept;
    Replacement& operator=(Replacement&& other) noexcept;
    ~Replacement();

    FILE* file = nullptr;  // null when the save could not begin
    int error = 0;         // and then why
    std::string target;
    enum class Way { InPlace, Unnamed, Named } way = Way::InPlace;
    int folder = -1;        // the target's folder, open while a new file is saved there
    std::string temporary;  // the new file's name in that folder, once it has one
    // The copies of the target's old contents that saves cut short left beside it, and the
    // name for the copy an in-place save keeps while it writes: found as the save begins, so
    // that nothing is allocated once the saves are being made.
    CopiesBeside copies;
    int inPlace = -1;  // the target itself, when it is written in place
    // What an in-place save holds until it is finished, the target untouched before; in a
    // place of its own, where the file in memory keeps writing however the save is moved.
    struct Held {
        char* bytes = nullptr;
        size_t size = 0;
    };
    std::unique_ptr<Held> held;
};

// Opens what a save to path writes to ("w" or "wb"). It refuses what opening path for
// writing would refuse, and a named pipe: the file is then null and error says why.
Replacement BeginReplacement(const char* path, const char* mode);

// Flushes and closes the file and puts it in the target's place; a save that could not begin
// fails with the reason it could not. A failure leaves the target as it was and no temporary
// behind, unless it came after the target had begun to be written in place (a write refused
// by the disk itself, past the room an in-place save reserves for all it holds, so that a
// full disk fails it before any old byte is changed). A write error the file holds fails it.
SaveResult FinishReplacement(Replacement& replacement);

// Finishes saves that belong together, such as a file and another it names: each new file is
// made whole beside its target, then the in-place ones are written, and only when all of
// that succeeded do the new files take their targets' places. A failure in a step before
// that leaves every target as it was, and the result names the one whose save failed.
SaveResult FinishReplacements(std::initializer_list<Replacement*> saves);

// Says on standard error that the file of a kind ("ray file") at path could not be saved,
// and why, as the result tells: the reason, and where the old file's contents are when the
// save had changed it.
void SayNotSaved(const char* kind, const std::string& path, const SaveResult& result);

// Closes a save that is not to be finished: the file written so far goes, and the target
// stays as it was.
void AbandonReplacement(Replacement& replacement);

// Whether a save to path can begin (its folder is there and takes it), found by beginning
// one and abandoning it: nothing is left and the target stays as it was.
SaveResult SaveCanBegin(const std::string& path);
// Saves bytes as the whole file at path; where they could not all be written, any earlier
// file there stays intact.
SaveResult ReplaceFileWith(const char* path, const std::vector<unsigned char>& bytes);

// The file a save to path really means: the end of any chain of links, which need not exist
// yet (a dangling link makes the file it names, as an in-place open does).
std::string FinalTarget(std::string path);
