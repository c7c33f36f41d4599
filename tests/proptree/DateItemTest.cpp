/*
 * Tests an option tree row that is edited through a date and time picker, and the translation of
 * its picker format strings into Qt's. The fixture creates a row labelled Due with a fixed time
 * and a second row to move to. Values set by the program stay quiet, while a change by the user is
 * notified at once, so ending the edit adds no notification and only the deselection brings the
 * mediator's commit. The value is read from the widget, hence the text is empty before creation
 * and after the editor is destroyed.
 */
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QTableView>

#include <algorithm>

#include "PropTreeTestSupport.h"
#include "TreeTestSupport.h"
#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"
#include "proptree/OptionTreeItemDate.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

namespace {

// The day of the week and the milliseconds stay 0. SetTime does not need the weekday, and GetTime
// works it out from the date.
SYSTEMTIME Time(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  SYSTEMTIME t{};
  t.wYear = uint16_t(y);
  t.wMonth = uint16_t(mo);
  t.wDay = uint16_t(d);
  t.wHour = uint16_t(h);
  t.wMinute = uint16_t(mi);
  t.wSecond = uint16_t(s);
  return t;
}

// Field letters that are too long are cut to the longest form Qt has, and a single y becomes yy.
// Other text is gathered into one quoted run, so 'Day' and the blank after it become 'Day '. In "d
// at" the d stays a field, the blank and the a are text and are quoted, since a means AM/PM to Qt,
// and the t becomes AP.
TEST(DateFormatTest, PickerFormatsInQtTerms) {
  const struct {
    const char* picker;
    const char* qt;
  } cases[] = {
      {"M/d/yyyy", "M/d/yyyy"},
      {"dddd, MMMM d, yyyy", "dddd, MMMM d, yyyy"},
      {"h:mm:ss tt", "h:mm:ss AP"},
      {"hh:mm t", "hh:mm AP"},
      {"HH:mm", "HH:mm"},
      {"yy-MM-dd", "yy-MM-dd"},
      {"y", "yy"},
      {"yyyyy ddddd", "yyyy dddd"},
      {"'Day' d", "'Day 'd"},
      {"d 'o''clock'", "d' o''clock'"},
      {"d 'at' z", "d' at z'"},  // Qt's field letters left as text are quoted
      {"d at", "d' a'AP"},        // unquoted, the picker's t is AM/PM
      {"gg yyyy", " yyyy"},    // the era has no Qt field
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PickerFormatToQt(c.picker), c.qt) << c.picker;
  EXPECT_EQ(DefaultPickerFormat(DTS_SHORTDATEFORMAT), "M/d/yyyy");
  EXPECT_EQ(DefaultPickerFormat(DTS_LONGDATEFORMAT), "dddd, MMMM d, yyyy");
  EXPECT_EQ(DefaultPickerFormat(DTS_TIMEFORMAT), "h:mm:ss tt");
}

class DateItemTest : public CTreeTest {
 protected:
  void SetUp() override {
    MakeTree(340, 240, "Dates");
    m_date = new COptionTreeItemDate;
    m_tree->InsertItem(m_date, m_category);
    m_date->SetLabelText("Due");
    m_date->SetNotifyMediator(new CLoggingMediator(&m_calls), true);
    EXPECT_EQ(m_date->GetValueText(), "");  // before creation
    // The item must be in a tree before this call, and SetTime needs the widget that it creates.
    ASSERT_TRUE(m_date->CreateDateItem("", 0));
    ASSERT_TRUE(m_date->SetTime(Time(2026, 3, 14, 9, 5, 0)));
    m_other = new CTestTextItem("x");
    m_tree->InsertItem(m_other, m_category);
    m_other->SetLabelText("Other");
    ShowTree();
  }
  // Counts notifications for this row; the mediator's calls are kept apart in m_calls.
  int Changes() const { return int(std::count(m_sink.log.begin(), m_sink.log.end(), "-1105 Due")); }
  COptionTreeItemDate* m_date = nullptr;
  CTestTextItem* m_other = nullptr;
};

TEST_F(DateItemTest, CreationFormatsAndTheProgramsSet) {
  EXPECT_EQ(m_date->GetItemKind(), 5);
  EXPECT_EQ(m_date->GetChangeCount(), 0);
  EXPECT_FALSE(m_date->CreateDateItem("", 0));  // exists
  COptionTreeItemDate loose;
  EXPECT_FALSE(loose.CreateDateItem("", 0));  // no tree
  EXPECT_EQ(m_date->GetValueText(), "3/14/2026");
  EXPECT_TRUE(m_date->GetDateWidget()->calendarPopup());
  EXPECT_TRUE(m_sink.log.empty());  // the program's set is quiet
  SYSTEMTIME back{};
  ASSERT_TRUE(m_date->GetTime(&back));
  EXPECT_EQ(back.wYear, 2026);
  EXPECT_EQ(back.wDay, 14);
  EXPECT_EQ(back.wDayOfWeek, 6);  // a Saturday
  // The format shows just the date, but the time of day is kept and comes back.
  EXPECT_EQ(back.wHour, 9);
  EXPECT_FALSE(m_date->SetTime(Time(2026, 2, 30)));  // no such day
  // Long date and time styles, in the C locale whatever the user's.
  const struct {
    uint32_t styles;
    const char* format;
    const char* text;
  } cases[] = {
      {DTS_LONGDATEFORMAT, "", "Saturday, March 14, 2026"},
      {DTS_TIMEFORMAT | DTS_UPDOWN, "", "9:05:00 AM"},
      {0, "yyyy'-'MM'-'dd", "2026-03-14"},
  };
  for (const auto& c : cases) {
    auto* item = new COptionTreeItemDate;
    m_tree->InsertItem(item, m_category);
    ASSERT_TRUE(item->CreateDateItem(c.format, c.styles));
    item->SetTime(Time(2026, 3, 14, 9, 5, 0));
    EXPECT_EQ(item->GetValueText(), c.text);
    // The up-down style steps with buttons and so has no calendar; the other styles have one.
    EXPECT_EQ(item->GetDateWidget()->calendarPopup(), (c.styles & DTS_UPDOWN) == 0);
    EXPECT_TRUE(item->GetOption(c.styles) || c.styles == 0);
  }
  ASSERT_TRUE(m_date->SetRange(Time(2026, 1, 1), Time(2026, 12, 31)));
  // A time outside the range is moved to the nearest limit, so 2030 becomes the last day of 2026.
  m_date->SetTime(Time(2030, 1, 1));
  EXPECT_EQ(m_date->GetValueText(), "12/31/2026");
}

TEST_F(DateItemTest, EachUserChangeNotifiesOnceAndTheEndDoesNot) {
  m_date->Activate();
  QDateTimeEdit* edit = m_date->GetDateWidget();
  ASSERT_TRUE(edit->hasFocus());
  EXPECT_TRUE(edit->isVisible());
  EXPECT_EQ(m_date->GetValueText(), "3/14/2026");
  // The first field of M/d/yyyy is the month, so Up turns 3 into 4. Each key press is a change of
  // its own and is notified at once, without waiting for the end of the edit.
  QTest::keyClick(edit, Qt::Key_Up);  // the month field steps
  EXPECT_EQ(m_date->GetValueText(), "4/14/2026");
  EXPECT_EQ(Changes(), 1);
  QTest::keyClick(edit, Qt::Key_Up);
  EXPECT_EQ(Changes(), 2);
  EXPECT_EQ(m_date->GetChangeCount(), 0);
  EXPECT_TRUE(std::none_of(m_calls.begin(), m_calls.end(), [](const std::string& c) { return c.rfind("commit", 0) == 0; }));
  // Another row: the edit ends without a notification; the deselection commits.
  const CRect& label = m_other->GetLabelRect();
  QTest::mouseClick(m_tree->GetListWindow()->viewport(), Qt::LeftButton, {},
                    QPoint(label.left + 20, (label.top + label.bottom) / 2));
  EXPECT_EQ(m_tree->GetFocusedItem(), m_other);
  EXPECT_FALSE(m_date->HasFocus());
  EXPECT_EQ(Changes(), 2);
  EXPECT_NE(std::find(m_calls.begin(), m_calls.end(), "commit Due"), m_calls.end());
  // The widget is hidden and not deleted, so the pointer taken before is still good here.
  EXPECT_FALSE(edit->isVisible());
}

TEST_F(DateItemTest, TheCalendarKeepsTheEditAndItsPickNotifiesOnce) {
  m_date->Activate();
  QDateTimeEdit* edit = m_date->GetDateWidget();
  // The drop-down arrow at the right edge opens the calendar.
  QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 5, edit->height() / 2));
  QCalendarWidget* calendar = edit->calendarWidget();
  ASSERT_NE(calendar, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(calendar->window()));
  // The calendar is a window of its own and takes the focus, yet the item must still count as
  // focused, or opening it would end the edit.
  EXPECT_TRUE(m_date->HasFocus());
  EXPECT_TRUE(edit->isVisible());
  EXPECT_EQ(Changes(), 0);
  // The days of a QCalendarWidget are shown by a table view inside it, and the keys have to go
  // there. Right moves the selection and Return confirms it; together they give one notification.
  auto* days = calendar->findChild<QTableView*>();
  ASSERT_NE(days, nullptr);
  QTest::keyClick(days, Qt::Key_Right);  // the 15th
  QTest::keyClick(days, Qt::Key_Return);
  EXPECT_EQ(m_date->GetValueText(), "3/15/2026");
  EXPECT_EQ(Changes(), 1);
  EXPECT_TRUE(edit->isVisible());
}

// The item paints the picker's text in its own colour, or in grey when read-only. While it has the
// focus the visible widget shows the text, so painting it as well would double it.
TEST_F(DateItemTest, DrawsThePickersTextAndNothingWhileFocused) {
  const struct {
    bool readOnly;
    COLORREF color;
  } cases[] = {{false, m_date->GetTextColor()}, {true, HostSysColor(COLOR_GRAYTEXT)}};
  for (const auto& c : cases) {
    m_date->SetReadOnly(c.readOnly);
    CRecordingDC dc;
    m_date->DrawValue(&dc, CRect(150, 21, 340, 41));
    const CRecordedOp* text = dc.FindText("3/14/2026");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->crColor, c.color);
  }
  m_date->Activate();
  CRecordingDC dc;
  m_date->DrawValue(&dc, CRect(150, 21, 340, 41));
  EXPECT_EQ(dc.FindText("3/14/2026"), nullptr);
  m_date->DestroyEditor();
  // No copy of the text is kept outside the widget, so without it the value is empty and nothing
  // is drawn.
  EXPECT_EQ(m_date->GetValueText(), "");
  EXPECT_FALSE(m_date->HasFocus());
  CRecordingDC after;
  m_date->DrawValue(&after, CRect(150, 21, 340, 41));
  EXPECT_EQ(after.FindText("3/14/2026"), nullptr);
}

}  // namespace
