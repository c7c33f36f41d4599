/*
 * Passes one message box's settings to the host services and keeps the answer.
 */
#include "runtime/print/VMTimeOutMsgBox.h"

#include "engine/host/HostServices.h"

// The text and caption pointers are kept without copying, so both strings must outlive DoModal.
VMTimeOutMsgBox::VMTimeOutMsgBox(const char* text, const char* caption, uint32_t style, int defaultAnswer,
                                 int timeOut)
    : m_lpszText(text),
      m_lpszCaption(caption),
      m_uStyle(style),
      m_iDefaultAnswer(defaultAnswer),
      m_iTimeOut(timeOut < 0 ? 0 : timeOut) {}

int VMTimeOutMsgBox::DoModal() {
  m_iAnswer = hx::Host().MessageBox(m_lpszText ? m_lpszText : "", m_lpszCaption ? m_lpszCaption : "", m_uStyle,
                                    uint32_t(m_iTimeOut), m_iDefaultAnswer);
  return m_iAnswer;
}
