// The cost of one line that a run adds to the main window's results box, with the box already
// holding 1,000, 10,000 and 100,000 lines: the line's addition (the box, the results log's
// append to Log.txt beside the executable) and the message pump that a run makes after it, each
// pump handling events (as the window's pumps do at most every 10 ms during a run).
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
//
//   korvex_window_lines_bench [LINES...]    (default 1000 10000 100000)
#include <QApplication>
#include <QPlainTextEdit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ResultLines.h"
#include "ui/Unit1.h"

namespace {

using Clock = std::chrono::steady_clock;

// A pass line as a run adds it.
std::string Line(int i) {
  return korvex::PassLine("TFileStream read ", i % 500 + 1, 0.0123L + i % 7, 80.25L + i % 13);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {1000, 10000, 100000};

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("korvex-lines-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::printf("%10s %16s %16s %12s\n", "lines", "add (us/line)", "add+pump", "log bytes");
  for (const int size : sizes) {
    korvex::TForm1 form((folder / "korvex").string(),
                        [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); },
                        std::chrono::milliseconds(0));
    form.show();
    QCoreApplication::processEvents();
    int i = 0;
    for (; i < size; ++i) form.AppendLine(Line(i));
    QCoreApplication::processEvents();
    constexpr int kMeasured = 1000;
    const auto start = Clock::now();
    for (int j = 0; j < kMeasured; ++j, ++i) form.AppendLine(Line(i));
    const auto added = Clock::now();
    for (int j = 0; j < kMeasured; ++j, ++i) {
      form.AppendLine(Line(i));
      form.ProcessMessages();
    }
    const auto pumped = Clock::now();
    const auto micros = [](Clock::duration d) {
      return std::chrono::duration<double, std::micro>(d).count() / kMeasured;
    };
    std::printf("%10d %16.1f %16.1f %12ju\n", size, micros(added - start), micros(pumped - added),
                static_cast<std::uintmax_t>(std::filesystem::file_size(folder / "Log.txt")));
  }
  std::filesystem::remove_all(folder);
  return 0;
}
