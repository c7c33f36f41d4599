/*
 * Builds one-row bitmaps from a list of colours, sends them through CreateMappedBitmap and reads
 * result and source back pixel by pixel. Each map runs at 24 bits and again at 8 bits through a
 * colour table, against the same expected colours.
 */
#include <gtest/gtest.h>

#include "DibTestSupport.h"
#include "proptree/MappedBitmap.h"

namespace {

std::shared_ptr<CDibData> Strip(int bits, const std::vector<COLORREF>& pixels) {
  auto dib = EmptyDib(int32_t(pixels.size()), 1, bits);
  if (bits == 8) {
    std::vector<RGBQUAD> table;
    // RGBQUAD holds blue first, so the channels go in reversed. Pixel i then gets index i, which
    // gives each of the five pixels a table entry of its own.
    for (COLORREF c : pixels) table.push_back({GetBValue(c), GetGValue(c), GetRValue(c), 0});
    dib->SetColorTable(0, uint32_t(table.size()), table.data());
    for (size_t i = 0; i < pixels.size(); ++i) dib->SetPixelValue(int32_t(i), 0, uint32_t(i));
  } else {
    for (size_t i = 0; i < pixels.size(); ++i) dib->SetPixelColor(int32_t(i), 0, pixels[i]);
  }
  return dib;
}

TEST(MappedBitmap, ReplacesExactColoursOnly) {
  const COLORREF grey = RGB(192, 192, 192), face = RGB(240, 240, 240);
  // The second pixel differs from grey by one step of blue and must survive each map, which rules
  // out matching with a tolerance.
  const std::vector<COLORREF> pixels = {grey, RGB(192, 192, 193), RGB(0, 0, 0), RGB(128, 128, 128),
                                        RGB(255, 255, 255)};
  struct Case {
    const char* name;
    ColorMap map;
    std::vector<COLORREF> expected;
  } cases[] = {
      {"none", {}, pixels},
      {"one pair", {{grey, face}}, {face, RGB(192, 192, 193), RGB(0, 0, 0), RGB(128, 128, 128), RGB(255, 255, 255)}},
      {"four pairs",
       {{RGB(0, 0, 0), RGB(1, 2, 3)}, {RGB(128, 128, 128), RGB(4, 5, 6)}, {grey, face}, {RGB(255, 255, 255), grey}},
       {face, RGB(192, 192, 193), RGB(1, 2, 3), RGB(4, 5, 6), grey}},  // white -> grey is not mapped again
  };
  for (int bits : {24, 8})
    for (const Case& c : cases) {
      auto source = Strip(bits, pixels);
      auto mapped = CreateMappedBitmap(*source, c.map);
      ASSERT_TRUE(mapped) << c.name;
      for (size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_EQ(mapped->GetPixelColor(int32_t(i), 0), c.expected[i]) << c.name << " " << bits << " bits, " << i;
        EXPECT_EQ(source->GetPixelColor(int32_t(i), 0), pixels[i]) << "source untouched";
      }
    }
  // A default-constructed bitmap yields null, even with a map that has a pair in it.
  EXPECT_EQ(CreateMappedBitmap(CDibData(), {{grey, face}}), nullptr);
}

}  // namespace
