#include "platform/SameFile.h"

#include "platform/Env.h"

namespace korvex {

bool SameFile(const std::string& a, const std::string& b) {
  Env& env = Env::Current();
  FileInfo first;
  FileInfo second;
  if (env.Lookup(a.c_str(), first) != 0) return false;
  if (env.Lookup(b.c_str(), second) != 0) return false;
  return first.id == second.id;
}

}  // namespace korvex
