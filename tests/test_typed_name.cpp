// Names typed into a file chooser, read as paths: relative, absolute, home and parent steps;
// and the folder a chooser falls back on when its own is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>

#include "files/path_text.h"
#include "shell/typed_name.h"
#include "tests/test_files.h"

namespace {

// Each name is resolved with /w/here as the current folder and /home/ann as home. Where the text
// can only mean a folder, as with "..", "." or a trailing slash, the result keeps a final slash,
// so ".." gives /w/ and not /w.
TEST(TypedName, MeansWhatAPersonReads) {
    struct Case {
        const char* name;
        const char* means;
    };
    // Parent steps stop at the root: four of them from the two-level /w/here still give /up.ray. A
    // tilde means home only when it stands alone or before a slash, so ~ann.pos is an ordinary
    // name. An empty name stays empty and does not become the folder.
    const Case cases[] = {
        {"first.bmp", "/w/here/first.bmp"},
        {"sub/pose.pos", "/w/here/sub/pose.pos"},
        {"sub/", "/w/here/sub/"},
        {"/tmp/fresh/data/home.pos", "/tmp/fresh/data/home.pos"},
        {"../name.ray", "/w/name.ray"},
        {"../../../../up.ray", "/up.ray"},
        {"./a//b/./c.bmp", "/w/here/a/b/c.bmp"},
        {"..", "/w/"},
        {".", "/w/here/"},
        {"/", "/"},
        {"//", "/"},
        {"/..", "/"},
        {"~/name.pos", "/home/ann/name.pos"},
        {"~", "/home/ann/"},
        {"~ann.pos", "/w/here/~ann.pos"},
        {"a~/b$c.pos", "/w/here/a~/b$c.pos"},
        {".hidden", "/w/here/.hidden"},
        {"...", "/w/here/..."},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveTypedName(c.name, "/w/here", "/home/ann"), c.means) << c.name;
    }
    // A folder that already ends in a slash, the root included, must not give a doubled one.
    EXPECT_EQ(ResolveTypedName("x.bmp", "/w/here/", "/"), "/w/here/x.bmp");
    EXPECT_EQ(ResolveTypedName("x.bmp", "/", "/"), "/x.bmp");
    EXPECT_EQ(ResolveTypedName("~/x.bmp", "/", "/"), "/x.bmp");
}

// The same path is asked for while the tree under it shrinks, so each answer must be one level
// higher than the last.
TEST(TypedName, TheNearestFolderThatStillExists) {
    // A chooser's last folder, gone one, two and three levels deep, and all of it gone
    // from the root down.
    std::string kept = TestFilePath("kept");
    // Leftovers of an interrupted run would spoil the first answers; removing a folder that is not
    // there is no error.
    std::filesystem::remove_all(kept);
    std::filesystem::create_directories(kept + "/one/two/three");
    EXPECT_EQ(NearestExistingFolder(kept + "/one/two/three"), kept + "/one/two/three");
    std::filesystem::remove_all(kept + "/one/two/three");
    EXPECT_EQ(NearestExistingFolder(kept + "/one/two/three"), kept + "/one/two");
    std::filesystem::remove_all(kept + "/one/two");
    EXPECT_EQ(NearestExistingFolder(kept + "/one/two/three"), kept + "/one");
    std::filesystem::remove_all(kept + "/one");
    EXPECT_EQ(NearestExistingFolder(kept + "/one/two/three"), kept);
    // With no part of the path present the climb ends at the root, which is its own answer.
    EXPECT_EQ(NearestExistingFolder("/no-such-folder/nor/this"), "/");
    EXPECT_EQ(NearestExistingFolder("/"), "/");
    // A file is no folder: the one that holds it is.
    std::string file = kept + "/file";
    // The unnamed stream closes at the end of this statement, so the file is on disk before the
    // next check.
    std::ofstream(file) << "x";
    EXPECT_EQ(NearestExistingFolder(file), kept);
    // Neither file/under nor file is a folder, so the climb takes two steps.
    EXPECT_EQ(NearestExistingFolder(file + "/under"), kept);
    std::filesystem::remove_all(kept);
}

// What a path's text says, for each way a path can end.
TEST(PathText, FolderAndNameOfAPath) {
    // In each row folderPart and name joined give back the path exactly, while folder is a usable
    // folder: "." where the path has no slash, and without the final slash unless it is the root.
    struct Case {
        const char* path;
        const char* folder;      // FolderOf
        const char* folderPart;  // FolderPartOf
        const char* name;        // LastNameOf
    };
    for (const Case& c : std::initializer_list<Case>{
             {"/w/here/first.bmp", "/w/here", "/w/here/", "first.bmp"},
             {"/w/here/", "/w/here", "/w/here/", ""},
             {"/first.bmp", "/", "/", "first.bmp"},
             {"/", "/", "/", ""},
             {"first.bmp", ".", "", "first.bmp"},
             {"a/b", "a", "a/", "b"},
             {"", ".", "", ""},
         }) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FolderOf(c.path), c.folder);
        EXPECT_EQ(FolderPartOf(c.path), c.folderPart);
        // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(LastNameOf(c.path), c.name);
    }
}

TEST(PathText, EndingsOfTheLastName) {
    EXPECT_TRUE(NameEndsWithIgnoringCase("pose.glb", ".glb"));
    EXPECT_TRUE(NameEndsWithIgnoringCase("a/POSE.GLB", ".glb"));
    EXPECT_TRUE(NameEndsWithIgnoringCase("x.glb", ".glb"));
    // The last name needs something before the ending, so a bare .glb fails, in a folder or not,
    // and a.glb/ fails because its last name is empty.
    EXPECT_FALSE(NameEndsWithIgnoringCase(".glb", ".glb"));
    EXPECT_FALSE(NameEndsWithIgnoringCase("./.glb", ".glb"));
    EXPECT_FALSE(NameEndsWithIgnoringCase("a.glb/", ".glb"));
    EXPECT_FALSE(NameEndsWithIgnoringCase("a.gltf", ".glb"));
    // The plain text checks heed case and let the ending be the whole text.
    EXPECT_TRUE(EndsWith("name.png", ".png"));
    EXPECT_TRUE(EndsWith("png", "png"));
    EXPECT_FALSE(EndsWith("png", ".png"));
    EXPECT_FALSE(EndsWith("name.PNG", ".png"));
    EXPECT_TRUE(StartsWith("/w/here", "/w/"));
    EXPECT_TRUE(StartsWith("/w", ""));
    EXPECT_FALSE(StartsWith("/w", "/w/"));
}

}  // namespace
