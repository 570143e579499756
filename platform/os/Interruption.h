// Ending a run early on SIGINT, SIGTERM or SIGHUP. The handler only records the signal (and
// writes its number to a pipe that an event loop can watch); the run looks at the record between
// passes and when a system call was interrupted, never inside a timed loop, and ends by raising
// EInterrupted, so every file it made is removed on the way out. On Windows the console's Ctrl+C
// and Ctrl+Break are caught instead, as SIGINT and SIGBREAK, and there is no pipe.
#pragma once

namespace korvex {

// Catches the three signals from now on and ignores SIGPIPE, so a closed output shows as a
// failed write (EPIPE). Harmless to call again.
void CatchInterruptions();

// The pipe's read end, which becomes readable when a signal is caught; -1 until
// CatchInterruptions.
int InterruptionPipe();

// Raises EInterrupted "Interrupted by SIGINT" (or the caught signal's name) once a signal was
// caught.
void RaiseIfInterrupted();

// Forgets the signal caught (for a process that goes on after it, and for tests).
void ClearInterruption();

}  // namespace korvex
