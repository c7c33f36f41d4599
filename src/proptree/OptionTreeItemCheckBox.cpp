/*
 * Shows a two-state value in a tree row, drawn by the tree through DrawValue while the row is idle
 * and by a check window laid over the value while it has the focus. Both read the same state and
 * options, and m_bFocus decides whether DrawValue draws. Painting the window also records the area
 * a click must hit, so the mouse code depends on the last paint. A click in that area flips the
 * state and commits, and so does losing the focus to another widget of the tree, without the flip.
 * The tree must be set before CreateCheckBoxItem can make the window.
 */
#include "proptree/OptionTreeItemCheckBox.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

#include "gdi/SysColor.h"
#include "proptree/OptionTree.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"

using hx::ui::HostSysColor;

namespace {
constexpr COLORREF kCheckedColor = RGB(0, 160, 0);
constexpr COLORREF kUncheckedColor = RGB(160, 0, 0);
}  // namespace

COptionTreeCheckButton::COptionTreeCheckButton(COptionTreeItemCheckBox* item, QWidget* parent)
    : QWidget(parent), m_pItem(item) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void COptionTreeCheckButton::paintEvent(QPaintEvent*) {
  // PaintWindow reads fonts and colours from the tree, so nothing can be painted without one.
  if (!m_pItem->GetTree()) return;
  // Painted whole into an image and copied in one go.
  QImage image(size(), QImage::Format_RGB32);
  {
    // The inner scope ends the device context before the image is copied to the widget.
    CQtDC dc(&image);
    m_pItem->PaintWindow(dc, CRect(0, 0, width(), height()), &m_rcCheck);
  }
  QPainter(this).drawImage(0, 0, image);
}

// Accepting the press keeps it from going on to the parent and brings the matching release here,
// where the toggle happens.
void COptionTreeCheckButton::mousePressEvent(QMouseEvent* event) { event->accept(); }

void COptionTreeCheckButton::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  const QPoint p = event->position().toPoint();
  if (m_rcCheck.PtInRect(CPoint(p.x(), p.y()))) {
    m_pItem->SetCheck(!m_pItem->GetCheck(), true);
    update();
  }
}

// Keys stop here instead of reaching the list behind, and none of them toggles the check.
void COptionTreeCheckButton::keyPressEvent(QKeyEvent* event) { event->accept(); }

void COptionTreeCheckButton::focusInEvent(QFocusEvent* event) {
  m_pItem->FocusGained();
  QWidget::focusInEvent(event);
}

void COptionTreeCheckButton::focusOutEvent(QFocusEvent* event) {
  // Qt has already moved the focus when this event arrives, so focusWidget() is the widget gaining
  // it, or null when the application loses it.
  m_pItem->FocusLost(QApplication::focusWidget(), event->reason());
  QWidget::focusOutEvent(event);
}

COptionTreeItemCheckBox::COptionTreeItemCheckBox() { SetItemKind(2); }

COptionTreeCheckButton* COptionTreeItemCheckBox::GetCheckWindow() const {
  return static_cast<COptionTreeCheckButton*>(GetEditor());
}

// A set value of exactly 1 turns the bits on; any other value, 2 or -1 included, clears them.
void COptionTreeItemCheckBox::SetOption(uint32_t mask, int set) {
  if (set == 1) m_dwCheckOptions |= mask;
  else m_dwCheckOptions &= ~mask;
}

bool COptionTreeItemCheckBox::CreateCheckBoxItem(bool check, uint32_t checkOptions) {
  if (!GetTree() || GetEditor()) return false;
  auto* window = new COptionTreeCheckButton(this, GetTree()->GetListWindow()->viewport());
  window->setFont(GetTree()->GetNormalQFont());
  SetEditor(window);
  m_dwCheckOptions = checkOptions;
  // The starting state is set without notification, so creating the row commits nothing.
  SetCheck(check, false);
  SetOwnerTree(GetTree());
  PlaceWindow();
  window->hide();
  return true;
}

void COptionTreeItemCheckBox::SetCheck(bool check, bool notify) {
  m_bCheck = check;
  SetTextColor(check ? kCheckedColor : kUncheckedColor);
  if (notify) CommitChanges(true);
}

void COptionTreeItemCheckBox::PlaceWindow() {
  if (QWidget* w = GetEditor()) {
    const CRect& v = GetValueRect();
    // A column squeezed until right is less than left gives a negative width, which becomes 0
    // here.
    w->setGeometry(v.left, v.top, std::max(0, v.Width()), std::max(0, v.Height()));
  }
}

void COptionTreeItemCheckBox::PaintWindow(CDC& dc, const CRect& client, CRect* checkRect) {
  const int pad = GetTree() ? GetTree()->GetPadding() : 2;
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(m_bCheck ? kCheckedColor : kUncheckedColor);
  CFont font = GetTree()->GetNormalFont();
  dc.SelectObject(font);
  dc.FillSolidRect(client, HostSysColor(GetTree()->IsTreeEnabled() ? COLOR_WINDOW : COLOR_BTNFACE));
  const int l = client.left, t = client.top;
  // The box starts with no width and gets its 14 pixels if the check is shown. With padding 2 and
  // a client area from 0, 0 it spans 1 to 15 both ways, and the text starts at 17.
  CRect check(l + 1, t + pad - 1, l + 1, t + pad + 13);
  if (GetOption(OT_CHECKBOX_SHOWCHECK)) {
    check.right = l + 15;
    DrawFrameControl(dc, check, DFC_BUTTON, DFCS_BUTTONCHECK | (m_bCheck ? DFCS_CHECKED : 0));
  }
  if (GetOption(OT_CHECKBOX_SHOWTEXT)) {
    CRect text(check.right + pad, t, client.right, client.bottom);
    dc.DrawText(m_bCheck ? m_strCheckedText : m_strUnCheckedText, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // Stretching the rectangle to the right edge makes the text clickable too. With neither option
    // set it stays without width, and no click can hit it.
    check.right = client.right;
  }
  *checkRect = check;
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
    // Without a check the text takes the full value rectangle, with no padding in front.
    CRect text = GetOption(OT_CHECKBOX_SHOWCHECK) ? CRect(check.right + pad, r.top, r.right, r.bottom) : r;
    dc->DrawText(m_bCheck ? m_strCheckedText : m_strUnCheckedText, &text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  dc->RestoreDC(-1);
}

void COptionTreeItemCheckBox::OnActivate() {
  COptionTreeItem::OnActivate();
  if (QWidget* w = GetEditor()) {
    // The window is shown before it asks for the focus, since a hidden widget cannot take it at
    // once. The focus event then sets m_bFocus, which stops DrawValue.
    w->show();
    PlaceWindow();
    w->setFocus(Qt::OtherFocusReason);
  }
}

void COptionTreeItemCheckBox::OnMove() {
  PlaceWindow();
  if (!m_bFocus && GetEditor()) GetEditor()->hide();
}

void COptionTreeItemCheckBox::OnRefresh() {
  COptionTreeItem::OnRefresh();
  PlaceWindow();
}

void COptionTreeItemCheckBox::OnCommit() {
  COptionTreeItem::OnCommit();
  // Cleared so that DrawValue takes over again once the window is hidden.
  m_bFocus = false;
  HideEditor();
}

void COptionTreeItemCheckBox::OnDeselect() {
  COptionTreeItem::OnDeselect();
  CommitChanges(false);
}

void COptionTreeItemCheckBox::OnSelect() {
  COptionTreeItem::OnSelect();
  CommitChanges(false);
}

void COptionTreeItemCheckBox::FocusLost(QWidget* next, Qt::FocusReason reason) {
  // A popup's focus is no loss, nor the tree's own move while hiding the window.
  if (reason == Qt::PopupFocusReason || IsHidingEditor() || !GetTree()) return;
  // A null next widget, or one outside the tree, leaves the row in its focused state without a
  // commit.
  if (next && GetTree()->isAncestorOf(next) && next->window() == GetTree()->window()) {
    m_bFocus = false;
    CommitChanges(true);
  }
}
