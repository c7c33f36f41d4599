/*
 * Routes the form's validate, hide and show messages to virtual handlers and runs the shared check
 * of a value against the control's rule. ValidateNow needs both a rule and the tip made by
 * CreateToolTip; a failure brings the focus back and shows the reason.
 */
#include "formctl/XMLFormControl.h"

#include <QWidget>

#include "formctl/FieldData.h"
#include "formctl/FieldValidation.h"

CXMLFormControl::CXMLFormControl(QWidget* self) : CFormChild(self) {}

// The tip is a top-level window without a Qt parent, so Qt's clean-up of children does not reach
// it.
CXMLFormControl::~CXMLFormControl() { delete m_pToolTip.data(); }

intptr_t CXMLFormControl::OnHideTip() {
  if (m_pToolTip) m_pToolTip->HideTip();
  return 1;
}

intptr_t CXMLFormControl::OnShowTip(const char* text) {
  if (!m_pToolTip) return 0;
  m_pToolTip->HideTip();
  m_pToolTip->ShowTip(GetWidget(), text ? text : "");
  return 0;
}

intptr_t CXMLFormControl::OnFormMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  switch (message) {
    case WM_XMLFORM_VALIDATE:
      return OnValidate(reinterpret_cast<QWidget*>(wParam), reinterpret_cast<int*>(lParam));
    case WM_XMLFORM_HIDETIP:
      return OnHideTip();
    case WM_XMLFORM_SHOWTIP:
      return OnShowTip(reinterpret_cast<const char*>(lParam));
    default:
      return CFormChild::OnFormMessage(message, wParam, lParam);
  }
}

void CXMLFormControl::CreateToolTip(int placement) {
  if (m_pToolTip) return;
  auto* tip = new CXMLFormCtrlToolTip(kTipColor);
  m_pToolTip = tip;
  tip->Create(GetWidget()->parentWidget());
  tip->m_iPlacement = placement;
}

intptr_t CXMLFormControl::ValidateNow(QWidget* previous, int* result, const std::string& value,
                                      const std::function<void()>& selectAll) {
  // Without a rule or a tip *result keeps the caller's value; the return is 1 on every path and
  // does not tell the outcome.
  if (!m_pRule || !m_pToolTip) return 1;
  CXMLFormFieldData data(value);
  std::string message;
  if (ValidateFieldValue(data, *m_pRule, &message)) {
    m_pToolTip->HideTip();
    if (result) *result = 1;
    return 1;
  }
  const std::string tip = m_pRule->m_strToolTip + " " + message;
  if (previous) SendFormMessage(previous, WM_XMLFORM_HIDETIP);
  // The focus moves before the tip is shown, since a focus handler may hide the tip, as the combo
  // box's does.
  GetWidget()->setFocus(Qt::OtherFocusReason);
  if (selectAll) selectAll();
  m_pToolTip->HideTip();
  m_pToolTip->ShowTip(GetWidget(), tip);
  if (result) *result = 0;
  return 1;
}

bool CXMLFormControl::NotifyFocus(bool gained) {
  CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(GetWidget());
  return sink ? sink->OnControlFocus(GetWidget(), gained) : false;
}
