// Seeding a sorted super combo box with 10,000 items: every add re-sorts and searches, as
// the combo's sorted AddString does (not gated).
#include <benchmark/benchmark.h>

#include <string>

#include "formctl/SuperComboItems.h"

namespace {

void BM_SeedSortedCombo(benchmark::State& state) {
  const int count = int(state.range(0));
  for (auto _ : state) {
    CSuperComboItems items(true);
    for (int i = 0; i < count; ++i) items.AddString("item " + std::to_string((i * 7919) % count));
    benchmark::DoNotOptimize(items.GetCount());
  }
}
BENCHMARK(BM_SeedSortedCombo)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
