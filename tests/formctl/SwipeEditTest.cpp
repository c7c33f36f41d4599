// The card swipe edit: reader input typed into the focused edit, typing by hand, the
// record text, clearing, and that no card digit reaches a log. Plus the pure readers.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QMouseEvent>

#include <memory>

#include "../common/StderrCapture.h"
#include "FormTestSupport.h"
#include "formctl/XMLFormSwipeEdit.h"

namespace {

// Types what a card reader sends into the focused edit and reads back number, expiry date and both
// tracks. A track mark starts the swiping state, in which the raw text stays in the edit and the
// focus is held. Enter ends it: the text is split into the fields and replaced by the bare number.
// Read collects the four fields for comparison after a swipe, a record or a clear. The last test
// calls the parsing functions directly, without any window.
constexpr const char* kNumber = "4111111111111111";
// The leading % and ; are left out here, because the stored tracks lack them and the tests type
// them separately. The closing ? stays part of a track.
constexpr const char* kTrack1 = "B4111111111111111^DOE/J^2803101?";
constexpr const char* kTrack2 = "4111111111111111=2803101?";

struct Fields {
  std::string number, expiry, track1, track2;
};
Fields Read(const CXMLFormSwipeEdit& edit) {
  Fields f;
  edit.GetCardNumber(f.number);
  edit.GetExpiryDate(f.expiry);
  edit.GetTrack1(f.track1);
  edit.GetTrack2(f.track2);
  return f;
}

class SwipeEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host log is not part of this fixture, so entries of an earlier test have to be removed
    // before each one.
    TestHost().ClearLog();
    form = std::make_unique<CFakeFormWindow>();
    edit = new CXMLFormSwipeEdit;
    edit->SetValidationRule(nullptr);
    edit->Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN | ES_AUTOHSCROLL, CRect(20, 20, 220, 44),
                 form.get(), 15001, WS_EX_CLIENTEDGE);
    edit->LimitText(255);
    edit->AttachToolTip();
    other = new CXMLFormEdit;
    other->Create(WS_CHILD | WS_VISIBLE, CRect(20, 80, 140, 104), form.get(), 15002, WS_EX_CLIENTEDGE);
    ASSERT_TRUE(ShowActive(form.get()));
    edit->setFocus();
    QApplication::processEvents();
    // Cleared after the focus has settled, so that the tests see no entries from the setup.
    form->log.clear();
  }
  std::unique_ptr<CFakeFormWindow> form;
  CXMLFormSwipeEdit* edit = nullptr;
  CXMLFormEdit* other = nullptr;
};

TEST_F(SwipeEdit, BothTracksThenEnter) {
  // Made before the first key, so that whatever reaches stderr during the whole swipe is searched
  // at the end.
  StderrCapture capture;
  QTest::keyClicks(edit, QString("%") + kTrack1 + ";" + kTrack2);
  EXPECT_TRUE(edit->IsSwiping());
  // One beep for the whole swipe, although two tracks arrive.
  EXPECT_EQ(TestHost().Log(), (std::vector<std::string>{"beep 500 100"}));
  // While swiping: a mouse move beeps, a focus loss takes the focus back.
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), edit->mapToGlobal(QPointF(5, 5)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(edit, &move);
  EXPECT_EQ(TestHost().Log().back(), "beep 400 100");
  other->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(edit->hasFocus());
  // The raw text is unchanged, so the short focus loss did not take it for a number typed by hand.
  EXPECT_EQ(edit->GetWindowText(), std::string("%") + kTrack1 + ";" + kTrack2);

  QTest::keyClick(edit, Qt::Key_Return);
  const Fields f = Read(*edit);
  EXPECT_EQ(f.number, kNumber);
  // Track 2 has 2803 after the equals sign, year before month; the field holds the month first,
  // 0328.
  EXPECT_EQ(f.expiry, "0328");
  EXPECT_EQ(f.track1, kTrack1);
  EXPECT_EQ(f.track2, kTrack2);
  EXPECT_EQ(edit->GetWindowText(), kNumber);
  EXPECT_FALSE(edit->IsSwiping());
  // An undo could otherwise bring the full track text back into the edit after it was reduced to
  // the number.
  EXPECT_FALSE(edit->isUndoAvailable());
  EXPECT_EQ(form->log, (std::vector<std::string>{"char 9"}));
  // Card data reaches no log.
  for (const std::string& line : TestHost().Log()) EXPECT_EQ(line.find("4111"), std::string::npos) << line;
  EXPECT_EQ(capture.Take().find("4111"), std::string::npos);
}

TEST_F(SwipeEdit, OneTrackOnly) {
  QTest::keyClicks(edit, QString(";") + kTrack2);
  QTest::keyClick(edit, Qt::Key_Return);
  Fields f = Read(*edit);
  // A track that was not swiped reads "na", which differs from the empty text left by a clear.
  EXPECT_EQ(f.track1, "na");
  EXPECT_EQ(f.track2, kTrack2);
  EXPECT_EQ(f.expiry, "0328");
  EXPECT_EQ(f.number, kNumber);

  edit->setFocus();
  // Only the visible text goes; the fields of the first swipe stay, which is why the old expiry
  // date is still found below.
  edit->clear();
  QTest::keyClicks(edit, QString("%B5500000000000004^DOE/J^2905?"));
  // The Enter key of the number pad is a key of its own in Qt and has to end a swipe as well.
  QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
  f = Read(*edit);
  EXPECT_EQ(f.track2, "na");
  EXPECT_EQ(f.track1, "B5500000000000004^DOE/J^2905?");
  EXPECT_EQ(f.number, "5500000000000004");
  EXPECT_EQ(f.expiry, "0328");  // unchanged: track 1 gives none
  EXPECT_EQ(edit->GetWindowText(), "5500000000000004");
}

TEST_F(SwipeEdit, TypingByHand) {
  QTest::keyClicks(edit, "41a1-1");
  // The letter and the dash are dropped one by one, and the digits around them stay: 41a1-1
  // becomes 4111.
  EXPECT_EQ(edit->GetWindowText(), "4111");
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->GetWindowText(), "411");
  edit->clear();
  QTest::keyClicks(edit, "12345678901234567890");
  // Twenty digits are typed and the last is refused. The cap of 19 holds although the text limit
  // was set to 255.
  EXPECT_EQ(edit->GetWindowText(), "1234567890123456789");
  // Enter keeps a number typed by hand.
  QTest::keyClick(edit, Qt::Key_Return);
  std::string number;
  edit->GetCardNumber(number);
  EXPECT_EQ(number, "1234567890123456789");
  EXPECT_EQ(edit->GetWindowText(), "1234567890123456789");
  EXPECT_EQ(form->log, (std::vector<std::string>{"char 9"}));
  // A focus loss takes the typed number as the card number.
  edit->setText("4222222222222");
  other->setFocus();
  QApplication::processEvents();
  edit->GetCardNumber(number);
  EXPECT_EQ(number, "4222222222222");
}

TEST_F(SwipeEdit, RecordRoundTripAndClear) {
  const std::string record =
      std::string("CARDNUMBER:") + kNumber + ";DATE:0328;TRACK1:" + kTrack1 + ";TRACK2:" + kTrack2 + ";";
  edit->SetSwipeData(record);
  Fields f = Read(*edit);
  EXPECT_EQ(f.number, kNumber);
  EXPECT_EQ(f.expiry, "0328");
  EXPECT_EQ(f.track1, kTrack1);
  EXPECT_EQ(f.track2, kTrack2);
  EXPECT_EQ(edit->GetWindowText(), kNumber);
  // Without TRACK1 nothing of the earlier card stays.
  edit->SetSwipeData("TRACK2:x?;DATE:0130;CARDNUMBER:5500000000000004;");
  f = Read(*edit);
  EXPECT_EQ(f.number, "5500000000000004");
  EXPECT_EQ(f.expiry, "0130");
  EXPECT_EQ(f.track1, "");
  EXPECT_EQ(f.track2, "x?");

  edit->ClearCardData();
  f = Read(*edit);
  EXPECT_EQ(f.number + f.expiry + f.track1 + f.track2, "");
  // Leaving, entering and leaving again checks that neither direction puts the cleared number back
  // into the edit or the field.
  other->setFocus();
  QApplication::processEvents();
  edit->setFocus();
  QApplication::processEvents();
  other->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(edit->GetWindowText(), "");
  edit->GetCardNumber(f.number);
  EXPECT_EQ(f.number, "");
}

TEST_F(SwipeEdit, PasteStopsAtTheLimit) {
  edit->LimitText(5);
  QApplication::clipboard()->setText("1234567");
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->GetWindowText(), "12345");
  // The limit of 5 binds pasting but not the record: all ten digits are shown.
  edit->SetSwipeData("CARDNUMBER:1234567890;");
  EXPECT_EQ(edit->GetWindowText(), "1234567890");
}

TEST(SwipeReaders, CutAndGarbledInput) {
  struct Case {
    const char* text;
    bool found;
    const char* number;
    const char* expiry;
    const char* track1;
    const char* track2;
  };
  // "old" marks a field that was left alone. Four digits after the equals sign change places in
  // pairs, 3456 to 5634; fewer are taken as they are. An unfinished track runs to the end of the
  // text, so in "%B;" the first track is "B;" while the same semicolon also opens an empty second
  // one. Text before the semicolon leaves track 1 untouched, but a semicolon at the very start
  // sets it to "na".
  const Case cases[] = {
      {"4111", false, "old", "old", "old", "old"},
      {"%B4111", true, "4111", "old", "B4111", "na"},
      {"%b41^NAME", true, "41", "old", "b41^NAME", "na"},
      {";4111=28", true, "4111", "28", "na", "4111=28"},
      {";4111=2", true, "4111", "2", "na", "4111=2"},
      {";4111", true, "4111", "old", "na", "4111"},
      {";", true, "", "old", "na", ""},
      {"%", false, "old", "old", "old", "old"},
      {"%B;", true, "", "old", "B;", ""},
      {"x;12=3456?", true, "12", "5634", "old", "12=3456?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CSwipeFields f;
    // Set anew for each case, so that no case sees the result of the one before.
    f.m_strNumber = f.m_strExpiry = f.m_strTrack1 = f.m_strTrack2 = "old";
    EXPECT_EQ(ParseSwipe(c.text, f), c.found);
    EXPECT_EQ(f.m_strNumber, c.number);
    EXPECT_EQ(f.m_strExpiry, c.expiry);
    EXPECT_EQ(f.m_strTrack1, c.track1);
    EXPECT_EQ(f.m_strTrack2, c.track2);
  }
  CSwipeFields f;
  // The last field is accepted without its closing semicolon.
  ReadSwipeRecord("CARDNUMBER:12", f);
  EXPECT_EQ(f.m_strNumber, "12");
  // Writing gives all four names in a fixed order, empty fields included, so the result can differ
  // from the text that was read.
  EXPECT_EQ(SwipeRecordOf(f), "CARDNUMBER:12;DATE:;TRACK1:;TRACK2:;");
}

}  // namespace
