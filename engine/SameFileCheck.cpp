#include "engine/SameFileCheck.h"

#include <sys/stat.h>

#include "platform/Env.h"
#include "platform/Exceptions.h"
#include "platform/SystemError.h"

namespace korvex {

void RefuseTempFileThatIsTestFile(const std::string& test_file_name,
                                  const std::string& temp_file_name) {
  Env& env = Env::Current();
  struct stat test_file;
  struct stat temp_file;
  if (env.Stat(test_file_name.c_str(), &test_file) != 0) return;
  if (env.Stat(temp_file_name.c_str(), &temp_file) != 0) return;
  if (test_file.st_dev != temp_file.st_dev || test_file.st_ino != temp_file.st_ino) return;
  throw EFCreateError("Cannot create file \"" + AbsolutePath(temp_file_name) +
                      "\". It is the test file \"" + AbsolutePath(test_file_name) +
                      "\", which is only read");
}

}  // namespace korvex
