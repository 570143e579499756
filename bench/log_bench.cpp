// The results log ("Log.txt" beside the executable, as the window names it) following a results
// box of 1,000, 10,000 and 100,000 lines: one added line (appended to the file), and the whole
// text written at once, as at the first change and after an edit at the box's start.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/ResultLines.h"
#include "platform/formats/MirroredFile.h"
#include "ui/files/ResultsLog.h"

namespace korvex {
namespace {

std::string ExecutablePath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "./";
}

// Lines of runs of ten passes: pass lines and average lines.
std::string Line(int i) {
  const int pass = i % 11 + 1;
  return pass == 11 ? AverageLine("TFileStream read-write average: ", 1234.5L, 870.1234L)
                    : PassLine("TFileStream read-write ", pass, 1234.5L + i, 870.1234L + i);
}

std::vector<std::string> BoxLines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(Line(i));
  lines.emplace_back();  // what follows the last line break
  return lines;
}

// A line added at the end of the box: the last (empty) line becomes the new line and an empty one.
void BM_AddedLine(benchmark::State& state) {
  const std::string file = LogFileName(ExecutablePath());
  ResultsLog log(file, BoxLines(static_cast<int>(state.range(0))));
  log.Replace(0, 1, {Line(0)});  // the first change writes the whole text
  int i = 0;
  for (auto _ : state) {
    log.Replace(log.LineCount() - 1, 1, {Line(i++), ""});
  }
  unlink(file.c_str());
}
BENCHMARK(BM_AddedLine)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_WholeText(benchmark::State& state) {
  const std::string file = LogFileName(ExecutablePath());
  ResultsLog log(file, BoxLines(static_cast<int>(state.range(0))));
  MirroredFile mirror(file);
  for (auto _ : state) mirror.Update(log.Text(), 0);
  unlink(file.c_str());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.Text().size()));
}
BENCHMARK(BM_WholeText)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvex
