/*
 * Takes a dotted address through four line edits and turns it into bytes or text and back. An
 * octet sorts its own keys: it edits its text, or calls the owner's OnChildChar, which checks the
 * range and moves the focus through MoveTo. Focus gains come in by focusInEvent or OnFocusChanged
 * and losses by the octet's focusOutEvent; they end in Gain and Lose, where m_bFocused keeps one
 * notification for each change. Layout has to run again after a change of size, font, style or
 * hook, because painting uses the rectangles it stores.
 */
#include "formctl/XMLFormIPAddressControl.h"

#include <QApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

#include "engine/host/HostServices.h"
#include "formctl/FormKeys.h"
#include "formctl/FormQt.h"
#include "platform/Numbers.h"
#include "ui/QtDC.h"
#include "ui/SystemMetrics.h"

namespace {
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;

void Error(const std::string& text) { hx::Host().MessageBox(text.c_str(), "Error", hx::MB_OK | hx::MB_ICONWARNING); }

std::string RangeText(int32_t value, int32_t low = 0, int32_t high = 255) {
  return hx::CFormat("%d is not a valid entry.  Please specify a value between %d and %d for this field.", value, low,
                     high);
}

// True only for a dialog within a dialog. A missing parent or grandparent gives false, so callers
// may follow both pointers after a true answer.
bool BothDialogs(QWidget* control) {
  QWidget* parent = control->parentWidget();
  return qobject_cast<QDialog*>(parent) && parent->parentWidget() && qobject_cast<QDialog*>(parent->parentWidget());
}
}  // namespace

// ---- the octets ----

CXMLFormIPAddressEditControl::CXMLFormIPAddressEditControl(CXMLFormIPAddressControl* owner, int index)
    : QLineEdit(owner), m_pOwner(owner), m_iIndex(index) {
  setFrame(false);
  setAlignment(Qt::AlignCenter);
  // Octets only ever hold three characters, set or typed.
  setMaxLength(3);
  // textChanged also fires for setText, so SetAddress reports one change for each octet whose text
  // differs.
  connect(this, &QLineEdit::textChanged, this, [this] { NotifyParent(m_pOwner, EN_CHANGE); });
}

void CXMLFormIPAddressEditControl::SetColors(COLORREF text, COLORREF back) {
  QPalette palette = this->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Base, ToQColor(back));
    palette.setColor(group, QPalette::Text, ToQColor(text));
  }
  setPalette(palette);
}

bool CXMLFormIPAddressEditControl::event(QEvent* event) {
  // QWidget::event would spend Tab on moving the focus; taking it first lets the owner pass it to
  // the form.
  if (event->type() == QEvent::KeyPress && CFormKeys::IsTab(static_cast<QKeyEvent*>(event))) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QLineEdit::event(event);
}

void CXMLFormIPAddressEditControl::keyPressEvent(QKeyEvent* event) {
  event->accept();
  const uint32_t vk = CFormKeys::VirtualKey(event);
  if (vk == VK_ESCAPE && BothDialogs(m_pOwner)) {
    // Escape closes the outer dialog, the grandparent of the control, not the one that holds it.
    if (auto* dialog = qobject_cast<QDialog*>(m_pOwner->parentWidget()->parentWidget())) dialog->reject();
    return;
  }
  const uint32_t code = CFormKeys::CharCode(event);
  if (code == 9 || code == 13 || code == 32 || code == '.') {
    m_pOwner->OnChildChar(code, m_iIndex, event->modifiers());
    return;
  }
  if (code == 0 || code == 27) {
    // A selection keeps the arrows inside the octet: after a move that selected all, the first
    // arrow only drops the selection and the next one can leave.
    if (vk == VK_LEFT && cursorPosition() == 0 && !hasSelectedText())
      m_pOwner->OnChildChar(CXMLFormIPAddressControl::kLeft, m_iIndex, event->modifiers());
    else if (vk == VK_RIGHT && cursorPosition() == int(text().size()) && !hasSelectedText())
      m_pOwner->OnChildChar(CXMLFormIPAddressControl::kRight, m_iIndex, event->modifiers());
    else
      QLineEdit::keyPressEvent(event);
    return;
  }
  if ((code >= '0' && code <= '9') || code < 32) {
    // The flag is cleared before the edit because kAdvance below may set it again.
    m_pOwner->ClearJustAdvanced();
    QLineEdit::keyPressEvent(event);
    // Backspace is excepted because at the start of a full octet it deletes nothing, and the
    // length of 3 would then count as a fresh third digit.
    if (code != 8 && text().size() == 3) m_pOwner->OnChildChar(CXMLFormIPAddressControl::kAdvance, m_iIndex, {});
    return;
  }
  hx::Host().MessageBeep(0);
}

// ---- the control ----

CXMLFormIPAddressControl::CXMLFormIPAddressControl(QWidget* parent)
    : QWidget(parent),
      CXMLFormControl(this),
      m_crFocusText(hx::Host().GetSysColor(COLOR_WINDOWTEXT)),
      m_crFocusBack(hx::Host().GetSysColor(COLOR_WINDOW)),
      m_crText(m_crFocusText),
      m_crBack(m_crFocusBack) {
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::IBeamCursor);
  for (int i = 0; i < 4; ++i) m_octets[size_t(i)] = new CXMLFormIPAddressEditControl(this, i);
  connect(qApp, &QApplication::focusChanged, this, &CXMLFormIPAddressControl::OnFocusChanged);
}

CXMLFormIPAddressControl::~CXMLFormIPAddressControl() = default;

bool CXMLFormIPAddressControl::Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id, uint32_t exStyle) {
  const bool made = CreateFormChild(this, parent, rect, id, style, exStyle | WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY);
  for (CXMLFormIPAddressEditControl* octet : m_octets) octet->SetColors(m_crText, m_crBack);
  Layout();
  return made;
}

void CXMLFormIPAddressControl::AttachToolTip() { CreateToolTip(CXMLFormCtrlToolTip::kBelow); }

bool CXMLFormIPAddressControl::Owns(const QWidget* widget) const {
  return widget == this || (widget && std::find(m_octets.begin(), m_octets.end(), widget) != m_octets.end());
}

void CXMLFormIPAddressControl::Layout() {
  // A hook's rectangles are taken as control coordinates, with no border added.
  if (m_pHook) {
    CRect octets[4], points[3];
    m_pHook->LayoutFields(width(), height(), octets, points);
    for (int i = 0; i < 4; ++i) {
      m_rcOctets[size_t(i)] = octets[i];
      m_octets[size_t(i)]->setGeometry(ToQRect(octets[i]));
    }
    for (int i = 0; i < 3; ++i) m_rcPoints[size_t(i)] = points[i];
    update();
    return;
  }
  const int32_t b = CFormFocusFrame::BorderWidth(GetExStyle());
  const int32_t p = QFontMetrics(font()).horizontalAdvance(QLatin1Char('.'));
  const int32_t e = GetFormSystemMetrics(SM_CYEDGE);
  const int32_t W = width() - 2 * b, H = height() - 2 * b;
  // The division drops up to 3 pixels, which stay free at the right. With a border of 2, a point
  // width of 3, an edge of 2 and a control width of 125, W is 121 and w is 28: octet 0 spans 2 to
  // 28, point 0 spans 28 to 31 and octet 1 starts at 33.
  const int32_t w = (W - 3 * p) / 4;
  for (int i = 0; i < 4; ++i) {
    m_rcOctets[size_t(i)] = CRect(e + i * (w + p), e, w + i * (w + p), H - e);
    CRect r = m_rcOctets[size_t(i)];
    // The stored rectangles stay relative to the area inside the border; the child widget needs
    // the shift now, and paintEvent adds it for the points.
    r.OffsetRect(b, b);
    m_octets[size_t(i)]->setGeometry(ToQRect(r));
  }
  for (int i = 0; i < 3; ++i) m_rcPoints[size_t(i)] = CRect(w + i * (w + p), e, w + p + i * (w + p), H - e);
  update();
}

void CXMLFormIPAddressControl::resizeEvent(QResizeEvent*) { Layout(); }
void CXMLFormIPAddressControl::OnStyleChanged() { Layout(); }

void CXMLFormIPAddressControl::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) Layout();
}

void CXMLFormIPAddressControl::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  CQtDC dc(&painter);
  const CRect window(0, 0, width(), height());
  if (m_pHook) {
    m_pHook->PaintControl(dc, window, m_rcPoints.data());
    return;
  }
  const CRect client = CFormFocusFrame::PaintBorders(dc, window, GetExStyle());
  const bool live = isEnabled() && !m_bReadOnly;
  dc.FillSolidRect(client, live ? m_crFocusBack : m_crBack);
  CFont font(LogFontOf(this->font()));
  CFont old = dc.SelectObject(font);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(m_bFocused ? m_crFocusText : m_crText);
  // r is a copy, so the shift to the client area does not pile up in m_rcPoints from one paint to
  // the next.
  for (CRect r : m_rcPoints) {
    r.OffsetRect(client.left, client.top);
    dc.DrawText(".", &r, DT_SINGLELINE | DT_BOTTOM | DT_CENTER);
  }
  dc.SelectObject(old);
}

bool CXMLFormIPAddressControl::SetBackColor(COLORREF color) {
  m_crBack = color;
  for (auto* octet : m_octets) octet->SetColors(m_crText, m_crBack);
  update();
  return true;
}
bool CXMLFormIPAddressControl::SetTextColor(COLORREF color) {
  m_crText = color;
  for (auto* octet : m_octets) octet->SetColors(m_crText, m_crBack);
  update();
  return true;
}
bool CXMLFormIPAddressControl::SetFocusBackColor(COLORREF color) {
  m_crFocusBack = color;
  update();
  return true;
}
bool CXMLFormIPAddressControl::SetFocusTextColor(COLORREF color) {
  m_crFocusText = color;
  update();
  return true;
}

void CXMLFormIPAddressControl::MoveTo(int index, bool selectAll) {
  // Callers pass index + 1 or index - 1 unchecked and rely on this test to stay put at either end.
  if (index < 0 || index > 3) return;
  m_octets[size_t(index)]->setFocus(Qt::OtherFocusReason);
  if (selectAll) m_octets[size_t(index)]->selectAll();
}

void CXMLFormIPAddressControl::OnChildChar(uint32_t code, int index, Qt::KeyboardModifiers modifiers) {
  switch (code) {
    case 9:
      m_bJustAdvanced = false;
      if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(this)) sink->OnChar(this, 9, modifiers);
      return;
    case 13: {
      m_bJustAdvanced = false;
      // Enter presses the first default button found, searching the holding dialog before the
      // outer one; outside nested dialogs it does nothing.
      if (!BothDialogs(this)) return;
      for (QWidget* owner : {parentWidget(), parentWidget()->parentWidget()})
        for (QPushButton* button : owner->findChildren<QPushButton*>())
          if (button->isDefault()) {
            button->click();
            return;
          }
      return;
    }
    case 32:
    case '.':
      // In 192.168 the third digit has already moved on, so the point typed next is dropped, once.
      // In 10.1 no such move came before, so the point itself moves.
      if (m_bJustAdvanced) {
        m_bJustAdvanced = false;
        return;
      }
      MoveTo(index + 1, true);
      return;
    case kRight:
      m_bJustAdvanced = false;
      MoveTo(index + 1, false);
      return;
    case kLeft:
      m_bJustAdvanced = false;
      MoveTo(index - 1, false);
      return;
    case kAdvance: {
      // The check runs when an octet fills up: 256 against the default bounds brings the box, and
      // the octet is selected for retyping. With the style bit set 999 moves on too, and the
      // record form of GetAddress refuses it later.
      if (!(GetStyle() & kNoRangeCheck)) {
        const int32_t value = hx::CAtoi(m_octets[size_t(index)]->text().toLatin1().constData());
        const int32_t low = m_lowRange[size_t(index)], high = m_highRange[size_t(index)];
        if (value < low || value > high) {
          Error(RangeText(value, low, high));
          MoveTo(index, true);
          return;
        }
      }
      MoveTo(index + 1, true);
      m_bJustAdvanced = true;
      return;
    }
    default:
      return;
  }
}

// Checks from the left and stops at the first bad octet. With 10 and then a blank octet, bytes[0]
// is 10 and badField is 2; the blank reads as -1, so it is not taken for 0. The focus goes to the
// bad octet even when report is false. The test is 0 to 255, not the bounds of SetFieldRange.
int CXMLFormIPAddressControl::GetAddress(IPAddressRecord* record, bool report) {
  if (!record) return 0;
  *record = IPAddressRecord{};
  for (int i = 0; i < 4; ++i) {
    const QString text = m_octets[size_t(i)]->text();
    const int32_t value = text.isEmpty() ? -1 : hx::CAtoi(text.toLatin1().constData());
    if (value < 0 || value > 255) {
      record->badField = uint32_t(i + 1);
      if (report) Error(text.isEmpty() ? std::string("Missing value in IP address") : RangeText(value));
      MoveTo(i, true);
      return 0;
    }
    record->bytes[i] = uint8_t(value);
  }
  return 1;
}

void CXMLFormIPAddressControl::SetAddress(const uint8_t bytes[4]) {
  for (int i = 0; i < 4; ++i) m_octets[size_t(i)]->setText(QString::number(bytes[i]));
}

// Refuses nothing: a blank octet reads as 0 and values are held to 0 to 255. Octets of 10, blank,
// 300 and 1 give 10, 0, 255, 1 and an answer of 3, so the count is what tells a blank from a typed
// 0.
int CXMLFormIPAddressControl::GetAddress(uint8_t& b0, uint8_t& b1, uint8_t& b2, uint8_t& b3) const {
  uint8_t* out[4] = {&b0, &b1, &b2, &b3};
  int filled = 0;
  for (int i = 0; i < 4; ++i) {
    const QString text = m_octets[size_t(i)]->text();
    *out[i] = text.isEmpty() ? 0 : uint8_t(std::clamp(hx::CAtoi(text.toLatin1().constData()), 0, 255));
    if (!text.isEmpty()) ++filled;
  }
  return filled;
}

void CXMLFormIPAddressControl::ClearAddress() {
  for (auto* octet : m_octets) octet->clear();
}

bool CXMLFormIPAddressControl::IsBlank() const {
  return std::all_of(m_octets.begin(), m_octets.end(), [](const auto* octet) { return octet->text().isEmpty(); });
}

void CXMLFormIPAddressControl::SetFieldRange(int field, uint8_t low, uint8_t high) {
  if (field < 0 || field > 3) return;
  // Bounds given the wrong way round are swapped, so 200 and 100 mean 100 to 200. Text already in
  // the octet is not checked again.
  m_lowRange[size_t(field)] = std::min(low, high);
  m_highRange[size_t(field)] = std::max(low, high);
}

void CXMLFormIPAddressControl::SetFieldFocus(int field) { MoveTo(field, true); }

void CXMLFormIPAddressControl::SetLayoutHook(CIPAddressLayoutHook* hook) {
  // The hook is not owned: it must outlive the control or be taken off with null first.
  m_pHook = hook;
  Layout();
}

void CXMLFormIPAddressControl::SetReadOnly(bool readOnly) {
  m_bReadOnly = readOnly;
  for (auto* octet : m_octets) octet->setReadOnly(readOnly);
  update();
}

void CXMLFormIPAddressControl::SetWindowText(const std::string& text) {
  int32_t octets[4] = {0, 0, 0, 0};
  size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    const size_t dot = text.find('.', pos);
    if (dot == std::string::npos) break;
    octets[i] = hx::CAtoi(text.substr(pos, dot - pos).c_str());
    pos = dot + 1;
  }
  octets[3] = hx::CAtoi(text.substr(std::min(pos, text.size())).c_str());
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(octets[i]);
  SetAddress(bytes);
}

// Reading has side effects: a blank or bad octet brings the box and takes the focus.
std::string CXMLFormIPAddressControl::GetWindowText() {
  IPAddressRecord record;
  // A failure read as 0.0.0.0 would look like a valid address: the text is empty then.
  if (!GetAddress(&record, true)) return std::string();
  return hx::CFormat("%d.%d.%d.%d", record.bytes[0], record.bytes[1], record.bytes[2], record.bytes[3]);
}

intptr_t CXMLFormIPAddressControl::OnValidate(QWidget* previous, int* result) {
  if (!m_pRule || !GetToolTip()) return 1;
  std::string parts[4];
  bool empty = true;
  for (int i = 0; i < 4; ++i) {
    parts[i] = m_octets[size_t(i)]->text().toStdString();
    empty = empty && parts[i].empty();
  }
  // Four blank octets give an empty value, not three points, so a rule can tell an empty field. A
  // single blank part still leaves its points, as in 10..0.1.
  const std::string value =
      empty ? std::string() : hx::CFormat("%s.%s.%s.%s", parts[0].c_str(), parts[1].c_str(), parts[2].c_str(), parts[3].c_str());
  return ValidateNow(previous, result, value, [this] { MoveTo(0, true); });
}

intptr_t CXMLFormIPAddressControl::OnFormMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case IPAddressGetMessage:
      return GetAddress(reinterpret_cast<IPAddressRecord*>(lParam), wParam != 0);
    case IPAddressSetMessage:
      if (lParam) SetAddress(reinterpret_cast<const uint8_t*>(lParam));
      return 1;
    case IPAddressReadOnlyMessage:
      SetReadOnly(wParam != 0);
      return 1;
    case IPAddressFocusInMessage:
      Gain();
      return 1;
    case IPAddressFocusOutMessage:
      Lose();
      return 1;
    default:
      return CXMLFormControl::OnFormMessage(message, wParam, lParam);
  }
}

void CXMLFormIPAddressControl::Gain() {
  // focusInEvent and the focus message can both arrive for one gain; the second stops here.
  if (m_bFocused) return;
  if (GetToolTip()) GetToolTip()->HideTip();
  if (!m_pHook) m_frame.Gain(*this, CFormFocusFrame::kPlain);
  m_bFocused = true;
  update();
  NotifyFocus(true);
}

void CXMLFormIPAddressControl::Lose() {
  if (!m_bFocused) return;
  if (GetToolTip()) GetToolTip()->HideTip();
  if (!m_pHook) m_frame.Lose(*this, CFormFocusFrame::kPlain);
  m_bFocused = false;
  update();
  NotifyFocus(false);
}

void CXMLFormIPAddressControl::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (event->reason() == Qt::PopupFocusReason) return;
  Gain();
  // Gain comes first, so that this step counts as a move inside the control.
  MoveTo(0, true);
}

void CXMLFormIPAddressControl::OnFocusChanged(QWidget* old, QWidget* now) {
  // Moves between the control and its octets are no focus change of the control.
  const bool was = Owns(old), is = Owns(now);
  // A gain by this widget itself is left to focusInEvent. With old null, as when the window
  // becomes active again, nothing is sent; this matches focusOutEvent, which sends nothing when no
  // widget takes the focus.
  if (is && !was && old && now != this) SendFormMessage(this, IPAddressFocusInMessage);
}

void CXMLFormIPAddressEditControl::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // Told here, not from focusChanged (which comes after the new widget's gain), so the form
  // hears the loss before the next control's gain.
  QWidget* now = QApplication::focusWidget();
  if (now && now != m_pOwner && now->parentWidget() != m_pOwner) SendFormMessage(m_pOwner, IPAddressFocusOutMessage);
}

bool DDX_IPAddress(QWidget* parent, int32_t id, bool saving, uint8_t bytes[4]) {
  auto* control = dynamic_cast<CXMLFormIPAddressControl*>(findChildById(parent, id));
  if (!control || !bytes) return false;
  if (!saving) {
    control->SetAddress(bytes);
    return true;
  }
  IPAddressRecord record;
  if (!control->GetAddress(&record, true)) return false;
  // Copied only after all four octets have passed, so a failed save leaves the caller's bytes
  // untouched.
  std::copy(record.bytes, record.bytes + 4, bytes);
  return true;
}

bool DDX_IPAddress(QWidget* parent, int32_t id, bool saving, std::string& text) {
  auto* control = dynamic_cast<CXMLFormIPAddressControl*>(findChildById(parent, id));
  if (!control) return false;
  if (!saving) {
    control->SetWindowText(text);
    return true;
  }
  uint8_t bytes[4];
  if (!DDX_IPAddress(parent, id, true, bytes)) return false;
  text = hx::CFormat("%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
  return true;
}
