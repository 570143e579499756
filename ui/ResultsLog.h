// The results log: "Log.txt" beside the executable, rewritten with the results box's whole text
// at every change of the box.
#pragma once

#include <string>

namespace korvex {

// The executable's folder (up to and including its last "/") followed by "Log.txt".
std::string LogFileName(const std::string& executable_path);

// Replaces the file's content by the text. Raises EFCreateError when the file can't be created
// or emptied, and EWriteError "Stream write error" when fewer bytes than the text holds were
// written; the file is closed on every path.
void WriteLog(const std::string& file_name, const std::string& text);

}  // namespace korvex
