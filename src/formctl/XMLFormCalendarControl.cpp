/*
 * Lets the user type or pick a date and keeps the field's look and the form's idea of the focus in
 * step. The flag m_bFocused ties it together: focusInEvent sets it, focusOutEvent or OnValidate
 * clears it, ApplyColors picks the colour pair by it, and NotifyFocus follows its changes. The
 * colour setters for the normal state also recolour the popup calendar, which reads its colours
 * when it paints a cell.
 */
#include "formctl/XMLFormCalendarControl.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolButton>

#include "engine/host/HostServices.h"
#include "formctl/FormKeys.h"
#include "formctl/FormQt.h"

namespace {
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_GRAYTEXT = 17;
}  // namespace

CXMLFormCalendarWidget::CXMLFormCalendarWidget(QWidget* parent)
    : QCalendarWidget(parent),
      m_crMonthBack(hx::Host().GetSysColor(COLOR_WINDOW)),
      m_crText(hx::Host().GetSysColor(COLOR_WINDOWTEXT)),
      m_crTrailing(hx::Host().GetSysColor(COLOR_GRAYTEXT)) {
  setLocale(QLocale::c());
}

void CXMLFormCalendarWidget::SetColors(COLORREF monthBack, COLORREF text, COLORREF trailingText, COLORREF titleBack,
                                       COLORREF titleText) {
  m_crMonthBack = monthBack;
  m_crText = text;
  m_crTrailing = trailingText;
  // The title is the navigation bar's, coloured through its palette.
  if (QWidget* bar = findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, ToQColor(titleBack));
    palette.setColor(QPalette::WindowText, ToQColor(titleText));
    palette.setColor(QPalette::ButtonText, ToQColor(titleText));
    bar->setAutoFillBackground(true);
    bar->setPalette(palette);
  }
  updateCells();
}

// Replaces Qt's cell painting, so selection is handled here too and wins over the trailing colour.
// Comparing months without the year is enough, as a page reaches only into the neighbouring
// months.
void CXMLFormCalendarWidget::paintCell(QPainter* painter, const QRect& rect, QDate date) const {
  const bool trailing = date.month() != monthShown();
  const bool selected = date == selectedDate();
  painter->save();
  painter->fillRect(rect, selected ? palette().color(QPalette::Highlight) : ToQColor(m_crMonthBack));
  painter->setPen(selected ? palette().color(QPalette::HighlightedText) : ToQColor(trailing ? m_crTrailing : m_crText));
  painter->drawText(rect, Qt::AlignCenter, QString::number(date.day()));
  painter->restore();
}

// Members are initialised in the order of their declaration, so the focus colours must stay
// declared before m_crText and m_crBack, which copy them.
CXMLFormCalendarControl::CXMLFormCalendarControl(QWidget* parent)
    : QDateEdit(parent),
      CXMLFormControl(this),
      m_crFocusText(hx::Host().GetSysColor(COLOR_WINDOWTEXT)),
      m_crFocusBack(hx::Host().GetSysColor(COLOR_WINDOW)),
      m_crText(m_crFocusText),
      m_crBack(m_crFocusBack),
      m_pCalendar(new CXMLFormCalendarWidget(this)) {
  setLocale(QLocale::c());
  // Must come before setCalendarWidget, which Qt refuses while the popup is off.
  setCalendarPopup(true);
  setCalendarWidget(m_pCalendar);
  setDisplayFormat(QStringLiteral("MM/dd/yyyy"));
}

bool CXMLFormCalendarControl::Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id, uint32_t exStyle) {
  return CreateFormChild(this, parent, rect, id, style, exStyle);
}

void CXMLFormCalendarControl::AttachToolTip() { CreateToolTip(CXMLFormCtrlToolTip::kBelow); }

// Callers change m_bFocused or the colours first. The disabled group is left as it was.
void CXMLFormCalendarControl::ApplyColors() {
  QPalette palette = this->palette();
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Base, ToQColor(m_bFocused ? m_crFocusBack : m_crBack));
    palette.setColor(group, QPalette::Text, ToQColor(m_bFocused ? m_crFocusText : m_crText));
  }
  setPalette(palette);
  update();
}

bool CXMLFormCalendarControl::SetBackColor(COLORREF color) {
  m_crBack = color;
  // The trailing days get the text colour here, so the system grey is gone after the first call.
  m_pCalendar->SetColors(color, m_crText, m_crText, color, m_crText);
  ApplyColors();
  return true;
}
bool CXMLFormCalendarControl::SetTextColor(COLORREF color) {
  // Overwrites the focus text as well, so a different one has to be set afterwards with
  // SetFocusTextColor.
  m_crText = m_crFocusText = color;
  m_pCalendar->SetColors(m_pCalendar->MonthBack(), color, color, m_crBack, color);
  ApplyColors();
  return true;
}
bool CXMLFormCalendarControl::SetFocusBackColor(COLORREF color) {
  m_crFocusBack = color;
  ApplyColors();
  return true;
}
bool CXMLFormCalendarControl::SetFocusTextColor(COLORREF color) {
  m_crFocusText = color;
  ApplyColors();
  return true;
}

// The format also shapes the text that GetWindowText hands to validation.
void CXMLFormCalendarControl::SetFormat(const std::string& format) {
  setDisplayFormat(QString::fromUtf8(format.data(), int(format.size())));
}

// Ignores the time of day. An impossible date such as 30 February gives false and leaves the shown
// date.
bool CXMLFormCalendarControl::SetTime(const SYSTEMTIME& time) {
  const QDate date(time.wYear, time.wMonth, time.wDay);
  if (!date.isValid()) return false;
  setDate(date);
  return true;
}

bool CXMLFormCalendarControl::GetTime(SYSTEMTIME& time) const {
  const QDate d = date();
  if (!d.isValid()) return false;
  // Qt counts Monday 1 to Sunday 7, SYSTEMTIME Sunday 0 to Saturday 6: the remainder turns 7 into
  // 0 and keeps the rest.
  time = SYSTEMTIME{uint16_t(d.year()), uint16_t(d.month()), uint16_t(d.dayOfWeek() % 7), uint16_t(d.day()), 0, 0, 0, 0};
  return true;
}

intptr_t CXMLFormCalendarControl::OnValidate(QWidget* previous, int* result) {
  ValidateNow(previous, result, GetWindowText(), [this] { selectAll(); });
  // Tested after ValidateNow, so a focus loss reported meanwhile is not repeated. The flag is
  // cleared before NotifyFocus for the same reason.
  if (m_bFocused) {
    m_bFocused = false;
    ApplyColors();
    NotifyFocus(false);
  }
  return 1;
}

// Left to Qt, Tab would move between the date sections or on to the next widget, and the form
// would not get it.
bool CXMLFormCalendarControl::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && CFormKeys::IsTab(static_cast<QKeyEvent*>(event))) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QDateEdit::event(event);
}

void CXMLFormCalendarControl::keyPressEvent(QKeyEvent* event) {
  if (CFormKeys::IsTab(event)) {
    if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(this)) sink->OnChar(this, 9, event->modifiers());
    event->accept();
    return;
  }
  QDateEdit::keyPressEvent(event);
}

void CXMLFormCalendarControl::focusInEvent(QFocusEvent* event) {
  QDateEdit::focusInEvent(event);
  // Returning from the calendar popup is no new focus, and a set flag means the gain was already
  // told.
  if (event->reason() == Qt::PopupFocusReason || m_bFocused) return;
  if (GetToolTip()) GetToolTip()->HideTip();
  m_frame.Gain(*this, CFormFocusFrame::kPlain);
  m_bFocused = true;
  ApplyColors();
  NotifyFocus(true);
}

void CXMLFormCalendarControl::focusOutEvent(QFocusEvent* event) {
  QDateEdit::focusOutEvent(event);
  if (event->reason() == Qt::PopupFocusReason) return;
  if (GetToolTip()) GetToolTip()->HideTip();
  // Runs even if the flag is already clear, because OnValidate drops the flag but leaves the
  // frame.
  m_frame.Lose(*this, CFormFocusFrame::kPlain);
  // A loss already told after a validation is not told again.
  if (!m_bFocused) return;
  m_bFocused = false;
  ApplyColors();
  NotifyFocus(false);
}
