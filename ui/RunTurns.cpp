#include "ui/RunTurns.h"

#include <thread>
#include <utility>

#include "platform/os/DescriptorTable.h"

namespace korvex {

struct RunTurns::Turn {
  Turn* outer = nullptr;                        // the run this one is nested in, if any
  const std::function<void()>* work = nullptr;  // handed to the window's thread, not yet done
  std::exception_ptr work_error;                // what that work raised
  bool done = false;                            // the run has returned
  std::exception_ptr run_error;                 // what the run raised
};

void RunTurns::Run(const std::function<void()>& run) {
  Turn turn;
  turn.outer = std::exchange(innermost_, &turn);
  std::thread thread;
  try {
    thread = std::thread([&] {
      TakeOwnDescriptorTable();
      std::exception_ptr error;
      try {
        run();
      } catch (...) {
        error = std::current_exception();
      }
      const std::lock_guard lock(mutex_);
      turn.run_error = error;
      turn.done = true;
      changed_.notify_all();
    });
  } catch (...) {  // no thread to be had
    innermost_ = turn.outer;
    throw;
  }
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return turn.done || turn.work != nullptr; });
    if (turn.done) break;
    lock.unlock();
    std::exception_ptr error;
    try {
      (*turn.work)();
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    turn.work_error = error;
    turn.work = nullptr;
    changed_.notify_all();
  }
  lock.unlock();
  thread.join();
  innermost_ = turn.outer;
  if (turn.run_error) std::rethrow_exception(turn.run_error);
}

void RunTurns::OnWindowThread(const std::function<void()>& work) {
  std::unique_lock lock(mutex_);
  Turn& turn = *innermost_;
  turn.work = &work;
  changed_.notify_all();
  changed_.wait(lock, [&] { return turn.work == nullptr; });
  if (turn.work_error) std::rethrow_exception(std::exchange(turn.work_error, nullptr));
}

}  // namespace korvex
