/*
 * Shows a link in a child window that lies over the row's value and passes its paint, mouse, focus
 * and timer events to the row. The row holds the state: painting measures the text into a hit
 * rectangle, and mouse moves, releases and timer ticks test against it to set the hover and
 * visited flags, from which the next paint takes colour and underline. A click in the text or
 * activating the row opens the link, while focus moving elsewhere inside the tree commits the row.
 */
#include "proptree/OptionTreeItemHyperLink.h"

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "gdi/SysColor.h"
#include "proptree/CursorSource.h"
#include "proptree/OptionTree.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"
#include "ui/ShellSeams.h"

using hx::ui::HostSysColor;

COptionTreeHyperLinkWindow::COptionTreeHyperLinkWindow(COptionTreeItemHyperLink* item, QWidget* parent)
    : QWidget(parent), m_pItem(item) {
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer erases the background with this set, so paintEvent has to cover the whole window.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt sends moves only while a button is down, and the hover would not start.
  setMouseTracking(true);
  m_timer.setInterval(COptionTreeItemHyperLink::kHoverPeriodMs);
  connect(&m_timer, &QTimer::timeout, this, [this] { m_pItem->HoverTick(); });
}

void COptionTreeHyperLinkWindow::paintEvent(QPaintEvent*) {
  if (!m_pItem->GetTree()) return;
  // Drawn whole into an image first, then copied in one go: no flicker while hovering.
  QImage image(size(), QImage::Format_RGB32);
  {
    // The inner scope ends the device context before the image is copied to the screen.
    CQtDC dc(&image);
    m_pItem->PaintWindow(dc, CRect(0, 0, width(), height()));
  }
  QPainter(this).drawImage(0, 0, image);
}

void COptionTreeHyperLinkWindow::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  m_pItem->MouseMoveAt(CPoint(p.x(), p.y()));
  event->accept();
}

void COptionTreeHyperLinkWindow::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  // Accepting the press keeps the mouse with this window, so the matching release, which opens the
  // link, arrives here.
  event->accept();
}

void COptionTreeHyperLinkWindow::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  const QPoint p = event->position().toPoint();
  m_pItem->LeftReleaseAt(CPoint(p.x(), p.y()));
}

void COptionTreeHyperLinkWindow::focusInEvent(QFocusEvent* event) {
  m_pItem->FocusGained();
  QWidget::focusInEvent(event);
}

void COptionTreeHyperLinkWindow::focusOutEvent(QFocusEvent* event) {
  // A popup borrows the focus only for a while, and hiding the window is the row's own doing;
  // neither counts as the user leaving the row.
  if (event->reason() != Qt::PopupFocusReason && !m_pItem->IsHidingEditor())
    m_pItem->FocusLost(QApplication::focusWidget());
  QWidget::focusOutEvent(event);
}

COptionTreeItemHyperLink::COptionTreeItemHyperLink() { m_dwOptions = 0; }

COptionTreeItemHyperLink::~COptionTreeItemHyperLink() = default;

COptionTreeHyperLinkWindow* COptionTreeItemHyperLink::GetLinkWindow() const {
  return static_cast<COptionTreeHyperLinkWindow*>(GetEditor());
}

bool COptionTreeItemHyperLink::CreateHyperLinkItem(uint32_t options, const std::string& text, COLORREF link,
                                                   COLORREF hover, COLORREF visited) {
  if (!GetTree() || GetEditor()) return false;
  auto* window = new COptionTreeHyperLinkWindow(this, GetTree()->GetListWindow()->viewport());
  window->setFont(GetTree()->GetNormalQFont());
  SetEditor(window);
  // The underlined font is a copy of the tree's normal font taken now; a later change of the
  // tree's font does not reach it.
  LOGFONT lf = GetTree()->GetNormalFont().GetLogFont();
  lf.lfUnderline = 1;
  m_fontUnderline.CreateFontIndirect(lf);
  m_crLink = link;
  m_crHover = hover;
  m_crVisited = visited;
  m_strLinkText = text;
  m_dwOptions = options;
  PlaceWindow();
  window->hide();
  return true;
}

void COptionTreeItemHyperLink::SetLinkCursor(const QCursor* cursor) {
  m_cursor = cursor ? *cursor : QCursor(Qt::PointingHandCursor);
  // During a hover the new cursor shows at once; otherwise the next move over the text sets it.
  if (m_bHover && GetEditor()) GetEditor()->setCursor(m_cursor);
}

bool COptionTreeItemHyperLink::IsHoverTimerActive() const {
  return GetLinkWindow() && GetLinkWindow()->HoverTimer().isActive();
}

// The first match wins: read-only, hover, visited, plain. A visited link under the mouse with both
// option bits set shows the hover colour and falls back to the visited colour when the hover ends.
COLORREF COptionTreeItemHyperLink::TextColor() const {
  if (IsReadOnly()) return HostSysColor(COLOR_GRAYTEXT);
  if (m_bHover && GetOption(LINK_USE_HOVER)) return m_crHover;
  if (m_bVisited && GetOption(LINK_USE_VISITED)) return m_crVisited;
  return m_crLink;
}

bool COptionTreeItemHyperLink::IsUnderlined() const {
  return GetOption(LINK_UNDERLINE) || (GetOption(LINK_UNDERLINE_HOVER) && m_bHover);
}

void COptionTreeItemHyperLink::PaintWindow(CDC& dc, const CRect& client) {
  COptionTree* tree = GetTree();
  if (!tree) return;
  dc.FillSolidRect(client, HostSysColor(COLOR_WINDOW));
  dc.SaveDC();
  dc.SelectObject(IsUnderlined() ? m_fontUnderline : tree->GetNormalFont());
  dc.SetBkMode(TRANSPARENT);
  dc.SetBkColor(GetBackgroundColor());
  dc.SetTextColor(TextColor());
  const uint32_t format = DT_SINGLELINE | DT_LEFT | DT_VCENTER | DT_NOPREFIX;
  CRect r = client;
  dc.DrawText(m_strLinkText, &r, format);
  CRect measured = client;
  dc.DrawText(m_strLinkText, &measured, format | DT_CALCRECT);
  // This rectangle is set nowhere else, so a text changed through SetLinkText gets its new hit
  // area only with the next paint.
  m_rcText = CRect(client.left, client.top, client.left + measured.Width(), client.top + measured.Height());
  dc.RestoreDC(-1);
}

void COptionTreeItemHyperLink::MouseMoveAt(const CPoint& pt) {
  COptionTreeHyperLinkWindow* w = GetLinkWindow();
  if (IsReadOnly() || !w) return;
  m_bHover = false;
  // Each move starts from no hover and a stopped timer, so a move inside the text begins a new 100
  // ms period, and a move outside leaves the timer off.
  w->HoverTimer().stop();
  if (m_rcText.PtInRect(pt)) {
    m_bHover = true;
    w->setCursor(m_cursor);
    w->HoverTimer().start();
  } else {
    w->unsetCursor();
  }
  w->repaint();
}

void COptionTreeItemHyperLink::LeftReleaseAt(const CPoint& pt) {
  COptionTreeHyperLinkWindow* w = GetLinkWindow();
  if (IsReadOnly() || !w) return;
  // The timer rests while the opener is called and starts again only for a release inside the
  // text.
  w->HoverTimer().stop();
  if (m_rcText.PtInRect(pt)) {
    // Visited whatever the opener answers: the user did follow the link.
    m_bVisited = true;
    OpenLink();
    w->HoverTimer().start();
  }
  w->repaint();
}

void COptionTreeItemHyperLink::HoverTick() {
  COptionTreeHyperLinkWindow* w = GetLinkWindow();
  if (!w) return;
  const QPoint local = w->mapFromGlobal(hx::proptree::CursorScreenPos());
  // Inside the text the timer just keeps running; the first tick that finds the cursor outside
  // stops it and restores the plain look.
  if (m_rcText.PtInRect(CPoint(local.x(), local.y()))) return;
  w->HoverTimer().stop();
  m_bHover = false;
  w->unsetCursor();
  w->repaint();
}

void COptionTreeItemHyperLink::FocusLost(QWidget* next) {
  COptionTree* tree = GetTree();
  // With no next widget, or one outside the tree, nothing is committed and m_bFocus stays set.
  // Only a move to another widget within the tree ends the row's turn.
  if (!tree || !next || !tree->isAncestorOf(next)) return;
  m_bFocus = false;
  CommitChanges(true);
}

void COptionTreeItemHyperLink::OpenLink() { hx::ui::OpenUrl(m_strLinkText); }

void COptionTreeItemHyperLink::PlaceWindow() {
  if (QWidget* w = GetEditor()) {
    const CRect& v = GetValueRect();
    // A value column squeezed to nothing can give a negative size: left 120 and right 110 make a
    // width of -10, which becomes 0.
    w->setGeometry(v.left, v.top, std::max(0, v.Width()), std::max(0, v.Height()));
    w->update();
  }
}

// Nothing is drawn into the tree's context; the call serves only to bring the window to the row's
// present place.
void COptionTreeItemHyperLink::DrawValue(CDC*, const CRect&) {
  if (GetTree()) PlaceWindow();
}

void COptionTreeItemHyperLink::OnActivate() {
  COptionTreeItem::OnActivate();
  QWidget* w = GetEditor();
  if (!w) return;
  PlaceWindow();
  w->setFocus(Qt::OtherFocusReason);
  // A read-only row still takes the focus but does not open its link.
  if (!IsReadOnly()) OpenLink();
}

void COptionTreeItemHyperLink::OnMove() { PlaceWindow(); }

void COptionTreeItemHyperLink::OnRefresh() {
  COptionTreeItem::OnRefresh();
  PlaceWindow();
}

void COptionTreeItemHyperLink::OnExpand(bool expanded) {
  // The window alone follows; this kind tells its mediator nothing of expanding.
  if (QWidget* w = GetEditor()) w->setVisible(expanded);
}

void COptionTreeItemHyperLink::ShowEditor(bool show) {
  if (QWidget* w = GetEditor()) w->setVisible(show);
}
