// The form designer's model on a large design: reading a design of 1,000 controls (every
// kind, entries and escapes included), storing it again, exporting it as an XML form and
// hit-testing the items as the canvas does for each mouse move.
#include <benchmark/benchmark.h>

#include <string>

#include "DesignerControls.h"
#include "designer/model/ControlItems.h"
#include "designer/model/DesignFile.h"
#include "designer/model/DiagramEntityContainer.h"
#include "designer/model/FormExport.h"

namespace {

constexpr int kControls = 1000;

// The design file's bytes: a form of kControls controls in rows of the nine kinds.
std::string MakeDesign() {
  CDiagramEntityContainer container(nullptr, kFormMode);
  container.SetVirtualSize(CSize(2000, 4000));
  container.SetFormName("Big");
  for (int i = 0; i < kControls; ++i) {
    CDiagramEntity* item = hxbench::NewControlOfKind(i);
    if (auto* combo = dynamic_cast<CDiagramCombobox*>(item))
      combo->m_lstEntries = {"red, green", "blue: sky", "", "a;b"};
    const double x = (i % 20) * 95.0, y = (i / 20) * 40.0;
    item->SetRect(x, y, x + 90, y + 30);
    item->SetTitle("Title, with: escapes; " + std::to_string(i));
    container.Add(item);
  }
  return hx::StoreDesign(container);
}

const std::string& Design() {
  static const std::string bytes = MakeDesign();
  return bytes;
}

void BM_LoadDesign(benchmark::State& state) {
  for (auto _ : state) {
    CDiagramEntityContainer container(nullptr, kFormMode);
    std::string error;
    hx::LoadDesign(container, Design(), &hx::CreateControlFromLine, "big.form", &error);
    benchmark::DoNotOptimize(container.GetSize());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Design().size()));
}
BENCHMARK(BM_LoadDesign)->Unit(benchmark::kMillisecond);

void BM_StoreDesign(benchmark::State& state) {
  CDiagramEntityContainer container(nullptr, kFormMode);
  std::string error;
  hx::LoadDesign(container, Design(), &hx::CreateControlFromLine, "big.form", &error);
  for (auto _ : state) benchmark::DoNotOptimize(hx::StoreDesign(container));
}
BENCHMARK(BM_StoreDesign)->Unit(benchmark::kMillisecond);

void BM_ExportXmlForm(benchmark::State& state) {
  CDiagramEntityContainer container(nullptr, kFormMode);
  std::string error;
  hx::LoadDesign(container, Design(), &hx::CreateControlFromLine, "big.form", &error);
  for (auto _ : state) benchmark::DoNotOptimize(hx::ExportXmlFormText(container));
}
BENCHMARK(BM_ExportXmlForm)->Unit(benchmark::kMillisecond);

// What a mouse move over the canvas costs: every item hit-tested at one point.
void BM_HitTestAll(benchmark::State& state) {
  CDiagramEntityContainer container(nullptr, kFormMode);
  std::string error;
  hx::LoadDesign(container, Design(), &hx::CreateControlFromLine, "big.form", &error);
  const CPoint point(1000, 2000);
  for (auto _ : state) {
    int hits = 0;
    for (const CDiagramEntity* item : container.GetData()) hits += item->HitTest(point) != 0;
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_HitTestAll);

}  // namespace

BENCHMARK_MAIN();
