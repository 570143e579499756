#include "platform/files/SameFile.h"

#include "platform/os/Env.h"
#include "platform/os/FileName.h"

namespace korvex {

bool IdentityByName(const std::string& name, FileId& identity) {
  FileInfo info;
  if (!NameFits(name) || Env::Current().Lookup(name.c_str(), info) != 0) return false;
  identity = info.id;
  return true;
}

}  // namespace korvex
