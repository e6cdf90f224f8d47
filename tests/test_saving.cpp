// Saves that fail lose nothing: on a full or read-only file system every save reports
// failure, the file that was there stays as it was, and no half-written file is left.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "drawing/ray_file.h"
#include "files/bitmap_file.h"
#include "files/position_file.h"
#include "tests/test_files.h"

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

// Each save the program makes, to the file called name in folder.
struct Saves {
    std::string folder;

    std::string Path(const char* name) const { return folder + "/" + name; }

    bool Ray() const {
        testing::internal::CaptureStderr();
        bool begun = BeginRayFile(Path("scene.ray").c_str());
        testing::internal::GetCapturedStderr();
        return EndRayFile() && begun;
    }
    bool Bitmap(int width, int height) const {
        std::vector<unsigned char> pixels(3 * width * height, 77);
        return WriteBitmapFile(Path("picture.bmp").c_str(), width, height, pixels.data());
    }
    bool Positions(double value) const {
        CameraNumbers camera = {0.2f, 3.1415927f, -20, 0, 0, 0, 0};
        return WritePositionFile(Path("pose.pos").c_str(), camera, std::vector<double>(31, value));
    }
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

    CameraNumbers camera = {1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(WritePositionFile(link.c_str(), camera, {9}));
    struct stat info;
    ASSERT_EQ(lstat(link.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link stays a link";
    ASSERT_EQ(stat(pose.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    EXPECT_EQ(ReadWholeFile(pose),
              "1.000000 2.000000 3.000000 4.000000 5.000000 6.000000 7.000000\n0 9.000000\n");
}

}  // namespace
