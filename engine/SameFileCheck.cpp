#include "engine/SameFileCheck.h"

#include "platform/Exceptions.h"
#include "platform/SameFile.h"
#include "platform/SystemError.h"

namespace korvex {

void RefuseTempFileThatIsTestFile(const std::string& test_file_name,
                                  const std::string& temp_file_name) {
  if (!SameFile(test_file_name, temp_file_name)) return;
  throw EFCreateError("Cannot create file \"" + AbsolutePath(temp_file_name) +
                      "\". It is the test file \"" + AbsolutePath(test_file_name) +
                      "\", which is only read");
}

}  // namespace korvex
