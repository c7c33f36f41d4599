/*
 * Paints a row whose value column shows an optional icon, an optional bitmap and then one line of
 * text. DrawValue works on its own copy of the value rectangle and moves the left edge right past
 * each picture, so the drawing order is also the layout order. The row must be in a tree, which
 * supplies the font, padding and enabled state.
 */
#include "proptree/OptionTreeItemStatic.h"

#include "formctl/XMLFormBMPImage.h"
#include "gdi/DC.h"
#include "gdi/DibData.h"
#include "gdi/SysColor.h"
#include "proptree/OptionTree.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

COptionTreeItemStatic::COptionTreeItemStatic() {
  m_dwOptions = 0;
  SetItemKind(1);
}

COptionTreeItemStatic::~COptionTreeItemStatic() = default;

bool COptionTreeItemStatic::CreateStaticItem(uint32_t options) {
  if (!GetTree()) return false;
  m_dwOptions = options;
  return true;
}

void COptionTreeItemStatic::SetValueIcon(std::shared_ptr<CIcon> icon) { m_pIcon = std::move(icon); }

void COptionTreeItemStatic::SetValueBitmap(CBitmap* bitmap) {
  // Resetting to the pointer already held would delete the bitmap and keep its dead address, so
  // that case is skipped. Null drops the current bitmap.
  if (bitmap != m_pBitmap.get()) m_pBitmap.reset(bitmap);
}

namespace {

// The icon's size: its colour section, or half the mask's height for a monochrome icon
// (AND over XOR). Empty when the icon cannot be read.
CSize IconSize(const CIcon& icon) {
  if (!icon.pMask || icon.pMask->IsEmpty()) return {0, 0};
  if (icon.pColor && !icon.pColor->IsEmpty()) return {icon.pColor->GetWidth(), icon.pColor->GetHeight()};
  // A 32 by 64 mask without a colour section stands for a 32 by 32 icon.
  return {icon.pMask->GetWidth(), icon.pMask->GetHeight() / 2};
}

void DrawIconAt(CDC& dc, const CIcon& icon, int32_t left, int32_t top, const CSize& size) {
  for (int32_t y = 0; y < size.cy; ++y)
    for (int32_t x = 0; x < size.cx; ++x) {
      if (icon.pMask->GetPixelValue(x, y) != 0) continue;  // transparent where the AND mask is set
      COLORREF c;
      // Without a colour section the XOR bit lies size.cy rows below its AND bit: in a 32 high
      // icon, row 5 takes black or white from mask row 37.
      if (icon.pColor && !icon.pColor->IsEmpty()) c = icon.pColor->GetPixelColor(x, y);
      else c = icon.pMask->GetPixelValue(x, y + size.cy) != 0 ? RGB(255, 255, 255) : RGB(0, 0, 0);
      if (c != CLR_INVALID) dc.SetPixel(left + x, top + y, c);
    }
}

}  // namespace

void COptionTreeItemStatic::DrawValue(CDC* dc, const CRect& value) {
  COptionTree* tree = GetTree();
  if (!tree) return;
  dc->SaveDC();
  dc->SelectObject(tree->GetNormalFont());
  dc->SetTextColor(IsReadOnly() || !tree->IsTreeEnabled() ? HostSysColor(COLOR_GRAYTEXT) : GetTextColor());
  dc->SetBkMode(TRANSPARENT);
  dc->SetBkColor(GetBackgroundColor());
  CRect r = value;
  if (m_pIcon) {
    const CSize size = IconSize(*m_pIcon);
    if (size.cx > 0 && size.cy > 0) {
      DrawIconAt(*dc, *m_pIcon, r.left, r.top, size);
      // The halving comes first and drops the remainder: a 32 wide icon moves the rest by 80, a 17
      // wide one by 40.
      r.left += 5 * (size.cx / 2);  // the hot spot is the icon's centre
    }
  }
  if (m_pBitmap && m_pBitmap->m_pSection && !m_pBitmap->m_pSection->IsEmpty()) {
    const CDibData& dib = *m_pBitmap->m_pSection;
    const int32_t w = dib.GetWidth(), h = dib.GetHeight();
    const int32_t pad = tree->GetPadding();
    int32_t offset = (r.Height() - h) / 2;
    // A bitmap taller than the row starts at the row's top instead of above it.
    if (offset < 0) offset = 0;
    // Header, colour table and pixels share one block, so the same pointer serves as the
    // BITMAPINFO and, moved on by iPixelOffset, as the pixel data.
    const CDibLayout layout = CDibLayout::Of(*dib.GetHeader());
    const uint8_t* block = dib.GetBlockData();
    dc->StretchDIBits(r.left + pad, r.top + offset, w, h, 0, 0, w, h, block + layout.iPixelOffset,
                      size_t(layout.iImageSize), reinterpret_cast<const BITMAPINFO*>(block),
                      size_t(layout.iPixelOffset), DIB_RGB_COLORS, SRCCOPY);
    // Padding counts on both sides: a 16 wide bitmap with padding 2 moves the text by 20.
    r.left += 2 * pad + w;
  }
  dc->DrawText(m_strStaticText, &r, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  dc->RestoreDC(-1);
}
