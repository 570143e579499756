// A run of the engine on a thread of its own, so that a window stays responsive while the engine
// measures: its stop request, and the calls it hands to the window's thread as queued calls. The
// engine knows nothing of Qt.
#pragma once

#include <QObject>
#include <QThread>
#include <functional>

#include "engine/StopRequest.h"

namespace korvex {

class WorkerThread : public QThread {
 public:
  // Ends the run within a transfer; returns at once.
  void Stop() { stop_.Request(); }

 protected:
  explicit WorkerThread(QObject* receiver) : receiver_(receiver) {}
  // Each run's destructor calls it first, while what the run uses is still there: its files are
  // gone when it returns.
  void StopAndWait() {
    Stop();
    wait();
  }
  // Hands the call to the receiver's thread.
  void Post(std::function<void()> call);

  StopRequest stop_;

 private:
  QObject* const receiver_;
};

}  // namespace korvex
