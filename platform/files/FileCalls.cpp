#include "platform/files/FileCalls.h"

#include "platform/errors/Exceptions.h"
#include "platform/files/NameReservation.h"
#include "platform/os/SystemError.h"

namespace korvex {
namespace {

OpenedFile Failed(int error) { return {ScopedFd(), {error, Refusal::None}, {}}; }
OpenedFile Refused(Refusal refusal) { return {ScopedFd(), {0, refusal}, {}}; }

// Looks at the open file: a folder fails with kIsFolder, any other kind but a regular file (or,
// unless `regular_only`, a block device) is refused. `made`: the file was created here, and is
// removed again when this fails.
OpenedFile Look(const std::string& name, ScopedFd fd, bool regular_only, bool made) {
  Env& env = Env::Current();
  OpenFailure failure;
  FileInfo info;
  if (env.Describe(fd.get(), info) != 0) {
    failure.error = LastSystemError();
  } else if (info.kind == FileKind::Folder) {
    failure.error = kIsFolder;
  } else if (regular_only && info.kind != FileKind::Regular) {
    failure.refusal = Refusal::NotRegular;
  } else if (info.kind != FileKind::Regular && info.kind != FileKind::BlockDevice) {
    failure.refusal = Refusal::NotReadable;
  }
  if (failure.error == 0 && failure.refusal == Refusal::None) {
    return {std::move(fd), {}, info.id};
  }
  fd.Close();
  if (made) env.Remove(name.c_str());
  return {ScopedFd(), failure, {}};
}

// A failed open that follows no link: kIsLink means it met a symbolic link.
OpenFailure NoFollowFailure(int error) {
  if (error == kIsLink) return {0, Refusal::SymbolicLink};
  return {error, Refusal::None};
}

}  // namespace

OpenFailure Replaceable(const std::string& name, const OwnDocument& ours) {
  if (!NameFits(name)) return {kInvalidArgument, Refusal::None};
  Env& env = Env::Current();
  FileInfo found;
  if (env.LookupLink(name.c_str(), found) != 0) {
    // Gone in the meantime: the way is clear.
    return {LastSystemError() == kNotFound ? 0 : LastSystemError(), Refusal::None};
  }
  if (found.kind == FileKind::SymbolicLink) return {0, Refusal::SymbolicLink};
  if (found.kind != FileKind::Regular) return {0, Refusal::NotRegular};
  if (!found.own) return {0, Refusal::OtherUsersFile};
  if (found.links != 1) return {0, Refusal::OtherLinks};
  {
    // The lock test: an open shared with nobody that neither follows a link nor waits, of the
    // file just looked at.
    OpenRequest test{FileAccess::Read, FileSharing::Nobody};
    test.no_follow = true;
    test.no_wait = true;
    const ScopedFd probe(env.Open(name.c_str(), test));
    if (!probe && LastSystemError() == kSharingViolation) return {0, Refusal::InUse};
    if (!probe) return NoFollowFailure(LastSystemError());
    FileInfo opened;
    if (env.Describe(probe.get(), opened) != 0) return {LastSystemError(), Refusal::None};
    if (opened.id != found.id) return {0, Refusal::InUse};
    if (ours) {
      std::string start(kDocumentStart, '\0');
      const Transferred got = ReadOnce(probe.get(), start.data(), start.size());
      if (got.bytes < 0) return {got.error, Refusal::None};
      start.resize(static_cast<std::size_t>(got.bytes));
      if (!ours(start)) return {0, Refusal::NotOurs};
    }
  }
  return {};
}

namespace {

// The name is taken: removes what stands there when Replaceable says it may go; otherwise says
// what it is.
OpenFailure ClearTheWay(const std::string& name) {
  const OpenFailure found = Replaceable(name, {});
  if (found.error != 0 || found.refusal != Refusal::None) return found;
  Env& env = Env::Current();
  if (env.Remove(name.c_str()) != 0 && LastSystemError() != kNotFound) {
    return {LastSystemError(), Refusal::None};
  }
  return {};
}

}  // namespace

OpenedFile OpenExisting(const std::string& name, FileAccess access, FileSharing sharing) {
  if (!NameFits(name)) return Failed(kInvalidArgument);
  OpenRequest request{access, sharing};
  request.no_wait = true;
  ScopedFd fd(Env::Current().Open(name.c_str(), request));
  if (!fd) return Failed(LastSystemError());
  return Look(name, std::move(fd), false, false);
}

OpenedFile OpenOwnFile(const std::string& name, OpenRequest request) {
  if (!NameFits(name)) return Failed(kInvalidArgument);
  request.no_follow = true;
  request.no_wait = true;
  ScopedFd fd(Env::Current().Open(name.c_str(), request));
  if (!fd) return {ScopedFd(), NoFollowFailure(LastSystemError()), {}};
  return Look(name, std::move(fd), true, false);
}

OpenedFile CreateNew(const std::string& name, FileAccess access, FileSharing sharing,
                     bool owner_only) {
  if (!NameFits(name)) return Failed(kInvalidArgument);
  if (ReservedElsewhere(name)) return Refused(Refusal::InUse);
  Env& env = Env::Current();
  OpenRequest request{access, sharing, FileCreation::New};
  request.no_follow = true;
  request.owner_only = owner_only;
  ScopedFd fd(env.Open(name.c_str(), request));
  if (!fd && LastSystemError() == kFileExists) {
    const OpenFailure found = ClearTheWay(name);
    if (found.error != 0 || found.refusal != Refusal::None) return {ScopedFd(), found, {}};
    fd = ScopedFd(env.Open(name.c_str(), request));
    // Made by someone else since it was removed: another process is at work on the name.
    if (!fd && LastSystemError() == kFileExists) return Refused(Refusal::InUse);
  }
  if (!fd) return Failed(LastSystemError());
  return Look(name, std::move(fd), false, true);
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
    case Refusal::NotOurs: reason = "It is a file that Korvex did not write"; break;
  }
  const std::string text =
      reason != nullptr ? reason
      : failure.error == kSharingViolation
          ? "The process cannot access the file because it is being used by another process"
          : SystemMessage(failure.error);
  return FileErrorText(what, name, text);
}

std::string FileErrorText(const char* what, const std::string& name, const std::string& text) {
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
