#include "platform/SignalRemoval.h"

#include <errno.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace korvex {
namespace {

constexpr int kSlots = 8;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Read by the handler: a slot's name counts only while its flag is set, and both change only
// while the signals are held back.
struct Slot {
  char name[PATH_MAX];
  volatile sig_atomic_t used;
};
std::array<Slot, kSlots> slots;
bool handlers_installed = false;

void RemoveAndEnd(int signal_number) {
  for (const Slot& slot : slots) {
    if (slot.used) unlink(slot.name);
  }
  struct sigaction by_default {};
  by_default.sa_handler = SIG_DFL;
  sigemptyset(&by_default.sa_mask);
  sigaction(signal_number, &by_default, nullptr);
  raise(signal_number);  // delivered when the handler returns, as the signal is held during it
}

void InstallHandlers() {
  if (handlers_installed) return;
  handlers_installed = true;
  struct sigaction action {};
  action.sa_handler = RemoveAndEnd;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kSignals) sigaddset(&action.sa_mask, signal_number);
  for (const int signal_number : kSignals) {
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    if (previous.sa_handler != SIG_IGN) sigaction(signal_number, &action, nullptr);
  }
}

// Holds the three signals back for its lifetime.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : kSignals) sigaddset(&held, signal_number);
    sigprocmask(SIG_BLOCK, &held, &previous_);
  }
  ~HeldSignals() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace

SignalRemoval::~SignalRemoval() {
  if (slot_ < 0) return;
  const HeldSignals held;
  slots[slot_].used = 0;
}

bool SignalRemoval::Register(const std::string& name, const std::function<bool()>& create) {
  if (slot_ >= 0 || name.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return false;
  }
  const HeldSignals held;
  InstallHandlers();
  int free_slot = 0;
  while (free_slot < kSlots && slots[free_slot].used) ++free_slot;
  if (free_slot == kSlots) {
    errno = EMFILE;
    return false;
  }
  if (!create()) return false;
  std::memcpy(slots[free_slot].name, name.c_str(), name.size() + 1);
  slots[free_slot].used = 1;
  slot_ = free_slot;
  return true;
}

}  // namespace korvex
