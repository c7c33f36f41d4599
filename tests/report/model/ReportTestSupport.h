#pragma once
// Fixtures of the report-model tests: the fixture folder, a recording device at a
// resolution, a pinned clock and the C time locale, and a device whose print jobs fail.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "../../common/DeviceCaps.h"
#include "../../common/TempFolder.h"
#include "gdi/RecordingDC.h"
#include "report/model/DrawObject.h"
#include "runtime/print/VMBitmapFile.h"

namespace reporttest {

inline std::string DataPath(const std::string& name) { return std::string(HX_SOURCE_DIR) + "/tests/report/data/" + name; }
inline std::string Fixture(const std::string& name) { return hxtest::ReadAll(DataPath(name)); }

// A letter page at dpi.
inline CDeviceCaps Letter(int dpi) { return hxtest::Caps(dpi, dpi * 17 / 2, dpi * 11); }

// 2026-12-27 13:14:15 UTC, read in UTC under the C time locale.
class PinnedClock {
 public:
  PinnedClock() {
    m_sTz = getenv("TZ") ? getenv("TZ") : "";
    setenv("TZ", "UTC", 1);
    tzset();
    m_sTime = setlocale(LC_TIME, nullptr);
    setlocale(LC_TIME, "C");
    hx::SetReportClock([] { return time_t(1798377255); });
  }
  ~PinnedClock() {
    hx::SetReportClock(nullptr);
    setlocale(LC_TIME, m_sTime.c_str());
    if (m_sTz.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", m_sTz.c_str(), 1);
    }
    tzset();
  }

 private:
  std::string m_sTz;
  std::string m_sTime;
};

// A device whose document or page cannot start.
class CFailingDC : public CRecordingDC {
 public:
  explicit CFailingDC(bool failDoc) : CRecordingDC(Letter(96)), m_bFailDoc(failDoc) {}
  int32_t StartDoc(const char*) override { ++m_iStarts; return m_bFailDoc ? 0 : 1; }
  int32_t StartPage() override { return m_bFailDoc ? 1 : 0; }
  int32_t AbortDoc() override { ++m_iAborts; return 1; }
  int32_t EndDoc() override { ++m_iEnds; return 1; }
  bool m_bFailDoc;
  int m_iStarts = 0, m_iAborts = 0, m_iEnds = 0;
};

inline std::vector<std::string> TextsOf(const CRecordingDC& dc) {
  std::vector<std::string> texts;
  for (const CRecordedOp* op : dc.Texts()) texts.push_back(op->text);
  return texts;
}

// A 32-bit bitmap of width x height with every byte fill, as the picture loader gives it.
inline bool FakeBitmap(int32_t width, int32_t height, uint8_t fill, LoadedBitmap& bitmap) {
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  header.biBitCount = 32;
  bitmap.vInfo.assign(reinterpret_cast<const uint8_t*>(&header), reinterpret_cast<const uint8_t*>(&header) + 40);
  bitmap.vBits.assign(size_t(width) * height * 4, fill);
  bitmap.bLoaded = true;
  return true;
}

}  // namespace reporttest
