// What a path's text says, the file system not asked: the folder it is in, the name it ends
// in, how that name ends. Every part of the system reads paths through these, so that
// "the folder of a path" means one thing wherever it is asked.
#pragma once

#include <string>

// The path up to and with its last slash, or "" for a bare name: "a/b.png" gives "a/",
// "/b.png" gives "/", "b.png" gives "". It and LastNameOf together are the path again.
std::string FolderPartOf(const std::string& path);

// The folder the path's last name is in, as a path of its own, with no slash at its end but
// for the root: "/w/here/b.png" and "/w/here/" give "/w/here", "/b.png" gives "/", "b.png"
// gives ".".
std::string FolderOf(const std::string& path);

// The name after the last slash, "" when the path ends in one; a pointer into path itself,
// so that a save can take it between two renames without an allocation that could fail.
const char* LastNameOf(const std::string& path);

// The length of the control character at text[at] (a C0 control or DEL, or a C1 control as
// UTF-8 writes it), or 0 where none begins there.
size_t ControlCharacterAt(const std::string& text, size_t at);

// A name as a message shows it: each byte of a control character as \xHH, so that a name a
// user's file holds cannot act on the terminal the message goes to.
std::string ShownName(const std::string& name);

bool StartsWith(const std::string& text, const std::string& start);
bool EndsWith(const std::string& text, const std::string& end);

// Whether the path's last name is longer than ending and ends with it, in either case:
// "pose.glb" and "POSE.GLB", not ".glb" nor "./.glb".
bool NameEndsWithIgnoringCase(const std::string& path, const std::string& ending);
