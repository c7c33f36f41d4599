/*
 * Checks both ways a timed message box gets its answer: from a registered host, which receives the
 * text, flags and time-out, or from the box itself when there is no host.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "PrintTestSupport.h"
#include "runtime/print/VMTimeOutMsgBox.h"

TEST(TimeOutMsgBox, AsksTheHostWithItsTimeOutAndDefaultAnswer) {
  FakeHost host;
  host.iAnswer = hx::IDNO;
  VMTimeOutMsgBox box("Continue?", "Question", hx::MB_YESNO | hx::MB_ICONQUESTION, hx::IDYES, 5000);
  EXPECT_EQ(box.DoModal(), hx::IDNO);
  EXPECT_EQ(box.GetAnswer(), hx::IDNO);
  EXPECT_EQ(host.sText, "Continue?");
  EXPECT_EQ(host.sCaption, "Question");
  EXPECT_EQ(host.uFlags, hx::MB_YESNO | hx::MB_ICONQUESTION);
  EXPECT_EQ(host.uTimeout, 5000u);
  EXPECT_EQ(host.iTimeoutAnswer, hx::IDYES);
  VMTimeOutMsgBox negative(nullptr, nullptr, hx::MB_OK, hx::IDOK, -20);
  negative.DoModal();
  EXPECT_EQ(host.uTimeout, 0u);  // waits for an answer rather than for ever
  EXPECT_EQ(host.sText, "");
}

TEST(TimeOutMsgBox, HeadlessBoxesAnswerThemselves) {
  // No GUI: the default answer at once for no time-out, the time-out answer after it.
  VMTimeOutMsgBox now("text", "caption", hx::MB_YESNOCANCEL | hx::MB_DEFBUTTON2, hx::IDYES, 0);
  EXPECT_EQ(now.DoModal(), hx::IDNO);
  auto start = std::chrono::steady_clock::now();
  // The default button here would be Yes, so No can only be the time-out answer.
  VMTimeOutMsgBox later("text", "caption", hx::MB_YESNO, hx::IDNO, 30);
  EXPECT_EQ(later.DoModal(), hx::IDNO);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}
