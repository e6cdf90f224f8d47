// Names typed into a file chooser, read as paths: relative, absolute, home and parent steps.
#include <gtest/gtest.h>

#include "shell/typed_name.h"

namespace {

TEST(TypedName, MeansWhatAPersonReads) {
    struct Case {
        const char* name;
        const char* means;
    };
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
    EXPECT_EQ(ResolveTypedName("x.bmp", "/w/here/", "/"), "/w/here/x.bmp");
    EXPECT_EQ(ResolveTypedName("x.bmp", "/", "/"), "/x.bmp");
    EXPECT_EQ(ResolveTypedName("~/x.bmp", "/", "/"), "/x.bmp");
}

TEST(TypedName, FolderOfAPath) {
    EXPECT_EQ(FolderOf("/w/here/first.bmp"), "/w/here");
    EXPECT_EQ(FolderOf("/w/here/"), "/w/here");
    EXPECT_EQ(FolderOf("/first.bmp"), "/");
    EXPECT_EQ(FolderOf("/"), "/");
    EXPECT_EQ(FolderOf("first.bmp"), ".");
}

}  // namespace
