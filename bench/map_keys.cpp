// The map under many keys: inserts and look-ups of integer and text keys in tables of
// 1,000 and 100,000 entries (the large ones beyond the caches), and the element write's
// taken texts beside copied ones. Memory: an entry is one node (node_bytes, from chunks
// kept for reuse) plus its index slot (8 bytes at a load of at most two thirds).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/VMHashTable.h"
#include "engine/VMInterpreterState.h"
#include "engine/VMValueCell.h"
#include "engine/VMVirtualMachine.h"

namespace {

// A machine current on the benchmark's thread (texts copied into entries live on it).
class Machine {
 public:
  Machine() {
    m_oMachine.InitRuntime(4096, 0);
    m_oMachine.SetInterpreter(&m_oState);
    m_poPrevious = VMVirtualMachine::SetCurrentMachine(&m_oMachine);
  }
  ~Machine() { VMVirtualMachine::SetCurrentMachine(m_poPrevious); }
  VMValueCell Text(const std::string& text) {
    VMValueCell c;
    c.MakeString(m_oMachine.NewStringFromText(text.c_str()));
    return c;
  }

 private:
  VMInterpreterState m_oState;
  VMVirtualMachine m_oMachine;
  VMVirtualMachine* m_poPrevious = nullptr;
};

std::vector<VMValueCell> Keys(Machine& machine, int n, bool text) {
  std::vector<VMValueCell> keys(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    if (text)
      keys[static_cast<size_t>(i)] = machine.Text("k" + std::to_string(i));
    else
      keys[static_cast<size_t>(i)].MakeInteger(i);
  }
  return keys;
}

// n inserts of distinct keys, then a look-up of each.
void Fill(benchmark::State& state, bool text) {
  Machine machine;
  const int n = static_cast<int>(state.range(0));
  std::vector<VMValueCell> keys = Keys(machine, n, text);
  VMValueCell value;
  value.MakeInteger(1);
  for (auto _ : state) {
    VMHashTable table;
    for (const VMValueCell& key : keys) table.Add(key, value);
    int64_t sum = 0;
    for (const VMValueCell& key : keys) sum += table.Find(key)->v.iValue;
    benchmark::DoNotOptimize(sum);
  }
  state.counters["node_bytes"] = sizeof(VMHashNode);
  state.SetItemsProcessed(state.iterations() * n * 2);
}

void BM_MapIntegerKeys(benchmark::State& state) { Fill(state, false); }
BENCHMARK(BM_MapIntegerKeys)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_MapTextKeys(benchmark::State& state) { Fill(state, true); }
BENCHMARK(BM_MapTextKeys)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The element write's case: a fresh text held by its cell alone goes into the entry
// (taken over by AddExpiring, copied by Add).
void Expiring(benchmark::State& state, bool expiring) {
  Machine machine;
  const int n = 100000;
  VMValueCell value;
  value.MakeInteger(1);
  for (auto _ : state) {
    VMHashTable table;
    for (int i = 0; i < n; ++i) {
      VMValueCell key = machine.Text("k" + std::to_string(i));
      if (expiring)
        table.AddExpiring(key, value);
      else
        table.Add(key, value);
    }
    benchmark::DoNotOptimize(table.GetCount());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_MapTextKeysCopied(benchmark::State& state) { Expiring(state, false); }
BENCHMARK(BM_MapTextKeysCopied)->Unit(benchmark::kMillisecond);

void BM_MapTextKeysTaken(benchmark::State& state) { Expiring(state, true); }
BENCHMARK(BM_MapTextKeysTaken)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
