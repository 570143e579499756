// Ctrl+C and Ctrl+Break at the console, recorded as SIGINT and SIGBREAK. Windows has no pipe to
// watch for them: the window's event loop, which would watch one, is POSIX's.
#include <windows.h>

#include <csignal>
#include <string>

#include "platform/errors/Exceptions.h"
#include "platform/os/Interruption.h"

namespace korvex {
namespace {

volatile LONG caught = 0;

// Called on a thread of its own: only records the event and says it was handled.
BOOL WINAPI Record(DWORD event) {
  if (event == CTRL_C_EVENT) {
    InterlockedExchange(&caught, SIGINT);
    return TRUE;
  }
  if (event == CTRL_BREAK_EVENT) {
    InterlockedExchange(&caught, SIGBREAK);
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void CatchInterruptions() { SetConsoleCtrlHandler(Record, TRUE); }

int InterruptionPipe() { return -1; }

void RaiseIfInterrupted() {
  const int signal_number = static_cast<int>(caught);
  if (signal_number == 0) return;
  throw EInterrupted(signal_number, signal_number == SIGINT ? "Interrupted by SIGINT"
                                                            : "Interrupted by SIGBREAK");
}

void ClearInterruption() { InterlockedExchange(&caught, 0); }

}  // namespace korvex
