#include "platform/FileCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Exceptions.h"
#include "platform/NameReservation.h"
#include "platform/SystemError.h"

namespace korvex {
namespace {

OpenedFile Failed(int error) { return {ScopedFd(), {error, Refusal::None}, {}}; }
OpenedFile Refused(Refusal refusal) { return {ScopedFd(), {0, refusal}, {}}; }

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Takes the lock (none when `lock` is 0) and looks at the open file: a folder fails with EISDIR,
// any other kind but a regular file (or, unless `regular_only`, a block device) is refused.
// `made`: the file was created here, and is removed again when this fails.
OpenedFile LockAndLook(const std::string& name, ScopedFd fd, int lock, bool regular_only,
                       bool made) {
  Env& env = Env::Current();
  OpenFailure failure;
  struct stat info {};
  if (lock != 0 && env.Lock(fd.get(), lock | LOCK_NB) != 0 && errno != ENOLCK &&
      errno != EOPNOTSUPP && errno != EINVAL) {
    failure.error = errno;
  } else if (env.Fstat(fd.get(), &info) != 0) {
    failure.error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    failure.error = EISDIR;
  } else if (regular_only && !S_ISREG(info.st_mode)) {
    failure.refusal = Refusal::NotRegular;
  } else if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode)) {
    failure.refusal = Refusal::NotReadable;
  }
  if (failure.error == 0 && failure.refusal == Refusal::None) {
    return {std::move(fd), {}, IdentityOf(info)};
  }
  fd.Close();
  if (made) env.Unlink(name.c_str());
  return {ScopedFd(), failure, {}};
}

// A failed open with O_NOFOLLOW: ELOOP means it met a symbolic link.
OpenFailure NoFollowFailure(int error) {
  if (error == ELOOP) return {0, Refusal::SymbolicLink};
  return {error, Refusal::None};
}

// The name is taken: removes what stands there when it is a regular file of the effective
// user's, with one link, that no other process holds locked; otherwise says what it is.
OpenFailure ClearTheWay(const std::string& name) {
  Env& env = Env::Current();
  struct stat found;
  if (env.Lstat(name.c_str(), &found) != 0) {
    return {errno == ENOENT ? 0 : errno, Refusal::None};  // gone in the meantime: the way is clear
  }
  if (S_ISLNK(found.st_mode)) return {0, Refusal::SymbolicLink};
  if (!S_ISREG(found.st_mode)) return {0, Refusal::NotRegular};
  if (found.st_uid != geteuid()) return {0, Refusal::OtherUsersFile};
  if (found.st_nlink != 1) return {0, Refusal::OtherLinks};
  {
    // The lock test: an open that neither follows a link nor waits, of the file just looked at.
    const ScopedFd probe(env.Open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0));
    if (!probe) return NoFollowFailure(errno);
    struct stat opened;
    if (env.Fstat(probe.get(), &opened) != 0) return {errno, Refusal::None};
    if (opened.st_dev != found.st_dev || opened.st_ino != found.st_ino) return {0, Refusal::InUse};
    if (env.Lock(probe.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      return {0, Refusal::InUse};
    }
  }
  if (env.Unlink(name.c_str()) != 0 && errno != ENOENT) return {errno, Refusal::None};
  return {};
}

}  // namespace

OpenedFile OpenExisting(const std::string& name, int flags, int lock) {
  if (!NameFits(name)) return Failed(EINVAL);
  ScopedFd fd(Env::Current().Open(name.c_str(), flags | O_NONBLOCK, 0));
  if (!fd) return Failed(errno);
  return LockAndLook(name, std::move(fd), lock, false, false);
}

OpenedFile OpenOwnFile(const std::string& name, int flags, int lock) {
  if (!NameFits(name)) return Failed(EINVAL);
  ScopedFd fd(Env::Current().Open(name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK, 0666));
  if (!fd) return {ScopedFd(), NoFollowFailure(errno), {}};
  return LockAndLook(name, std::move(fd), lock, true, false);
}

OpenedFile CreateNew(const std::string& name, int flags, int lock, mode_t mode) {
  if (!NameFits(name)) return Failed(EINVAL);
  if (ReservedElsewhere(name)) return Refused(Refusal::InUse);
  Env& env = Env::Current();
  const int create_flags = flags | O_CREAT | O_EXCL | O_NOFOLLOW;
  ScopedFd fd(env.Open(name.c_str(), create_flags, mode));
  if (!fd && errno == EEXIST) {
    const OpenFailure found = ClearTheWay(name);
    if (found.error != 0 || found.refusal != Refusal::None) return {ScopedFd(), found, {}};
    fd = ScopedFd(env.Open(name.c_str(), create_flags, mode));
    // Made by someone else since it was removed: another process is at work on the name.
    if (!fd && errno == EEXIST) return Refused(Refusal::InUse);
  }
  if (!fd) return Failed(errno);
  return LockAndLook(name, std::move(fd), lock, false, true);
}

std::string FailureText(const char* what, const std::string& name, const OpenFailure& failure) {
  const char* reason = nullptr;
  switch (failure.refusal) {
    case Refusal::None: break;
    case Refusal::SymbolicLink: reason = "It is a symbolic link"; break;
    case Refusal::OtherLinks: reason = "It is a file with other hard links"; break;
    case Refusal::OtherUsersFile: reason = "It is another user's file"; break;
    case Refusal::InUse: reason = "It is a file in use by another process"; break;
    case Refusal::NotRegular: reason = "It is not a regular file"; break;
    case Refusal::NotReadable: reason = "It is not a regular file or a block device"; break;
  }
  const std::string text =
      reason != nullptr ? reason
      : failure.error == EWOULDBLOCK
          ? "The process cannot access the file because it is being used by another process"
          : SystemMessage(failure.error);
  // A NUL would end the message where it stands: it is shown as "\0".
  std::string shown = AbsolutePath(name);
  for (std::size_t at = shown.find('\0'); at != std::string::npos; at = shown.find('\0', at)) {
    shown.replace(at, 1, "\\0");
  }
  return std::string(what) + " file \"" + shown + "\". " + text;
}

void RaiseWriteError(int error_number) {
  throw EWriteError("Stream write error", error_number != 0 ? SystemMessage(error_number) : "");
}

}  // namespace korvex
