#include "platform/SameFile.h"

#include <sys/stat.h>

#include "platform/Env.h"

namespace korvex {

bool SameFile(const std::string& a, const std::string& b) {
  Env& env = Env::Current();
  struct stat first;
  struct stat second;
  if (env.Stat(a.c_str(), &first) != 0) return false;
  if (env.Stat(b.c_str(), &second) != 0) return false;
  return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace korvex
