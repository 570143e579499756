// A file that is removed when SIGINT, SIGTERM or SIGHUP ends the process (Ctrl-C, kill, a closed
// terminal), so a file the program made for itself is never left behind. The handler unlinks
// every registered name (unlink is safe in a handler), then ends the process by the same signal
// as its default action would. A signal that the process ignores (nohup's SIGHUP) stays ignored.
#pragma once

#include <functional>
#include <string>

namespace korvex {

class SignalRemoval {
 public:
  SignalRemoval() = default;
  // Unregisters the name; the file itself is left to its owner.
  ~SignalRemoval();
  SignalRemoval(const SignalRemoval&) = delete;
  SignalRemoval& operator=(const SignalRemoval&) = delete;

  // Calls `create` with the three signals held back, and when it gives true, registers the name,
  // so that no signal falls between the file's coming into being and its registration. A signal
  // that came meanwhile is handled once they are let through again. False when `create` gives
  // false (errno as it left it), or, with nothing created, when the name is too long
  // (ENAMETOOLONG) or too many names are registered (EMFILE).
  bool Register(const std::string& name, const std::function<bool()>& create);

 private:
  int slot_ = -1;
};

}  // namespace korvex
