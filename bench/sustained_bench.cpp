// The sustained test's own work per core: making a block (the tagged sectors, the payload and
// the XXH3 checksum), checking a good one (the checksum alone), and the per-sector path a bad
// one takes (zeros, flipped bits, garbage), each in bytes per second; then making and checking
// on 1 to 4 worker threads as a pass does, the rate a writer or reader gets from them. To set
// beside the drive's rate: none of them may be what limits a sustained run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/sustained/BlockFormat.h"
#include "engine/sustained/BlockWorkers.h"

namespace korvex {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;
constexpr std::uint64_t kRun = 0x6b6f72766578ull;

void MakeBlocks(benchmark::State& state) {
  std::vector<unsigned char> block(kBlock);
  std::uint64_t sequence = 0;
  for (auto _ : state) {
    MakeBlock(block.data(), kBlock, kRun, sequence * kBlock, sequence);
    ++sequence;
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(MakeBlocks);

// Checks a block damaged by `damage` (0: none, 1: zeros, 2: a flipped bit a sector, 3: garbage).
void CheckBlocks(benchmark::State& state) {
  std::vector<unsigned char> block(kBlock);
  MakeBlock(block.data(), kBlock, kRun, 0, 0);
  switch (state.range(0)) {
    case 1: std::memset(block.data(), 0, kBlock); break;
    case 2:
      for (std::size_t at = 100; at < kBlock; at += kSectorSize) block[at] ^= 1;
      break;
    case 3: MakeBlock(block.data(), kBlock, kRun + 1, kBlock, 1); break;
    default: break;
  }
  for (auto _ : state) {
    VerifyTally tally;
    CheckBlock(block.data(), kBlock, kRun, 0, tally);
    benchmark::DoNotOptimize(tally.good);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(CheckBlocks)->ArgName("good0_zeros1_flipped2_garbage3")->DenseRange(0, 3);

// Making (check 0) or checking good blocks (check 1) on `threads` workers as a pass has them:
// slots handed out in turn, each waited for when it comes round again; the rate is the
// submitting thread's, in real time.
void OnWorkers(benchmark::State& state) {
  const auto threads = static_cast<unsigned>(state.range(0));
  const bool check = state.range(1) == 1;
  const unsigned slots = threads + 2;
  std::vector<unsigned char> buffer(slots * kBlock);
  std::vector<std::uint64_t> sequence(slots);
  std::vector<VerifyTally> tallies(slots);
  for (unsigned slot = 0; slot < slots; ++slot) {
    MakeBlock(buffer.data() + slot * kBlock, kBlock, kRun, 0, 0);
  }
  BlockWorkers workers(threads, slots, [&](unsigned slot) {
    unsigned char* block = buffer.data() + slot * kBlock;
    if (check) {
      CheckBlock(block, kBlock, kRun, 0, tallies[slot]);
    } else {
      MakeBlock(block, kBlock, kRun, sequence[slot] * kBlock, sequence[slot]);
    }
  });
  std::uint64_t next = 0;
  unsigned slot = 0;
  for (unsigned first = 0; first < slots; ++first) workers.Start(first);
  for (auto _ : state) {
    workers.Wait(slot);
    sequence[slot] = next++;
    workers.Start(slot);
    slot = (slot + 1) % slots;
  }
  for (unsigned last = 0; last < slots; ++last) workers.Wait(last);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBlock));
}
BENCHMARK(OnWorkers)
    ->ArgNames({"threads", "check"})
    ->ArgsProduct({{1, 2, 4}, {0, 1}})
    ->UseRealTime();

}  // namespace
}  // namespace korvex
