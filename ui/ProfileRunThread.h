// A profile run on a thread of its own (WorkerThread): the engine's profile runner with the stop
// request, its progress and results handed to the window's thread.
#pragma once

#include <QObject>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/profile/ProfileRun.h"
#include "ui/WorkerThread.h"

namespace korvex {

class ProfileRunThread : public WorkerThread {
 public:
  // Each is called on the receiver's thread, and not once the receiver is gone.
  struct Calls {
    std::function<void(std::int64_t written, std::int64_t size)> making;
    std::function<void(const ProfileTest& test, Direction direction, int pass)> pass_starting;
    std::function<void(const TestFigures& figures)> test_done;
    // The run is over: with the failure's text, "Stopped" after a stop, or empty.
    std::function<void(const std::string& error)> finished;
  };

  // Runs the tests of `profile` with the inputs (whose own profile is not looked at).
  ProfileRunThread(Profile profile, ProfileRunInputs inputs, QObject* receiver, Calls calls);
  // Stops the run and waits for it: its files are gone when this returns.
  ~ProfileRunThread() override;

 protected:
  void run() override;

 private:
  const Profile profile_;
  ProfileRunInputs inputs_;
  // Shared with the calls in the receiver's queue, which may outlive this thread.
  const std::shared_ptr<const Calls> calls_;
};

}  // namespace korvex
