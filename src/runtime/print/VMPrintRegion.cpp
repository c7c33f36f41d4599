/*
 * Paints regions through the owning page's drawing state: each drawing saves that state, loads the
 * region's rectangle, calls a printer primitive and restores it. Create has to succeed first,
 * because the title and border return at once without a page. A title also moves the inner top
 * down to just below its band.
 */
#include "runtime/print/VMPrintRegion.h"

#include <algorithm>

#include "runtime/print/VMPage.h"
#include "runtime/print/RegionBackground.h"

VMPrintRegion::VMPrintRegion(uint32_t fill) : VMNativeObject(kTypeCode), m_uFill(fill) {}

int VMPrintRegion::Create(VMPage* page, int top, int left, int right, int bottom, uint32_t fill) {
  if (!page) return 0;
  m_iTop = top;
  m_iLeft = left;
  m_iRight = right;
  m_iBottom = bottom;
  m_uFill = fill;
  m_poPage = page;
  PageDrawState& s = page->m_oState;
  // Tested against the full page size, so a rectangle that merely crosses the right or bottom
  // margin passes and is cut back below.
  if (top < 0 || left < 0 || right > s.iPageWidth || bottom > s.iPageHeight) {
    m_poPage = nullptr;
    return 0;
  }
  m_iBottom = std::min(m_iBottom, s.iBottom);
  m_iRight = std::min(m_iRight, s.iRight);
  m_iInnerTop = m_iTop + 1;
  m_iInnerLeft = m_iLeft + 1;
  page->PushState();
  s.SetRect(m_iTop, m_iLeft, m_iBottom, m_iRight);
  s.uFill = m_uFill;
  page->m_oPrinter.FillBox(s);
  page->PopState();
  return 1;
}

void VMPrintRegion::DrawTitle(const char* text, int pt, uint32_t style, uint32_t fill) {
  VMPage* page = m_poPage;
  if (!page) return;
  page->PushState();
  PageDrawState& s = page->m_oState;
  s.SetRect(m_iTop, m_iLeft, m_iBottom, m_iRight);
  s.sText = text ? text : "";
  s.iPointSize = page->ScalePointSize(pt);
  if (style & kPageStyleBoxed) {
    s.iBottom = 0;
    page->m_oPrinter.MeasureText(s, 1.0);
    s.iBottom = s.iTextBottom + 10;
  } else {
    // The band is twice the point size high: 12 pt gives 12 / 72 * 2 = 1/3 inch.
    s.iBottom = s.iTop + page->ToUnits(pt * (1.0 / 72) * 2, VMPage::kVertical);
  }
  s.uStyle = style | kPageStyleSingleLine | kPageStyleVCentred;
  s.uFill = fill;
  {
    RegionBackground background(s.pDC, m_uFill);
    page->m_oPrinter.DrawText(s, 1.0);
  }
  // Must come before PopState, since s is the live state and the restore replaces the band's
  // bottom.
  m_iInnerTop = s.iBottom + 1;
  page->PopState();
}

void VMPrintRegion::DrawBorder() {
  VMPage* page = m_poPage;
  if (!page) return;
  page->PushState();
  PageDrawState& s = page->m_oState;
  s.SetRect(m_iTop, m_iLeft, m_iBottom, m_iRight);
  page->m_oPrinter.DrawBox(s, 1);
  page->PopState();
}
