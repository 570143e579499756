#include "tests/support/RunBinary.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace korvex::test {

BinaryResult RunBinary(const std::string& program, const TempDir& dir,
                       const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment,
                       const std::function<void()>& in_child) {
  const std::string out = dir.File("stdout.txt");
  const std::string err = dir.File("stderr.txt");
  // Everything the child needs is made before the fork.
  std::vector<std::string> settings = environment;
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int in_fd = open("/dev/null", O_RDONLY);
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    for (const int fd : {in_fd, out_fd, err_fd}) {
      if (fd > 2) close(fd);
    }
    setenv("LC_ALL", "C", 1);
    for (std::string& setting : settings) putenv(setting.data());
    if (in_child) in_child();
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  BinaryResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), "", {}};
  result.err = WithoutNotes(ReadFile(err), &result.notes);
  return result;
}

std::string WithoutNotes(const std::string& err, std::vector<std::string>* notes) {
  std::string rest;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Note: ", 0) == 0) {
      if (notes != nullptr) notes->push_back(line);
    } else {
      rest += line + (lines.eof() ? "" : "\n");
    }
  }
  return rest;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace korvex::test
