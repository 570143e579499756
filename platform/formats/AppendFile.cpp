/*
 * Appends a record as one open, write, flush and close, raising at the first step that fails. The
 * check for an unfinished last line is separate and AppendRecord doesn't make it, so a caller that
 * cares must ask first.
 */
#include "platform/formats/AppendFile.h"

#include <cstdio>

#include "platform/errors/Exceptions.h"
#include "platform/files/FileCalls.h"
#include "platform/os/Env.h"
#include "platform/os/ScopedFd.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"

namespace korvex {
namespace {

[[noreturn]] void WriteFailed(const std::string& name, const std::string& why) {
  throw EWriteError(FileErrorText("Cannot write", name, why));
}

}  // namespace

void AppendRecord(const std::string& name, const std::string& record) {
  Env& env = Env::Current();
  OpenedFile opened = OpenOwnFile(
      name, {FileAccess::Write, FileSharing::Any, FileCreation::ExistingOrNew, true});
  if (!opened.fd) throw EFOpenError(FailureText("Cannot open", name, opened.failure));
  ScopedFd& file = opened.fd;
  const Transferred transferred = WriteOnce(file.get(), record.data(), record.size());
  const std::int64_t written = transferred.bytes;
  if (written < 0) WriteFailed(name, SystemMessage(transferred.error));
  // The rest isn't sent in a second write, since another writer's record could land in between.
  // The part already written stays in the file.
  if (written != static_cast<std::int64_t>(record.size())) {
    WriteFailed(name, "Only " + std::to_string(written) + " of " + std::to_string(record.size()) +
                          " bytes were written");
  }
  if (env.Flush(file.get()) != 0) WriteFailed(name, SystemMessage(LastSystemError()));
  // Closed by hand because a destructor couldn't report the failure.
  if (!file.Close()) WriteFailed(name, SystemMessage(LastSystemError()));
}

bool EndsInsideALine(const std::string& name) {
  Env& env = Env::Current();
  const OpenedFile opened = OpenExisting(name, FileAccess::Read, FileSharing::Any);
  FileInfo info;
  // The empty file is ruled out before the seek, whose offset would otherwise be -1.
  if (!opened.fd || env.Describe(opened.fd.get(), info) != 0 || info.kind != FileKind::Regular ||
      info.size == 0 || env.Seek(opened.fd.get(), info.size - 1, SEEK_SET) < 0) {
    return false;
  }
  char last = '\n';
  return ReadOnce(opened.fd.get(), &last, 1).bytes == 1 && last != '\n';
}

}  // namespace korvex
