#pragma once
// A bitmap in memory is one packed block (header, masks, colour table, rows) held by a
// CDibData; a bitmap handle is a shared pointer to one. There are no device-dependent
// bitmaps, so the few bitmap calls the drawing code needs are functions on the section.
// Qt-free.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gdi/DibData.h"

using CDibSection = CDibData;
using DibSectionPtr = std::shared_ptr<CDibSection>;

// The framework's bitmap object: one section (its handle) or none.
class CBitmap {
 public:
  DibSectionPtr m_pSection;
  // A .bmp file as the section (false with the thread's last error set).
  bool LoadFromFile(const std::string& path);
};

// What the section query answers.
struct DibSectionInfo {
  int32_t iWidth = 0;
  int32_t iHeight = 0;  // rows, whatever the storage order
  uint16_t uBits = 0;
  int64_t iStride = 0;  // bytes per stored row
  bool bTopDown = false;
};

// False with ERROR_INVALID_PARAMETER for an empty section or no output.
bool QueryDibSection(const CDibSection& section, DibSectionInfo* info);

// A zero-filled section of the given header and colour table (table may be null: the
// entries stay black). 2-bit sections are refused as the decoder refuses them, and so is
// anything Attach refuses (87); a block that cannot be had gives ERROR_OUTOFMEMORY.
DibSectionPtr CreateDibSection(const BITMAPINFOHEADER& header, const RGBQUAD* table = nullptr);

// The section's pixels as bottom-up 24-bit BI_RGB rows (blue, green, red, rows padded to
// four bytes), whatever its own depth. False with 87 for an empty or compressed section.
bool GetDibBits24(const CDibSection& section, std::vector<uint8_t>* rows);

// Writes bottom-up 24-bit BI_RGB rows of the section's own size back into it (each pixel
// to its nearest colour on palette depths). Rows of another size give false, 87, and
// nothing is written.
bool SetDibBits24(CDibSection& section, const std::vector<uint8_t>& rows);
