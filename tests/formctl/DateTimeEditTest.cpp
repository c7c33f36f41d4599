// The masked date-time field: keys with caret positions, steps, refused changes, posted
// messages, validation, and the pure mask functions.
#include <gtest/gtest.h>

#include <QClipboard>

#include <clocale>
#include <memory>

#include "FormTestSupport.h"
#include "engine/VMDateTime.h"
#include "formctl/XMLFormDateTimeEdit.h"
#include "formctl/XMLFormListBox.h"

namespace {

// Each fixture test works on a visible fake form and on controls that Make builds, focuses and
// fills. Keys then go to the control through QTest, and the tests read back its text, its caret
// and what the form wrote to its log. Change messages reach that log when the event queue runs, so
// the order of clearing, typing and processing events matters. The clock is replaced for the
// length of a test, since reading a masked text can take missing date parts from it. The mask
// tests at the end call the pure functions with no window.
class DateTimeEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    VMDateTime::SetClock([] { return SYSTEMTIME{2026, 3, 0, 15, 12, 0, 0, 0}; });
    form = std::make_unique<CFakeFormWindow>();
    ASSERT_TRUE(ShowActive(form.get()));
  }
  void TearDown() override { VMDateTime::SetClock(nullptr); }
  // The running count gives each control its own id and a place 30 pixels below the last, so the
  // first one in a test has id 15600. Events are processed before the text is set, and the log is
  // emptied last so that a test begins with no entries from the setup.
  CXMLFormDateTimeEdit* Make(int kind, const char* text) {
    auto* edit = new CXMLFormDateTimeEdit(kind);
    edit->Create(WS_CHILD | WS_VISIBLE, CRect(20, 20 + 30 * count, 200, 44 + 30 * count), form.get(), 15600 + count,
                 WS_EX_CLIENTEDGE);
    ++count;
    edit->AttachToolTip();
    edit->setFocus();
    QApplication::processEvents();
    edit->SetWindowText(text);
    edit->setCursorPosition(0);
    form->log.clear();
    return edit;
  }
  std::unique_ptr<CFakeFormWindow> form;
  int count = 0;
};

TEST_F(DateTimeEdit, KeysAndCarets) {
  struct Case {
    int kind;
    const char* start;
    int caret;
    std::vector<int> keys;  // characters, or -VK for key presses
    const char* text;
    int caretAfter;
  };
  // Kind 1 is a time and kind 0 a date. Typing overwrites a digit and limits the field: 7 over the
  // 0 of 09 makes 79, which becomes 23. A step to a date that does not exist is refused, as 31/01
  // to 31/02 or 29/02/2024 to 2025, and hours do not wrap below 00. A caret just behind a field
  // still steps that field, so Up at 2 changes the hours.
  const Case cases[] = {
      {1, "09:30:15", 0, {'1'}, "19:30:15", 1},
      {1, "09:30:15", 0, {'1', '3'}, "13:30:15", 3},
      {1, "09:30:15", 0, {'7'}, "23:30:15", 1},
      {1, "09:30:15", 3, {'x'}, "09:30:15", 4},
      {1, "09:30:15", 4, {8}, "09:30:15", 3},
      {1, "09:30:15", 4, {'&'}, "09:30:15", 3},
      {0, "31/01/2024", 3, {-Qt::Key_Up}, "31/01/2024", 3},
      {0, "28/01/2024", 3, {-Qt::Key_Up}, "28/02/2024", 3},
      {0, "29/02/2024", 6, {-Qt::Key_Up}, "29/02/2024", 6},
      {1, "00:10:00", 0, {-Qt::Key_Down}, "00:10:00", 0},
      {1, "00:10:00", 2, {-Qt::Key_Up}, "01:10:00", 2},
      {1, "00:10:00", 8, {-Qt::Key_Up}, "00:10:00", 8},
      {1, "09:30:15", 2, {-Qt::Key_Delete}, "09:30:15", 2},
      {1, "09:30:15", 2, {-Qt::Key_Right, -Qt::Key_End}, "09:30:15", 8},
  };
  // The whole table runs under both locales, as neither text nor caret may depend on the C
  // library's settings. A locale that is not installed stops the test here.
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.start) + " at " + std::to_string(c.caret));
      CXMLFormDateTimeEdit* edit = Make(c.kind, c.start);
      edit->setCursorPosition(c.caret);
      // A key code is stored negated to tell it from a character; 8 stands for Backspace and gets
      // its own branch.
      for (int key : c.keys) {
        if (key < 0)
          QTest::keyClick(edit, Qt::Key(-key));
        else if (key == 8)
          QTest::keyClick(edit, Qt::Key_Backspace);
        else
          QTest::keyClick(edit, char(key));
      }
      EXPECT_EQ(edit->GetWindowText(), c.text);
      EXPECT_EQ(edit->cursorPosition(), c.caretAfter);
      delete edit;
    }
  }
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  std::setlocale(LC_ALL, "C");
}

TEST_F(DateTimeEdit, PasteAndDeleteChangeNothingAndChangesArePosted) {
  CXMLFormDateTimeEdit* edit = Make(1, "09:30:15");
  // The clipboard holds a well-formed time of the same length, so a paste that got through would
  // show in the text.
  QApplication::clipboard()->setText("11:11:11");
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->GetWindowText(), "09:30:15");
  // Messages still waiting from the setup and the refused keys are delivered first, then dropped,
  // which leaves just the next two changes to count.
  QApplication::processEvents();
  form->log.clear();
  QTest::keyClick(edit, '1');
  // The key has made 19:30:15 with the caret at 1, still in the hours, so the line-up step gives
  // 20:30:15.
  edit->OnVScroll(SB_LINEUP);
  EXPECT_TRUE(form->log.empty());  // posted, not sent
  QApplication::processEvents();
  const std::string line = "message 15600 " + std::to_string(CXMLFormDateTimeEdit::DateTimeEditMessage());
  EXPECT_EQ(form->log, (std::vector<std::string>{line, line}));
  EXPECT_EQ(edit->GetWindowText(), "20:30:15");
  // Tab does not edit the field; the form is told of it as character 9.
  QTest::keyClick(edit, Qt::Key_Tab);
  EXPECT_EQ(form->log.back(), "char 9");
}

TEST_F(DateTimeEdit, FailedValidationSelectsAllAndShowsTheTip) {
  CXMLFormDateTimeEdit* edit = Make(1, "09:30:15");
  XmlFormValidationRule rule{15600, XMLFORM_VALIDATE_LENGTH_CHECKED_STRING, "1,5", "Time:", true};
  edit->SetValidationRule(&rule);
  // Starts at 1 so that the 0 checked below must have been written by the handler. The return
  // value says that the message was handled, while the verdict comes back through the pointer.
  int result = 1;
  EXPECT_EQ(SendFormMessage(edit, WM_XMLFORM_VALIDATE, 0, reinterpret_cast<intptr_t>(&result)), 1);
  EXPECT_EQ(result, 0);
  // The text has 8 characters against a permitted 1 to 5, so it fails and is selected whole, ready
  // to be typed over.
  EXPECT_EQ(edit->selectedText(), "09:30:15");
  ASSERT_TRUE(edit->GetToolTip()->isVisible());
  EXPECT_EQ(edit->GetToolTip()->GetText(), " Time: The length of the string must be between 1 and 5. ");
  // The control ends up four pixels larger on each side than the rectangle Make passed for it, 20,
  // 20, 200, 44.
  EXPECT_EQ(ToCRect(edit->geometry()), CRect(16, 16, 204, 48));
}

TEST(DateTimeMask, ReadingAndShowing) {
  VMDateTime::SetClock([] { return SYSTEMTIME{2026, 3, 0, 15, 12, 0, 0, 0}; });
  CFormDateTime v = ParseMaskedText("09:30:15", "hh:mm:ss");
  EXPECT_TRUE(v.valid);
  EXPECT_EQ(v.year, 2026);
  EXPECT_EQ(v.month, 3);
  // The mask has no date, so year and month come from the clock, but the day is 1 and not the
  // clock's 15.
  EXPECT_EQ(v.day, 1);
  EXPECT_FALSE(ParseMaskedText("09-30:15", "hh:mm:ss").valid);
  EXPECT_FALSE(ParseMaskedText("0x:30:15", "hh:mm:ss").valid);
  EXPECT_FALSE(ParseMaskedText("31/02/2024", "DD/MM/YYYY").valid);
  // Out-of-range digits are brought to the nearest limit, here 99 to 31, whereas 31/02 above has
  // fields in range and fails as a date.
  EXPECT_EQ(ParseMaskedText("99/99/0001", "DD/MM/YYYY").day, 31);
  EXPECT_EQ(FormatMasked(CFormDateTime::Make(2024, 3, 5, 7, 8, 9), "DD/MM/YYYY hh:mm:ss"), "05/03/2024 07:08:09");
  // Formatting limits each field by itself, even in a value marked invalid: year 50 to 1900, month
  // 0 to 1, day 40 to 31, hour 30 to 23, minute 70 to 59 and second -1 to 0.
  EXPECT_EQ(FormatMasked(CFormDateTime{50, 0, 40, 30, 70, -1, false}, "DD/MM/YYYY hh:mm:ss"), "31/01/1900 23:59:00");
  int n = 0;
  // Blanks are skipped wherever they stand, so the digits join to -12. Blanks alone give no
  // number, and a sign may not follow a digit.
  EXPECT_TRUE(ParseFieldNumber(" -1 2", &n));
  EXPECT_EQ(n, -12);
  EXPECT_FALSE(ParseFieldNumber("  ", &n));
  EXPECT_FALSE(ParseFieldNumber("1-", &n));
  EXPECT_FALSE(CFormDateTime::Make(99, 1, 1, 0, 0, 0).valid);
  EXPECT_TRUE(CFormDateTime::Make(9999, 12, 31, 23, 59, 59).valid);
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr);
    // The C library's own %x would follow the German locale; this form has to stay month first
    // with a two-digit year.
    EXPECT_EQ(FormatDisplay(CFormDateTime::Make(2024, 3, 5, 7, 8, 9), "%x %X"), "03/05/24 07:08:09");
  }
  std::setlocale(LC_ALL, "C");
  VMDateTime::SetClock(nullptr);
}

}  // namespace
