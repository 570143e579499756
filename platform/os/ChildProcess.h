// Another program run with its standard output on a pipe, in a process group of its own (so a
// Ctrl-C on the terminal reaches this program alone, which passes it on), its standard error into
// a file. POSIX only: the fleet that uses it drives Ansible, which runs on POSIX systems alone.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace korvex {

class ChildProcess {
 public:
  // Starts `argv` (found on PATH) with `environment` set on top of this program's own and its
  // standard error appended to `error_file`. Raises EFOpenError when it can't be started.
  ChildProcess(const std::vector<std::string>& argv,
               const std::vector<std::pair<std::string, std::string>>& environment,
               const std::string& error_file);
  ~ChildProcess();  // a program still running is killed (SIGKILL) and waited for
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  enum class Read { Line, End, Interrupted };
  // The next line of its standard output without its line feed; End once it closed the pipe;
  // Interrupted as soon as a signal is caught (Interruption.h), the line not yet complete kept.
  Read ReadLine(std::string& line);

  // Sends SIGINT to its process group.
  void Interrupt();

  // Waits for it to end: its exit status, or 128 + the signal that ended it.
  int Wait();

  // Its process id, which is also its process group's.
  int Pid() const { return pid_; }

 private:
  int pid_ = -1;
  int output_ = -1;
  std::string pending_;
};

// The path of the running program (/proc/self/exe resolved), "" when the system doesn't tell.
std::string ExecutablePath();

// This program's process id.
int ThisProcessId();

// Whether no process `pid` runs: there is none, or it is a zombie that its parent has not reaped
// yet (a killed program whose parent is gone waits for init to reap it).
bool ProcessGone(int pid);

// Ends the process group, if any of it runs: SIGINT (as Ctrl-C would), then SIGKILL when some
// of it still runs after `grace_ms`.
void EndProcessGroup(int group, int grace_ms);

// Whether `path` is a folder (not a link to one) that belongs to this program's user.
bool IsOwnFolder(const std::string& path);

}  // namespace korvex
