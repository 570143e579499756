/*
 * Queues each call on the receiver's event loop, so Post returns without waiting.
 */
#include "ui/WorkerThread.h"

#include <QMetaObject>
#include <utility>

namespace korvex {

void WorkerThread::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(receiver_, std::move(call), Qt::QueuedConnection);
}

}  // namespace korvex
