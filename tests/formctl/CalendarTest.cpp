// The calendar field on an active fake form window.
#include <gtest/gtest.h>

#include <clocale>
#include <memory>

#include "FormTestSupport.h"
#include "formctl/XMLFormCalendarControl.h"
#include "formctl/XMLFormEdit.h"

namespace {

// Checks a calendar field's text, date, validation and colours while a second edit on the same
// fake form takes or gives up the focus. The fixture sets the format and then the date 15 March
// 2026, so every test starts from a known ten-character text. It leaves the focus on the other
// edit and clears the form log last, so a test decides when the calendar gains the focus and which
// events it counts.
class Calendar : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<CFakeFormWindow>();
    calendar = new CXMLFormCalendarControl;
    calendar->SetValidationRule(nullptr);
    calendar->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(20, 20, 160, 44), form.get(), 15501);
    calendar->AttachToolTip();
    calendar->SetFormat("MM/dd/yyyy");
    calendar->SetTime(SYSTEMTIME{2026, 3, 0, 15, 0, 0, 0, 0});
    other = new CXMLFormEdit;
    other->Create(WS_CHILD | WS_VISIBLE, CRect(20, 80, 140, 104), form.get(), 15502, WS_EX_CLIENTEDGE);
    ASSERT_TRUE(ShowActive(form.get()));
    other->setFocus();
    QApplication::processEvents();
    form->log.clear();
  }
  std::unique_ptr<CFakeFormWindow> form;
  CXMLFormCalendarControl* calendar = nullptr;
  CXMLFormEdit* other = nullptr;
};

TEST_F(Calendar, TextTimeAndLocale) {
  // The text must not follow the C locale. The German locale has to be installed on the test
  // machine, since setlocale returns null otherwise.
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
    EXPECT_EQ(calendar->GetWindowText(), "03/15/2026");
  }
  // The locale belongs to the whole process, so it is put back before later tests run.
  std::setlocale(LC_ALL, "C");
  SYSTEMTIME t{};
  ASSERT_TRUE(calendar->GetTime(t));
  EXPECT_EQ(t.wYear, 2026);
  EXPECT_EQ(t.wMonth, 3);
  EXPECT_EQ(t.wDay, 15);
  // SYSTEMTIME lists the weekday before the day, so this is 30 February, a date that does not
  // exist.
  EXPECT_FALSE(calendar->SetTime(SYSTEMTIME{2026, 2, 0, 30, 0, 0, 0, 0}));
}

TEST_F(Calendar, ValidationReportsALossWhileKeepingTheFocus) {
  XmlFormValidationRule rule{15501, XMLFORM_VALIDATE_LENGTH_CHECKED_STRING, "10,10", "Date:", true};
  calendar->SetValidationRule(&rule);
  calendar->setFocus();
  QApplication::processEvents();
  // The focused field grows by 4 pixels on each side and shrinks back once the focus leaves.
  EXPECT_EQ(ToCRect(calendar->geometry()), CRect(16, 16, 164, 48));
  form->log.clear();
  int result = 0;
  // The return value says the message was handled; the verdict comes back through the pointer.
  // "03/15/2026" has ten characters, so the limits 10,10 accept it, while 1,5 below gives a result
  // of 0 although the call still returns 1.
  EXPECT_EQ(SendFormMessage(calendar, WM_XMLFORM_VALIDATE, 0, reinterpret_cast<intptr_t>(&result)), 1);
  EXPECT_EQ(result, 1);
  // The form is told of a focus loss although the field keeps the focus.
  EXPECT_EQ(form->log, (std::vector<std::string>{"focus 15501 0"}));
  EXPECT_TRUE(calendar->hasFocus());
  // Failing: the tip below with the message.
  XmlFormValidationRule shortRule{15501, XMLFORM_VALIDATE_LENGTH_CHECKED_STRING, "1,5", "", true};
  calendar->SetValidationRule(&shortRule);
  EXPECT_EQ(calendar->OnValidate(nullptr, &result), 1);
  EXPECT_EQ(result, 0);
  ASSERT_TRUE(calendar->GetToolTip()->isVisible());
  EXPECT_EQ(calendar->GetToolTip()->GetText(), "  The length of the string must be between 1 and 5. ");
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(ToCRect(calendar->geometry()), CRect(20, 20, 160, 44));
  QTest::keyClick(other, Qt::Key_Tab);
  calendar->setFocus();
  QApplication::processEvents();
  // Drops the entries of the earlier Tab and focus changes, so the one left comes from the
  // calendar's own Tab, passed to the form as a character.
  form->log.clear();
  QTest::keyClick(calendar, Qt::Key_Tab);
  EXPECT_EQ(form->log, (std::vector<std::string>{"char 9"}));
}

TEST_F(Calendar, ColoursOfTheFieldAndTheMonth) {
  calendar->SetBackColor(RGB(250, 240, 200));
  // Both backgrounds get the same colour, so the outcome does not depend on the focus.
  calendar->SetFocusBackColor(RGB(250, 240, 200));
  calendar->SetTextColor(RGB(0, 0, 128));
  EXPECT_EQ(calendar->GetMonthCalendar()->MonthBack(), RGB(250, 240, 200));
  QImage image = calendar->GetMonthCalendar()->grab().toImage();
  // Somewhere in the day cells the month background shows.
  int found = 0;
  // Samples every third pixel of the lower half; one exact match is enough, as digits cover part
  // of the cells.
  for (int y = image.height() / 2; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3)
      if (PixelAt(image, x, y) == RGB(250, 240, 200)) ++found;
  EXPECT_GT(found, 0);
}

}  // namespace
