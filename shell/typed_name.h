// What a name typed into a file chooser means, as a person reads it: a path in the folder
// the chooser shows, in the home folder, or the path itself.
#pragma once

#include <string>

// The absolute path that name means: itself when it starts with "/", in home after "~/"
// (or home itself for "~"), otherwise in folder. Its "." and ".." steps are taken (".." at
// the root stays there), repeated slashes read as one, and a trailing slash is kept. An empty
// name means nothing and stays empty.
std::string ResolveTypedName(const std::string& name, const std::string& folder,
                             const std::string& home);

// path when it is a folder, else the nearest folder above it that exists: "/" at the last.
std::string NearestExistingFolder(std::string path);
