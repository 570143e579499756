/*
 * Runs the engine's profile tests away from the window's thread and passes what happens back
 * through Post. The constructor points the inputs at this object's own profile and stop flag and
 * fills in the progress functions; run then calls the engine once and posts finished last, after a
 * failure too.
 */
#include "ui/ProfileRunThread.h"

#include <exception>
#include <memory>
#include <utility>

#include "engine/results/FailureText.h"
#include "platform/errors/Exceptions.h"

namespace korvex {

ProfileRunThread::ProfileRunThread(Profile profile, ProfileRunInputs inputs, QObject* receiver,
                                   Calls calls)
    : WorkerThread(receiver),
      profile_(std::move(profile)),
      inputs_(std::move(inputs)),
      calls_(std::make_shared<const Calls>(std::move(calls))) {
  inputs_.profile = &profile_;
  inputs_.settings.stop = &stop_;
  inputs_.making = [this](std::int64_t written, std::int64_t size) {
    Post([calls = calls_, written, size] { calls->making(written, size); });
  };
  inputs_.settings.pass_starting = [this](const ProfileTest& test, Direction direction, int pass) {
    Post([calls = calls_, test, direction, pass] { calls->pass_starting(test, direction, pass); });
  };
}

// The wait has to be in this destructor: run uses profile_, inputs_ and calls_, which are gone by
// the time WorkerThread's destructor begins.
ProfileRunThread::~ProfileRunThread() { StopAndWait(); }

void ProfileRunThread::run() {
  std::string error;
  try {
    RunProfile(
        inputs_, [](const ProfilePlace&) {},
        [this](const TestFigures& figures) {
          Post([calls = calls_, figures] { calls->test_done(figures); });
        });
  } catch (const std::exception& failure) {
    // An exception must not leave a QThread's run, so it becomes the text for finished.
    error = DescribeFailure(failure).error;
  }
  Post([calls = calls_, error] { calls->finished(error); });
}

}  // namespace korvex
