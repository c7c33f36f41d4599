// The form control base and the edits on an active fake form window: the control
// messages, Tab, the focus frame and its variants, the maximum length, the child edit.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QInputMethodEvent>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

#include "FormTestSupport.h"
#include "formctl/FormFocusFrame.h"
#include "formctl/XMLFormEdit.h"

namespace {

// Win32 system colour indices, as SysColor takes them.
enum { COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20, COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22 };

// Right and bottom are exclusive, so both edits are 120 by 24. The 36 pixels between them leave
// room for the focus frame, which grows an edit by 4 on each side.
const CRect kEditRect(20, 20, 140, 44);
const CRect kOtherRect(20, 80, 140, 104);

// A control of the list kind: only the focus handling, with the list variant of the frame.
class ListLikeControl : public QWidget, public CXMLFormControl {
 public:
  explicit ListLikeControl(QWidget* parent) : QWidget(parent), CXMLFormControl(this) {
    // Lets the control take the focus by click as well as by keyboard; a plain QWidget takes none
    // by default.
    setFocusPolicy(Qt::StrongFocus);
  }
  void SetValidationRule(XmlFormValidationRule* rule) override { m_pRule = rule; }
  void SetSecondarySetting(const XmlFormDataTypeEntry* entry) override { m_pSecondary = entry; }
  // Validates an empty text, since this control has no value of its own.
  intptr_t OnValidate(QWidget* previous, int* result) override { return ValidateNow(previous, result, "", {}); }

 protected:
  void focusInEvent(QFocusEvent* e) override {
    // A popup only borrows the focus. Both handlers must skip this reason, or Gain and Lose would
    // no longer come in pairs and the geometry would change while a menu is open.
    if (e->reason() == Qt::PopupFocusReason) return;
    m_frame.Gain(*this, CFormFocusFrame::kList);
    NotifyFocus(true);
  }
  void focusOutEvent(QFocusEvent* e) override {
    if (e->reason() == Qt::PopupFocusReason) return;
    m_frame.Lose(*this, CFormFocusFrame::kList);
    NotifyFocus(false);
  }

 private:
  // Carries what Gain did over to the matching Lose, so one frame belongs to one control.
  CFormFocusFrame m_frame;
};

// Gives each test two edits with tips on an active form, neither of them focused and the log
// empty.
class FormEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    TestHost().ClearLog();
    form = std::make_unique<CFakeFormWindow>();
    edit = MakeEdit(15001, kEditRect);
    other = MakeEdit(15002, kOtherRect);
    ASSERT_TRUE(ShowActive(form.get()));
    // Activation focuses the first control; start with the focus on the form itself.
    form->setFocus();
    QApplication::processEvents();
    form->log.clear();
  }
  // A null rule means no validation. The rule is stored by pointer, so a test keeps it alive while
  // the edit uses it. The edit belongs to the form as its child, so tests do not delete it.
  CXMLFormEdit* MakeEdit(int id, const CRect& rect, uint32_t exStyle = WS_EX_CLIENTEDGE,
                         XmlFormValidationRule* rule = nullptr) {
    auto* e = new CXMLFormEdit;
    e->SetValidationRule(rule);
    e->SetSecondarySetting(nullptr);
    e->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, rect, form.get(), id, exStyle);
    // A tip is not part of Create: an edit without this call has none, which some tests rely on.
    e->AttachToolTip();
    return e;
  }
  void Focus(QWidget* w) {
    w->setFocus(Qt::OtherFocusReason);
    // Lets the events that follow a change of focus run before the caller looks at geometry,
    // pixels or the log.
    QApplication::processEvents();
  }
  // Relative to the parent, so it compares directly with the rectangles given to Create.
  static CRect Geometry(QWidget* w) { return ToCRect(w->geometry()); }

  std::unique_ptr<CFakeFormWindow> form;
  CXMLFormEdit* edit = nullptr;
  CXMLFormEdit* other = nullptr;
};

TEST_F(FormEdit, ShowTipReplacesAVisibleTipAndNeedsATip) {
  Focus(edit);
  // The text travels as a pointer in the last argument. The tip puts one blank on each side of it.
  EXPECT_EQ(SendFormMessage(edit, WM_XMLFORM_SHOWTIP, 0, reinterpret_cast<intptr_t>("first")), 0);
  ASSERT_TRUE(edit->GetToolTip()->isVisible());
  EXPECT_EQ(edit->GetToolTip()->GetText(), " first ");
  EXPECT_EQ(edit->OnFormMessage(WM_XMLFORM_SHOWTIP, 0, reinterpret_cast<intptr_t>("second")), 0);
  EXPECT_EQ(edit->GetToolTip()->GetText(), " second ");
  // Below the control.
  EXPECT_EQ(edit->GetToolTip()->GetTipRect().top, edit->GetWindowRect().bottom + 2);
  EXPECT_EQ(SendFormMessage(edit, WM_XMLFORM_HIDETIP), 1);
  EXPECT_FALSE(edit->GetToolTip()->isVisible());

  auto* bare = new CXMLFormEdit;
  bare->Create(WS_CHILD | WS_VISIBLE, CRect(200, 20, 300, 44), form.get(), 15003, WS_EX_CLIENTEDGE);
  EXPECT_EQ(bare->GetToolTip(), nullptr);
  // The return values are the same without a tip: 0 for show, 1 for hide. They do not tell whether
  // a tip appeared.
  EXPECT_EQ(SendFormMessage(bare, WM_XMLFORM_SHOWTIP, 0, reinterpret_cast<intptr_t>("x")), 0);
  EXPECT_EQ(SendFormMessage(bare, WM_XMLFORM_HIDETIP), 1);
  // A tip is made once.
  CXMLFormCtrlToolTip* tip = edit->GetToolTip();
  edit->AttachToolTip();
  EXPECT_EQ(edit->GetToolTip(), tip);
}

TEST_F(FormEdit, ValidateWithoutRuleOrTipLeavesTheFlag) {
  // A value that validation never writes, so any write would show. The message returns 1 even when
  // nothing was checked, first for lack of a rule, then for lack of a tip.
  int result = 7;
  EXPECT_EQ(SendFormMessage(edit, WM_XMLFORM_VALIDATE, 0, reinterpret_cast<intptr_t>(&result)), 1);
  EXPECT_EQ(result, 7);
  XmlFormValidationRule rule{15003, XMLFORM_VALIDATE_LENGTH_CHECKED_STRING, "2,5", "", true};
  auto* noTip = new CXMLFormEdit;
  noTip->SetValidationRule(&rule);
  noTip->Create(WS_CHILD | WS_VISIBLE, CRect(200, 20, 300, 44), form.get(), 15003, WS_EX_CLIENTEDGE);
  EXPECT_EQ(SendFormMessage(noTip, WM_XMLFORM_VALIDATE, 0, reinterpret_cast<intptr_t>(&result)), 1);
  EXPECT_EQ(result, 7);
}

TEST_F(FormEdit, ValidValueHidesTheTip) {
  // The arguments "2,5" are the shortest and longest length allowed. The last field starts as
  // false so that the stored result is seen to change.
  XmlFormValidationRule rule{15001, XMLFORM_VALIDATE_LENGTH_CHECKED_STRING, "2,5", "Name:", false};
  edit->SetValidationRule(&rule);
  edit->SetWindowText("abc");
  Focus(edit);
  SendFormMessage(edit, WM_XMLFORM_SHOWTIP, 0, reinterpret_cast<intptr_t>("old"));
  int result = 0;
  // The return value only says that the message was handled; the verdict comes through the
  // pointer. No previous control is given.
  EXPECT_EQ(edit->OnValidate(nullptr, &result), 1);
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(rule.m_bLastResult);
  EXPECT_FALSE(edit->GetToolTip()->isVisible());
}

TEST_F(FormEdit, FailingValueTakesFocusSelectsAllAndShowsTheMessage) {
  XmlFormValidationRule rule{15001, XMLFORM_VALIDATE_LENGTH_CHECKED_STRING, "2,5", "", true};
  edit->SetValidationRule(&rule);
  // One character, below the minimum of 2.
  edit->SetWindowText("a");
  // The other control shows the previous failure's tip.
  Focus(other);
  SendFormMessage(other, WM_XMLFORM_SHOWTIP, 0, reinterpret_cast<intptr_t>("previous"));
  ASSERT_TRUE(other->GetToolTip()->isVisible());
  form->log.clear();

  int result = 1;
  // The previous control travels as a number and is read back as a QWidget*. The cast to QWidget*
  // must come first, because a class with several bases can have a different address for each.
  EXPECT_EQ(SendFormMessage(edit, WM_XMLFORM_VALIDATE, reinterpret_cast<uintptr_t>(static_cast<QWidget*>(other)),
                            reinterpret_cast<intptr_t>(&result)),
            1);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(rule.m_bLastResult);
  EXPECT_FALSE(other->GetToolTip()->isVisible());
  EXPECT_TRUE(edit->hasFocus());
  EXPECT_EQ(edit->selectedText(), "a");
  ASSERT_TRUE(edit->GetToolTip()->isVisible());
  // An empty tip text: one blank, then the message (and the tip's own blanks).
  EXPECT_EQ(edit->GetToolTip()->GetText(), "  The length of the string must be between 2 and 5. ");
  EXPECT_EQ(edit->GetToolTip()->GetTipRect().top, edit->GetWindowRect().bottom + 2);
  // Validation moved the focus by itself: the other control reports its loss before the failing
  // one reports its gain.
  EXPECT_EQ(form->log, (std::vector<std::string>{"focus 15002 0", "focus 15001 1"}));
}

TEST_F(FormEdit, TabReachesTheFormAsACharacter) {
  edit->SetWindowText("keep");
  Focus(edit);
  form->log.clear();
  QTest::keyClick(edit, Qt::Key_Tab);
  QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(edit->text(), "keep");
  EXPECT_TRUE(edit->hasFocus());
  // Both keys reach the form as character 9, told apart by the shift state. The edit neither
  // inserts a tab nor gives up the focus; moving on is left to the form.
  EXPECT_EQ(form->log, (std::vector<std::string>{"char 9", "char 9 shift"}));
}

TEST_F(FormEdit, FocusFrameGrowsAndGoesBack) {
  Focus(edit);
  // Four pixels on each side: 20 - 4 = 16 at the left and top, 140 + 4 = 144 and 44 + 4 = 48 at
  // the right and bottom.
  EXPECT_EQ(Geometry(edit), CRect(16, 16, 144, 48));
  EXPECT_TRUE(edit->GetExStyle() & WS_EX_DLGMODALFRAME);
  EXPECT_TRUE(edit->IsFocused());
  Focus(other);
  EXPECT_EQ(Geometry(edit), kEditRect);
  EXPECT_EQ(edit->GetExStyle(), WS_EX_CLIENTEDGE);
  EXPECT_EQ(Geometry(other), CRect(16, 76, 144, 108));
  // A second round shows that the growth does not add up over repeated changes of focus.
  Focus(edit);
  Focus(other);
  EXPECT_EQ(Geometry(edit), kEditRect);
  EXPECT_EQ(form->log, (std::vector<std::string>{"focus 15001 1", "focus 15001 0", "focus 15002 1", "focus 15002 0",
                                                 "focus 15001 1", "focus 15001 0", "focus 15002 1"}));
}

TEST_F(FormEdit, FocusFrameWithACompanionAndForLists) {
  auto* spin = new QWidget(form.get());
  // Takes x, y, width and height, so the companion covers 140 to 156 and touches the right side of
  // the edit.
  spin->setGeometry(140, 20, 16, 24);
  spin->show();
  edit->SetCompanion(spin);
  Focus(edit);
  // With a companion the right side stays at 140, so the frame does not cover it; the other three
  // sides still move by 4. The companion itself does not move.
  EXPECT_EQ(Geometry(edit), CRect(16, 16, 140, 48));
  EXPECT_EQ(Geometry(spin), CRect(140, 20, 156, 44));
  Focus(other);
  EXPECT_EQ(Geometry(edit), kEditRect);

  auto* list = new ListLikeControl(form.get());
  CreateFormChild(list, form.get(), CRect(200, 20, 300, 120), 15004, WS_CHILD | WS_VISIBLE, 0);
  Focus(list);
  // The list variant moves the left, top and bottom out by 4 but the right side in by 2: 300
  // becomes 298.
  EXPECT_EQ(Geometry(list), CRect(196, 16, 298, 124));
  Focus(other);
  EXPECT_EQ(Geometry(list), CRect(200, 20, 300, 120));
  // The same arithmetic without a widget: 10 - 4 = 6, 50 - 2 = 48 and 30 + 4 = 34. The last
  // argument asks for growing.
  EXPECT_EQ(CFormFocusFrame::Adjust(CRect(10, 10, 50, 30), CFormFocusFrame::kList, true), CRect(6, 6, 48, 34));
}

TEST_F(FormEdit, FocusFrameTakesBackOnlyItsOwnGrowth) {
  // Created with the border: exactly the modal frame never grows, and never shrinks.
  CXMLFormEdit* framed = MakeEdit(15005, CRect(200, 20, 300, 44), WS_EX_DLGMODALFRAME);
  Focus(framed);
  EXPECT_EQ(Geometry(framed), CRect(200, 20, 300, 44));
  Focus(other);
  EXPECT_EQ(Geometry(framed), CRect(200, 20, 300, 44));
  EXPECT_EQ(framed->GetExStyle(), WS_EX_DLGMODALFRAME);
  // With the client edge too it grows, and keeps the style it was made with afterwards.
  CXMLFormEdit* both = MakeEdit(15006, CRect(200, 80, 300, 104), WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE);
  Focus(both);
  EXPECT_EQ(Geometry(both), CRect(196, 76, 304, 108));
  Focus(other);
  EXPECT_EQ(Geometry(both), CRect(200, 80, 300, 104));
  // The modal frame style was there before the focus came, so losing the focus must not remove it,
  // although the size does go back.
  EXPECT_EQ(both->GetExStyle(), WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE);
}

TEST_F(FormEdit, FocusFramePixels) {
  Focus(edit);
  QImage image = edit->grab().toImage();
  const int w = image.width(), h = image.height();
  // 120 pixels plus 4 on each side.
  ASSERT_EQ(w, 128);
  // From the outside in, the frame is an outer raised ring, an inner raised ring and two rings of
  // plain face. The top left corner of a ring is light and the bottom right one dark.
  EXPECT_EQ(PixelAt(image, 0, 0), SysColor(COLOR_3DLIGHT));
  EXPECT_EQ(PixelAt(image, w - 1, h - 1), SysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(PixelAt(image, 1, 1), SysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(PixelAt(image, w - 2, h - 2), SysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(PixelAt(image, 2, 2), SysColor(COLOR_BTNFACE));
  EXPECT_EQ(PixelAt(image, 3, h - 4), SysColor(COLOR_BTNFACE));
  // The client edge inside it.
  EXPECT_EQ(PixelAt(image, 4, 4), SysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(PixelAt(image, 5, 5), SysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(PixelAt(image, w - 5, h - 5), SysColor(COLOR_BTNHIGHLIGHT));
  Focus(other);
  image = edit->grab().toImage();
  // Without the frame the client edge starts at pixel 0 again.
  EXPECT_EQ(PixelAt(image, 0, 0), SysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(PixelAt(image, 1, 1), SysColor(COLOR_3DDKSHADOW));
}

TEST_F(FormEdit, PopupFocusChangesNothing) {
  Focus(edit);
  form->log.clear();
  // Armed before the menu opens, so the menu is closed even if it runs an event loop of its own.
  QTimer::singleShot(50, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10), edit->mapToGlobal(QPoint(10, 10)));
  QApplication::sendEvent(edit, &menu);
  QApplication::processEvents();
  EXPECT_EQ(Geometry(edit), CRect(16, 16, 144, 48));
  EXPECT_TRUE(form->log.empty());
  // The same for focus events of that reason sent directly.
  QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
  QApplication::sendEvent(edit, &out);
  EXPECT_EQ(Geometry(edit), CRect(16, 16, 144, 48));
  EXPECT_TRUE(form->log.empty());
}

TEST_F(FormEdit, MaximumFiltersTypedCharactersOnly) {
  XmlFormValidationRule rule{15001, XMLFORM_VALIDATE_LENGTH_CHECKED_STRING, "1,10", "", true};
  edit->SetValidationRule(&rule);
  // The number after the comma is the maximum.
  EXPECT_EQ(edit->GetMaximum(), 10);
  Focus(edit);
  // Eleven keys, of which the last is dropped.
  QTest::keyClicks(edit, "abcdefghijk");
  EXPECT_EQ(edit->text(), "abcdefghij");
  QTest::keyClick(edit, Qt::Key_Backspace);
  // At the maximum Backspace is dropped too, because it arrives as a character like the others.
  // Delete does not, so it still works and brings the text down to nine.
  EXPECT_EQ(edit->text(), "abcdefghij");
  QTest::keyClick(edit, Qt::Key_Home);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->text(), "bcdefghij");
  QTest::keyClick(edit, Qt::Key_Backspace);  // at the start: nothing to remove
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClick(edit, Qt::Key_Backspace);
  // With nine characters the edit is below the maximum, so Backspace works again.
  EXPECT_EQ(edit->text(), "bcdefghi");
  // Paste and set text pass the maximum.
  edit->setText("0123456789");
  QApplication::clipboard()->setText("XYZ");
  QTest::keyClick(edit, Qt::Key_End);
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  // Ten characters plus three pasted ones make 13; neither setText nor the paste is cut.
  EXPECT_EQ(edit->text(), "0123456789XYZ");
  edit->SetWindowText("twelve chars");
  EXPECT_EQ(edit->GetWindowText(), "twelve chars");
  // Ten characters of two bytes each fit.
  edit->clear();
  // Each one takes two bytes in UTF-8. Ten of the eleven stay, so the maximum counts characters; a
  // count of bytes would stop at five.
  for (int i = 0; i < 11; ++i)
    QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Eacute, QString::fromUtf8("\xC3\xA9"), Qt::NoModifier);
  EXPECT_EQ(edit->text(), QString(10, QChar(0xE9)));
}

TEST_F(FormEdit, MaximumFromTheRuleArguments) {
  struct Case {
    const char* arguments;
    int maximum;
  };
  // Without a comma there is no maximum, given as -1. A second part that is no number gives 0, and
  // anything after a second comma is ignored.
  const Case cases[] = {{"1,10", 10}, {"10", -1}, {"", -1}, {"2,x", 0}, {"1,5,3", 5}};
  for (const Case& c : cases) {
    XmlFormValidationRule rule{0, XMLFORM_VALIDATE_LENGTH_CHECKED_STRING, c.arguments, "", true};
    edit->SetValidationRule(&rule);
    EXPECT_EQ(edit->GetMaximum(), c.maximum) << c.arguments;
  }
  edit->SetValidationRule(nullptr);
  EXPECT_EQ(edit->GetMaximum(), -1);
  // No limit: anything goes.
  XmlFormValidationRule none{0, XMLFORM_VALIDATE_LENGTH_CHECKED_STRING, "10", "", true};
  edit->SetValidationRule(&none);
  Focus(edit);
  QTest::keyClicks(edit, "abcdefghijklmno");
  // A maximum of -1 is not compared with the length, so all 15 keys arrive.
  EXPECT_EQ(edit->text().size(), 15);
}

TEST_F(FormEdit, InputMethodCommitsArriveOneByOne) {
  XmlFormValidationRule rule{15001, XMLFORM_VALIDATE_LENGTH_CHECKED_STRING, "1,3", "", true};
  edit->SetValidationRule(&rule);
  Focus(edit);
  edit->setText("ab");
  QInputMethodEvent commit(QString(), {});
  // The two characters come in one event with room for one. They are filtered one at a time, so
  // "c" fits and "d" is dropped; a check of the whole string would take both or neither.
  commit.setCommitString(QStringLiteral("cd"));
  QApplication::sendEvent(edit, &commit);
  EXPECT_EQ(edit->text(), "abc");
}

TEST_F(FormEdit, ColoursAndFocusColours) {
  edit->SetBackColor(RGB(10, 20, 30));
  edit->SetFocusBackColor(RGB(200, 220, 240));
  COLORREF c = 0;
  EXPECT_TRUE(edit->GetBackColor(&c));
  EXPECT_EQ(c, RGB(10, 20, 30));
  EXPECT_TRUE(edit->GetFocusBackColor(&c));
  EXPECT_EQ(c, RGB(200, 220, 240));
  EXPECT_TRUE(edit->GetTextColor(&c));
  // No text colour was set, so the getter gives the system colour for window text, index 8.
  EXPECT_EQ(c, SysColor(8));
  const int mid = kEditRect.Height() / 2;
  // Near the right side, where there is no text: x = 114 of 120, inside the client edge.
  EXPECT_EQ(PixelAt(edit->grab().toImage(), kEditRect.Width() - 6, mid), RGB(10, 20, 30));
  Focus(edit);
  // The focused edit is 128 by 32, so x = 116 and y = 16 are again clear of the text and inside
  // both borders.
  EXPECT_EQ(PixelAt(edit->grab().toImage(), kEditRect.Width() - 4, mid + 4), RGB(200, 220, 240));
}

// The child edit of a combo box: its parent hears the EN_ codes; focus colours are kept but
// never painted; LimitText stops typed and pasted input only.
class ChildParent : public QWidget, public CFormChild {
 public:
  explicit ChildParent(QWidget* parent) : QWidget(parent), CFormChild(this) {}
  // Writes the child's id and the notification code, so a test can check order and number at once.
  void OnChildCommand(CFormChild*, int32_t id, uint32_t code) override {
    log.push_back(std::to_string(id) + " " + std::to_string(code));
  }
  std::vector<std::string> log;
};

TEST_F(FormEdit, ChildEditColoursNotificationsAndLimit) {
  auto* combo = new ChildParent(form.get());
  CreateFormChild(combo, form.get(), CRect(200, 20, 320, 44), 15007, WS_CHILD | WS_VISIBLE, 0);
  auto* child = new CXMLFormChildEdit;
  child->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 24), combo, 108);
  EXPECT_STREQ(child->GetWindowClassName(), "Edit");
  child->SetBackColor(RGB(255, 0, 0));
  child->SetFocusBackColor(RGB(0, 255, 0));
  child->SetWindowText("x");
  // Setting the text notifies like typing does: EN_UPDATE (1024) first, then EN_CHANGE (768).
  EXPECT_EQ(combo->log, (std::vector<std::string>{"108 1024", "108 768"}));
  combo->log.clear();
  Focus(child);
  // EN_SETFOCUS is 256 and EN_KILLFOCUS, further down, is 512.
  EXPECT_EQ(combo->log, (std::vector<std::string>{"108 256"}));
  // Still the normal red although the edit has the focus and a green focus colour is set.
  EXPECT_EQ(PixelAt(child->grab().toImage(), 90, 12), RGB(255, 0, 0));
  Focus(other);
  EXPECT_EQ(combo->log.back(), "108 512");

  child->LimitText(5);
  child->SetWindowText("");
  Focus(child);
  QTest::keyClicks(child, "abcdefg");
  EXPECT_EQ(child->text(), "abcde");
  child->SetWindowText("1234567");
  // Text set by the program is longer than the limit and stays whole.
  EXPECT_EQ(child->text(), "1234567");
  child->SetWindowText("ab");
  QApplication::clipboard()->setText("WXYZ");
  QTest::keyClick(child, Qt::Key_End);
  QTest::keyClick(child, Qt::Key_V, Qt::ControlModifier);
  // A paste is cut to the room left: 5 - 2 = 3, so "WXY" goes in and "Z" is lost. This differs
  // from the form edit, where a paste passes the maximum.
  EXPECT_EQ(child->text(), "abWXY");
}

TEST(FormChild, IdsSiblingsAndStyles) {
  CFakeFormWindow form;
  auto* a = new CXMLFormEdit;
  auto* b = new CXMLFormEdit;
  auto* c = new CXMLFormEdit;
  a->Create(WS_CHILD, CRect(0, 0, 10, 10), &form, 7);
  b->Create(WS_CHILD | WS_DISABLED, CRect(0, 20, 10, 30), &form, 8);
  // A plain widget between the form controls. It has no control id but still counts as a sibling.
  auto* plain = new QWidget(&form);
  c->Create(WS_CHILD | WS_VISIBLE | WS_GROUP, CRect(0, 40, 10, 50), &form, 7);
  // The id 7 is used twice; the search returns the child made first.
  EXPECT_EQ(findChildById(&form, 7), a);
  EXPECT_EQ(findChildById(&form, 8), b);
  EXPECT_EQ(findChildById(&form, 9), nullptr);
  EXPECT_EQ(GetNextSibling(a), b);
  EXPECT_EQ(GetNextSibling(b), plain);
  EXPECT_EQ(GetPrevSibling(a), nullptr);
  EXPECT_EQ(GetPrevSibling(c), plain);
  EXPECT_FALSE(b->isEnabled());
  EXPECT_EQ(c->GetStyle(), WS_CHILD | WS_VISIBLE | WS_GROUP);
  // The first argument is removed and the second added. The result tells whether the style
  // changed, so adding WS_TABSTOP once more gives false.
  EXPECT_TRUE(c->ModifyStyle(WS_GROUP, WS_TABSTOP));
  EXPECT_FALSE(c->ModifyStyle(0, WS_TABSTOP));
  EXPECT_EQ(c->GetStyle(), WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  // The client edge is the default when Create gets no extended style.
  EXPECT_EQ(a->GetExStyle(), WS_EX_CLIENTEDGE);
  // A widget that is no form control has nothing to handle the message, and the result is 0.
  EXPECT_EQ(SendFormMessage(plain, WM_XMLFORM_VALIDATE), 0);
  // The trip through Qt's rectangle and back must lose nothing, although QRect keeps a position
  // and a size instead of an exclusive right and bottom.
  EXPECT_EQ(ToCRect(ToQRect(CRect(1, 2, 30, 40))), CRect(1, 2, 30, 40));
  // A control whose parent is no form window tells nobody.
  QWidget loose;
  auto* d = new CXMLFormEdit(&loose);
  NotifyParent(d, EN_CHANGE);
  EXPECT_TRUE(form.log.empty());
  NotifyParent(a, EN_CHANGE);
  // Only the second call has a form window as parent. The entry holds the id 7 and EN_CHANGE, 768.
  EXPECT_EQ(form.log, (std::vector<std::string>{"command 7 768"}));
}

// The picture of a failed validation: the edit and its light-red tip below it.
TEST_F(FormEdit, ScreenshotOfAFailedValidation) {
  XmlFormValidationRule rule{15001, XMLFORM_VALIDATE_LENGTH_CHECKED_STRING, "2,5", "", true};
  edit->SetValidationRule(&rule);
  // An empty text is below the minimum as well but has a message of its own, not the one about the
  // length.
  edit->SetWindowText("");
  Focus(edit);
  int result = 1;
  SendFormMessage(edit, WM_XMLFORM_VALIDATE, 0, reinterpret_cast<intptr_t>(&result));
  CXMLFormCtrlToolTip* tip = edit->GetToolTip();
  ASSERT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->GetText(), "  No Characters Found. ");
  QImage image = form->grab().toImage();
  {
    // The tip is drawn over the form's picture at its offset on the screen. The block ends the
    // painter before the image is saved and read.
    QPainter painter(&image);
    painter.drawImage(tip->mapToGlobal(QPoint(0, 0)) - form->mapToGlobal(QPoint(0, 0)), tip->grab().toImage());
  }
  // Saving an image does not create missing folders.
  QDir().mkpath(QStringLiteral(HX_BIN_DIR "/../formctl"));
  EXPECT_TRUE(image.save(QStringLiteral(HX_BIN_DIR "/../formctl/edit-tip.png")));
  // One pixel in from the tip's corner, converted to form coordinates, so the sample shows the
  // tip's background.
  const QPoint below = tip->mapToGlobal(QPoint(1, 1)) - form->mapToGlobal(QPoint(0, 0));
  EXPECT_EQ(PixelAt(image, below.x(), below.y()), RGB(255, 129, 129));
}

}  // namespace
