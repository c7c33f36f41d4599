/*
 * Shows exclusive text choices in a tree row, 16 pixels to a line, and lets a click pick one.
 * DrawChoices serves both views: DrawValue paints the inactive row with it, and PaintWindow paints
 * the active window and stores the hit rectangles that ClickAt searches. A click therefore depends
 * on an earlier paint of the window. A pick unchecks the rest, repaints and commits through
 * OnRadioChanged.
 */
#include "proptree/OptionTreeItemRadio.h"

#include <QApplication>

#include "gdi/SysColor.h"
#include "proptree/OptionTree.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

COptionTreeItemRadio::COptionTreeItemRadio() { SetItemKind(8); }

void COptionTreeItemRadio::AppendRadio(const std::string& text, bool checked) {
  m_lChoices.push_back(RadioChoice{text, checked, CRect()});
}

RadioChoice* COptionTreeItemRadio::GetRadioAt(int index) {
  // Counts the index down to 0 along the list: index 2 is 2, 1, then 0 at the third choice. An
  // index past the end gives null.
  for (RadioChoice& c : m_lChoices)
    if (index-- == 0) return &c;
  return nullptr;
}

void COptionTreeItemRadio::GetCheckedRadio(std::string& text) const {
  // The text stays as the caller passed it when nothing is checked.
  for (const RadioChoice& c : m_lChoices)
    if (c.checked) {
      text = c.text;
      return;
    }
}

bool COptionTreeItemRadio::QueryCheckedRadio(int& index) const {
  const int i = GetCheckedRadioIndex();
  // The caller's index is left untouched when nothing is checked.
  if (i < 0) return false;
  index = i;
  return true;
}

int COptionTreeItemRadio::GetCheckedRadioIndex() const {
  int i = 0;
  for (const RadioChoice& c : m_lChoices) {
    if (c.checked) return i;
    ++i;
  }
  return -1;
}

RadioChoice* COptionTreeItemRadio::FindRadio(const std::string& text) {
  for (RadioChoice& c : m_lChoices)
    if (c.text == text) return &c;
  return nullptr;
}

void COptionTreeItemRadio::UncheckAllRadios() {
  for (RadioChoice& c : m_lChoices) c.checked = false;
}

bool COptionTreeItemRadio::CreateRadioItem() {
  if (!GetTree() || GetEditor()) return false;
  MakeWindow();
  SetLabelOnTop(true);
  return true;
}

void COptionTreeItemRadio::InsertNewRadio(const std::string& text, bool checked) {
  // AppendRadio does not uncheck the others, so the exclusive choice is kept here.
  if (checked) UncheckAllRadios();
  AppendRadio(text, checked);
  UpdateRadioHeight();
}

void COptionTreeItemRadio::UpdateRadioHeight() {
  // Three choices give 16 * 3 + 2 = 50 pixels.
  SetItemHeight(16 * GetRadioCount() + 2);
  if (QWidget* w = GetEditor()) w->repaint();
}

void COptionTreeItemRadio::DrawChoices(CDC& dc, const CRect& r, bool flat, bool storeHits) {
  const int pad = GetTree() ? GetTree()->GetPadding() : 2;
  int n = 0;
  for (RadioChoice& c : m_lChoices) {
    // With r.top at 10 the second choice has its line at 26 and its mark from 28 to 42.
    const int line = r.top + 16 * n++;
    const CRect mark(r.left, line + 2, r.left + 14, line + 16);
    DrawFrameControl(dc, mark, DFC_BUTTON, DFCS_BUTTONRADIO | (flat ? DFCS_FLAT : 0) | (c.checked ? DFCS_CHECKED : 0));
    CRect text(mark.right + pad, mark.top, r.right, mark.bottom);
    CRect drawn = text;
    dc.DrawText(c.text, &drawn, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (storeHits) {
      CRect measured = text;
      dc.DrawText(c.text, &measured, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_CALCRECT);
      // The hit area runs from the mark to the end of the measured text, so a click in the blank
      // space to the right picks nothing.
      c.hit = CRect(mark.left, mark.top, measured.right, mark.bottom);
    }
  }
}

void COptionTreeItemRadio::DrawValue(CDC* dc, const CRect& r) {
  // The active window draws the choices itself.
  if (m_bFocus || !GetTree() || !GetEditor()) return;
  PlaceWindow();
  GetEditor()->hide();
  dc->SaveDC();
  dc->SelectObject(GetTree()->GetNormalFont());
  dc->SetTextColor(!IsReadOnly() && GetTree()->IsTreeEnabled() ? GetTextColor() : HostSysColor(COLOR_GRAYTEXT));
  dc->SetBkMode(TRANSPARENT);
  dc->SetBkColor(GetBackgroundColor());
  DrawChoices(*dc, r, true, false);
  dc->RestoreDC(-1);
}

void COptionTreeItemRadio::PaintWindow(CDC& dc, const CRect& client) {
  dc.FillSolidRect(client, HostSysColor(GetTree()->IsTreeEnabled() ? COLOR_WINDOW : COLOR_BTNFACE));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(HostSysColor(COLOR_WINDOWTEXT));
  dc.SelectObject(GetTree()->GetNormalFont());
  DrawChoices(dc, client, false, true);
}

void COptionTreeItemRadio::ClickAt(const CPoint& pt) {
  for (RadioChoice& c : m_lChoices)
    if (c.hit.PtInRect(pt)) {
      UncheckAllRadios();
      c.checked = true;
      if (QWidget* w = GetEditor()) w->repaint();
      // The commit comes last, after the new mark is stored and painted, because it may hide the
      // window.
      OnRadioChanged();
      return;
    }
}

void COptionTreeItemRadio::OnMove() {
  PlaceWindow();
  if (!m_bFocus && GetEditor()) GetEditor()->hide();
  // Also takes in choices added by AppendRadio, which leaves the height alone.
  UpdateRadioHeight();
}

