/*
 * Copies a bitmap and replaces exact colours, in the colour table when there is one and pixel by
 * pixel otherwise. An empty source gives null.
 */
#include "proptree/MappedBitmap.h"

namespace {

bool MapColor(const ColorMap& map, COLORREF& color) {
  for (const auto& [from, to] : map)
    if (from == color) {
      // The search ends at the first match, so results are not mapped again: with A to B and B to
      // C, A becomes B.
      color = to;
      return true;
    }
  return false;
}

}  // namespace

std::shared_ptr<CDibData> CreateMappedBitmap(const CDibData& source, const ColorMap& map) {
  if (source.IsEmpty()) return nullptr;
  auto copy = std::make_shared<CDibData>(source);
  if (copy->IsEmpty() || map.empty()) return copy;
  if (const uint32_t n = copy->GetColorCount(); n > 0) {
    std::vector<RGBQUAD> table(n);
    if (!copy->GetColorTable(0, n, table.data())) return copy;
    for (RGBQUAD& q : table) {
      COLORREF c = RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
      if (MapColor(map, c)) {
        q.rgbRed = GetRValue(c);
        q.rgbGreen = GetGValue(c);
        q.rgbBlue = GetBValue(c);
      }
    }
    // Only the table changes; the pixels keep their indices and so show the new colours.
    copy->SetColorTable(0, n, table.data());
    return copy;
  }
  for (int32_t y = 0; y < copy->GetHeight(); ++y)
    for (int32_t x = 0; x < copy->GetWidth(); ++x) {
      COLORREF c = copy->GetPixelColor(x, y);
      if (c != CLR_INVALID && MapColor(map, c)) copy->SetPixelColor(x, y, c);
    }
  return copy;
}
