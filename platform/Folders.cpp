#include "platform/Folders.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/Env.h"
#include "platform/FileName.h"

namespace korvex {

bool IsFolder(const std::string& name) {
  struct stat info;
  return NameFits(name) && Env::Current().Stat(name.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool NameExists(const std::string& name) {
  struct stat info;
  return Env::Current().Stat(name.c_str(), &info) == 0;
}

// Goes down the path from its top, one part at a time, making each part that isn't there yet.
bool CreateFolders(const std::string& path) {
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  if (!NameFits(path)) {
    errno = EINVAL;
    return false;
  }
  Env& env = Env::Current();
  struct stat info;
  for (std::size_t end = 1; end <= path.size(); ++end) {
    if (end < path.size() && (path[end] != '/' || path[end - 1] == '/')) continue;
    const std::string part = path.substr(0, end);
    if (env.Stat(part.c_str(), &info) != 0) {
      if (env.MakeFolder(part.c_str(), 0777) == 0) continue;
      // Made by someone else in the meantime, it is as good as made here.
      const int error = errno;
      if (error != EEXIST || !IsFolder(part)) {
        errno = error;
        return false;
      }
    } else if (!S_ISDIR(info.st_mode)) {
      errno = ENOTDIR;
      return false;
    }
  }
  return true;
}

std::vector<std::string> ListSubfolders(const std::string& path) {
  std::vector<std::string> names;
  if (Env::Current().ReadFolder(path.c_str(), names) != 0) return {};
  const std::string prefix = !path.empty() && path.back() == '/' ? path : path + '/';
  std::erase_if(names, [&prefix](const std::string& name) {
    return name.front() == '.' || !IsFolder(prefix + name);
  });
  return names;
}

}  // namespace korvex
