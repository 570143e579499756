// Guards the test file: a temp file name that denotes the test file itself (the same name, a
// link to it, or another spelling of its path) would have the copy and write phases empty and
// overwrite it.
#pragma once

#include <string>

namespace korvex {

// Raises EFCreateError naming both files when the temp file is the test file; touches neither.
void RefuseTempFileThatIsTestFile(const std::string& test_file_name,
                                  const std::string& temp_file_name);

}  // namespace korvex
