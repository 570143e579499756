// A profile run on a thread of its own, so that the window stays responsive while the engine
// measures: the engine's profile runner with a stop request, its progress and results handed to
// the window's thread as queued calls. The engine knows nothing of Qt.
#pragma once

#include <QObject>
#include <QThread>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/StopRequest.h"
#include "engine/profile/ProfileRun.h"

namespace korvex {

class ProfileRunThread : public QThread {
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

  // Ends the run within a transfer; returns at once.
  void Stop() { stop_.Request(); }

 protected:
  void run() override;

 private:
  // Hands the call to the receiver's thread.
  void Post(std::function<void()> call);

  const Profile profile_;
  ProfileRunInputs inputs_;
  QObject* const receiver_;
  // Shared with the calls in the receiver's queue, which may outlive this thread.
  const std::shared_ptr<const Calls> calls_;
  StopRequest stop_;
};

}  // namespace korvex
