/*
 * Asks the running system for the calling process's id, as an int on either platform.
 */
#include "platform/ProcessId.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace korvex {

#ifdef _WIN32
int ProcessId() { return static_cast<int>(GetCurrentProcessId()); }
#else
int ProcessId() { return static_cast<int>(getpid()); }
#endif

}  // namespace korvex
