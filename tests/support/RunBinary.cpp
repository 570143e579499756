/*
 * Starts a program as a child process, waits for it to end and hands back its exit code and its
 * two output streams as strings. The outputs pass through stdout.txt and stderr.txt in the given
 * folder, so a later run with the same folder overwrites them, and runs at the same time need
 * folders of their own. They are read after the wait, then WithoutNotes splits standard error into
 * its notes and the rest. Windows builds one command line and one environment block for
 * CreateProcessW; POSIX forks, redirects and calls execv.
 */
#include "tests/support/RunBinary.h"

#ifdef _WIN32
#include <windows.h>

#include <cwchar>
#include <stdexcept>
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>
#include <sstream>

namespace korvex::test {

#ifdef _WIN32
namespace {

// The argument quoted as CommandLineToArgvW reads it back: inside quotes, backslashes before a
// quote (or the closing quote) doubled and the quote escaped.
std::wstring QuotedArgument(const std::wstring& argument) {
  // An empty argument must be quoted too, or it would vanish from the command line. Backslashes
  // alone need no quotes, as they are special just before a quote.
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // One backslash and a quote become three backslashes and the quote: two stand for the
    // backslash, the third escapes the quote. Before another character the count stays as it was.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  // Without the doubling, a folder name ending in a backslash would escape the closing quote and
  // swallow the next argument.
  quoted.append(backslashes * 2, L'\\');
  return quoted + L'"';
}

// CreateProcessW with the handles inherited: NUL as input and the two files as outputs, an
// environment block of this process's settings with LC_ALL=C and the given ones in front, and
// the folder (when not empty) as the current one.
BinaryResult Start(const std::string& program, const TempDir& dir,
                   const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment, const std::string& folder) {
  const std::string out = dir.File("stdout.txt");
  const std::string err = dir.File("stderr.txt");
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const auto open = [&inherit](const std::wstring& name, DWORD access, DWORD creation) {
    return CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  const HANDLE in_handle = open(L"NUL", GENERIC_READ, OPEN_EXISTING);
  const HANDLE out_handle = open(Utf8Path(out).wstring(), GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE err_handle = open(Utf8Path(err).wstring(), GENERIC_WRITE, CREATE_ALWAYS);

  std::wstring command_line = QuotedArgument(Utf8Path(program).wstring());
  for (const std::string& argument : arguments) {
    command_line += L' ' + QuotedArgument(Utf8Path(argument).wstring());
  }
  std::wstring block;
  std::vector<std::wstring> settings{L"LC_ALL=C"};
  for (const std::string& setting : environment) settings.push_back(Utf8Path(setting).wstring());
  // The block is a run of NUL-terminated entries, so the NUL is added as a character of its own.
  for (const std::wstring& setting : settings) block += setting + L'\0';
  if (wchar_t* own = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = own; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      block += std::wstring(entry) + L'\0';
    }
    FreeEnvironmentStringsW(own);
  }
  // An empty entry ends the block.
  block += L'\0';

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in_handle;
  startup.hStdOutput = out_handle;
  startup.hStdError = err_handle;
  PROCESS_INFORMATION process{};
  const std::wstring current = Utf8Path(folder).wstring();
  // CreateProcessW may write into the command line, hence the mutable data(). The flag tells it
  // that the block holds wide characters.
  const BOOL started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE,
                                      CREATE_UNICODE_ENVIRONMENT, block.data(),
                                      folder.empty() ? nullptr : current.c_str(), &startup, &process);
  for (const HANDLE handle : {in_handle, out_handle, err_handle}) CloseHandle(handle);
  DWORD code = static_cast<DWORD>(-1);
  if (started) {
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  // An exit code above 255 is a crash's exception code; POSIX reads it as no normal exit.
  BinaryResult result{started && code <= 255 ? static_cast<int>(code) : -1, ReadFile(out), "", {}};
  // Filled in afterwards, since WithoutNotes writes into the notes of this same result.
  result.err = WithoutNotes(ReadFile(err), &result.notes);
  return result;
}

}  // namespace

// Nothing can run in the child before the program; `in_child` must be empty.
BinaryResult RunBinary(const std::string& program, const TempDir& dir,
                       const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment,
                       const std::function<void()>& in_child) {
  if (in_child) throw std::logic_error("RunBinary on Windows runs nothing in the child");
  return Start(program, dir, arguments, environment, "");
}

BinaryResult RunBinaryIn(const std::string& folder, const std::string& program, const TempDir& dir,
                         const std::vector<std::string>& arguments) {
  return Start(program, dir, arguments, {}, folder);
}

#else
BinaryResult RunBinary(const std::string& program, const TempDir& dir,
                       const std::vector<std::string>& arguments,
                       const std::vector<std::string>& environment,
                       const std::function<void()>& in_child) {
  const std::string out = dir.File("stdout.txt");
  const std::string err = dir.File("stderr.txt");
  // Everything the child needs is made before the fork.
  std::vector<std::string> settings = environment;
  // The pointers borrow the caller's strings, which outlive the call; the program's own path goes
  // first as argv[0].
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
      // A descriptor of 0 to 2 is itself a standard stream here, and closing it would undo the
      // redirection.
      if (fd > 2) close(fd);
    }
    setenv("LC_ALL", "C", 1);
    // putenv keeps the pointer rather than a copy, so the strings must live until execv. Coming
    // after setenv, a given LC_ALL replaces C.
    for (std::string& setting : settings) putenv(setting.data());
    // Runs after the output files are open, so a changed folder or lowered limit can't affect
    // opening them. A relative program path is looked up from the folder set here.
    if (in_child) in_child();
    execv(program.c_str(), argv.data());
    // Reached when execv fails. _exit skips the exit handlers and stdio buffers copied from the
    // parent; the caller sees exit code 127.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  BinaryResult result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), "", {}};
  result.err = WithoutNotes(ReadFile(err), &result.notes);
  return result;
}

BinaryResult RunBinaryIn(const std::string& folder, const std::string& program, const TempDir& dir,
                         const std::vector<std::string>& arguments) {
  // The "!" keeps compilers from warning about the unused result, which a plain cast to void
  // doesn't do everywhere.
  return RunBinary(program, dir, arguments, {}, [&folder] { (void)!chdir(folder.c_str()); });
}

#endif

std::string WithoutNotes(const std::string& err, std::vector<std::string>* notes) {
  std::string rest;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Note: ", 0) == 0) {
      if (notes != nullptr) notes->push_back(line);
    } else {
      // getline reaches the end of the stream when the last line has no break, so none is added:
      // "a\nNote: x\nb" gives "a\nb".
      rest += line + (lines.eof() ? "" : "\n");
    }
  }
  return rest;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  // A final break adds no empty line, but one in the middle counts: "a\n\nb\n" gives "a", "" and
  // "b".
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // Moving on by one character finds overlaps: "aa" stands twice in "aaa", at 0 and 1. An empty
  // part matches at every position and at the end, so "ab" gives 3.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

}  // namespace korvex::test
