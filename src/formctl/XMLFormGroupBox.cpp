/*
 * Draws a filled or titled box behind form controls and switches the controls inside its rectangle
 * as one group. CollectFramedControls has to run first: it takes the frame's rectangle in the
 * parent's coordinates and fills the list through CollectFramedWindow. The show and enable methods
 * then walk that list and skip controls destroyed since, whose QPointers have turned null.
 * Painting is separate and needs just the colours, the caption and the fill flag.
 */
#include "formctl/XMLFormGroupBox.h"

#include <QApplication>
#include <QPainter>

#include "engine/host/HostServices.h"
#include "formctl/FormQt.h"
#include "gdi/DC.h"
#include "ui/QtDC.h"

namespace {
constexpr int COLOR_BTNSHADOW = 16;

// Both sides of an inside test come through here with the same ancestor, so nested controls
// compare in one coordinate system. mapTo needs ancestor to be above widget in the parent chain.
CRect RectIn(QWidget* widget, QWidget* ancestor) {
  const QPoint origin = widget->mapTo(ancestor, QPoint(0, 0));
  return CRect(origin.x(), origin.y(), origin.x() + widget->width(), origin.y() + widget->height());
}
}  // namespace

CXMLFormGroupBox::CXMLFormGroupBox(COLORREF back, COLORREF text, bool fillOnly, QWidget* parent)
    : QWidget(parent), CFormChild(this), m_crBack(back), m_crText(text), m_bFillOnly(fillOnly) {
  setFocusPolicy(Qt::NoFocus);
}

bool CXMLFormGroupBox::Create(const std::string& caption, uint32_t style, const CRect& rect, QWidget* parent,
                              int32_t id) {
  setWindowTitle(QString::fromUtf8(caption.data(), int(caption.size())));
  const bool made = CreateFormChild(this, parent, rect, id, style, 0);
  // Below the controls it frames.
  lower();
  return made;
}

// With a frame of 0,0,100,50 a control of 10,10,100,40 is left out, since the edge 100 is not
// held, while one ending at 99 is taken.
bool CXMLFormGroupBox::IsRectInside(const CRect& frame, const CRect& rect) {
  return frame.PtInRect(CPoint(rect.left, rect.top)) && frame.PtInRect(CPoint(rect.right, rect.top)) &&
         frame.PtInRect(CPoint(rect.left, rect.bottom)) && frame.PtInRect(CPoint(rect.right, rect.bottom));
}

void CXMLFormGroupBox::CollectFramedControls(QWidget* parent, int32_t frameId, bool enabled) {
  // The walk below moves the focus, and what the form does in answer may destroy the old focus
  // widget, so it is held weakly.
  QPointer<QWidget> focus = QApplication::focusWidget();
  m_pParent = parent;
  m_bEnabled = enabled;
  QWidget* frame = findChildById(parent, frameId);
  if (!frame) {
    const std::string caption = QApplication::applicationName().toStdString();
    hx::Host().MessageBox("Unable to find bounding frame control", caption.c_str(), hx::MB_OK);
    return;
  }
  m_pFrame = frame;
  m_rcFrame = RectIn(frame, parent);
  m_vFramed.clear();
  for (QObject* object : parent->children())
    if (auto* widget = qobject_cast<QWidget*>(object)) CollectFramedWindow(widget);
  if (focus) focus->setFocus(Qt::OtherFocusReason);
}

void CXMLFormGroupBox::CollectFramedWindow(QWidget* widget) {
  // Only windows of the form: Qt's inner widgets (viewports, scroll bars of lists) carry
  // no control id and are never walked into.
  if (widget->isWindow() || !CFormChild::FromWidget(widget)) return;
  // The frame itself is skipped but its children are still walked, as are those of controls
  // outside the rectangle.
  if (widget != m_pFrame && IsRectInside(m_rcFrame, RectIn(widget, m_pParent))) {
    m_vFramed.emplace_back(widget);
    widget->setFocus(Qt::OtherFocusReason);
  }
  for (QObject* object : widget->children())
    if (auto* child = qobject_cast<QWidget*>(object)) CollectFramedWindow(child);
}

void CXMLFormGroupBox::ShowGroup(bool show) {
  // The box follows its framed controls, so with no live one in the list its own visibility stays
  // as it was.
  for (const QPointer<QWidget>& widget : m_vFramed) {
    if (!widget) continue;
    widget->setVisible(show);
    setVisible(show);
    widget->repaint();
  }
}

void CXMLFormGroupBox::EnableGroup(bool enable) {
  for (const QPointer<QWidget>& widget : m_vFramed) {
    if (!widget) continue;
    widget->setEnabled(enable);
    setEnabled(enable);
    widget->repaint();
  }
}

void CXMLFormGroupBox::EnableFramedControls(bool enable) {
  for (const QPointer<QWidget>& widget : m_vFramed)
    if (widget) widget->setEnabled(enable);
  m_bEnabled = enable;
}

int CXMLFormGroupBox::OnEraseBkgnd(CDC& dc) {
  if (!isVisible()) return 1;
  const CRect client(0, 0, width(), height());
  dc.FillSolidRect(client, m_crBack);
  if (m_bFillOnly) return 1;
  CPen pen(PS_SOLID, 1, hx::Host().GetSysColor(COLOR_BTNSHADOW));
  CBrush brush(m_crBack);
  CPen oldPen = dc.SelectObject(pen);
  CBrush oldBrush = dc.SelectObject(brush);
  // The top line runs 7 pixels down so that the caption, drawn from the top edge, sits across it;
  // the opaque text background then blanks the line behind the letters.
  dc.Rectangle(CRect(client.left, client.top + 7, client.right, client.bottom));
  dc.SelectObject(oldPen);
  dc.SelectObject(oldBrush);
  CFont font(LogFontOf(this->font()));
  CFont oldFont = dc.SelectObject(font);
  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(m_crBack);
  dc.SetTextColor(m_crText);
  dc.TextOut(client.left + 7, client.top, windowTitle().toStdString());
  dc.SelectObject(oldFont);
  return 1;
}

void CXMLFormGroupBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  CQtDC dc(&painter);
  OnEraseBkgnd(dc);
}
