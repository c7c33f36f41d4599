/*
 * Steps a number in a buddy edit through two arrow halves and paints them itself unless custom
 * drawing is off. A press goes through ProposeStep to OnDeltaPos, which moves m_iPos within the
 * range, sets the end state and may refuse; the form is told of accepted steps. The text follows
 * later, on a repeat or the release, when StepText rewrites it and hands the resulting position
 * back with delta 0. Typing in the buddy arrives through m_textHook, while the spin's own writes
 * block the edit's signals. InitFromBuddy derives orientation, sorted range and position again
 * after a change of range, buddy or drawing mode.
 */
#include "formctl/XMLFormSpinButton.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

#include "engine/host/HostServices.h"
#include "formctl/FormKeys.h"
#include "formctl/XMLFormSpinStep.h"
#include "gdi/GdiObjects.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"

namespace {
// Win32 system colour indexes as GetSysColor takes them, so the numbers are fixed from outside.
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

// The disabled arrow: the glyph of the drawn half (its text-coloured pixels inside the
// half shrunk by one) embossed over the face, highlight one pixel right and down.
void DrawDisabledArrow(QImage& buffer, CDC& dc, const CRect& half) {
  CRect inner = half;
  inner.DeflateRect(1, 1);
  if (inner.IsRectEmpty()) return;
  // The comparison below is exact, alpha included: pixels of the RGB32 buffer read as opaque, and
  // so does this colour. A glyph pixel in a blended shade would be missed.
  const QRgb text = hx::ui::ColorRefToQColor(Sys(COLOR_BTNTEXT)).rgb();
  QImage mask(inner.Width(), inner.Height(), QImage::Format_ARGB32);
  mask.fill(Qt::transparent);
  for (int y = 0; y < inner.Height(); ++y)
    for (int x = 0; x < inner.Width(); ++x)
      if (buffer.pixel(inner.left + x, inner.top + y) == text) mask.setPixel(x, y, qRgb(0, 0, 0));
  // This erases the glyph from the buffer, so the mask has to be complete by now.
  dc.FillSolidRect(inner, Sys(COLOR_BTNFACE));
  DrawDisabledImage(dc, inner.left, inner.top, mask);
}
}  // namespace

CXMLFormSpinButton::CXMLFormSpinButton(QWidget* parent) : QWidget(parent), CFormChild(this) {
  // Without focus of its own, a click on the spin leaves the caret and selection in the edit,
  // where StepText reads them.
  setFocusPolicy(Qt::NoFocus);
  m_oRepeat.setSingleShot(false);
  connect(&m_oRepeat, &QTimer::timeout, this, &CXMLFormSpinButton::OnRepeat);
}

CXMLFormSpinButton::~CXMLFormSpinButton() { ForgetBuddy(); }

bool CXMLFormSpinButton::Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id) {
  const bool made = CreateFormChild(this, parent, rect, id, style, 0);
  // Comes after CreateFormChild because it reads the style bits through GetStyle.
  InitFromBuddy();
  return made;
}

intptr_t CXMLFormSpinButton::OnFormMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    // The high word is the low bound and the low word the high bound; the int16_t casts keep
    // negative bounds. An lParam of 0xFFFB0005 gives -5 to 5.
    case UDM_SETRANGE: SetRange(int16_t(lParam >> 16), int16_t(lParam & 0xFFFF)); return 0;
    case UDM_SETRANGE32: SetRange32(int32_t(wParam), int32_t(lParam)); return 0;
    case UDM_SETBUDDY: return reinterpret_cast<intptr_t>(SetBuddy(reinterpret_cast<QWidget*>(wParam)));
    case UDM_GETBUDDY: return reinterpret_cast<intptr_t>(GetBuddy());
    case UDM_SETPOS32: {
      const int32_t previous = m_iPos;
      // The position is taken as given: no clamping, no report to the form and no change to the
      // buddy's text.
      m_iPos = int32_t(lParam);
      m_iEnd = m_iPos == m_iLow ? (m_iLow == m_iHigh ? kSingle : kAtLow) : m_iPos == m_iHigh ? kAtHigh : kInside;
      update();
      return previous;
    }
    default: return CFormChild::OnFormMessage(message, wParam, lParam);
  }
}

void CXMLFormSpinButton::SetRange32(int32_t low, int32_t high) {
  // The bounds are kept in the given order, from which InitFromBuddy derives both the sorted range
  // and the reversed flag. It also takes the position anew from the buddy, so a position set by
  // message belongs after the range.
  m_iGivenLow = low;
  m_iGivenHigh = high;
  InitFromBuddy();
}

QWidget* CXMLFormSpinButton::SetBuddy(QWidget* buddy) {
  QWidget* previous = m_pBuddy;
  // The old hook must go first: InitFromBuddy connects only while m_textHook is empty, so the new
  // buddy would stay unheard.
  ForgetBuddy();
  m_pBuddy = buddy;
  InitFromBuddy();
  if (buddy && m_iAlign) Place();
  return previous;
}

bool CXMLFormSpinButton::SetCustomDraw(bool on) {
  const bool previous = m_bCustomDraw;
  m_bCustomDraw = on;
  // With UDS_WRAP in the style this turns custom drawing off again, whatever was asked for.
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
  // For a buddy at x 10 to 109, right alignment gives 109 + 1 - 2 = 108; left alignment with a
  // width of 16 gives 10 - 16 + 2 = -4. Both overlap the buddy by two columns. Geometry and
  // stacking are relative to the parent, so spin and buddy must be siblings.
  const int x = m_iAlign == 1 ? b.right() + 1 - 2 : b.left() - w + 2;
  setGeometry(x, b.top(), w, b.height());
  stackUnder(m_pBuddy);
}

void CXMLFormSpinButton::InitFromBuddy() {
  // Wrapping leaves the custom mode, and with it the range and position rules of this class.
  if (GetStyle() & UDS_WRAP) m_bCustomDraw = false;
  if (!m_bCustomDraw) return;
  m_bVertical = !(GetStyle() & UDS_HORZ);
  if (GetStyle() & UDS_ALIGNRIGHT) m_iAlign = 1;
  else if (GetStyle() & UDS_ALIGNLEFT) m_iAlign = 2;
  // A range given as 100 to 0 becomes low 0 and high 100 with the flag set; equal bounds set the
  // flag too.
  m_bReversed = !(m_iGivenLow < m_iGivenHigh);
  m_iLow = std::min(m_iGivenLow, m_iGivenHigh);
  m_iHigh = std::max(m_iGivenLow, m_iGivenHigh);
  m_iPos = 0;
  if (m_pBuddy) {
    CFormChild* child = CFormChild::FromWidget(m_pBuddy);
    auto* edit = qobject_cast<QLineEdit*>(m_pBuddy.data());
    // InitFromBuddy runs many times for one buddy; without the m_textHook test each run would add
    // a connection and a further report for the same change.
    if (edit && child && std::string(child->GetWindowClassName()).rfind("Edit", 0) == 0 && !m_textHook) {
      m_textHook = connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        const std::string t = text.toStdString();
        // Text with other characters, a minus sign included, counts as 0, as does an empty text;
        // "12.75" gives 12. The form hears of every value, but the position follows only inside
        // the range.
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
        // Rewriting the text must not pass for typing. The blocker silences the edit for its other
        // listeners as well.
        const QSignalBlocker quiet(edit);
        edit->setText(QString::fromStdString(init.text));
      }
    }
  }
  m_iEnd = m_iPos == m_iLow ? kAtLow : m_iPos == m_iHigh ? kAtHigh : kInside;
  update();
}

// Adds delta to position and clamps: in 0 to 100, 99 + 1 is accepted and reaches the high end,
// while a further +1 clamps back to 100 and is refused. A delta of 0 sets a position outright, is
// not refused and leaves the last direction alone.
intptr_t CXMLFormSpinButton::OnDeltaPos(int32_t position, int32_t delta) {
  if (!m_bCustomDraw) return 0;
  // Recorded before a possible refusal, since StepText takes its direction from here.
  if (delta == -1 || delta == 1) m_bLastDown = delta == -1;
  // The sum is made in 64 bits so that it cannot overflow near the int32 limits.
  int64_t next = int64_t(position) + delta;
  next = next > m_iHigh ? m_iHigh : next < m_iLow ? m_iLow : next;
  if (next == m_iPos && delta != 0) return 1;
  if (delta != 0) m_bPressedPending = true;
  if (next > m_iLow && next < m_iHigh) m_iEnd = kInside;
  else if (next == m_iHigh) m_iEnd = m_iHigh == m_iLow ? kSingle : kAtHigh;
  else m_iEnd = kAtLow;
  // At an end the arrow just used turns grey, so it gets no pressed look.
  if (m_iEnd != kInside) m_bPressedPending = false;
  m_iPos = int32_t(next);
  update();
  return 0;
}

QRect CXMLFormSpinButton::ArrowArea() const {
  QRect r = rect();
  if (m_pBuddy && m_iAlign) {
    // Leaves room for the border lines of paintEvent. A spin of 16 by 20 aligned right keeps x 0
    // to 13 and y 2 to 17 for the arrows.
    r.adjust(0, 2, 0, -2);
    if (m_iAlign == 1) r.adjust(0, 0, -2, 0); else r.adjust(2, 0, 0, 0);
  }
  return r;
}

bool CXMLFormSpinButton::IsUpHalf(QPoint p) const {
  const QRect a = ArrowArea();
  // Only one axis is compared, so a point on the border or outside still belongs to a half;
  // OnRepeat tests the bounds separately.
  return m_bVertical ? p.y() < a.top() + a.height() / 2 : p.x() >= a.left() + a.width() / 2;
}

CRect CXMLFormSpinButton::UpHalf() const {
  const QRect a = ArrowArea();
  // QRect's right() is the last column inside, while CRect's right edge is the first one outside,
  // hence the + 1.
  if (m_bVertical) return CRect(a.left(), a.top(), a.right() + 1, a.top() + a.height() / 2);
  const int w = a.width() / 2;
  return CRect(a.left() + w, a.top(), a.left() + 2 * w, a.bottom() + 1);
}

CRect CXMLFormSpinButton::DownHalf() const {
  const QRect a = ArrowArea();
  if (m_bVertical) {
    const int h = a.height() / 2;
    // Both halves get the same height. For an area of 17 rows from y 2, up is 2 to 9 and down 10
    // to 17; row 18 keeps the face colour but counts as down in IsUpHalf.
    return CRect(a.left(), a.top() + h, a.right() + 1, a.top() + 2 * h);
  }
  return CRect(a.left(), a.top(), a.left() + a.width() / 2, a.bottom() + 1);
}

void CXMLFormSpinButton::ProposeStep() {
  int delta = m_bPressedUp ? 1 : -1;
  // In a reversed range the up half moves the position towards the low bound.
  if (m_bReversed) delta = -delta;
  // Without custom drawing OnDeltaPos answers 0 and changes nothing, so the form gets each
  // proposal and the stepping is left to it.
  const intptr_t refused = OnDeltaPos(m_iPos, delta);
  if (!refused)
    if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(this)) sink->OnNotify(this, GetDlgCtrlID(), UDN_DELTAPOS, delta);
  update();
}

void CXMLFormSpinButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Empty makes the next pressed paint choose the half anew from m_ptCursor.
  m_rcPressed = CRect();
  m_ptCursor = event->position().toPoint();
  m_bPressed = true;
  m_bPressedUp = IsUpHalf(m_ptCursor);
  ProposeStep();
  m_oRepeat.start(kRepeatDelay);
}

bool CXMLFormSpinButton::ForwardTabToBuddy(uint32_t character, Qt::KeyboardModifiers modifiers) {
  if (character != 9 || !m_pBuddy) return false;
  const bool back = modifiers & Qt::ShiftModifier;
  QKeyEvent tab(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, modifiers, QStringLiteral("\t"));
  // sendEvent delivers at once and does not take ownership, so the event may live on the stack. Qt
  // expects Shift+Tab as Key_Backtab, hence the separate key above.
  QApplication::sendEvent(m_pBuddy, &tab);
  return true;
}

bool CXMLFormSpinButton::event(QEvent* event) {
  // Tab never reaches keyPressEvent: Qt's focus chain takes it first.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (ForwardTabToBuddy(CFormKeys::CharCode(key), key->modifiers())) return true;
  }
  return QWidget::event(event);
}

void CXMLFormSpinButton::mouseMoveEvent(QMouseEvent* event) { m_ptCursor = event->position().toPoint(); }

void CXMLFormSpinButton::OnRepeat() {
  if (!m_bPressed) {
    m_oRepeat.stop();
    return;
  }
  // The first tick came after the longer kRepeatDelay; from now on the short interval applies.
  m_oRepeat.setInterval(kRepeatInterval);
  // A held half repeats only while the cursor stays on it.
  if (!rect().contains(m_ptCursor) || IsUpHalf(m_ptCursor) != m_bPressedUp) return;
  // The text catches up with the earlier proposal before a new one is made. With steps of one from
  // 5, the press moves the position to 6, this tick writes "6" and proposes 7, and a release then
  // writes "7".
  if (m_bCustomDraw) StepText();
  ProposeStep();
}

void CXMLFormSpinButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !m_bPressed) return;
  m_bPressed = false;
  m_oRepeat.stop();
  // Paints immediately, so a quick click still shows its pressed look before the text steps.
  repaint();
  if (m_bCustomDraw) StepText();
}

void CXMLFormSpinButton::StepText() {
  auto* edit = qobject_cast<QLineEdit*>(m_pBuddy.data());
  if (!edit) return;
  // Read before setText, which drops the selection and moves the caret; both are put back
  // afterwards so the next step acts on the same place.
  const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  const int end = edit->hasSelectedText() ? edit->selectionEnd() : start;
  const std::string text = edit->text().toStdString();
  const SpinTextStep step = m_iKind == kSpinDecimalKind
                                ? StepDecimalText(text, start, end, m_iDecimals, m_bLastDown, m_iLow, m_iHigh, m_iPos)
                                : StepIntegerText(text, start, end, m_bLastDown, m_iLow, m_iHigh);
  {
    // Without the blocker the text hook would report this step to the form as typed input.
    const QSignalBlocker quiet(edit);
    edit->setText(QString::fromStdString(step.text));
    if (end > start) edit->setSelection(start, end - start); else edit->setCursorPosition(start);
  }
  OnDeltaPos(step.position, 0);
}

void CXMLFormSpinButton::DrawPressedArrow(QImage& buffer, const CRect& half) {
  if (half.IsRectEmpty()) return;
  {
    // The content one pixel right and down, inside the half.
    const QImage content = buffer.copy(ToQRect(half));
    QPainter painter(&buffer);
    painter.setClipRect(ToQRect(half));
    painter.drawImage(half.left + 1, half.top + 1, content);
  }
  QPainter painter(&buffer);
  CQtDC dc(&painter);
  // r and b are the last column and row inside the half. The line ends below go one pixel further
  // where needed, since a polyline leaves out its end point.
  const int l = half.left, t = half.top, r = half.right - 1, b = half.bottom - 1;
  Line(dc, Sys(COLOR_BTNSHADOW), {CPoint(l, b), CPoint(l, t), CPoint(r + 1, t)});
  Line(dc, Sys(COLOR_BTNHIGHLIGHT), {CPoint(r, t + 1), CPoint(r, b), CPoint(l, b)});
  Line(dc, Sys(COLOR_3DDKSHADOW), {CPoint(l + 1, b - 1), CPoint(l + 1, t + 1), CPoint(r, t + 1)});
  Line(dc, Sys(COLOR_3DLIGHT), {CPoint(r - 1, t + 2), CPoint(r - 1, b - 1), CPoint(l + 1, b - 1)});
  Line(dc, Sys(COLOR_BTNFACE), {CPoint(l + 2, b - 1), CPoint(l + 2, t + 2), CPoint(r - 1, t + 2)});
}

void CXMLFormSpinButton::paintEvent(QPaintEvent*) {
  if (!m_bCustomDraw) {
    // The plain look: two raised halves, the held one pushed.
    QPainter painter(this);
    CQtDC dc(&painter);
    const CRect up(0, 0, width(), height() / 2), down(0, height() / 2, width(), height());
    DrawFrameControl(dc, up, DFC_SCROLL, DFCS_SCROLLUP | (m_bPressed && m_bPressedUp ? DFCS_PUSHED : 0));
    DrawFrameControl(dc, down, DFC_SCROLL, DFCS_SCROLLDOWN | (m_bPressed && !m_bPressedUp ? DFCS_PUSHED : 0));
    return;
  }
  QImage buffer(size(), QImage::Format_RGB32);
  const CRect up = UpHalf(), down = DownHalf();
  {
    QPainter painter(&buffer);
    CQtDC dc(&painter);
    // A new QImage has undefined content, so the whole buffer is filled before anything else is
    // drawn.
    dc.FillSolidRect(CRect(0, 0, width(), height()), Sys(COLOR_BTNFACE));
    DrawFrameControl(dc, up, DFC_SCROLL, m_bVertical ? DFCS_SCROLLUP : DFCS_SCROLLRIGHT);
    DrawFrameControl(dc, down, DFC_SCROLL, m_bVertical ? DFCS_SCROLLDOWN : DFCS_SCROLLLEFT);
    if (m_pBuddy && m_iAlign) {
      const int w = width(), h = height();
      if (m_iAlign == 1) {
        Line(dc, Sys(COLOR_BTNSHADOW), {CPoint(0, 0), CPoint(w, 0)});
        Line(dc, Sys(COLOR_3DDKSHADOW), {CPoint(0, 1), CPoint(w - 1, 1)});
        // Ends at x -1 so that the pixel at x 0 is still drawn.
        Line(dc, Sys(COLOR_BTNHIGHLIGHT), {CPoint(w - 1, 0), CPoint(w - 1, h - 1), CPoint(-1, h - 1)});
      } else {
        Line(dc, Sys(COLOR_BTNSHADOW), {CPoint(w, 0), CPoint(0, 0), CPoint(0, h)});
        Line(dc, Sys(COLOR_3DDKSHADOW), {CPoint(w, 1), CPoint(1, 1), CPoint(1, h - 1)});
        Line(dc, Sys(COLOR_BTNHIGHLIGHT), {CPoint(0, h - 1), CPoint(w, h - 1)});
      }
    }
  }
  {
    // The glyph masks are read from the finished halves, so this painter comes after.
    QPainter painter(&buffer);
    CQtDC dc(&painter);
    // The greyed half points past the end; a reversed range exchanges them.
    bool greyUp = m_iEnd == kAtHigh, greyDown = m_iEnd == kAtLow;
    // kSingle greys neither arrow.
    if (m_bReversed) std::swap(greyUp, greyDown);
    if (greyUp) DrawDisabledArrow(buffer, dc, up);
    if (greyDown) DrawDisabledArrow(buffer, dc, down);
  }
  if (m_bPressedPending) {
    // Chosen once per press and then kept, so moving the cursor during repeats does not move the
    // pressed look.
    if (m_rcPressed.IsRectEmpty()) m_rcPressed = IsUpHalf(m_ptCursor) ? up : down;
    DrawPressedArrow(buffer, m_rcPressed);
    // The look lasts for one paint; the next accepted step asks for it again.
    m_bPressedPending = false;
  }
  QPainter(this).drawImage(0, 0, buffer);
}
