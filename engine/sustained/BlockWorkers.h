// A few threads that make or check a sustained pass's blocks beside the thread that hands the
// transfers to the kernel, so a fast drive never waits for the generator or the checksum. Work is
// given a slot (one block's buffer) at a time and taken in the order given; the submitting thread
// waits for a slot only when it needs it back. The threads are stopped and joined when the
// workers go, on every path; a system that starts no thread gets the work done inline.
#pragma once

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace korvex {

class BlockWorkers {
 public:
  // The threads a pass uses by default: one fewer than the cores, at least 1, at most 4.
  static unsigned DefaultThreads();

  // `threads` threads (0: none, the work runs inline in Start) running `work(slot)`.
  BlockWorkers(unsigned threads, unsigned slots, std::function<void(unsigned slot)> work);
  ~BlockWorkers();
  BlockWorkers(const BlockWorkers&) = delete;
  BlockWorkers& operator=(const BlockWorkers&) = delete;

  // Hands the slot's work to the threads; the slot is theirs until Wait(slot).
  void Start(unsigned slot);
  // Returns once the slot's work is done (at once when none was started); raises what the work
  // raised.
  void Wait(unsigned slot);
  // The threads that run (fewer than asked when the system refused some).
  unsigned Threads() const { return static_cast<unsigned>(threads_.size()); }

 private:
  void Serve();

  std::function<void(unsigned)> work_;
  // One mutex and two plain condition variables: libstdc++'s stop tokens wait on its atomic
  // semaphores, which on mingw-w64 now and then miss a wake-up, and a pass then never ends.
  std::mutex mutex_;
  std::condition_variable given_;     // work was given, or the threads are to stop
  std::condition_variable finished_;  // a slot's work is done
  std::deque<unsigned> queue_;
  std::vector<char> busy_;  // a slot's work was started and is not done
  std::vector<std::exception_ptr> errors_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;  // joined by the destructor before the rest goes
};

}  // namespace korvex
