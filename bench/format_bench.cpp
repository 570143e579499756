// Time per call of the value texts, each over a spread of arguments that covers its forms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "helpers/HelperVarnask.h"

namespace {

template <typename T, typename Format>
void FormatEach(benchmark::State& state, const std::vector<T>& values, Format format) {
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(format(values[i]));
    if (++i == values.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FormatNumber(benchmark::State& state) {
  // Rates and size quotients as runs produce them, values rounding to zero, both forms.
  const std::vector<long double> values = {
      0.0L,      0.004L,    0.006L,     0.125L,      1.005L,      3.14159L, -2.5L,
      45.678L,   123.456L,  543.2109L,  999.996L,    1234.5L,     9999.5L,  12345.6L,
      100000.0L, 1.235e8L,  1e100L,     87.654321L,  2048.0L,     0.996L,
  };
  FormatEach(state, values, korvex::FormatNumber);
}
BENCHMARK(BM_FormatNumber);

void BM_FormatSize(benchmark::State& state) {
  const std::vector<std::int64_t> values = {
      -1,      0,          1023,       1024,          123456,       1048576,
      5000000, 1073741824, 1073741825, 1000000000000, 17592186044416,
  };
  FormatEach(state, values, korvex::FormatSize);
}
BENCHMARK(BM_FormatSize);

void BM_FormatDuration(benchmark::State& state) {
  const std::vector<std::int64_t> values = {
      0, 5, 999, 59999, 61010, 3600000, 362439999, 4294967294, 4294967295, 4294967296,
  };
  FormatEach(state, values, korvex::FormatDuration);
}
BENCHMARK(BM_FormatDuration);

}  // namespace
