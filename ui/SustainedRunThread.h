// A sustained test on a thread of its own (WorkerThread): the engine's sustained run with the
// stop request, its place, progress and results handed to the window's thread.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "engine/sustained/SustainedRun.h"
#include "ui/WorkerThread.h"

namespace korvex {

class SustainedRunThread : public WorkerThread {
 public:
  // Each is called on the receiver's thread, and not once the receiver is gone.
  struct Calls {
    std::function<void(const SustainedPlace& place)> starting;
    std::function<void(const PassProgress& progress)> progress;
    // The run is over: its results, or none with the failure's text ("Stopped" after a stop).
    std::function<void(std::shared_ptr<const SustainedResults> results, const std::string& error)>
        finished;
  };

  // Runs the test the inputs ask for (whose stop and progress are the thread's own).
  SustainedRunThread(SustainedInputs inputs, QObject* receiver, Calls calls);
  // Stops the run and waits for it: its file is gone when this returns.
  ~SustainedRunThread() override;

 protected:
  void run() override;

 private:
  SustainedInputs inputs_;
  // Shared with the calls in the receiver's queue, which may outlive this thread.
  const std::shared_ptr<const Calls> calls_;
};

}  // namespace korvex
