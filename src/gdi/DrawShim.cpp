#include "gdi/DrawShim.h"

void DrawFocusRect(CDC& dc, const CRect& rect) {
  if (rect.IsRectEmpty()) return;
  const COLORREF color = dc.GetTextColor();
  // One walk round the border keeps the dot pattern continuous at the corners.
  int32_t step = 0;
  auto dot = [&](int32_t x, int32_t y) {
    if ((step++ & 1) == 0) dc.SetPixel(x, y, color);
  };
  for (int32_t x = rect.left; x < rect.right; ++x) dot(x, rect.top);
  for (int32_t y = rect.top + 1; y < rect.bottom; ++y) dot(rect.right - 1, y);
  for (int32_t x = rect.right - 2; x >= rect.left && rect.bottom - 1 > rect.top; --x) dot(x, rect.bottom - 1);
  for (int32_t y = rect.bottom - 2; y > rect.top && rect.right - 1 > rect.left; --y) dot(rect.left, y);
}
