/*
 * Compares files by identity rather than by the text of their names, either looking both names up
 * or taking two identities the caller already has, and raises one shared error on a match.
 */
#include "engine/SameFileCheck.h"

#include "platform/errors/Exceptions.h"
#include "platform/os/SystemError.h"

namespace korvex {
namespace {

[[noreturn]] void RaiseIsTestFile(const std::string& test_file_name, const std::string& name) {
  throw EFCreateError(FileErrorText("Cannot create", name, IsTestFileText(test_file_name)));
}

}  // namespace

std::string IsTestFileText(const std::string& test_file_name) {
  return "It is the test file \"" + AbsolutePath(test_file_name) + "\", which is only read";
}

void RefuseTestFileName(const std::string& test_file_name, const std::string& name) {
  FileId test_file;
  FileId named;
  // When either lookup fails there is nothing to compare and the call returns quietly.
  if (IdentityByName(test_file_name, test_file) && IdentityByName(name, named) &&
      named == test_file) {
    RaiseIsTestFile(test_file_name, name);
  }
}

void RefuseCreatedTestFile(const Run& run, const FileId& test_file, const FileId& created) {
  if (test_file == created) RaiseIsTestFile(run.test_file, run.temp_file);
}

}  // namespace korvex
