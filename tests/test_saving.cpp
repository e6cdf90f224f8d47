// Saves that fail lose nothing: on a full or read-only file system every save reports
// failure, the file that was there stays as it was, and no half-written file is left. And a
// save keeps what writing in place keeps: permissions, owner, links, devices.
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "drawing/ray_file.h"
#include "files/bitmap_file.h"
#include "files/copy_beside.h"
#include "files/path_text.h"
#include "files/position_file.h"
#include "files/process_signals.h"
#include "files/replace_file.h"
#include "tests/test_files.h"

// What a save does when it comes to rename its whole file over the target: renames it, or,
// as a kill that lands there would, ends the process, or says so on waiting and waits to be
// killed holding it.
enum class AtRename { Rename, End, Wait };
AtRename atRename = AtRename::Rename;
int waitingSaid = -1;

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    if (atRename == AtRename::End) {
        _exit(9);
    }
    if (atRename == AtRename::Wait) {
        (void)!write(waitingSaid, "w", 1);
        for (;;) {
            pause();
        }
    }
    return int(syscall(SYS_renameat, fromFolder, from, toFolder, to));
}

// A file system without unnamed files, where saves fall back on named temporaries.
bool unnamedFilesRefused = false;

extern "C" int openat(int folder, const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if (unnamedFilesRefused && (flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return int(syscall(SYS_openat, folder, path, flags, mode));
}

// A disk that refuses writes past the first bytes of a file written in place, as a failing
// one does after its room was reserved; below 0, none is refused.
long long inPlaceBytesTaken = -1;

extern "C" ssize_t pwrite(int descriptor, const void* bytes, size_t count, off_t at) {
    if (inPlaceBytesTaken >= 0 && at + (long long)count > inPlaceBytesTaken) {
        if (at >= inPlaceBytesTaken) {
            errno = EIO;
            return -1;
        }
        count = size_t(inPlaceBytesTaken - at);
    }
    return syscall(SYS_pwrite64, descriptor, bytes, count, at);
}

namespace {

std::set<std::string> Listing(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            names.insert(entry->d_name);
        }
        closedir(dir);
    }
    return names;
}

SaveResult SaveRay(const std::string& path) {
    testing::internal::CaptureStderr();
    RayFileOpen ray(path.c_str());
    testing::internal::GetCapturedStderr();
    return ray.Finish();
}

SaveResult SaveBitmap(const std::string& path, int width = 4, int height = 4) {
    std::vector<unsigned char> pixels(3 * width * height, 77);
    return WriteBitmapFile(path.c_str(), width, height, pixels.data());
}

SaveResult SavePositions(const std::string& path, double value = 2.5) {
    CameraPlacement camera = {0.2f, 3.1415927f, -20, 0, {0, 0, 0}};
    return WritePositionFile(path.c_str(), camera, std::vector<double>(31, value));
}

// Each save the program makes, to the file called name in folder.
struct Saves {
    std::string folder;

    std::string Path(const char* name) const { return folder + "/" + name; }

    SaveResult Ray() const { return SaveRay(Path("scene.ray")); }
    SaveResult Bitmap(int width, int height) const {
        return SaveBitmap(Path("picture.bmp"), width, height);
    }
    SaveResult Positions(double value) const { return SavePositions(Path("pose.pos"), value); }
};

// A small file system of its own, mounted for the test (root only).
class SavingTest : public testing::Test {
  protected:
    void SetUp() override {
        folder = TestFilePath("mount");
        mkdir(folder.c_str(), 0755);
        if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=128k") != 0) {
            GTEST_SKIP() << "mounting a tmpfs needs root";
        }
        mounted = true;
        saves.folder = folder;
        ASSERT_TRUE(saves.Ray());
        ASSERT_TRUE(saves.Bitmap(4, 4));
        ASSERT_TRUE(saves.Positions(1.5));
        for (const char* name : {"scene.ray", "picture.bmp", "pose.pos"}) {
            before.push_back(ReadWholeFile(saves.Path(name)));
        }
        listing = Listing(folder);
    }

    void TearDown() override {
        if (mounted) {
            umount(folder.c_str());
        }
        rmdir(folder.c_str());
    }

    void ExpectNothingLost() {
        const char* names[] = {"scene.ray", "picture.bmp", "pose.pos"};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(ReadWholeFile(saves.Path(names[i])), before[i]) << names[i];
        }
    }

    std::string folder;
    bool mounted = false;
    Saves saves;
    std::vector<std::string> before;
    std::set<std::string> listing;
};

TEST_F(SavingTest, FullFileSystemFailsEverySaveAndKeepsTheEarlierFiles) {
    {
        std::ofstream filler(folder + "/filler", std::ios::binary);
        std::string block(4096, 'x');
        while (filler.write(block.data(), block.size())) {
        }
    }
    listing.insert("filler");
    EXPECT_FALSE(saves.Bitmap(340, 296));
    EXPECT_FALSE(saves.Positions(2.5));
    EXPECT_FALSE(saves.Ray());
    ExpectNothingLost();
    EXPECT_EQ(Listing(folder), listing) << "no temporary file is left";
}

TEST_F(SavingTest, PictureTooLargeForTheSpaceLeftKeepsTheEarlierPicture) {
    EXPECT_FALSE(saves.Bitmap(340, 296)) << "301974 bytes do not fit in 128 KiB";
    ExpectNothingLost();
    EXPECT_EQ(Listing(folder), listing);
    EXPECT_TRUE(saves.Bitmap(100, 100)) << "a picture that fits replaces it";
    EXPECT_EQ(ReadWholeFile(saves.Path("picture.bmp")).size(), 54u + 100 * 300);
}

TEST_F(SavingTest, AnInPlaceSaveThatDoesNotFitLeavesTheOldFileWhole) {
    // A file with a second name is written in place; the room for all of it is reserved
    // before an old byte changes, so that the full disk fails the save and nothing is cut.
    std::string other = folder + "/other.bmp";
    ASSERT_EQ(link(saves.Path("picture.bmp").c_str(), other.c_str()), 0);
    listing.insert("other.bmp");
    SaveResult tooLarge = saves.Bitmap(340, 296);
    EXPECT_FALSE(tooLarge) << "301974 bytes do not fit in 128 KiB";
    EXPECT_EQ(tooLarge.error, ENOSPC);
    EXPECT_EQ(tooLarge.failed, saves.Path("picture.bmp"));
    EXPECT_FALSE(tooLarge.changedTarget);
    ExpectNothingLost();
    EXPECT_EQ(ReadWholeFile(other), before[1]);
    EXPECT_EQ(Listing(folder), listing);
    // A disk that fails the write itself, past the room reserved: the save fails and says
    // that the old file could not be kept.
    inPlaceBytesTaken = 20;
    SaveResult cutShort = saves.Bitmap(10, 10);
    inPlaceBytesTaken = -1;
    EXPECT_FALSE(cutShort);
    EXPECT_TRUE(cutShort.changedTarget);
    // The first 20 bytes are the new picture's, its width among them, over the old file.
    std::string cut = ReadWholeFile(other);
    EXPECT_EQ(cut.size(), before[1].size());
    EXPECT_EQ(LittleEndian32(cut, 18) & 0xffff, 10u);
    EXPECT_NE(ReadWholeFile(other), before[1]);
    SaveResult saved = saves.Positions(3);
    EXPECT_TRUE(saved);
    EXPECT_EQ(saved.error, 0);
    EXPECT_EQ(saved.failed, "");
    EXPECT_FALSE(saved.changedTarget) << "a save that succeeds says nothing was lost";
    // One that fits is written in place, seen through both names.
    EXPECT_TRUE(saves.Bitmap(100, 100));
    EXPECT_EQ(ReadWholeFile(other).size(), 54u + 100 * 300);
}

TEST_F(SavingTest, ReadOnlyFolderFailsEverySave) {
    ASSERT_EQ(mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=128k"), 0);
    EXPECT_FALSE(saves.Bitmap(2, 2));
    EXPECT_FALSE(saves.Positions(2.5));
    EXPECT_FALSE(saves.Ray());
    ExpectNothingLost();
    EXPECT_EQ(Listing(folder), listing);
}

TEST(Saving, SaveKeepsTheFilesModeAndWritesThroughALink) {
    Saves saves{TestFilePath("folder")};
    mkdir(saves.folder.c_str(), 0755);
    ASSERT_TRUE(saves.Positions(1));
    std::string pose = saves.Path("pose.pos");
    chmod(pose.c_str(), 0640);
    std::string link = saves.Path("link.pos");
    unlink(link.c_str());
    ASSERT_EQ(symlink(pose.c_str(), link.c_str()), 0);

    CameraPlacement camera = {1, 2, 3, 4, {5, 6, 7}};
    ASSERT_TRUE(WritePositionFile(link.c_str(), camera, {9}));
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
    ASSERT_EQ(stat(pose.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadWholeFile(pose),
              "1.000000 2.000000 3.000000 4.000000 5.000000 6.000000 7.000000\n0 9.000000\n");
}

struct SaveKind {
    const char* name;
    std::function<bool(const std::string&)> save;
};

const SaveKind kSaveKinds[] = {
    {"ray file", [](const std::string& path) { return bool(SaveRay(path)); }},
    {"bitmap", [](const std::string& path) { return bool(SaveBitmap(path)); }},
    {"position file", [](const std::string& path) { return bool(SavePositions(path)); }},
};

// The names in folder that are not what it held, and the whole file each holds.
std::map<std::string, std::string> Leftovers(const std::string& folder,
                                             const std::set<std::string>& held) {
    std::map<std::string, std::string> left;
    for (const std::string& name : Listing(folder)) {
        if (!held.count(name)) {
            left[name] = ReadWholeFile(folder + "/" + name);
        }
    }
    return left;
}

TEST(Saving, WhatAKillBetweenTheTwoNamesLeftGoesWithTheNextSave) {
    // With unnamed files, and on a file system without them, where a named temporary is
    // made, written and renamed.
    for (bool unnamed : {true, false}) {
        unnamedFilesRefused = !unnamed;
        for (const SaveKind& kind : kSaveKinds) {
            SCOPED_TRACE(std::string(kind.name) + (unnamed ? "" : ", named temporaries"));
            std::string folder = TestFilePath(std::string("killed-") + kind.name);
            std::filesystem::remove_all(folder);
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
            std::string path = folder + "/target";
            ASSERT_TRUE(kind.save(path));
            const std::set<std::string> held = {".", "..", "target"};
            const std::string whole = ReadWholeFile(path);
            auto saveInChild = [&](AtRename at) {
                pid_t child = fork();
                if (child == 0) {
                    atRename = at;
                    _exit(kind.save(path) ? 0 : 1);
                }
                return child;
            };
            // Killed at the rename: the whole file stays beside the target under its own name.
            int status = 0;
            waitpid(saveInChild(AtRename::End), &status, 0);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9);
            auto left = Leftovers(folder, held);
            ASSERT_EQ(left.size(), 1u);
            EXPECT_EQ(left.begin()->first.substr(0, 8), ".saving-");
            EXPECT_TRUE(left.begin()->second == whole);
            // A save that is alive at its rename keeps its file while the next save of the name
            // goes through, and what the kill left goes.
            int said[2];
            ASSERT_EQ(pipe(said), 0);
            waitingSaid = said[1];
            pid_t waiting = saveInChild(AtRename::Wait);
            char word = 0;
            EXPECT_EQ(read(said[0], &word, 1), 1);
            close(said[0]);
            close(said[1]);
            EXPECT_TRUE(kind.save(path));
            left = Leftovers(folder, held);
            EXPECT_EQ(left.size(), 1u) << "the live save's file alone";
            kill(waiting, SIGKILL);
            waitpid(waiting, &status, 0);
            // Once its save was killed, the next save removes it too.
            EXPECT_TRUE(kind.save(path));
            left = Leftovers(folder, held);
            EXPECT_TRUE(left.empty()) << (left.empty() ? "" : left.begin()->first);
            EXPECT_TRUE(ReadWholeFile(path) == whole);
            std::filesystem::remove_all(folder);
        }
    }
    unnamedFilesRefused = false;
}

// The one owner of the signals: while a run notes interruptions, the first is noted and a
// save under way goes on to finish whole, after which the run ends by it; a second ends the
// process at once, and the named temporary of the save under way goes with it.
TEST(Saving, InterruptionsLeaveASaveWholeOrNothingOfIt) {
    unnamedFilesRefused = true;
    std::string folder = TestFilePath("interrupted");
    for (int signals : {1, 2}) {
        std::filesystem::remove_all(folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        std::string path = folder + "/target";
        pid_t child = fork();
        if (child == 0) {
            InterruptionsNoted noted;
            Replacement save = BeginReplacement(path.c_str(), "w");
            if (!save.file || save.way != Replacement::Way::Named) {
                _exit(3);
            }
            std::fputs("whole\n", save.file);
            for (int k = 0; k < signals; ++k) {
                raise(SIGINT);
            }
            if (Interruption() != SIGINT || !FinishReplacement(save)) {
                _exit(4);
            }
            EndIfInterrupted();
            _exit(5);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT)
            << signals << " signals: status " << status;
        std::set<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            left.insert(entry.path().filename());
        }
        EXPECT_EQ(left, signals == 1 ? std::set<std::string>{"target"} : std::set<std::string>{})
            << signals << " signals";
        if (signals == 1) {
            EXPECT_EQ(ReadWholeFile(path), "whole\n");
        }
    }
    std::filesystem::remove_all(folder);
    unnamedFilesRefused = false;
}

TEST(Saving, AnyPathTheSystemTakesCanBeSavedTo) {
    // Folders of 200 bytes a name, 4084 bytes in all, and names of 2 to 10 bytes in them: whole
    // paths of 4087 to 4095 bytes, the longest the system takes. A temporary beside one, of a
    // longer name, must not make a longer path.
    std::string folder = TestFilePath("deep");
    std::filesystem::remove_all(folder);
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    while (folder.size() < 4084 - 201) {
        folder += "/" + std::string(200, 'd');
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0) << folder.size();
    }
    std::string deepest = folder + "/" + std::string(4084 - folder.size() - 1, 'e');
    ASSERT_EQ(mkdir(deepest.c_str(), 0755), 0);
    ASSERT_EQ(deepest.size(), 4084u);
    for (size_t length = 4087; length <= 4095; ++length) {
        std::string path = deepest + "/" + std::string(length - deepest.size() - 1, 'f');
        ASSERT_EQ(path.size(), length);
        for (const SaveKind& kind : kSaveKinds) {
            EXPECT_TRUE(kind.save(path)) << kind.name << " at " << length << " bytes";
            EXPECT_EQ(access(path.c_str(), F_OK), 0);
            unlink(path.c_str());
        }
    }
    EXPECT_EQ(Listing(deepest).size(), 2u) << "nothing is left beside the files";
    std::filesystem::remove_all(TestFilePath("deep"));
}

const std::string kOldText = "what was there before\n";

struct User {
    uid_t uid;
    gid_t gid;
};

User Nobody() {
    const passwd* entry = getpwnam("nobody");
    return entry ? User{entry->pw_uid, entry->pw_gid} : User{65534, 65534};
}

// Runs save in a child process, as nobody when asked and this process is root, and gives up
// on it after a few seconds, so that a save that waits shows as a failure.
bool SaveInChild(const std::function<bool()>& save, bool asNobody) {
    pid_t child = fork();
    if (child == 0) {
        alarm(5);
        User nobody = Nobody();
        if (asNobody && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setgid(nobody.gid) != 0 || setuid(nobody.uid) != 0)) {
            _exit(3);
        }
        _exit(save() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "the save was stopped after waiting";
    EXPECT_NE(WEXITSTATUS(status), 3) << "could not become nobody";
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct Placed {
    ino_t inode;
    uid_t uid;
    gid_t gid;
    mode_t mode;
};

Placed PlacedAt(const std::string& path) {
    struct stat info = {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return {info.st_ino, info.st_uid, info.st_gid, info.st_mode};
}

void WriteOld(const std::string& path, mode_t mode, User owner) {
    std::ofstream(path, std::ios::binary) << kOldText;
    chmod(path.c_str(), mode);
    if (geteuid() == 0) {
        EXPECT_EQ(chown(path.c_str(), owner.uid, owner.gid), 0);
    }
}

TEST(Saving, KeepsEveryBitOfTheModeWhetherItReplacesOrWritesInPlace) {
    // Set-user-id, set-group-id and sticky as well as every permission, each on its own and
    // all at once, by each kind of save, replacing the file and writing it in place (a file
    // with a second name).
    const mode_t modes[] = {04755, 02750, 01644, 07777, 0600, 0444, 0};
    for (const SaveKind& kind : kSaveKinds) {
        for (bool inPlace : {false, true}) {
            for (mode_t mode : modes) {
                SCOPED_TRACE(std::string(kind.name) + (inPlace ? ", in place" : ", replaced") +
                             ", mode 0" + std::to_string(mode >> 9 & 7) +
                             std::to_string(mode >> 6 & 7) + std::to_string(mode >> 3 & 7) +
                             std::to_string(mode & 7));
                std::string path = TestFilePath("mode"), other = TestFilePath("mode-link");
                std::remove(path.c_str());
                std::remove(other.c_str());
                std::ofstream(path) << kOldText;
                ASSERT_EQ(chmod(path.c_str(), mode), 0);
                if (inPlace) {
                    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
                }
                ino_t inode = PlacedAt(path).inode;
                // A mode without the owner's write is refused to anyone but root.
                bool writable = geteuid() == 0 || (mode & 0200);
                EXPECT_EQ(kind.save(path), writable);
                Placed placed = PlacedAt(path);
                // The system clears set-user-id and set-group-id when anyone but root writes
                // to a file: a save in place by a user keeps the rest.
                mode_t kept = inPlace && geteuid() != 0 ? mode & ~mode_t(06000) : mode;
                EXPECT_EQ(placed.mode & 07777, kept);
                EXPECT_EQ(placed.inode == inode, inPlace || !writable);
                if (writable) {
                    EXPECT_NE(ReadWholeFile(path), kOldText);
                }
                chmod(path.c_str(), 0644);
                std::remove(path.c_str());
                std::remove(other.c_str());
            }
        }
    }
}

// Where a save goes, how it must end, and what must hold of the folder afterwards. Each
// case is tried with each of the three saves.
struct InPlaceCase {
    const char* name;
    bool asNobody;
    bool needsRoot;
    // Makes what the folder holds before the save and gives the path saved to.
    std::function<std::string(const std::string& folder)> prepare;
    bool saves;
    // Checks the folder after the save; written is what the save writes to a new file.
    std::function<void(const std::string& folder, const std::string& written)> check;
};

TEST(Saving, KeepsWhatWritingInPlaceKeeps) {
    User me = geteuid() == 0 ? Nobody() : User{geteuid(), getegid()};
    const InPlaceCase cases[] = {
        {"a file its owner may not write is refused", true, false,
         [&](const std::string& folder) {
             WriteOld(folder + "/kept", 0444, me);
             return folder + "/kept";
         },
         false,
         [](const std::string& folder, const std::string&) {
             EXPECT_EQ(ReadWholeFile(folder + "/kept"), kOldText);
             EXPECT_EQ(PlacedAt(folder + "/kept").mode & 07777, 0444u);
             EXPECT_EQ(Listing(folder).size(), 3u) << "no temporary file is left";
         }},
        {"a writable file in a folder that takes no new file is written in place", true, false,
         [&](const std::string& folder) {
             WriteOld(folder + "/open", 0640, me);
             chmod(folder.c_str(), 0555);
             return folder + "/open";
         },
         true,
         [](const std::string& folder, const std::string& written) {
             EXPECT_EQ(ReadWholeFile(folder + "/open"), written);
             EXPECT_EQ(PlacedAt(folder + "/open").mode & 07777, 0640u);
         }},
        {"root keeps another user's file theirs", false, true,
         [&](const std::string& folder) {
             WriteOld(folder + "/theirs", 0600, Nobody());
             return folder + "/theirs";
         },
         true,
         [](const std::string& folder, const std::string& written) {
             EXPECT_EQ(ReadWholeFile(folder + "/theirs"), written);
             Placed placed = PlacedAt(folder + "/theirs");
             EXPECT_EQ(placed.uid, Nobody().uid);
             EXPECT_EQ(placed.gid, Nobody().gid);
             EXPECT_EQ(placed.mode & 07777, 0600u);
         }},
        {"every hard link sees the save", true, false,
         [&](const std::string& folder) {
             WriteOld(folder + "/one", 0644, me);
             EXPECT_EQ(link((folder + "/one").c_str(), (folder + "/other").c_str()), 0);
             return folder + "/one";
         },
         true,
         [](const std::string& folder, const std::string& written) {
             EXPECT_EQ(ReadWholeFile(folder + "/other"), written);
             EXPECT_EQ(PlacedAt(folder + "/one").inode, PlacedAt(folder + "/other").inode);
         }},
        {"a dangling link makes the file it names", true, false,
         [](const std::string& folder) {
             EXPECT_EQ(symlink("named", (folder + "/link").c_str()), 0);
             return folder + "/link";
         },
         true,
         [](const std::string& folder, const std::string& written) {
             struct stat info;
             ASSERT_EQ(lstat((folder + "/link").c_str(), &info), 0);
             EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
             EXPECT_EQ(ReadWholeFile(folder + "/named"), written);
         }},
        {"a name of 250 bytes saves", true, false,
         [](const std::string& folder) { return folder + "/" + std::string(250, 'n'); }, true,
         [](const std::string& folder, const std::string& written) {
             EXPECT_EQ(ReadWholeFile(folder + "/" + std::string(250, 'n')), written);
             EXPECT_EQ(Listing(folder).size(), 3u) << "no temporary file is left";
         }},
        {"a named pipe is refused without waiting", true, false,
         [](const std::string& folder) {
             EXPECT_EQ(mkfifo((folder + "/pipe").c_str(), 0666), 0);
             return folder + "/pipe";
         },
         false,
         [](const std::string& folder, const std::string&) {
             EXPECT_TRUE(S_ISFIFO(PlacedAt(folder + "/pipe").mode));
             EXPECT_EQ(Listing(folder).size(), 3u);
         }},
        {"the null device takes a save", true, false,
         [](const std::string&) { return std::string("/dev/null"); }, true,
         [](const std::string&, const std::string&) {
             EXPECT_TRUE(S_ISCHR(PlacedAt("/dev/null").mode));
         }},
        {"the full device fails a save", true, false,
         [](const std::string&) { return std::string("/dev/full"); }, false,
         [](const std::string&, const std::string&) {
             EXPECT_TRUE(S_ISCHR(PlacedAt("/dev/full").mode));
         }},
    };
    // The saves made as nobody need folders that nobody can reach, which the build's folder
    // of test files, below a checkout of any owner and mode, need not be: a folder of this
    // run's own in the system's, open to all.
    char made[] = "/tmp/zarvek-saving-XXXXXX";
    ASSERT_NE(mkdtemp(made), nullptr);
    const std::string reachable = made;
    ASSERT_EQ(chmod(made, 0755), 0);
    int run = 0;
    for (const SaveKind& kind : kSaveKinds) {
        std::string reference = TestFilePath(std::string("reference-") + kind.name);
        ASSERT_TRUE(kind.save(reference));
        std::string written = ReadWholeFile(reference);
        for (const InPlaceCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + kind.name);
            if (c.needsRoot && geteuid() != 0) {
                std::cout << "[  SKIPPED ] " << c.name << ", " << kind.name
                          << ": needs root, and this test is not run as root\n";
                continue;
            }
            std::string folder = reachable + "/in-place-" + std::to_string(run++);
            std::filesystem::remove_all(folder);
            ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
            if (geteuid() == 0) {
                ASSERT_EQ(chown(folder.c_str(), me.uid, me.gid), 0);
            }
            std::string target = c.prepare(folder);
            EXPECT_EQ(SaveInChild([&] { return kind.save(target); }, c.asNobody), c.saves);
            c.check(folder, written);
            chmod(folder.c_str(), 0755);
            std::filesystem::remove_all(folder);
        }
    }
    std::filesystem::remove_all(reachable);
}

// What lies beside a file before a save of it, and what the save leaves.
struct BesideCase {
    const char* name;
    // Makes the folder's files and gives the path saved to.
    std::function<std::string(const std::string& folder)> prepare;
    bool saves;
    std::set<std::string> after;  // the folder's names once saved, "." and ".." among them
    std::string said;             // on standard error, where the folder is FOLDER
};

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// A copy of the file at path as a save of it in place makes it, before next was written: a
// copy that a save cut short leaves where next is not what the file holds.
void CopyAsASaveDoes(const std::string& path, const std::string& next) {
    int file = open(path.c_str(), O_WRONLY);
    int folder = open(FolderPartOf(path).c_str(), O_RDONLY | O_DIRECTORY);
    struct stat info;
    ASSERT_EQ(fstat(file, &info), 0);
    ASSERT_TRUE(KeepOldContents(file, info, folder, CopyName(LastNameOf(path), 0),
                                ContentsOf(next.data(), next.size())));
    close(file);
    close(folder);
}

// A save removes, replaces or takes for the old contents only a copy it made: a file of the
// user's of a copy's name stays as it is, and the copy takes another name.
TEST(Saving, TakesOnlyItsOwnCopiesBesideAFile) {
    const std::string kNew = "new contents\n", kNotes = "the user's notes\n";
    // A target with a second name, which a save writes in place, keeping a copy beside it.
    auto linked = [](const std::string& folder, const std::string& name) {
        WriteText(folder + "/" + name, kOldText);
        EXPECT_EQ(link((folder + "/" + name).c_str(), (folder + "/other").c_str()), 0);
        return folder + "/" + name;
    };
    auto noted = [](const std::string& how) {
        return "Note: FOLDER/pic.before-save, the contents FOLDER/pic had before a save that " +
               how + ", is removed now that FOLDER/pic is saved whole\n";
    };
    const BesideCase cases[] = {
        {"a user's NAME.before-save stays on a save that replaces NAME",
         [&](const std::string& folder) {
             WriteText(folder + "/pic", kOldText);
             WriteText(folder + "/pic.before-save", kNotes);
             return folder + "/pic";
         },
         true,
         {".", "..", "pic", "pic.before-save"},
         ""},
        {"and on the first save of NAME",
         [&](const std::string& folder) {
             WriteText(folder + "/pic.before-save", kNotes);
             return folder + "/pic";
         },
         true,
         {".", "..", "pic", "pic.before-save"},
         ""},
        {"and is not taken for the old contents of a file written in place",
         [&](const std::string& folder) {
             WriteText(folder + "/pic.before-save", kNotes);
             return linked(folder, "pic");
         },
         true,
         {".", "..", "pic", "other", "pic.before-save"},
         ""},
        {"nor is a user's NAME.before-save.part",
         [&](const std::string& folder) {
             WriteText(folder + "/pic.before-save.part", kNotes);
             return linked(folder, "pic");
         },
         true,
         {".", "..", "pic", "other", "pic.before-save.part"},
         ""},
        {"nor a link of that name",
         [&](const std::string& folder) {
             EXPECT_EQ(symlink("pic", (folder + "/pic.before-save").c_str()), 0);
             return linked(folder, "pic");
         },
         true,
         {".", "..", "pic", "other", "pic.before-save"},
         ""},
        {"a copy a save cut short left is the last whole contents until this save is whole",
         [&](const std::string& folder) {
             std::string pic = linked(folder, "pic");
             CopyAsASaveDoes(pic, "what the cut save wrote\n");
             return pic;
         },
         true,
         {".", "..", "pic", "other"},
         noted("was cut short")},
        {"a copy a save left once it was whole goes, and a copy of what the file holds is made",
         [&](const std::string& folder) {
             std::string pic = linked(folder, "pic");
             CopyAsASaveDoes(pic, kOldText);
             return pic;
         },
         true,
         {".", "..", "pic", "other"},
         noted("finished")},
        // A name and ".before-save.part" fill a name's 255 bytes at 238.
        {"a file written in place whose copy's name fits saves",
         [&](const std::string& folder) { return linked(folder, std::string(238, 'n')); },
         true,
         {".", "..", std::string(238, 'n'), "other"},
         ""},
        {"one whose copy's name would be too long is refused",
         [&](const std::string& folder) { return linked(folder, std::string(239, 'n')); },
         false,
         {".", "..", std::string(239, 'n'), "other"},
         ""},
    };
    for (const BesideCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string folder = TestFilePath("beside");
        std::filesystem::remove_all(folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        std::string target = c.prepare(folder);
        std::string copyBefore = ReadWholeFile(folder + "/pic.before-save");
        testing::internal::CaptureStderr();
        SaveResult saved =
            ReplaceFileWith(target.c_str(), std::vector<unsigned char>(kNew.begin(), kNew.end()));
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(bool(saved), c.saves);
        EXPECT_EQ(ReadWholeFile(target), c.saves ? kNew : kOldText);
        EXPECT_EQ(Listing(folder), c.after);
        for (size_t at; (at = said.find(folder)) != std::string::npos;) {
            said.replace(at, folder.size(), "FOLDER");
        }
        EXPECT_EQ(said, c.said);
        if (c.after.count("pic.before-save") && copyBefore == kNotes) {
            EXPECT_EQ(ReadWholeFile(folder + "/pic.before-save"), kNotes) << "the user's file";
        }
        if (!c.saves) {
            EXPECT_EQ(saved.error, ENAMETOOLONG);
        }
        std::filesystem::remove_all(folder);
    }
}

}  // namespace
