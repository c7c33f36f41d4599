// Fuzzes the bitmap wrapper: the input is either a .bmp file (it starts with "BM") for the
// file reader, or a packed block for Attach. What attaches is read pixel by pixel, its
// colour table queried, and converted to every depth.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "gdi/DibData.h"
#include "gdi/DibFile.h"
#include "gdi/DibSection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DibBlockPtr block;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    uint32_t error = 0;
    block = ReadDibFileBytes(data, size, &error);
  } else if (size <= (size_t(1) << 20)) {
    block = std::make_unique<CDibBlock>(size);
    if (size) std::memcpy(block->Data(), data, size);
  }
  CDibData dib;
  if (!block || !dib.Attach(std::move(block))) return 0;
  const int32_t w = dib.GetWidth(), h = dib.GetHeight();
  // Pixel calls over a bounded window, edges and outside included.
  for (int32_t y = -1; y <= h && y < 8; ++y)
    for (int32_t x = -1; x <= w && x < 8; ++x) {
      const COLORREF c = dib.GetPixelColor(x, y);
      dib.SetPixelColor(x, y, c == CLR_INVALID ? 0 : c);
      dib.SetPixelValue(x, y, uint32_t(dib.GetPixelValue(x, y)));
    }
  RGBQUAD table[256];
  dib.GetColorTable(0, 2, table);
  dib.FindNearestColor(RGB(1, 2, 3));
  if (int64_t(w) * h <= 4096) {
    for (int bits : {1, 2, 4, 8, 16, 24, 32}) {
      auto converted = dib.ConvertFormat(bits, bits == 4);
      if (converted) converted->GetPixelColor(0, 0);
    }
    dib.GetOptimalPalette(table, 16, 4);
  }
  CDibData copy(dib);
  copy.Detach();
  // The same picture as a bitmap handle: packed header, loads with and without the
  // run-length request, a store back and a section made of it.
  CBitmap bitmap;
  bitmap.m_pSection = std::make_shared<CDibSection>(dib);
  bool copied = false;
  CDibData().BuildPackedHeader(&bitmap, &copied);
  for (bool compress : {false, true}) {
    CDibData loaded;
    if (loaded.LoadFromBitmap(&bitmap, compress)) loaded.StoreToHandle(bitmap.m_pSection);
  }
  if (int64_t(w) * h <= 4096)
    if (DibSectionPtr made = dib.MakeDibSection()) made->GetPixelColor(0, 0);
  return 0;
}
