// The main window's benchmark run on a thread of its own, taking strict turns with the window's
// thread. The run thread has a descriptor table of its own, so the run's system calls cost what
// they cost in a process without threads (Qt's threads share the window thread's table). Exactly
// one of the two threads runs at any moment, and the run hands the turn to the window's thread for
// everything that touches the window (a box's text, a pump), so the run behaves as if it ran on
// the window's thread: the same lines, pumps, nested runs and errors, in the same order.
#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>

namespace korvex {

class RunTurns {
 public:
  // On the window's thread: runs `run` on a new run thread and returns once it has returned,
  // raising what it raised. Meanwhile the window's thread does nothing but the work that the run
  // hands it through OnWindowThread; called inside such work (a Test clicked at a pump), the
  // nested run gets a run thread of its own, and the outer one waits for that work as before.
  void Run(const std::function<void()>& run);

  // On a run thread: runs `work` on the window's thread and returns once it is done, raising what
  // it raised.
  void OnWindowThread(const std::function<void()>& work);

 private:
  struct Turn;  // one run in progress

  std::mutex mutex_;
  std::condition_variable changed_;
  Turn* innermost_ = nullptr;  // the run whose thread holds or hands the turn now
};

}  // namespace korvex
