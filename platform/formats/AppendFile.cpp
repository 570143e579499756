#include "platform/formats/AppendFile.h"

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
  if (written != static_cast<std::int64_t>(record.size())) {
    WriteFailed(name, "Only " + std::to_string(written) + " of " + std::to_string(record.size()) +
                          " bytes were written");
  }
  if (env.Flush(file.get()) != 0) WriteFailed(name, SystemMessage(LastSystemError()));
  if (!file.Close()) WriteFailed(name, SystemMessage(LastSystemError()));
}

}  // namespace korvex
