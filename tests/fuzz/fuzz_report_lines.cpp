// Fuzzes the report designer's item factory: every line of the input goes to the factory
// (picture files are never read; a fixed small bitmap stands in for any path). A line an
// item accepts writes a line that must read back and write again to the same bytes. The
// whole input is then loaded as a report through the design-file loader and stored.
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "designer/model/DesignFile.h"
#include "designer/model/DiagramEntityContainer.h"
#include "gdi/RecordingDC.h"
#include "report/model/DrawObject.h"
#include "report/model/ReportEntities.h"
#include "report/model/ReportUnits.h"

namespace {

void Check(bool condition) {
  if (!condition) __builtin_trap();
}

bool FakeBitmap(const std::string&, LoadedBitmap& bitmap) {
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = 2;
  header.biHeight = 2;
  header.biPlanes = 1;
  header.biBitCount = 32;
  bitmap.vInfo.assign(reinterpret_cast<const uint8_t*>(&header), reinterpret_cast<const uint8_t*>(&header) + 40);
  bitmap.vBits.assign(16, 0x40);
  bitmap.bLoaded = true;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  hx::SetScreenPixelsPerInch(96);
  hx::SetPictureLoader(FakeBitmap);
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  hx::SplitTextLines(text, lines);
  for (const std::string& line : lines) {
    std::unique_ptr<CDiagramEntity> item(CreateReportEntityFromString(line));
    if (!item) continue;
    const std::string written = item->GetLine();
    std::unique_ptr<CDiagramEntity> again(CreateReportEntityFromString(written));
    Check(again != nullptr);
    Check(again->GetLine() == written);
    // Drawing costs grow with the area (row dividers); draw page-sized items only. Edges
    // saturate at the int range, so the sizes are taken in 64 bits.
    const CRect r = again->GetRect();
    if (std::abs(int64_t(r.right) - r.left) < 4096 && std::abs(int64_t(r.bottom) - r.top) < 4096) {
      CRecordingDC dc(CDeviceCaps{});
      again->DrawZoomed(dc, 1.5);
    }
  }
  CDiagramEntityContainer container(nullptr, kReportMode);
  std::string error;
  if (hx::LoadDesign(container, text, CreateReportEntityFromString, "fuzz.rdf", &error)) {
    hx::StoreDesign(container);
  }
  hx::SetPictureLoader(nullptr);
  return 0;
}
