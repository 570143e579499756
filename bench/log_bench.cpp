// One rewrite of the results log ("Log.txt" beside the executable, as the window names it) with
// the whole text of a results box of 10, 1,000 and 10,000 lines: create or empty the file, write
// the text, close it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "engine/ResultLines.h"
#include "platform/FileStream.h"
#include "ui/files/ResultsLog.h"

namespace korvex {
namespace {

std::string ExecutablePath() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : "./";
}

// The box's text after runs of ten passes: pass lines and average lines, each ended by CR LF.
std::string BoxText(int lines) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    const int pass = i % 11 + 1;
    text += pass == 11 ? AverageLine("TFileStream read-write average: ", 1234.5L, 870.1234L)
                       : PassLine("TFileStream read-write ", pass, 1234.5L + i, 870.1234L + i);
    text += "\r\n";
  }
  return text;
}

void BM_LogRewrite(benchmark::State& state) {
  const std::string text = BoxText(static_cast<int>(state.range(0)));
  const std::string file = LogFileName(ExecutablePath());
  for (auto _ : state) WriteWholeFile(file, text);
  unlink(file.c_str());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LogRewrite)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvex
