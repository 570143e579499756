#include "platform/os/Interruption.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <string>

#include "platform/errors/Exceptions.h"

namespace korvex {
namespace {

volatile std::sig_atomic_t caught = 0;
int pipe_ends[2] = {-1, -1};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Async-signal-safe: a store and a write that, the pipe being non-blocking, never waits.
void Record(int signal_number) {
  const int saved_errno = errno;
  caught = signal_number;
  const char byte = static_cast<char>(signal_number);
  [[maybe_unused]] const ssize_t written = write(pipe_ends[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

void CatchInterruptions() {
  if (pipe_ends[0] < 0 && pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    pipe_ends[0] = pipe_ends[1] = -1;
  }
  struct sigaction action {};
  action.sa_handler = Record;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a system call that can wait (not a file's read or write) returns EINTR, so the
  // run sees the signal at once.
  action.sa_flags = 0;
  for (const int signal_number : kSignals) sigaction(signal_number, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

int InterruptionPipe() { return pipe_ends[0]; }

void RaiseIfInterrupted() {
  const int signal_number = caught;
  if (signal_number == 0) return;
  const char* name = sigabbrev_np(signal_number);
  throw EInterrupted(signal_number,
                     "Interrupted by SIG" + std::string(name != nullptr ? name : "NAL"));
}

void ClearInterruption() {
  caught = 0;
  char drained[16];
  while (pipe_ends[0] >= 0 && read(pipe_ends[0], drained, sizeof drained) > 0) {
  }
}

}  // namespace korvex
