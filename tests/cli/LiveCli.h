// korvex-cli as a live process for tests that act while it runs: send it signals, read its output
// as it comes, close that output early.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace korvex::test {

// korvex-cli running in a process group of its own with its standard output on a pipe that the
// test reads line by line, as a shell pipeline or a terminal would see it.
class LiveCli {
 public:
  explicit LiveCli(const std::vector<std::string>& arguments, const std::string& err_file) {
    std::vector<char*> argv{const_cast<char*>(KORVEX_CLI)};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setpgid(0, 0);
      dup2(out[1], 1);
      const int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, 2);
      close(out[0]);
      close(out[1]);
      close(err);
      setenv("LC_ALL", "C", 1);
      alarm(120);  // a run that hangs ends the test instead of stalling it
      execv(KORVEX_CLI, argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = fdopen(out[0], "r");
  }
  ~LiveCli() {
    if (out_ != nullptr) std::fclose(out_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // The next line of the output, with its line break; empty when the output has ended.
  std::string ReadLine() {
    char line[4096];
    if (out_ == nullptr || std::fgets(line, sizeof line, out_) == nullptr) return "";
    seen_ += line;
    return line;
  }
  // Reads lines until one starts with `head`; false when the output ended first.
  bool WaitFor(const std::string& head) {
    char line[4096];
    while (out_ != nullptr && std::fgets(line, sizeof line, out_) != nullptr) {
      seen_ += line;
      if (std::string(line).rfind(head, 0) == 0) return true;
    }
    return false;
  }
  // Everything that is left of the output, once the program is done.
  std::string Rest() {
    char line[4096];
    while (out_ != nullptr && std::fgets(line, sizeof line, out_) != nullptr) seen_ += line;
    return seen_;
  }
  // Closes the reading end, as `head` does when it has had its lines.
  void CloseOutput() {
    std::fclose(out_);
    out_ = nullptr;
  }
  void Signal(int signal_number) { kill(-pid_, signal_number); }
  // The exit code, or 128 + the signal that killed it.
  int Wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  std::FILE* out_ = nullptr;
  std::string seen_;
};

}  // namespace korvex::test
