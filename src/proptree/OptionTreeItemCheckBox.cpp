#include "proptree/OptionTreeItemCheckBox.h"

#include <QApplication>

#include "gdi/SysColor.h"
#include "proptree/OptionTree.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

namespace {
constexpr COLORREF kCheckedColor = RGB(0, 160, 0);
constexpr COLORREF kUncheckedColor = RGB(160, 0, 0);
}  // namespace

COptionTreeItemCheckBox::COptionTreeItemCheckBox() { SetItemKind(2); }

COptionTreeCheckButton* COptionTreeItemCheckBox::GetCheckWindow() const {
  return static_cast<COptionTreeCheckButton*>(GetEditor());
}

void COptionTreeItemCheckBox::SetOption(uint32_t mask, int set) {
  if (set == 1) m_dwCheckOptions |= mask;
  else m_dwCheckOptions &= ~mask;
}

bool COptionTreeItemCheckBox::CreateCheckBoxItem(bool check, uint32_t checkOptions) {
  if (!GetTree() || GetEditor()) return false;
  MakeWindow();
  m_dwCheckOptions = checkOptions;
  SetCheck(check, false);
  SetOwnerTree(GetTree());
  return true;
}

void COptionTreeItemCheckBox::SetCheck(bool check, bool notify) {
  m_bCheck = check;
  SetTextColor(check ? kCheckedColor : kUncheckedColor);
  if (notify) CommitChanges(true);
}

void COptionTreeItemCheckBox::PaintWindow(CDC& dc, const CRect& client) {
  const int pad = GetTree() ? GetTree()->GetPadding() : 2;
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(m_bCheck ? kCheckedColor : kUncheckedColor);
  CFont font = GetTree()->GetNormalFont();
  dc.SelectObject(font);
  dc.FillSolidRect(client, HostSysColor(GetTree()->IsTreeEnabled() ? COLOR_WINDOW : COLOR_BTNFACE));
  const int l = client.left, t = client.top;
  CRect check(l + 1, t + pad - 1, l + 1, t + pad + 13);
  if (GetOption(OT_CHECKBOX_SHOWCHECK)) {
    check.right = l + 15;
    DrawFrameControl(dc, check, DFC_BUTTON, DFCS_BUTTONCHECK | (m_bCheck ? DFCS_CHECKED : 0));
  }
  if (GetOption(OT_CHECKBOX_SHOWTEXT)) {
    CRect text(check.right + pad, t, client.right, client.bottom);
    dc.DrawText(m_bCheck ? m_strCheckedText : m_strUnCheckedText, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    check.right = client.right;
  }
  m_rcCheck = check;
}

void COptionTreeItemCheckBox::ClickAt(const CPoint& pt) {
  if (!m_rcCheck.PtInRect(pt)) return;
  SetCheck(!m_bCheck, true);
  if (QWidget* w = GetEditor()) w->update();
}

void COptionTreeItemCheckBox::DrawValue(CDC* dc, const CRect& r) {
  if (m_bFocus || !GetTree() || !GetEditor()) return;
  PlaceWindow();
  const int pad = GetTree()->GetPadding();
  dc->SaveDC();
  dc->SelectObject(GetTree()->GetNormalFont());
  dc->SetTextColor(IsReadOnly() || !GetTree()->IsTreeEnabled() ? HostSysColor(COLOR_GRAYTEXT) : GetTextColor());
  dc->SetBkColor(GetBackgroundColor());
  dc->SetBkMode(TRANSPARENT);
  CRect check(r.left, r.top + pad - 2, r.left, r.top + pad + 12);
  if (GetOption(OT_CHECKBOX_SHOWCHECK)) {
    check.right = r.left + 14;
    DrawFrameControl(*dc, check, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (m_bCheck ? DFCS_CHECKED : 0));
  }
  if (GetOption(OT_CHECKBOX_SHOWTEXT)) {
    CRect text = GetOption(OT_CHECKBOX_SHOWCHECK) ? CRect(check.right + pad, r.top, r.right, r.bottom) : r;
    dc->DrawText(m_bCheck ? m_strCheckedText : m_strUnCheckedText, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  dc->RestoreDC(-1);
}

void COptionTreeItemCheckBox::OnMove() {
  PlaceWindow();
  if (!m_bFocus && GetEditor()) GetEditor()->hide();
}

