// Converting a 1,024 by 1,024 24-bit picture to 8 bits (octree palette) and to 4 bits
// (the 16 standard colours, and the quantizer's): nearest-colour search per pixel.
#include <benchmark/benchmark.h>

#include <memory>

#include "gdi/DibData.h"

namespace {

std::unique_ptr<CDibData> Picture() {
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = 1024;
  header.biHeight = 1024;
  header.biPlanes = 1;
  header.biBitCount = 24;
  auto dib = std::make_unique<CDibData>();
  dib->Attach(MakeDibBlock(header));
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 1024; ++x) dib->SetPixelColor(x, y, RGB(uint8_t(x), uint8_t(y), uint8_t((x ^ y) & 0xFF)));
  return dib;
}

void BM_To8Bits(benchmark::State& state) {
  auto dib = Picture();
  for (auto _ : state) benchmark::DoNotOptimize(dib->ConvertFormat(8, false));
}
BENCHMARK(BM_To8Bits)->Unit(benchmark::kMillisecond);

void BM_To4Bits(benchmark::State& state) {
  auto dib = Picture();
  const bool quantize = state.range(0) != 0;
  for (auto _ : state) benchmark::DoNotOptimize(dib->ConvertFormat(4, quantize));
}
BENCHMARK(BM_To4Bits)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
