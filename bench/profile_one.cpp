// One profile test, one pass, on a given file, for bench/profile_compare.sh: the engine's own
// runner (the code korvex-cli --profile runs), with its figures and the process's CPU time and
// peak memory on one line of "name=value" pairs. The ring's settings follow: --no-register
// (neither the file nor the buffer registered), --batch (ProfileSettings::batched), --poll,
// --sqthread.
//   korvex_profile_one FILE BLOCK_BYTES DEPTH THREADS seq|rnd read|write SECONDS [SETTING]...
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/profile/ProfileRunner.h"

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: %s FILE BLOCK DEPTH THREADS seq|rnd read|write SECONDS "
                 "[--no-register|--batch|--poll|--sqthread]...\n", argv[0]);
    return 64;
  }
  using namespace korvex;
  const ProfileTest test{static_cast<std::uint32_t>(std::atol(argv[2])),
                         static_cast<unsigned>(std::atoi(argv[3])),
                         static_cast<unsigned>(std::atoi(argv[4])), std::string(argv[5]) == "rnd"};
  const bool write = std::string(argv[6]) == "write";
  ProfileSettings settings{static_cast<std::int64_t>(std::atof(argv[7]) * 1e9), 1};
  for (int i = 8; i < argc; ++i) {
    const std::string setting = argv[i];
    if (setting == "--no-register") {
      settings.queue.registered = false;
    } else if (setting == "--batch") {
      settings.batched = true;
    } else if (setting == "--poll") {
      settings.queue.polled = true;
    } else if (setting == "--sqthread") {
      settings.queue.submission_thread = true;
    } else {
      std::fprintf(stderr, "unknown setting %s\n", argv[i]);
      return 64;
    }
  }
  const IoFile file(argv[1], write ? IoFile::Access::ReadWrite : IoFile::Access::Read, true);
  rusage before, after;
  getrusage(RUSAGE_SELF, &before);
  const TestFigures figures =
      RunProfileTest(file, test, write ? Direction::Write : Direction::Read, settings);
  getrusage(RUSAGE_SELF, &after);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  const double cpu = seconds(after.ru_utime) - seconds(before.ru_utime) +
                     seconds(after.ru_stime) - seconds(before.ru_stime);
  const PassFigures& pass = figures.passes.front();
  const LatencyHistogram latency = figures.Latency();
  std::printf("iops=%.1f mbps=%.2f ios=%lld cpu_s=%.4f lat_mean_us=%.2f p50_us=%.2f p99_us=%.2f "
              "p999_us=%.2f maxrss_kib=%ld huge_pages=%d registered=%d polled=%d sqthread=%d\n",
              pass.Iops(), pass.MegabytesPerSecond(), static_cast<long long>(pass.transfers), cpu,
              latency.MeanNanos() / 1e3, latency.Percentile(50) / 1e3,
              latency.Percentile(99) / 1e3, latency.Percentile(99.9) / 1e3, after.ru_maxrss,
              figures.huge_pages ? 1 : 0,
              figures.rings && figures.rings->queue.registered_buffer ? 1 : 0,
              figures.rings && figures.rings->queue.polled ? 1 : 0,
              figures.rings && figures.rings->queue.submission_thread ? 1 : 0);
  return 0;
}
