// The system-call sequences that the stream and block-file methods share: opening an existing
// file and creating a new one, each locked before anything is done to it, and the reads and
// writes. Internal to the platform.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files/OwnDocument.h"
#include "platform/files/SameFile.h"
#include "platform/os/Env.h"
#include "platform/os/FileName.h"
#include "platform/os/Interruption.h"
#include "platform/os/ScopedFd.h"
#include "platform/os/SystemCodes.h"

namespace korvex {

// What an open or create found at the name that it won't use.
enum class Refusal {
  None,
  SymbolicLink,    // "It is a symbolic link"
  OtherLinks,      // "It is a file with other hard links"
  OtherUsersFile,  // "It is another user's file"
  InUse,           // "It is a file in use by another process"
  NotRegular,      // "It is not a regular file"
  NotReadable,     // "It is not a regular file or a block device"
  NotOurs,         // "It is a file that Korvex did not write"
};

// Why an open or create failed: the system's code of a failed call, or a refusal.
struct OpenFailure {
  int error = 0;
  Refusal refusal = Refusal::None;
};

struct OpenedFile {
  ScopedFd fd;            // none when it failed
  OpenFailure failure;    // why, when it failed
  FileId identity;        // from its descriptor
};

// Opens an existing file for `access`, shared as `sharing` says, before it looks at the file. The
// open doesn't wait (no_wait), so a FIFO can't hold it up; a folder fails with kIsFolder, any
// other file that is not a regular file or a block device is refused (NotReadable). Another
// opener's conflicting sharing fails it with kSharingViolation.
OpenedFile OpenExisting(const std::string& name, FileAccess access, FileSharing sharing);

// Opens a file that the program keeps beside itself and rewrites in place (the results log, the
// settings file) as `request` says (a file it makes gets mode 0666, less the umask, on POSIX): a
// symbolic link at the name is refused and not followed, and only a regular file is used
// (NotRegular), so nothing else is ever emptied, read or written through that name.
OpenedFile OpenOwnFile(const std::string& name, OpenRequest request);

// Whether what stands at the name may be replaced: nothing at all, or a regular file of the
// effective user's, with one link, that no other process holds (the lock test of CreateNew) and,
// when `ours` is given, whose first bytes it accepts (NotOurs otherwise). Otherwise says what it
// is. Nothing at the name is changed.
OpenFailure Replaceable(const std::string& name, const OwnDocument& ours);

// Makes a new file for `access` (for its owner only when `owner_only` is set, else with mode
// 0666 less the umask on POSIX) and shares it as OpenExisting does, so what the caller writes is
// always a file it just made: a New open that follows no link. When the name is taken, only a
// regular file of the effective user's with one link, that no other process holds (a lock on
// POSIX, an open handle on Windows), is removed and made anew; anything else is refused as what
// it is, and nothing at the name is opened (beyond the sharing test of such a file), emptied or
// removed. A name that another process reserved (platform/NameReservation.h) is refused as InUse.
// When a step after the create fails, the file it made is removed again.
OpenedFile CreateNew(const std::string& name, FileAccess access, FileSharing sharing,
                     bool owner_only);

// FileErrorText with the refusal's text, or the system's text for the code, a lock held by
// another opener reading as a sharing violation.
std::string FailureText(const char* what, const std::string& name, const OpenFailure& failure);
inline std::string CreateFailure(const std::string& name, const OpenFailure& failure) {
  return FailureText("Cannot create", name, failure);
}

// Raises EWriteError "Stream write error" for bytes that could not all be written, with the
// system text of the code `error_number` as its cause (none for 0: a write moved nothing).
[[noreturn]] void RaiseWriteError(int error_number);

// The most that Linux reads or writes in one call (kept on Windows too, where a call moves at most
// 4 GiB less one byte).
constexpr std::size_t kMaxTransfer = 2147479552;

// What ReadOnce or WriteOnce moved: the bytes, or -1 when nothing moved before a call failed; and
// the failed call's system code, 0 when none failed. The code comes back with the count, so the
// measured loops ask the system's last error only when a call has failed.
struct Transferred {
  std::int64_t bytes;
  int error;
};

// Reads up to count bytes, in calls of at most kMaxTransfer, until the count is read, a read
// gets less than it asked (the end of the file) or a read fails. A read that a signal interrupted
// is made again, unless the signal ends the run (RaiseIfInterrupted).
inline Transferred ReadOnce(int fd, void* buffer, std::size_t count) {
  auto* const bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  do {
    const std::size_t piece = std::min(count - done, kMaxTransfer);
    const std::int64_t got = Env::Current().Read(fd, bytes + done, piece);
    if (got < 0) {
      const int error = LastSystemError();
      if (error == kInterrupted) {
        RaiseIfInterrupted();
        continue;
      }
      return {done > 0 ? static_cast<std::int64_t>(done) : -1, error};
    }
    done += static_cast<std::size_t>(got);
    if (static_cast<std::size_t>(got) < piece) break;
  } while (done < count);
  return {static_cast<std::int64_t>(done), 0};
}

// Writes count bytes, in calls of at most kMaxTransfer, going on after a short write until the
// count is written, a write moves nothing or a write fails. Interruptions as for ReadOnce.
inline Transferred WriteOnce(int fd, const void* buffer, std::size_t count) {
  const auto* const bytes = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  do {
    const std::size_t piece = std::min(count - done, kMaxTransfer);
    const std::int64_t put = Env::Current().Write(fd, bytes + done, piece);
    if (put < 0) {
      const int error = LastSystemError();
      if (error == kInterrupted) {
        RaiseIfInterrupted();
        continue;
      }
      return {done > 0 ? static_cast<std::int64_t>(done) : -1, error};
    }
    if (put == 0) break;
    done += static_cast<std::size_t>(put);
  } while (done < count);
  return {static_cast<std::int64_t>(done), 0};
}

}  // namespace korvex
