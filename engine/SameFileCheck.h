// Guards the test file: a temp file name that denotes the test file itself (the same name, a
// link to it, or another spelling of its path) would have the copy and write phases overwrite
// it. The names are compared before the first create; the creates make only new files
// (TFileStream::Create, Rewrite), and a copy pass compares the file it created with the test
// file it holds open, by their descriptors' identities.
#pragma once

#include <string>

#include "engine/Run.h"
#include "platform/files/SameFile.h"

namespace korvex {

// "It is the test file "<absolute name>", which is only read": why a name that denotes the test
// file is refused.
std::string IsTestFileText(const std::string& test_file_name);

// Raises EFCreateError naming both files when `name`, a file the program is to create (the temp
// file, the sweep chart), denotes the test file; touches neither, and doesn't look up `name` when
// the test file can't be looked up.
void RefuseTestFileName(const std::string& test_file_name, const std::string& name);

// Raises the same error when the temp file a copy pass just created (`created`) is the test
// file it holds open (`test_file`). An identity is only sure while its file is open: the inode of
// a removed file is soon another's.
void RefuseCreatedTestFile(const Run& run, const FileId& test_file, const FileId& created);

}  // namespace korvex
