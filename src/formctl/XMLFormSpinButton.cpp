#include "formctl/XMLFormSpinButton.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "engine/host/HostServices.h"
#include "formctl/XMLFormSpinStep.h"
#include "gdi/GdiObjects.h"
#include "ui/QtDC.h"

namespace {
enum : int {
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_BTNTEXT = 18,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
};
COLORREF Sys(int index) { return hx::Host().GetSysColor(index); }

void Line(CDC& dc, COLORREF color, std::initializer_list<CPoint> points) {
  CPen pen(PS_SOLID, 1, color);
  CPen old = dc.SelectObject(pen);
  dc.Polyline(points.begin(), int32_t(points.size()));
  dc.SelectObject(old);
}

// A filled arrow glyph in a half, pointing up, down, left or right.
void Arrow(CDC& dc, const CRect& r, int direction, COLORREF color, int shift = 0) {
  const int cx = (r.left + r.right) / 2 + shift, cy = (r.top + r.bottom) / 2 + shift;
  CPoint p[3];
  switch (direction) {
    case 0: p[0] = CPoint(cx - 3, cy + 1), p[1] = CPoint(cx + 3, cy + 1), p[2] = CPoint(cx, cy - 2); break;
    case 1: p[0] = CPoint(cx - 3, cy - 1), p[1] = CPoint(cx + 3, cy - 1), p[2] = CPoint(cx, cy + 2); break;
    case 2: p[0] = CPoint(cx + 1, cy - 3), p[1] = CPoint(cx + 1, cy + 3), p[2] = CPoint(cx - 2, cy); break;
    default: p[0] = CPoint(cx - 1, cy - 3), p[1] = CPoint(cx - 1, cy + 3), p[2] = CPoint(cx + 2, cy); break;
  }
  CPen pen(PS_SOLID, 1, color);
  CBrush brush(color);
  CPen oldPen = dc.SelectObject(pen);
  CBrush oldBrush = dc.SelectObject(brush);
  dc.Polygon(p, 3);
  dc.SelectObject(oldPen);
  dc.SelectObject(oldBrush);
}
}  // namespace

CXMLFormSpinButton::CXMLFormSpinButton(QWidget* parent) : QWidget(parent), CFormChild(this) {
  setFocusPolicy(Qt::NoFocus);
}

CXMLFormSpinButton::~CXMLFormSpinButton() { ForgetBuddy(); }

bool CXMLFormSpinButton::Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id) {
  const bool made = CreateFormChild(this, parent, rect, id, style, 0);
  InitFromBuddy();
  return made;
}

intptr_t CXMLFormSpinButton::OnFormMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case UDM_SETRANGE: SetRange(int16_t(lParam >> 16), int16_t(lParam & 0xFFFF)); return 0;
    case UDM_SETRANGE32: SetRange32(int32_t(wParam), int32_t(lParam)); return 0;
    case UDM_SETBUDDY: return reinterpret_cast<intptr_t>(SetBuddy(reinterpret_cast<QWidget*>(wParam)));
    case UDM_GETBUDDY: return reinterpret_cast<intptr_t>(GetBuddy());
    case UDM_SETPOS32: {
      const int32_t previous = m_iPos;
      m_iPos = int32_t(lParam);
      m_iEnd = m_iPos == m_iLow ? (m_iLow == m_iHigh ? kSingle : kAtLow) : m_iPos == m_iHigh ? kAtHigh : kInside;
      update();
      return previous;
    }
    default: return CFormChild::OnFormMessage(message, wParam, lParam);
  }
}

void CXMLFormSpinButton::SetRange32(int32_t low, int32_t high) {
  m_iGivenLow = low;
  m_iGivenHigh = high;
  InitFromBuddy();
}

QWidget* CXMLFormSpinButton::SetBuddy(QWidget* buddy) {
  QWidget* previous = m_pBuddy;
  ForgetBuddy();
  m_pBuddy = buddy;
  InitFromBuddy();
  if (buddy && m_iAlign) Place();
  return previous;
}

bool CXMLFormSpinButton::SetCustomDraw(bool on) {
  const bool previous = m_bCustomDraw;
  m_bCustomDraw = on;
  InitFromBuddy();
  return previous;
}

void CXMLFormSpinButton::ForgetBuddy() {
  if (m_textHook) disconnect(m_textHook);
  m_textHook = {};
}

void CXMLFormSpinButton::Place() {
  // At the buddy's edge, over its 2-pixel client edge, as tall as it, stacked under it.
  const QRect b = m_pBuddy->geometry();
  const int w = width();
  const int x = m_iAlign == 1 ? b.right() + 1 - 2 : b.left() - w + 2;
  setGeometry(x, b.top(), w, b.height());
  stackUnder(m_pBuddy);
}

void CXMLFormSpinButton::InitFromBuddy() {
  if (GetStyle() & UDS_WRAP) m_bCustomDraw = false;
  if (!m_bCustomDraw) return;
  m_bVertical = !(GetStyle() & UDS_HORZ);
  if (GetStyle() & UDS_ALIGNRIGHT) m_iAlign = 1;
  else if (GetStyle() & UDS_ALIGNLEFT) m_iAlign = 2;
  m_bReversed = !(m_iGivenLow < m_iGivenHigh);
  m_iLow = std::min(m_iGivenLow, m_iGivenHigh);
  m_iHigh = std::max(m_iGivenLow, m_iGivenHigh);
  m_iPos = 0;
  if (m_pBuddy) {
    CFormChild* child = CFormChild::FromWidget(m_pBuddy);
    auto* edit = qobject_cast<QLineEdit*>(m_pBuddy.data());
    if (edit && child && std::string(child->GetWindowClassName()).rfind("Edit", 0) == 0 && !m_textHook) {
      m_textHook = connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        const std::string t = text.toStdString();
        const bool number = !t.empty() && t.find_first_not_of("0123456789.") == std::string::npos;
        const int32_t value = number ? int32_t(std::strtol(t.c_str(), nullptr, 10)) : 0;
        if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(this)) sink->OnNotify(this, GetDlgCtrlID(), UDN_DELTAPOS, value);
        if (value >= m_iLow && value <= m_iHigh) OnDeltaPos(value, 0);
      });
    }
    if (edit) {
      const SpinTextStep init = InitFromBuddyText(edit->text().toStdString(), m_iKind, m_iDecimals);
      m_iPos = init.position;
      if (init.text != edit->text().toStdString()) {
        const QSignalBlocker quiet(edit);
        edit->setText(QString::fromStdString(init.text));
      }
    }
  }
  m_iEnd = m_iPos == m_iLow ? kAtLow : m_iPos == m_iHigh ? kAtHigh : kInside;
  update();
}

intptr_t CXMLFormSpinButton::OnDeltaPos(int32_t position, int32_t delta) {
  if (!m_bCustomDraw) return 0;
  if (delta == -1 || delta == 1) m_bLastDown = delta == -1;
  int64_t next = int64_t(position) + delta;
  next = next > m_iHigh ? m_iHigh : next < m_iLow ? m_iLow : next;
  if (next == m_iPos && delta != 0) return 1;
  if (next > m_iLow && next < m_iHigh) m_iEnd = kInside;
  else if (next == m_iHigh) m_iEnd = m_iHigh == m_iLow ? kSingle : kAtHigh;
  else m_iEnd = kAtLow;
  m_iPos = int32_t(next);
  update();
  return 0;
}

QRect CXMLFormSpinButton::ArrowArea() const {
  QRect r = rect();
  if (m_pBuddy && m_iAlign) {
    r.adjust(0, 2, 0, -2);
    if (m_iAlign == 1) r.adjust(0, 0, -2, 0); else r.adjust(2, 0, 0, 0);
  }
  return r;
}

bool CXMLFormSpinButton::IsUpHalf(QPoint p) const {
  const QRect a = ArrowArea();
  return m_bVertical ? p.y() < a.top() + a.height() / 2 : p.x() >= a.left() + a.width() / 2;
}

void CXMLFormSpinButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_bPressed = true;
  m_bPressedUp = IsUpHalf(event->position().toPoint());
  int delta = m_bPressedUp ? 1 : -1;
  if (m_bReversed) delta = -delta;
  const intptr_t refused = OnDeltaPos(m_iPos, delta);
  if (!refused)
    if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(this)) sink->OnNotify(this, GetDlgCtrlID(), UDN_DELTAPOS, delta);
  update();
}

void CXMLFormSpinButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_bPressed) return;
  m_bPressed = false;
  update();
  if (m_bCustomDraw) StepText();
}

void CXMLFormSpinButton::StepText() {
  auto* edit = qobject_cast<QLineEdit*>(m_pBuddy.data());
  if (!edit) return;
  const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  const int end = edit->hasSelectedText() ? edit->selectionEnd() : start;
  const std::string text = edit->text().toStdString();
  const SpinTextStep step = m_iKind == kSpinDecimalKind
                                ? StepDecimalText(text, start, end, m_iDecimals, m_bLastDown, m_iLow, m_iHigh, m_iPos)
                                : StepIntegerText(text, start, end, m_bLastDown, m_iLow, m_iHigh);
  {
    const QSignalBlocker quiet(edit);
    edit->setText(QString::fromStdString(step.text));
    if (end > start) edit->setSelection(start, end - start); else edit->setCursorPosition(start);
  }
  OnDeltaPos(step.position, 0);
}

void CXMLFormSpinButton::paintEvent(QPaintEvent*) {
  if (!m_bCustomDraw) {
    // The plain look: two raised halves.
    QPainter painter(this);
    CQtDC dc(&painter);
    const CRect r(0, 0, width(), height());
    dc.FillSolidRect(r, Sys(COLOR_BTNFACE));
    const CRect up(0, 0, width(), height() / 2), down(0, height() / 2, width(), height());
    for (const CRect& h : {up, down}) dc.Draw3dRect(h, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_3DDKSHADOW));
    Arrow(dc, up, 0, Sys(COLOR_BTNTEXT));
    Arrow(dc, down, 1, Sys(COLOR_BTNTEXT));
    return;
  }
  QPixmap buffer(size());
  {
    QPainter painter(&buffer);
    CQtDC dc(&painter);
    dc.FillSolidRect(CRect(0, 0, width(), height()), Sys(COLOR_BTNFACE));
    const QRect a = ArrowArea();
    CRect first, second;
    if (m_bVertical) {
      const int h = a.height() / 2;
      first = CRect(a.left(), a.top(), a.right() + 1, a.top() + h);
      second = CRect(a.left(), a.top() + h, a.right() + 1, a.top() + 2 * h);
    } else {
      const int w = a.width() / 2;
      first = CRect(a.left(), a.top(), a.left() + w, a.bottom() + 1);
      second = CRect(a.left() + w, a.top(), a.left() + 2 * w, a.bottom() + 1);
    }
    // first: up or left; second: down or right. The greyed one points past the end.
    const CRect& up = m_bVertical ? first : second;
    const CRect& down = m_bVertical ? second : first;
    bool greyUp = m_iEnd == kAtHigh, greyDown = m_iEnd == kAtLow;
    if (m_bReversed) std::swap(greyUp, greyDown);
    auto draw = [&](const CRect& half, int direction, bool grey, bool pressed) {
      dc.Draw3dRect(half, Sys(COLOR_BTNHIGHLIGHT), Sys(COLOR_BTNSHADOW));
      if (pressed) {
        dc.Draw3dRect(half, Sys(COLOR_BTNSHADOW), Sys(COLOR_BTNHIGHLIGHT));
        dc.Draw3dRect(CRect(half.left + 1, half.top + 1, half.right - 1, half.bottom - 1), Sys(COLOR_3DDKSHADOW),
                      Sys(COLOR_3DLIGHT));
      }
      if (grey) {
        // Embossed: highlight one pixel right and below, shadow in place.
        Arrow(dc, half, direction, Sys(COLOR_BTNHIGHLIGHT), 1);
        Arrow(dc, half, direction, Sys(COLOR_BTNSHADOW));
      } else {
        Arrow(dc, half, direction, Sys(COLOR_BTNTEXT), pressed ? 1 : 0);
      }
    };
    draw(up, m_bVertical ? 0 : 3, greyUp, m_bPressed && m_bPressedUp);
    draw(down, m_bVertical ? 1 : 2, greyDown, m_bPressed && !m_bPressedUp);
    if (m_pBuddy && m_iAlign) {
      const int w = width(), h = height();
      if (m_iAlign == 1) {
        Line(dc, Sys(COLOR_BTNSHADOW), {CPoint(0, 0), CPoint(w, 0)});
        Line(dc, Sys(COLOR_3DDKSHADOW), {CPoint(0, 1), CPoint(w - 1, 1)});
        Line(dc, Sys(COLOR_BTNHIGHLIGHT), {CPoint(w - 1, 0), CPoint(w - 1, h - 1), CPoint(-1, h - 1)});
      } else {
        Line(dc, Sys(COLOR_BTNSHADOW), {CPoint(w, 0), CPoint(0, 0), CPoint(0, h)});
        Line(dc, Sys(COLOR_3DDKSHADOW), {CPoint(w, 1), CPoint(1, 1), CPoint(1, h - 1)});
        Line(dc, Sys(COLOR_BTNHIGHLIGHT), {CPoint(0, h - 1), CPoint(w, h - 1)});
      }
    }
  }
  QPainter(this).drawPixmap(0, 0, buffer);
}
