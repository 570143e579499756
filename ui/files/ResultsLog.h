// The results log: "Log.txt" beside the executable, rewritten with the results box's whole text
// (through WriteWholeFile of platform/FileStream.h) at every change of the box.
#pragma once

#include <string>

namespace korvex {

// The executable's folder (up to and including its last "/") followed by "Log.txt".
std::string LogFileName(const std::string& executable_path);

}  // namespace korvex
