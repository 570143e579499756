#include "platform/files/Folders.h"

#include "platform/os/Env.h"
#include "platform/os/FileName.h"
#include "platform/os/SystemCodes.h"

namespace korvex {

bool IsFolder(const std::string& name) {
  FileInfo info;
  return NameFits(name) && Env::Current().Lookup(name.c_str(), info) == 0 &&
         info.kind == FileKind::Folder;
}

bool NameExists(const std::string& name) {
  FileInfo info;
  return Env::Current().Lookup(name.c_str(), info) == 0;
}

// Goes down the path from its top, one part at a time, making each part that isn't there yet.
bool CreateFolders(const std::string& path) {
  if (path.empty()) {
    SetLastSystemError(kNotFound);
    return false;
  }
  if (!NameFits(path)) {
    SetLastSystemError(kInvalidArgument);
    return false;
  }
  Env& env = Env::Current();
  FileInfo info;
  for (std::size_t end = 1; end <= path.size(); ++end) {
    if (end < path.size() && (!IsPathSeparator(path[end]) || IsPathSeparator(path[end - 1]))) continue;
    const std::string part = path.substr(0, end);
    if (env.Lookup(part.c_str(), info) != 0) {
      if (env.MakeFolder(part.c_str()) == 0) continue;
      // Made by someone else in the meantime, it is as good as made here.
      const int error = LastSystemError();
      if ((error != kFileExists && error != kFolderExists) || !IsFolder(part)) {
        SetLastSystemError(error);
        return false;
      }
    } else if (info.kind != FileKind::Folder) {
      SetLastSystemError(kNotFolder);
      return false;
    }
  }
  return true;
}

std::vector<std::string> ListSubfolders(const std::string& path) {
  std::vector<std::string> names;
  if (Env::Current().ReadFolder(path.c_str(), names) != 0) return {};
  const std::string prefix = !path.empty() && IsPathSeparator(path.back()) ? path : path + '/';
  std::erase_if(names, [&prefix](const std::string& name) {
    return name.front() == '.' || !IsFolder(prefix + name);
  });
  return names;
}

}  // namespace korvex
