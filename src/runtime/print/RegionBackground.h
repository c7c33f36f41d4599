#pragma once
// The background of a region around what is drawn in it: any fill makes text transparent,
// fills above 2 take white text. Undone when it goes out of scope.
#include <cstdint>

#include "gdi/DC.h"

class RegionBackground {
 public:
  RegionBackground(CDC* dc, uint32_t fill) : m_dc(dc) {
    if (!dc) return;
    if (fill > 0) {
      m_iMode = dc->SetBkMode(TRANSPARENT);
      m_bMode = true;
    }
    if (fill > 2) {
      m_uColor = dc->SetTextColor(RGB(255, 255, 255));
      m_bColor = true;
    }
  }
  ~RegionBackground() {
    if (m_bMode) m_dc->SetBkMode(m_iMode);
    if (m_bColor) m_dc->SetTextColor(m_uColor);
  }
  RegionBackground(const RegionBackground&) = delete;
  RegionBackground& operator=(const RegionBackground&) = delete;

 private:
  CDC* m_dc;
  bool m_bMode = false;
  bool m_bColor = false;
  int m_iMode = 0;
  uint32_t m_uColor = 0;
};
