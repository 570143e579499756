// Folders by name: whether a name denotes one (or anything at all), making one with its missing
// parents and the names of the folders inside one.
#pragma once

#include <string>
#include <vector>

namespace korvex {

// True when the name denotes a folder (a link to one included).
bool IsFolder(const std::string& name);

// True when the name denotes anything that exists, a folder or not (a link to one included; a
// link to nothing is not).
bool NameExists(const std::string& name);

// Creates the folder and every missing folder on the way to it (each with mode 0777 less the
// umask on POSIX). True when the name denotes a folder afterwards; false, with LastSystemError()
// set, when a step fails, a part of the way is not a folder (kNotFolder) or the name is empty
// (kNotFound).
bool CreateFolders(const std::string& path);

// The names of the folder's subfolders (links to folders too), without the hidden ones (whose
// names start with "."), in the folder's own order; none when the folder can't be read.
std::vector<std::string> ListSubfolders(const std::string& path);

}  // namespace korvex
