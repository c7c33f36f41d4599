#pragma once
// Small bitmaps for the tests: an empty section of a given size and depth.

#include <gtest/gtest.h>

#include <memory>

#include "gdi/DibData.h"

inline std::shared_ptr<CDibData> EmptyDib(int32_t w, int32_t h, int bits) {
  BITMAPINFOHEADER header{};
  header.biSize = 40;
  header.biWidth = w;
  header.biHeight = h;
  header.biPlanes = 1;
  header.biBitCount = uint16_t(bits);
  auto dib = std::make_shared<CDibData>();
  EXPECT_TRUE(dib->Attach(MakeDibBlock(header)));
  return dib;
}
