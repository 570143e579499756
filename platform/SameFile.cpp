/*
 * Turns a stat of the name into a device and inode pair; on failure the caller's identity keeps
 * its old value.
 */
#include "platform/SameFile.h"

#include <sys/stat.h>

#include "platform/Env.h"
#include "platform/FileName.h"

namespace korvex {

bool IdentityByName(const std::string& name, FileIdentity& identity) {
  struct stat info;
  if (!NameFits(name) || Env::Current().Stat(name.c_str(), &info) != 0) return false;
  identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return true;
}

}  // namespace korvex
