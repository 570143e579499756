#include "platform/files/IoRing.h"

#include "platform/errors/Exceptions.h"
#include "platform/os/Env.h"
#include "platform/os/SystemCodes.h"
#include "platform/os/SystemError.h"

namespace korvex {
namespace {

[[noreturn]] void ThrowRingError() {
  const int code = LastSystemError();
  throw EInOutError(code, std::string("Cannot set up ") + kQueueName + ". " + SystemMessage(code));
}

}  // namespace

IoRing::IoRing(unsigned depth, int fd, unsigned char* buffer, std::size_t size)
    : queue_(Env::Current().OpenQueue(depth, fd, buffer, size)) {
  if (!queue_) ThrowRingError();
}

void IoRing::Submit() {
  if (queue_->Submit() < 0) ThrowRingError();
}

unsigned IoRing::Wait(Completion* done, unsigned room) {
  const int count = queue_->Wait(done, room);
  if (count < 0) ThrowRingError();
  return static_cast<unsigned>(count);
}

}  // namespace korvex
