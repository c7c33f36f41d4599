/*
 * Shows a whole number in an edit with a drop button in its margin, and lets a one-use popup
 * change it by dragging or arrow keys. A changed text, typed or set, passes through OnTextUpdate,
 * which records m_iPos and reports it when the number lies in the range. The popup works on its
 * own copy of the range and value and calls the slider directly, OnPopupPosChanged as it moves and
 * OnPopupClosed at the end. Both hold QPointers to each other, so either may be destroyed first.
 * Call SetRange before setting a value or opening the popup, since both depend on it.
 */
#include "formctl/XMLFormSlider.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/host/HostServices.h"
#include "formctl/FormKeys.h"
#include "gdi/GdiObjects.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"

namespace {
// Win32 system colour indexes as GetSysColor takes them, so the numbers are fixed from outside.
enum : int {
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_BTNTEXT = 18,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
};

COLORREF Sys(int index) { return hx::Host().GetSysColor(index); }

// The leading number of a text as the C runtime reads it (0 when there is none).
long LeadingNumber(const std::string& text) {
  // strtol sets errno on overflow but does not reset it on success, so an old ERANGE must be
  // cleared first.
  errno = 0;
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return errno == ERANGE ? 0 : value;
}

void Line(CDC& dc, COLORREF color, std::initializer_list<CPoint> points) {
  CPen pen(PS_SOLID, 1, color);
  CPen old = dc.SelectObject(pen);
  dc.Polyline(points.begin(), int32_t(points.size()));
  // The local pen dies with this function, so the DC gets its former pen back first.
  dc.SelectObject(old);
}
}  // namespace

// ---- CXMLFormSliderButton ----

CXMLFormSliderButton::CXMLFormSliderButton(QWidget* parent) : CXMLFormEdit(parent) {
  // textChanged fires for setText as well as for typing, so SetPos also reaches OnTextUpdate;
  // setting an equal text emits nothing.
  connect(this, &QLineEdit::textChanged, this, &CXMLFormSliderButton::OnTextUpdate);
  setMouseTracking(true);
}

// The popup's destructor may still report its close through m_pOwner, so it has to run while the
// slider is whole. Once the popup has deleted itself the pointer is null and this does nothing.
CXMLFormSliderButton::~CXMLFormSliderButton() { delete m_pPopup.data(); }

bool CXMLFormSliderButton::Create(bool buttonOnLeft, uint32_t exStyle, const std::string& text, uint32_t style,
                                  const CRect& rect, QWidget* parent, int32_t id) {
  m_bLeft = buttonOnLeft;
  const bool made = CXMLFormEdit::Create(style, rect, parent, id, exStyle);
  if (parent) setFont(parent->font());
  // The first text is checked by OnTextUpdate like typed text, against 0 to 100 unless SetRange
  // came earlier.
  setText(QString::fromUtf8(text.data(), int(text.size())));
  ApplyButtonMargin();
  return made;
}

void CXMLFormSliderButton::SetButtonOnLeft(bool left) {
  m_bLeft = left;
  ApplyButtonMargin();
}

// A value outside the range is ignored, not clamped; callers that need clamping use ClampPos.
void CXMLFormSliderButton::SetPos(int32_t value) {
  if (value < m_iMin || value > m_iMax) return;
  m_iPos = value;
  setText(QString::number(value));
}

// A lone sign gets its own answer because it may be the start of a number such as "-5". For the
// range 0 to 100, " 42 " is valid, "150" is out of range, and "42x" and the empty text are not
// numbers.
int CXMLFormSliderButton::Validate(const std::string& text, int32_t minimum, int32_t maximum) {
  if (text == "+" || text == "-") return kLoneSign;
  // One number, blanks around it allowed, nothing else ("%ld%s" reading exactly one item).
  const char* p = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(p, &end, 10);
  if (end == p) return kNotANumber;
  while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r' || *end == '\f' || *end == '\v') ++end;
  if (*end) return kNotANumber;
  if (errno == ERANGE || value > maximum || value < minimum) return kOutOfRange;
  return kValid;
}

int CXMLFormSliderButton::Validate() const { return Validate(text().toStdString(), m_iMin, m_iMax); }

// Computed in 64 bits because the span of two int32 bounds can exceed int32. Position 30 in 10 to
// 50 gives 20 * 100 / 40 = 50; fractions are cut off.
int32_t CXMLFormSliderButton::GetPosPercent(int32_t position, int32_t minimum, int32_t maximum) {
  const int64_t span = std::llabs(int64_t(maximum) - minimum);
  if (span == 0) return 0;  // an empty range: no share, and no division by zero
  return int32_t((int64_t(position) - minimum) * 100 / span);
}

// Takes the position from the text and rewrites the text only when clamping changed the number.
// With the range 10 to 50, "7" becomes 10 in both; with 0 to 100, an empty text reads as 0 and
// stays empty.
void CXMLFormSliderButton::ClampPos() {
  const int32_t read = int32_t(LeadingNumber(text().toStdString()));
  int32_t pos = read;
  if (pos < m_iMin) pos = m_iMin;
  if (pos > m_iMax) pos = m_iMax;
  m_iPos = pos;
  if (pos != read) SetPos(pos);
}

QRect CXMLFormSliderButton::GetButtonRect() const {
  // A slider 100 wide and 20 high has a button 16 wide, at x 84 to 99 on the right or 0 to 15 on
  // the left.
  const int w = ButtonWidth();
  return m_bLeft ? QRect(0, 0, w, height()) : QRect(width() - w, 0, w, height());
}

void CXMLFormSliderButton::ApplyButtonMargin() {
  // The base call is relied on to set the plain margins afresh; adding to the previous result
  // would widen the margin at each resize. It is named with its class because the virtual
  // OnStyleChanged leads back here and would recurse without end.
  CXMLFormEdit::OnStyleChanged();
  const QMargins m = textMargins();
  const int w = ButtonWidth();
  setTextMargins(m.left() + (m_bLeft ? w : 0), m.top(), m.right() + (m_bLeft ? 0 : w), m.bottom());
  update();
}

void CXMLFormSliderButton::OnStyleChanged() { ApplyButtonMargin(); }

void CXMLFormSliderButton::resizeEvent(QResizeEvent* event) {
  CXMLFormEdit::resizeEvent(event);
  ApplyButtonMargin();
}

void CXMLFormSliderButton::DrawButton(int state) {
  // A disabled slider records kDisabled whatever state was asked for, for example when its popup
  // closes. The drawing itself happens in event().
  m_iState = isEnabled() ? state : kDisabled;
  update(GetButtonRect());
}

void CXMLFormSliderButton::changeEvent(QEvent* event) {
  CXMLFormEdit::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) DrawButton(isEnabled() ? kNormal : kDisabled);
}

bool CXMLFormSliderButton::event(QEvent* event) {
  const bool done = CXMLFormEdit::event(event);
  if (event->type() == QEvent::Paint) {
    // The scroll-bar down-arrow frame control in the recorded state.
    QPainter painter(this);
    CQtDC dc(&painter);
    const uint32_t state = m_iState == kPushed ? DFCS_PUSHED : m_iState == kDisabled ? DFCS_INACTIVE : 0;
    DrawFrameControl(dc, ToCRect(GetButtonRect()), DFC_SCROLL, DFCS_SCROLLDOWN | state);
  }
  return done;
}

void CXMLFormSliderButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && GetButtonRect().contains(event->position().toPoint())) {
    // From here the slider handles the moves and the release itself, so the edit does not start a
    // text selection.
    m_bPressed = true;
    setFocus(Qt::MouseFocusReason);
    DrawButton(kPushed);
    event->accept();
    return;
  }
  CXMLFormEdit::mousePressEvent(event);
}

void CXMLFormSliderButton::mouseMoveEvent(QMouseEvent* event) {
  if (m_bPressed) {
    const bool over = GetButtonRect().contains(event->position().toPoint());
    if (over && m_iState != kPushed) DrawButton(kPushed);
    if (!over && m_iState == kPushed) DrawButton(kNormal);
    event->accept();
    return;
  }
  CXMLFormEdit::mouseMoveEvent(event);
}

void CXMLFormSliderButton::mouseReleaseEvent(QMouseEvent* event) {
  if (m_bPressed && event->button() == Qt::LeftButton) {
    m_bPressed = false;
    // Raised first: OpenPopup pushes the button again, and it then stays down until OnPopupClosed.
    // A release outside the button opens nothing.
    if (m_iState != kNormal) DrawButton(kNormal);
    if (GetButtonRect().contains(event->position().toPoint())) OpenPopup();
    event->accept();
    return;
  }
  CXMLFormEdit::mouseReleaseEvent(event);
}

void CXMLFormSliderButton::keyPressEvent(QKeyEvent* event) {
  const uint32_t vk = CFormKeys::VirtualKey(event);
  if ((event->modifiers() & Qt::ControlModifier) && (vk == 190 || vk == 110 || event->key() == Qt::Key_Period)) {
    OpenPopup();
    event->accept();
    return;
  }
  CXMLFormEdit::keyPressEvent(event);
}

void CXMLFormSliderButton::focusInEvent(QFocusEvent* event) {
  CXMLFormEdit::focusInEvent(event);
  selectAll();
}

void CXMLFormSliderButton::OnChar(uint32_t code, QKeyEvent* event) {
  if (m_bDropChars) return;  // the rest of a burst after a refused character
  // Validate accepts blanks around a number, so a space has to be refused here.
  if (code == 32) return;
  // Saved before the base inserts the character, because OnTextUpdate may overwrite m_iPos with
  // the leading part of a bad text. If "42" becomes "4x2", it records 4, Validate then rejects the
  // text and 42 is restored.
  const int32_t remembered = m_iPos;
  CXMLFormEdit::OnChar(code, event);
  const int validity = Validate();
  if (validity == kOutOfRange || validity == kNotANumber) {
    SetPos(remembered);
    selectAll();
    m_bDropChars = true;
    // The zero timer fires once control is back in the event loop. Passing this as context cancels
    // it if the slider is destroyed first.
    QTimer::singleShot(0, this, [this] { m_bDropChars = false; });
  }
}

void CXMLFormSliderButton::OnTextUpdate(const QString& text) {
  // A text without a number reads as 0, so clearing the edit sets position 0 when the range
  // contains it; otherwise it beeps and m_iPos keeps its last value.
  const long value = LeadingNumber(text.left(511).toStdString());
  if (value < m_iMin || value > m_iMax) {
    hx::Host().MessageBeep(0xFFFFFFFF);
    return;
  }
  m_iPos = int32_t(value);
  Report(XMLFormSliderPosChanged, m_iPos);
}

void CXMLFormSliderButton::Report(uint32_t message, int32_t value) {
  if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(this))
    sink->OnControlMessage(this, message, uintptr_t(value), GetDlgCtrlID());
}

void CXMLFormSliderButton::OpenPopup() {
  if (m_pPopup) return;
  // Brings m_iPos and the text into the range before both the placement and the popup use them.
  ClampPos();
  QRect r = GetButtonRect();
  // Shifting left by the percentage keeps the pointer's tip at one spot under the button. With the
  // button at x 84 and 16 wide, 50 percent gives 84 - 58 = 26; the popup adds 8 and the tip lies
  // 12 + 50 further, at 96. At 0 percent it is 96 too.
  const int shift = r.width() / 2 + GetPosPercent(m_iPos, m_iMin, m_iMax);
  const QPoint at = mapToGlobal(QPoint(r.left() - shift, r.bottom() + 1));
  DrawButton(kPushed);
  auto* popup = new CXMLFormSliderPopup;
  // The popup has no parent and deletes itself; the QPointer then turns null, which lets OpenPopup
  // work again.
  m_pPopup = popup;
  popup->Create(at, m_iPos, m_iMin, m_iMax, this);
}

intptr_t CXMLFormSliderButton::OnPopupPosChanged(int32_t value) {
  // Reported before SetPos, so the form hears the value while the edit still shows the old text.
  Report(XMLFormSliderPosChanged, value);
  SetPos(value);
  return 1;
}

intptr_t CXMLFormSliderButton::OnPopupClosed(int32_t value) {
  DrawButton(kNormal);
  Report(XMLFormSliderPopupClosed, value);
  return 1;
}

intptr_t CXMLFormSliderButton::OnFormMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (message == XMLFormSliderPosChanged) return OnPopupPosChanged(int32_t(wParam));
  if (message == XMLFormSliderPopupClosed) return OnPopupClosed(int32_t(wParam));
  return CXMLFormEdit::OnFormMessage(message, wParam, lParam);
}

CXMLFormSliderButton* DDX_XMLFormSliderButton(QWidget* dialog, int32_t id, bool buttonOnLeft) {
  if (!dialog) return nullptr;
  for (QWidget* child : dialog->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    CFormChild* form = CFormChild::FromWidget(child);
    if (!form || form->GetDlgCtrlID() != id) continue;
    // Tested before the QLineEdit cast, since a slider is a QLineEdit too and would otherwise be
    // replaced by a new one.
    if (auto* slider = dynamic_cast<CXMLFormSliderButton*>(child)) {
      slider->SetButtonOnLeft(buttonOnLeft);
      return slider;
    }
    auto* edit = qobject_cast<QLineEdit*>(child);
    if (!edit) return nullptr;
    // Qt cannot re-class a widget: a slider takes the edit's place in the tab order.
    auto* slider = new CXMLFormSliderButton;
    slider->Create(buttonOnLeft, form->GetExStyle(), edit->text().toStdString(), form->GetStyle(),
                   ToCRect(edit->geometry()), dialog, id);
    QWidget::setTabOrder(edit, slider);
    slider->setVisible(edit->isVisible());
    // Style, text and geometry have been copied by now. Pointers to the old edit are dead after
    // this, so callers must go on with the returned slider.
    delete edit;
    return slider;
  }
  return nullptr;
}

// ---- CXMLFormSliderPopup ----

CXMLFormSliderPopup::CXMLFormSliderPopup() {
  setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_DeleteOnClose, true);
  setMouseTracking(false);
  connect(qApp, &QGuiApplication::applicationStateChanged, this, &CXMLFormSliderPopup::OnApplicationStateChanged);
}

// Covers a popup deleted without a close event, as the slider's destructor does; m_bReported
// prevents a second report.
CXMLFormSliderPopup::~CXMLFormSliderPopup() { Report(); }

bool CXMLFormSliderPopup::Create(QPoint point, int32_t position, int32_t minimum, int32_t maximum,
                                 CXMLFormSliderButton* owner) {
  m_pOwner = owner;
  m_iMin = minimum;
  m_iMax = maximum;
  int32_t start = position < minimum ? minimum : position;
  setGeometry(point.x() + 8, point.y(), kWidth, kHeight);
  show();
  setFocus(Qt::PopupFocusReason);
  if (start > maximum) start = maximum;
  // SetPos ignores values outside the range, hence the clamping before it. Without notify, opening
  // sends no position change.
  SetPos(start, false);
  return true;
}

int32_t CXMLFormSliderPopup::PointerOf(int32_t value, int32_t minimum, int32_t maximum) {
  const int64_t span = std::llabs(int64_t(maximum) - minimum);
  return span ? int32_t((int64_t(value) - minimum) * 100 / span) : 0;
}

// Undoes PointerOf only roughly, as both cut off fractions: in 0 to 7, pointer 50 gives 3.5 and so
// 3, while PointerOf(3) is 42.
int32_t CXMLFormSliderPopup::PercentToPos(int32_t pointer, int32_t minimum, int32_t maximum) {
  const double span = double(std::llabs(int64_t(maximum) - minimum));
  return int32_t(span * pointer * 0.01 + minimum);
}

void CXMLFormSliderPopup::SetPos(int32_t value, bool notify) {
  if (value < m_iMin || value > m_iMax) return;
  m_iValue = value;
  m_iPointer = PointerOf(value, m_iMin, m_iMax);
  if (notify) NotifyValue();
}

void CXMLFormSliderPopup::NotifyValue() {
  update();
  if (m_pOwner) m_pOwner->OnPopupPosChanged(m_iValue);
}

void CXMLFormSliderPopup::paintEvent(QPaintEvent*) {
  QPixmap buffer(size());
  {
    // The inner block ends this painter before the finished pixmap is copied to the widget.
    QPainter painter(&buffer);
    CQtDC dc(&painter);
    const CRect client(0, 0, width(), height());
    dc.FillSolidRect(client, Sys(COLOR_BTNFACE));
    // GDI lines end one pixel before their end point: the track covers x 12..111.
    Line(dc, RGB(0, 0, 0), {CPoint(12, 7), CPoint(112, 7)});
    Line(dc, RGB(102, 102, 102), {CPoint(12, 6), CPoint(112, 6)});
    // The pointer's tip is at p + 12, so 0 to 100 spans the track. The grey outline lies one pixel
    // right and down as a shadow and is drawn first, under the black one.
    const int p = m_iPointer;
    Line(dc, RGB(102, 102, 102), {CPoint(p + 8, 15), CPoint(p + 18, 15), CPoint(p + 13, 9)});
    Line(dc, RGB(0, 0, 0), {CPoint(p + 7, 14), CPoint(p + 17, 14), CPoint(p + 12, 8), CPoint(p + 7, 14)});
    DrawEdge(dc, client, EDGE_RAISED, BF_RECT);
  }
  QPainter(this).drawPixmap(0, 0, buffer);
}

void CXMLFormSliderPopup::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  // The track starts at x 12, so x 62 means pointer 50; positions beyond either end count as 0 or
  // 100.
  int pointer = int(event->position().x()) - 12;
  pointer = pointer < 0 ? 0 : pointer > 100 ? 100 : pointer;
  // The pointer stays where the mouse is; deriving it from the rounded value would make it jump in
  // small ranges.
  m_iPointer = pointer;
  m_iValue = PercentToPos(pointer, m_iMin, m_iMax);
  NotifyValue();
}

void CXMLFormSliderPopup::mouseReleaseEvent(QMouseEvent*) { Close(); }

void CXMLFormSliderPopup::keyPressEvent(QKeyEvent* event) {
  // Unused keys are accepted too, so none travels on. Escape closes like Return and does not bring
  // back the old value, which the slider has already replaced.
  event->accept();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Space: Close(); return;
    case Qt::Key_Left:
    case Qt::Key_Down: m_iValue = m_iValue - m_iStep < m_iMin ? m_iMin : m_iValue - m_iStep; break;
    case Qt::Key_Up:
    case Qt::Key_Right: m_iValue = m_iValue + m_iStep > m_iMax ? m_iMax : m_iValue + m_iStep; break;
    default: return;
  }
  m_iPointer = PointerOf(m_iValue, m_iMin, m_iMax);
  NotifyValue();
}

void CXMLFormSliderPopup::OnApplicationStateChanged(Qt::ApplicationState state) {
  if (state != Qt::ApplicationActive) Close();
}

void CXMLFormSliderPopup::Report() {
  if (m_bReported) return;
  // Set before the call, so a close or deletion that the form triggers in response cannot report
  // again.
  m_bReported = true;
  if (m_pOwner) m_pOwner->OnPopupClosed(m_iValue);
}

void CXMLFormSliderPopup::Close() { close(); }

void CXMLFormSliderPopup::closeEvent(QCloseEvent* event) {
  // Every close reports once, Qt's own close on a press outside included.
  Report();
  QWidget::closeEvent(event);
}
