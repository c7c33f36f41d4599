/*
 * Gives a QComboBox the form's behaviour: colours through the palette, Tab passed to the window
 * sink, a focus frame and validation of the current text. Key events reach keyPressEvent from the
 * combo itself and, for Tab in the edit part, through the event filter installed in Create. A
 * focus change updates the frame first and then tells the form.
 */
#include "formctl/XMLFormComboBox.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include "engine/host/HostServices.h"
#include "formctl/FormKeys.h"
#include "formctl/FormQt.h"

namespace {
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
}  // namespace

CXMLFormComboBox::CXMLFormComboBox(QWidget* parent)
    : QComboBox(parent),
      CXMLFormControl(this),
      m_crText(hx::Host().GetSysColor(COLOR_WINDOWTEXT)),
      m_crBack(hx::Host().GetSysColor(COLOR_WINDOW)) {}

bool CXMLFormComboBox::Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id) {
  // Both style bits are compared, because CBS_DROPDOWNLIST (3) contains the CBS_DROPDOWN bit (2):
  // 3 & 3 is 3, so a list stays read-only, while 2 & 3 is 2 and becomes editable.
  setEditable((style & CBS_DROPDOWNLIST) == CBS_DROPDOWN);
  if (QLineEdit* edit = lineEdit()) edit->installEventFilter(this);
  return CreateFormChild(this, parent, rect, id, style, 0);
}

void CXMLFormComboBox::AttachToolTip() { CreateToolTip(CXMLFormCtrlToolTip::kRight); }

intptr_t CXMLFormComboBox::OnValidate(QWidget* previous, int* result) {
  // With no current item the value is empty, even if the edit part holds text.
  const std::string value = currentIndex() >= 0 ? currentText().toStdString() : std::string();
  return ValidateNow(previous, result, value, [this] {
    if (QLineEdit* edit = lineEdit()) edit->selectAll();
  });
}

bool CXMLFormComboBox::SetBackColor(COLORREF color) {
  m_crBack = color;
  m_bHasBrush = true;
  ApplyColors();
  return true;
}
bool CXMLFormComboBox::SetTextColor(COLORREF color) {
  m_crText = color;
  ApplyColors();
  return true;
}
bool CXMLFormComboBox::GetBackColor(COLORREF* color) const { return color && (*color = m_crBack, true); }
bool CXMLFormComboBox::GetTextColor(COLORREF* color) const { return color && (*color = m_crText, true); }

void CXMLFormComboBox::ApplyColors() {
  QPalette palette = this->palette();
  // The disabled group is left out, so a disabled combo keeps the look its palette already had.
  for (auto group : {QPalette::Active, QPalette::Inactive}) {
    if (m_bHasBrush) {
      palette.setColor(group, QPalette::Base, ToQColor(m_crBack));
      palette.setColor(group, QPalette::Button, ToQColor(m_crBack));
    }
    palette.setColor(group, QPalette::Text, ToQColor(m_crText));
    palette.setColor(group, QPalette::ButtonText, ToQColor(m_crText));
  }
  setPalette(palette);
  update();
}

// Tab is taken here because QWidget::event would first try to move the focus with it.
bool CXMLFormComboBox::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && CFormKeys::IsTab(static_cast<QKeyEvent*>(event))) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QComboBox::event(event);
}

bool CXMLFormComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::KeyPress && CFormKeys::IsTab(static_cast<QKeyEvent*>(event))) {
    keyPressEvent(static_cast<QKeyEvent*>(event));
    return true;
  }
  return QComboBox::eventFilter(watched, event);
}

void CXMLFormComboBox::keyPressEvent(QKeyEvent* event) {
  if (CFormKeys::IsTab(event)) {
    if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(this)) sink->OnChar(this, 9, event->modifiers());
    event->accept();
    return;
  }
  QComboBox::keyPressEvent(event);
  // QComboBox ignores keys it has no use for; accepting them stops them from propagating to the
  // parent.
  event->accept();
}

void CXMLFormComboBox::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  // When the drop-down list gives the focus back, the frame is still grown, since focusOutEvent
  // skipped the matching loss.
  if (event->reason() == Qt::PopupFocusReason) return;
  if (GetToolTip()) GetToolTip()->HideTip();
  m_frame.Gain(*this, CFormFocusFrame::kList);
  NotifyFocus(true);
}

void CXMLFormComboBox::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  if (event->reason() == Qt::PopupFocusReason || !m_frame.IsGrown()) return;
  if (GetToolTip()) GetToolTip()->HideTip();
  m_frame.Lose(*this, CFormFocusFrame::kList);
  NotifyFocus(false);
}
