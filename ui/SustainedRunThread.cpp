/*
 * Runs the engine's sustained test in run() and posts each of its callbacks to the receiver,
 * closing with finished whether the test returned or threw a std::exception.
 */
#include "ui/SustainedRunThread.h"

#include <exception>
#include <utility>

#include "engine/results/FailureText.h"

namespace korvex {

SustainedRunThread::SustainedRunThread(SustainedInputs inputs, QObject* receiver, Calls calls)
    : WorkerThread(receiver),
      inputs_(std::move(inputs)),
      calls_(std::make_shared<const Calls>(std::move(calls))) {
  inputs_.stop = &stop_;
  inputs_.progress = [this](const PassProgress& progress) {
    Post([calls = calls_, progress] { calls->progress(progress); });
  };
}

// Stops here, before the members go: run() still uses inputs_ and calls_, which are destroyed once
// this body ends.
SustainedRunThread::~SustainedRunThread() { StopAndWait(); }

void SustainedRunThread::run() {
  std::shared_ptr<const SustainedResults> results;
  std::string error;
  try {
    results = std::make_shared<const SustainedResults>(
        RunSustained(inputs_, [this](const SustainedPlace& place) {
          Post([calls = calls_, place] { calls->starting(place); });
        }));
  } catch (const std::exception& failure) {
    error = DescribeFailure(failure).error;
  }
  // After a failure results is still null, which tells the receiver to read the error.
  Post([calls = calls_, results, error] { calls->finished(results, error); });
}

}  // namespace korvex
