// A request from another thread to end a run early: set once, looked at by the run between
// passes, by the profile's workers at each transfer and by the sustained passes at each
// completion (one relaxed atomic load), so a run ends within one transfer, never inside one, and
// leaves as on a signal, its made files removed.
#pragma once

#include <atomic>

#include "platform/errors/Exceptions.h"

namespace korvex {

class StopRequest {
 public:
  void Request() noexcept { requested_.store(true, std::memory_order_relaxed); }
  bool Requested() const noexcept { return requested_.load(std::memory_order_relaxed); }
  // Raises EInterrupted "Stopped" once requested.
  void RaiseIfRequested() const {
    if (Requested()) throw EInterrupted(0, "Stopped");
  }

 private:
  std::atomic<bool> requested_{false};
};

}  // namespace korvex
