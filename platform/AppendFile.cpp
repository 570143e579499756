/*
 * Appends a record to a file with a single write, and creates the folders along a path. An append
 * opens, writes, syncs and closes in that order; a failure after the open is thrown only once the
 * descriptor has been closed. Folders are made from the outermost inwards, stopping at the first
 * that can't be made.
 */
#include "platform/AppendFile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/Env.h"
#include "platform/Exceptions.h"
#include "platform/FileCalls.h"
#include "platform/SystemError.h"

namespace korvex {
namespace {

[[noreturn]] void WriteFailed(const std::string& name, const std::string& why) {
  throw EWriteError("Cannot write file \"" + AbsolutePath(name) + "\". " + why);
}

}  // namespace

void AppendRecord(const std::string& name, const std::string& record) {
  Env& env = Env::Current();
  const int fd = env.Open(name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW, 0666);
  if (fd < 0) {
    throw EFOpenError("Cannot open file \"" + AbsolutePath(name) + "\". " + SystemMessage(errno));
  }
  const ssize_t written = WriteOnce(fd, record.data(), record.size());
  // Saved at once, since the sync and close below may overwrite errno; it counts only if the write
  // returned a negative value.
  const int write_error = errno;
  const bool whole = written == static_cast<ssize_t>(record.size());
  const int sync_result = whole ? env.Sync(fd) : 0;
  const int sync_error = errno;
  const int close_result = env.Close(fd);
  const int close_error = errno;
  // The first failure is the one reported.
  if (written < 0) WriteFailed(name, SystemMessage(write_error));
  if (!whole) {
    WriteFailed(name, "Only " + std::to_string(written) + " of " + std::to_string(record.size()) +
                          " bytes were written");
  }
  if (sync_result != 0) WriteFailed(name, SystemMessage(sync_error));
  if (close_result != 0) WriteFailed(name, SystemMessage(close_error));
}

void MakeFolders(const std::string& path) {
  Env& env = Env::Current();
  // Searching from index 1 passes over a leading slash: "/a/b" gives "/a", then the whole path
  // once no slash is left.
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string folder = path.substr(0, end);
    if (!folder.empty() && env.MakeDir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
      throw EFCreateError("Cannot create folder \"" + AbsolutePath(folder) + "\". " +
                          SystemMessage(errno));
    }
    if (end == std::string::npos) return;
  }
}

}  // namespace korvex
