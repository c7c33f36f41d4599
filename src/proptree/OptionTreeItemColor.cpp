/*
 * Draws a colour value as a framed swatch with text and lets the user change it through a popup
 * grid. A click hides the row's own window, remembers the current colour and opens the popup,
 * whose three signals then drive the row: previews may change the colour on the way, accepting
 * counts a change and commits, and cancelling restores. The colour at opening is kept apart from
 * the current one, so a preview does not hide a real change. The change count supplies the
 * argument to CommitChanges.
 */
#include "proptree/OptionTreeItemColor.h"

#include <QCursor>

#include "gdi/SysColor.h"
#include "platform/Numbers.h"
#include "proptree/OptionTree.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

COptionTreeItemColor::COptionTreeItemColor() {
  SetItemKind(3);
  m_nChangeCount = 0;
  m_dwOptions = 0;
}

// The popup's signals call back into this object, so they must be cut before it goes.
COptionTreeItemColor::~COptionTreeItemColor() { ClosePopupSilently(); }

bool COptionTreeItemColor::CreateColorItem(uint32_t options, COLORREF color, COLORREF automatic) {
  if (!GetTree() || GetEditor()) return false;
  MakeWindow();
  SetColor(color);
  SetAutomaticColor(automatic);
  m_dwOptions = options;
  PlaceWindow();
  if (QWidget* w = GetEditor()) w->hide();
  return true;
}

std::string COptionTreeItemColor::GetValueText() const {
  // A COLORREF keeps red in its lowest byte, so RGB(255, 128, 0) is 0x0080FF and prints as
  // "#0080FF".
  if (GetOption(OT_COLOR_SHOWHEX)) return hx::CFormat("#%.6X", unsigned(m_crColor));
  return hx::CFormat("RGB (%d, %d, %d)", int(GetRValue(m_crColor)), int(GetGValue(m_crColor)),
                     int(GetBValue(m_crColor)));
}

// Shared by DrawValue and PaintWindow, so the row looks the same whichever of them draws it.
// Without a tree it falls back to a padding of 2.
void COptionTreeItemColor::DrawColor(CDC& dc, const CRect& r) {
  COptionTree* tree = GetTree();
  const int pad = tree ? tree->GetPadding() : 2;
  dc.SaveDC();
  if (tree) dc.SelectObject(tree->GetNormalFont());
  dc.SetTextColor(IsReadOnly() || (tree && !tree->IsTreeEnabled()) ? HostSysColor(COLOR_GRAYTEXT) : GetTextColor());
  dc.SetBkColor(GetBackgroundColor());
  dc.SetBkMode(TRANSPARENT);
  // The swatch is 14 pixels square. With padding 2 and a rectangle starting at 100, 50 it covers
  // 101 to 115 across and 50 to 64 down, and the text starts at 117.
  const CRect swatch(r.left + 1, r.top + pad - 2, r.left + 15, r.top + pad + 12);
  CRect frame = swatch;
  frame.InflateRect(1, 1);
  // The frame is one pixel larger on all sides and filled first; the swatch painted over it leaves
  // a one-pixel border.
  dc.FillSolidRect(frame, HostSysColor(COLOR_BTNSHADOW));
  dc.FillSolidRect(swatch, m_crColor);
  CRect text(swatch.right + pad, r.top, r.right, r.bottom);
  dc.DrawText(GetValueText(), &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  dc.RestoreDC(-1);
}

void COptionTreeItemColor::DrawValue(CDC* dc, const CRect& value) {
  // While the row has the focus its own window paints the value through PaintWindow.
  if (m_bFocus || !GetTree() || !GetEditor()) return;
  PlaceWindow();
  DrawColor(*dc, value);
}

void COptionTreeItemColor::PaintWindow(CDC& dc, const CRect& client) {
  dc.FillSolidRect(client, GetBackgroundColor());
  if (m_bFocus) DrawColor(dc, client);
}

void COptionTreeItemColor::OnMove() {
  PlaceWindow();
  if (!m_bFocus && GetEditor()) GetEditor()->hide();
}

void COptionTreeItemColor::OnCommit() {
  COptionTreeItem::OnCommit();
  if (GetEditor()) {
    m_bFocus = false;
    HideEditor();
  }
}

void COptionTreeItemColor::OnDeselect() {
  COptionTreeItem::OnDeselect();
  if (GetEditor()) {
    m_bFocus = false;
    HideEditor();
  }
}

void COptionTreeItemColor::OnSelect() { COptionTreeItem::OnSelect(); }

void COptionTreeItemColor::ClosePopupSilently() {
  if (CColorGridPopup* popup = m_pPopup) {
    // The pointer is cleared and the signals are cut before Dismiss, so closing cannot run the
    // accept or cancel handlers.
    m_pPopup = nullptr;
    popup->disconnect();
    popup->Dismiss();
  }
}

void COptionTreeItemColor::DestroyEditor() {
  // An open popup goes first, without a report: its owner window is about to go.
  ClosePopupSilently();
  COptionTreeItem::DestroyEditor();
}

void COptionTreeItemColor::Relayout() {
  if (GetTree()) GetTree()->RefreshLayout();
}

void COptionTreeItemColor::ClickAt(const CPoint&) {
  // The popup needs screen coordinates, so the cursor's position is used in place of the point
  // passed in.
  const QPoint p = QCursor::pos();
  OpenPopup(CPoint(p.x(), p.y()));
}

void COptionTreeItemColor::OpenPopup(const CPoint& screen) {
  QWidget* window = GetEditor();
  // One popup at a time; the guarded pointer turns null by itself if the popup is deleted.
  if (!window || m_pPopup) return;
  // Hiding the focused window is the tree's own move: nothing commits.
  m_bFocus = false;
  HideEditor();
  m_crBeforePopup = m_crColor;
  auto* popup = new CColorGridPopup(ColorPopupStyle::Item(), screen, m_crColor, m_crAutomatic, window, "Automatic",
                                    "More Colors...");
  // With the row's window as context these connections end when it is destroyed, and a direct
  // connection runs the handler before the popup's emit returns.
  QObject::connect(popup, &CColorGridPopup::preview, window, [this](quint32 c) { OnPopupPreview(c); },
                   Qt::DirectConnection);
  QObject::connect(popup, &CColorGridPopup::accepted, window, [this](quint32 c) { OnPopupAccept(c); },
                   Qt::DirectConnection);
  QObject::connect(popup, &CColorGridPopup::cancelled, window, [this](quint32 c) { OnPopupCancel(c); },
                   Qt::DirectConnection);
  m_pPopup = popup;
  Relayout();
}

// A preview changes the shown colour but neither the change count nor the colour remembered at
// opening.
void COptionTreeItemColor::OnPopupPreview(COLORREF color) {
  if (!GetOption(OT_COLOR_LIVEUPDATE)) return;
  m_crColor = color;
  if (QWidget* w = GetEditor()) w->hide();
  Relayout();
}

void COptionTreeItemColor::OnPopupAccept(COLORREF color) {
  m_pPopup = nullptr;
  // Compared with the colour at opening, because live previews may already have set m_crColor to
  // the accepted one. Opened on red, previewed and accepted on blue, this still counts as a
  // change.
  if (color != m_crBeforePopup) {
    CountChange(1);
    m_crBeforePopup = color;
    m_crColor = color;
  }
  CommitChanges(GetChangeCount() > 0);
  Relayout();
}

void COptionTreeItemColor::OnPopupCancel(COLORREF color) {
  m_pPopup = nullptr;
  if (QWidget* w = GetEditor()) w->hide();
  // Without live update the previews were ignored, so there is nothing to restore and no commit
  // follows.
  if (GetOption(OT_COLOR_LIVEUPDATE)) {
    // The previews changed the colour on the way; the cancel gives back the one it opened with.
    m_crColor = color;
  }
  Relayout();
  if (GetOption(OT_COLOR_LIVEUPDATE)) CommitChanges(GetChangeCount() > 0);
}

void COptionTreeItemColor::FocusLost(QWidget*, Qt::FocusReason reason) {
  // The receiving widget does not matter here: a loss to another window ends the edit too.
  if (reason == Qt::PopupFocusReason || IsHidingEditor() || !GetTree()) return;
  m_bFocus = false;
  CommitChanges(GetChangeCount() > 0);
}
