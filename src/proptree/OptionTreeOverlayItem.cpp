/*
 * Lays a row's single editor widget over the value rectangle while the row is active and hides it
 * otherwise. ShowOverlay and HideOverlay change the widget and m_bActivated together, and
 * ShowEditor relies on that flag to bring back only an editor whose row is still activated. Commit
 * and deselection run the base class's handling first and hide the editor after it.
 */
#include "proptree/OptionTreeOverlayItem.h"

#include <algorithm>

#include "gdi/SysColor.h"
#include "proptree/OptionTree.h"
#include "ui/DrawShim.h"

COptionTreeOverlayItem::COptionTreeOverlayItem(int kind) {
  SetItemKind(kind);
  m_nChangeCount = 0;
}

void COptionTreeOverlayItem::PlaceWindow() {
  if (QWidget* w = GetEditor()) {
    const CRect& v = GetValueRect();
    // A rectangle whose right edge lies left of its left edge gets size 0: left 120 and right 100
    // give width 0, not -20.
    w->setGeometry(v.left, v.top, std::max(0, v.Width()), std::max(0, v.Height()));
  }
}

void COptionTreeOverlayItem::HideOverlay() {
  HideEditor();
  m_bActivated = false;
}

void COptionTreeOverlayItem::ShowOverlay() {
  if (QWidget* w = GetEditor()) {
    w->show();
    m_bActivated = true;
    PlaceWindow();
    // Focus comes last, since focus handlers can run inside this call and should find the row
    // activated and the editor in place.
    w->setFocus(Qt::OtherFocusReason);
  }
}

// The row must already be in a tree, whose font and enabled state are read here.
void BeginValueText(CDC* dc, const COptionTreeItem& item) {
  COptionTree* tree = item.GetTree();
  dc->SaveDC();
  dc->SelectObject(tree->GetNormalFont());
  dc->SetTextColor(item.IsReadOnly() || !tree->IsTreeEnabled() ? hx::ui::HostSysColor(COLOR_GRAYTEXT)
                                                                : item.GetTextColor());
  dc->SetBkColor(item.GetBackgroundColor());
  dc->SetBkMode(TRANSPARENT);
}

void COptionTreeOverlayItem::DrawOverlayText(CDC* dc, const CRect& r, const std::string& text) {
  CRect rect = r;
  BeginValueText(dc, *this);
  dc->DrawText(text, &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  dc->RestoreDC(-1);
}

void COptionTreeOverlayItem::OnMove() {
  if (!GetEditor()) return;
  PlaceWindow();
  if (!m_bFocus) HideOverlay();
}

void COptionTreeOverlayItem::OnRefresh() {
  COptionTreeItem::OnRefresh();
  PlaceWindow();
}

void COptionTreeOverlayItem::OnCommit() {
  COptionTreeItem::OnCommit();
  HideOverlay();
}

void COptionTreeOverlayItem::DestroyEditor() {
  // The flag describes the widget about to go, so it must not outlive it.
  m_bFocus = false;
  COptionTreeItem::DestroyEditor();
}

void COptionTreeOverlayItem::OnDeselect() {
  COptionTreeItem::OnDeselect();
  HideOverlay();
}

void COptionTreeOverlayItem::OnSelect() { COptionTreeItem::OnSelect(); }

void COptionTreeOverlayItem::ShowEditor(bool show) {
  QWidget* w = GetEditor();
  if (!w) return;
  if (show && m_bActivated) w->show();
  else HideEditor();
}
