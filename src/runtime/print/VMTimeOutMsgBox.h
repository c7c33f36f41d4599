#pragma once
// A message box that answers itself: after its time-out it closes as if its default button
// had been pressed and returns the default answer. It is shown by the host services (on
// the GUI thread when there is a GUI; on standard error otherwise), and its timer closes
// its own box only, never another one that happens to carry the same caption.
#include <cstdint>

class VMTimeOutMsgBox {
 public:
  // style: message-box flags; defaultAnswer: the code returned on time-out (IDOK ...
  // IDNO); timeOut: milliseconds, 0 to wait for an answer (a negative one counts as 0).
  VMTimeOutMsgBox(const char* text, const char* caption, uint32_t style, int defaultAnswer, int timeOut);

  // Shows the box and returns the answer.
  int DoModal();
  int GetAnswer() const { return m_iAnswer; }

 private:
  const char* m_lpszText;
  const char* m_lpszCaption;
  uint32_t m_uStyle;
  int m_iDefaultAnswer;
  int m_iTimeOut;
  int m_iAnswer = 0;
};
