/*
 * Runs slot work on a small pool of threads, or in the caller when there are none. Start marks the
 * slot busy and queues it, Serve takes it and runs it unlocked, and Wait blocks until the busy
 * mark is gone. An exception is stored by slot and raised in Wait, so a failure shows only when
 * its slot is waited for.
 */
#include "engine/sustained/BlockWorkers.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace korvex {

unsigned BlockWorkers::DefaultThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  // A core count of 0 means unknown and gives 1 thread; 8 cores give 4.
  return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u);
}

BlockWorkers::BlockWorkers(unsigned threads, unsigned slots,
                           std::function<void(unsigned slot)> work)
    : work_(std::move(work)), busy_(slots), errors_(slots) {
  threads_.reserve(threads);
  try {
    for (unsigned i = 0; i < threads; ++i) {
      threads_.emplace_back([this] { Serve(); });
    }
  } catch (const std::system_error&) {
    // The threads started do the work; with none, Start does it.
  }
}

BlockWorkers::~BlockWorkers() {
  // Every thread is told first, so none takes more work while another is joined.
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  given_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void BlockWorkers::Start(unsigned slot) {
  if (threads_.empty()) {
    try {
      work_(slot);
    } catch (...) {
      errors_[slot] = std::current_exception();
    }
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    busy_[slot] = 1;
    queue_.push_back(slot);
  }
  given_.notify_one();
}

void BlockWorkers::Wait(unsigned slot) {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return busy_[slot] == 0; });
  // Clearing the stored error as it is raised leaves the slot fit for its next Start.
  if (errors_[slot]) std::rethrow_exception(std::exchange(errors_[slot], nullptr));
}

void BlockWorkers::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    given_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    // Tested before the queue, so work still queued at destruction is dropped.
    if (stopping_) return;
    const unsigned slot = queue_.front();
    queue_.pop_front();
    lock.unlock();
    std::exception_ptr error;
    try {
      work_(slot);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    errors_[slot] = error;
    busy_[slot] = 0;
    // Waiters may want different slots, so waking just one could wake the wrong one.
    finished_.notify_all();
  }
}

}  // namespace korvex
