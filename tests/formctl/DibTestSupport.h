#pragma once
// A 40-byte bitmap header of the given depth, size and compression for the bitmap tests.
#include <cstdint>

#include "gdi/DibData.h"

inline BITMAPINFOHEADER DibHeader(int bits, int32_t width, int32_t height, uint32_t compression = BI_RGB,
                                  uint32_t used = 0) {
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = uint16_t(bits);
  h.biCompression = compression;
  h.biClrUsed = used;
  return h;
}
