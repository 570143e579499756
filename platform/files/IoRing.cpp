/*
 * Passes each call on to the queue that the Env opens and turns a failed result into EInOutError
 * carrying the system's text. The constructor settles which options hold and records them in
 * facts_, so queue_ is never null once it has returned.
 */
#include "platform/files/IoRing.h"

#include <cerrno>

#include "platform/errors/Exceptions.h"
#include "platform/os/Env.h"
#include "platform/os/Process.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"

namespace korvex {
namespace {

[[noreturn]] void ThrowRingError() {
  const int code = LastSystemError();
  throw EInOutError(code, std::string("Cannot set up ") + kQueueName + ". " + SystemMessage(code));
}

}  // namespace

IoRing::IoRing(unsigned depth, int fd, unsigned char* buffer, std::size_t size,
               const QueueOptions& options)
    : queue_(Env::Current().OpenQueue(depth, fd, buffer, size, options)) {
  if (!queue_ && (options.polled || options.submission_thread)) {
    // Read before the second OpenQueue can replace it. One refusal can't tell two options apart,
    // so both get the same code.
    const int code = LastSystemError();
    if (options.polled) facts_.polled_refused = code;
    if (options.submission_thread) facts_.thread_refused = code;
    // Only `registered` is carried over; the other options return to their defaults.
    queue_ = Env::Current().OpenQueue(depth, fd, buffer, size, {.registered = options.registered});
  }
  if (!queue_) ThrowRingError();
  facts_.queue = queue_->Facts();
}

void IoRing::Submit() {
  if (queue_->Submit() < 0) ThrowRingError();
}

unsigned IoRing::Wait(Completion* done, unsigned room) {
  const int count = queue_->Wait(done, room);
  if (count < 0) ThrowRingError();
  return static_cast<unsigned>(count);
}

std::string RegistrationRefusal(int code) {
  std::string text = SystemMessage(code);
  const std::optional<std::int64_t> limit = LockedMemoryLimit();
  if (code == ENOMEM && limit) {
    // The limit is in bytes: 8388608 shows as 8192 KiB.
    text += "; locked memory is limited to " + std::to_string(*limit / 1024) + " KiB: ulimit -l";
  }
  return text;
}

}  // namespace korvex
