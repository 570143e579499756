/*
 * Starts a program with its output on a pipe, reads that output line by line, and signals it
 * through its process group. The constructor forks; ReadLine gathers pipe bytes in pending_ and
 * hands out lines; Wait reaps the child and resets pid_, after which Interrupt and the destructor
 * send nothing. The free functions at the end look up or stop processes by id.
 */
#include "platform/os/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/errors/Exceptions.h"
#include "platform/os/Interruption.h"

namespace korvex {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::pair<std::string, std::string>>& environment,
                           const std::string& error_file) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    throw EFOpenError("Cannot start " + argv.front() + ": " + std::strerror(errno));
  }
  const int error_fd = open(error_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // Parent and child both set the group, so it exists whichever runs first: here before the
    // exec, there before any Interrupt.
    setpgid(0, 0);
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    dup2(ends[1], STDOUT_FILENO);
    if (error_fd >= 0) dup2(error_fd, STDERR_FILENO);
    for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
    execvp(args[0], args.data());
    // Reached only when the exec failed; leaves without running the exit handlers or flushing the
    // stream buffers copied from the parent.
    _exit(127);
  }
  const int saved = errno;
  // While the parent held the write end open, the read end would never report end of file.
  close(ends[1]);
  if (error_fd >= 0) close(error_fd);
  if (pid_ < 0) {
    close(ends[0]);
    throw EFOpenError("Cannot start " + argv.front() + ": " + std::strerror(saved));
  }
  setpgid(pid_, pid_);
  output_ = ends[0];
}

ChildProcess::~ChildProcess() {
  if (output_ >= 0) close(output_);
  if (pid_ > 0) {
    kill(-pid_, SIGKILL);
    Wait();
  }
}

ChildProcess::Read ChildProcess::ReadLine(std::string& line) {
  for (;;) {
    if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return Read::Line;
    }
    if (output_ < 0) {
      if (pending_.empty()) return Read::End;
      // The output ended without a line feed: the rest is given as a last line, and the next call
      // gives End.
      line.swap(pending_);
      pending_.clear();
      return Read::Line;
    }
    pollfd fds[2] = {{output_, POLLIN, 0}, {InterruptionPipe(), POLLIN, 0}};
    const int ready = poll(fds, InterruptionPipe() >= 0 ? 2 : 1, -1);
    if (ready < 0 && errno != EINTR) return Read::End;
    // The signal is looked at before the output, so a child that keeps writing can't hold it up.
    if (ready <= 0 || (fds[1].revents & POLLIN) != 0) return Read::Interrupted;
    char buffer[65536];
    const ssize_t got = read(output_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) return Read::Interrupted;
    if (got <= 0) {
      close(output_);
      output_ = -1;
      continue;
    }
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

void ChildProcess::Interrupt() {
  if (pid_ > 0) kill(-pid_, SIGINT);
}

int ChildProcess::Wait() {
  if (pid_ <= 0) return 0;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // A child ended by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ExecutablePath() {
  char path[4096];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "";
}

int ThisProcessId() { return static_cast<int>(getpid()); }

bool ProcessGone(int pid) {
  if (kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The program's name stands in parentheses and may itself hold a closing one, so the last is
  // sought; the state letter follows it.
  const std::size_t close = line.rfind(") ");
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

void EndProcessGroup(int group, int grace_ms) {
  const auto runs = [group] { return kill(static_cast<pid_t>(-group), 0) == 0 || errno != ESRCH; };
  // Negated, a group of 1 would signal every process this program may reach, and 0 its own group.
  if (group <= 1 || !runs()) return;
  kill(static_cast<pid_t>(-group), SIGINT);
  // A grace of 250 allows up to three sleeps of 100 ms.
  for (int waited = 0; waited < grace_ms && runs(); waited += 100) usleep(100000);
  if (runs()) kill(static_cast<pid_t>(-group), SIGKILL);
}

bool IsOwnFolder(const std::string& path) {
  struct stat facts;
  return lstat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode) && facts.st_uid == geteuid();
}

}  // namespace korvex
