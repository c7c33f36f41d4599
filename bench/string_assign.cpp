// Value assignment of strings: a million assignments, each making its own copy of the
// text, run in flat memory because every copy the target lets go of returns to the heap.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <cstring>

#include "engine/VMValueCell.h"
#include "engine/VMVirtualMachine.h"

namespace {

constexpr int kAssignments = 1000000;
// Growth beyond this over a million assignments is not flat.
constexpr long kFlatLimit = 256 * 1024;

struct Footprint {
  size_t heap;
  size_t blocks;
  size_t mallocInUse;
};

Footprint Measure(VMVirtualMachine& machine) {
  struct mallinfo2 info = mallinfo2();
  return {machine.GetHeap().GetReservedBytes(), machine.GetHeap().GetLiveBlockCount(), info.uordblks};
}

void Report(benchmark::State& state, const Footprint& before, const Footprint& after) {
  long heapGrowth = static_cast<long>(after.heap) - static_cast<long>(before.heap);
  long mallocGrowth = static_cast<long>(after.mallocInUse) - static_cast<long>(before.mallocInUse);
  state.counters["heap_growth_bytes"] = static_cast<double>(heapGrowth);
  state.counters["malloc_growth_bytes"] = static_cast<double>(mallocGrowth);
  state.counters["live_blocks_added"] = static_cast<double>(after.blocks) - static_cast<double>(before.blocks);
  state.SetItemsProcessed(state.iterations() * kAssignments);
  if (heapGrowth > kFlatLimit || mallocGrowth > kFlatLimit) state.SkipWithError("memory grew: not flat");
}

// target := source, a million times: AssignValue makes a new external-buffer string
// each time and releases the previous one.
void BM_MillionStringAssignments(benchmark::State& state) {
  VMVirtualMachine machine;
  machine.InitRuntime(4096, 0);
  VMVirtualMachine* previous = VMVirtualMachine::SetCurrentMachine(&machine);
  VMValueCell source, other, target;
  source.MakeString(machine.NewStringFromText("a text of some forty characters, give or take"));
  other.MakeString(machine.NewStringFromText("short"));
  AssignValue(target, source);
  Footprint before = Measure(machine);
  for (auto _ : state) {
    for (int i = 0; i < kAssignments; ++i) AssignValue(target, (i & 1) ? source : other);
    benchmark::DoNotOptimize(target.v.pString);
  }
  Report(state, before, Measure(machine));
  VMVirtualMachine::SetCurrentMachine(previous);
}
BENCHMARK(BM_MillionStringAssignments)->Unit(benchmark::kMillisecond);

// A variable receives a new string a million times, as a loop that builds texts does.
void BM_MillionNewStrings(benchmark::State& state) {
  VMVirtualMachine machine;
  machine.InitRuntime(4096, 0);
  VMValueCell variable;
  char text[32];
  variable.MakeString(machine.NewStringFromText("seed"));
  Footprint before = Measure(machine);
  for (auto _ : state) {
    for (int i = 0; i < kAssignments; ++i) {
      snprintf(text, sizeof text, "item %d", i);
      variable.MakeString(machine.NewStringFromText(text));
    }
    benchmark::DoNotOptimize(variable.v.pString);
  }
  Report(state, before, Measure(machine));
}
BENCHMARK(BM_MillionNewStrings)->Unit(benchmark::kMillisecond);

// The interpreter's shared copies (SET, arguments): a reference taken and dropped.
void BM_MillionSharedCopies(benchmark::State& state) {
  VMVirtualMachine machine;
  machine.InitRuntime(4096, 0);
  VMValueCell source, target;
  source.MakeString(machine.NewStringFromText("shared"));
  Footprint before = Measure(machine);
  for (auto _ : state) {
    for (int i = 0; i < kAssignments; ++i) {
      target = source;
      benchmark::DoNotOptimize(target.v.pString);
      target.MakeInteger(i);
    }
  }
  Report(state, before, Measure(machine));
}
BENCHMARK(BM_MillionSharedCopies)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
