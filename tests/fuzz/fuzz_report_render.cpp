// Fuzzes the report renderer: the input is a report definition, then (after a 0x01 byte)
// grid rows, one a line. The first byte picks the section types it is loaded as. Every grid
// gets the rows, the report is paginated and its pages drawn on recording devices at two
// resolutions, one with a printer offset; pictures load through a fake loader.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gdi/RecordingDC.h"
#include "report/model/ReportGenerator.h"
#include "report/model/ReportUnits.h"
#include "runtime/print/VMBitmapFile.h"

namespace {

bool FakePicture(const std::string& path, LoadedBitmap& bitmap) {
  if (path.empty() || path[0] == 'x') return false;
  BITMAPINFOHEADER header{40, 2, 2, 1, 32, BI_RGB, 16, 0, 0, 0, 0};
  bitmap.vInfo.resize(40);
  std::memcpy(bitmap.vInfo.data(), &header, 40);
  bitmap.vBits.assign(16, 0x7F);
  bitmap.bLoaded = true;
  return true;
}

CDeviceCaps Device(int dpi, int offset) {
  CDeviceCaps caps;
  caps.iLogPixelsX = caps.iLogPixelsY = dpi;
  caps.iHorzRes = caps.iPhysicalWidth = dpi * 17 / 2;
  caps.iVertRes = caps.iPhysicalHeight = dpi * 11;
  caps.iPhysicalOffsetX = caps.iPhysicalOffsetY = offset;
  caps.bPrinting = offset != 0;
  return caps;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static bool once = [] {
    hx::SetPictureLoader(FakePicture);
    hx::SetReportClock([] { return time_t(1798377255); });
    return true;
  }();
  (void)once;
  const uint8_t control = data[0];
  std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t split = input.find('\x01');
  std::string text = input.substr(0, split);
  std::vector<std::string> rows;
  if (split != std::string::npos) hx::SplitTextLines(input.substr(split + 1), rows);

  CReportGenerator generator;
  generator.SetReportName("fuzz");
  generator.LoadSectionFromText(text, SectionBody);
  if (control & 1) generator.LoadSectionFromText(text, SectionFirstPage);
  if (control & 2) generator.LoadSectionFromText(text, SectionLastPage);
  if (control & 4) generator.LoadSectionFromText(text, SectionBody);
  generator.ClearData();
  std::vector<std::string> names;
  for (auto& section : generator.GetSections())
    for (auto& object : section->m_vObjects) {
      names.push_back(object->GetName());
      generator.GetGridColumnCount(object->GetName(), -1);
    }
  for (const std::string& name : names) {
    generator.SetGridRows(name, rows);
    generator.SetFieldText(name, text.substr(0, 40));
  }
  int32_t pages = generator.Paginate();
  int32_t last = pages < 6 ? pages : 6;
  CRecordingDC screen(Device(96, 0));
  CRecordingDC printer(Device(600, 75));
  for (int32_t page = 0; page <= last + 1; ++page) {
    generator.DrawPage(&screen, page);
    generator.DrawPage(&printer, page);
  }
  if (pages <= 6) generator.Print(&screen);
  return 0;
}
