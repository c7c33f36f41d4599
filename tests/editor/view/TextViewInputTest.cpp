// The text view driven as a user drives it: keys and mouse on the viewport, the clipboard,
// the auto-scroll timer and split panes.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QMainWindow>
#include <QMimeData>
#include <QScrollBar>
#include <QWheelEvent>
#include <QSignalSpy>

#include "ViewTestSupport.h"

namespace {

// A point that hits the given position: one pixel inside the left edge, since a click on the right
// half of a character lands after it, and halfway down the line, away from its neighbours.
QPoint PointOf(CColorTextView& view, CTextPosition pos) {
  const QPoint p = view.TextPosToPoint(pos);
  return QPoint(p.x() + 1, p.y() + view.GetLineHeight() / 2);
}

}  // namespace

TEST(TextViewKeysTest, MovementEdgeCases) {
  ViewFixture<> f({"ab+= cd", "    x", "   ", "\tx", "", "last"});
  // Shift+Left at the start changes nothing.
  f.Key(Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(f.view->GetTextCursor(), CTextPosition(0, 0));
  EXPECT_FALSE(f.view->HasSelection());
  // Ctrl+Right: 0 -> 2 -> 5; Ctrl+Left back: 5 -> 2 -> 0.
  f.Key(Qt::Key_Right, Qt::ControlModifier);
  // The word "ab" ends at 2; the next step passes over "+=" and the blank together and stops at
  // "cd".
  EXPECT_EQ(f.view->GetTextCursor().x, 2);
  f.Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(f.view->GetTextCursor().x, 5);
  f.Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(f.view->GetTextCursor().x, 2);
  f.Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(f.view->GetTextCursor().x, 0);
  // Left with a selection collapses to its first position.
  f.Key(Qt::Key_Right, Qt::ShiftModifier);
  f.Key(Qt::Key_Right, Qt::ShiftModifier);
  // The selection covers 0 to 2 with the cursor at 2. Plain Left goes to its start, not one
  // character back to 1.
  f.Key(Qt::Key_Left);
  EXPECT_EQ(f.view->GetTextCursor(), CTextPosition(0, 0));
  EXPECT_FALSE(f.view->HasSelection());
  // Home toggles between the first non-blank and 0; on blanks only it goes to 0.
  f.view->SetTextCursor(CTextPosition(5, 1));
  // The cursor stands after the "x" of "    x", so the first Home goes to 4 and the second to 0.
  f.Key(Qt::Key_Home);
  EXPECT_EQ(f.view->GetTextCursor().x, 4);
  f.Key(Qt::Key_Home);
  EXPECT_EQ(f.view->GetTextCursor().x, 0);
  f.view->SetTextCursor(CTextPosition(2, 2));
  f.Key(Qt::Key_Home);
  EXPECT_EQ(f.view->GetTextCursor().x, 0);
  // Ctrl+Right at a line end before an empty line passes over it.
  f.view->SetTextCursor(CTextPosition(2, 3));
  f.Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(f.view->GetTextCursor(), CTextPosition(0, 5));
}

TEST(TextViewKeysTest, UpFromASelectionAndTheRememberedColumn) {
  ViewFixture<> f({"abcdefgh", "abcdefgh", "\tx"});
  f.view->SetTextCursor(CTextPosition(3, 1));
  f.view->SetSelectionAnchor(CTextPosition(3, 1));
  for (int i = 0; i < 3; ++i) f.Key(Qt::Key_Right, Qt::ShiftModifier);
  ASSERT_TRUE(f.view->HasSelection());
  f.Key(Qt::Key_Up);
  EXPECT_EQ(f.view->GetTextCursor(), CTextPosition(3, 0));
  struct Case {
    int column;
    int index;
  } cases[] = {{5, 2}, {2, 0}, {3, 1}};
  // The target line is a tab, four columns wide, and an "x". Column 5 is after the letter, 2 is
  // still nearer the front of the tab and gives 0, and 3 is nearer its end and gives 1.
  for (const Case& c : cases) {
    f.view->SetTextCursor(CTextPosition(c.column, 1));
    // Drops the selection left by the previous round, because Down would otherwise start from that
    // instead of from the cursor.
    f.view->SetSelection(f.view->GetTextCursor(), f.view->GetTextCursor());
    f.Key(Qt::Key_Down);
    EXPECT_EQ(f.view->GetTextCursor(), CTextPosition(c.index, 2)) << c.column;
  }
}

TEST(TextViewKeysTest, WordMovesStepOverUtf8AsWholeCharacters) {
  // Byte positions: ä at 0, ö at 2, the blank at 4, x at 5, the euro sign at 6 to 8 and b at 9.
  // The expected values are these byte indexes, not character counts.
  ViewFixture<> f({"\xC3\xA4\xC3\xB6 x\xE2\x82\xAC" "b"});
  f.Key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_EQ(f.view->GetTextCursor().x, 5);  // over "äö" and the space
  f.Key(Qt::Key_Right);
  EXPECT_EQ(f.view->GetTextCursor().x, 6);
  f.Key(Qt::Key_Right);
  EXPECT_EQ(f.view->GetTextCursor().x, 9);  // the euro sign is one step
  f.Key(Qt::Key_Left, Qt::ControlModifier);
  // The euro sign is a symbol, not a letter, so the way back stops at its start and again before
  // the "x".
  EXPECT_EQ(f.view->GetTextCursor().x, 6);
  f.Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(f.view->GetTextCursor().x, 5);
  f.Key(Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(f.view->GetTextCursor().x, 0);
}

// Ctrl+A is both a key of the view and a shortcut of the window around it. The view has to claim
// the key before Qt hands it to the action.
TEST(TextViewKeysTest, TableKeysBeatWindowShortcuts) {
  QMainWindow window;
  auto buffer = MakeBuffer({"one", "two", "three"});
  auto* view = new CColorTextView;
  window.setCentralWidget(view);
  view->AttachToBuffer(buffer.get());
  auto* selectAll = new QAction(QStringLiteral("Other"), &window);
  selectAll->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
  selectAll->setShortcutContext(Qt::WindowShortcut);
  window.addAction(selectAll);
  QSignalSpy triggered(selectAll, &QAction::triggered);
  window.show();
  view->setFocus();
  // Lets the window handle its show and focus events first; shortcuts depend on which window is
  // active.
  QApplication::processEvents();
  QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(triggered.count(), 0);
  EXPECT_TRUE(view->HasSelection());
  // The end of "three", the last line: the view's own Select All has run.
  EXPECT_EQ(view->GetTextCursor(), CTextPosition(5, 2));
  // The view goes before the buffer it is attached to. Deleting it also takes it out of the
  // window, which therefore doesn't delete it a second time.
  delete view;
  buffer->ReleaseAll();
}

TEST(TextViewMouseTest, ClicksWordsAndMarginLines) {
  std::vector<std::string> lines;
  for (int i = 0; i < 10; ++i) lines.push_back("word" + std::to_string(i) + " other");
  ViewFixture<> f(lines);
  // A click on the right half of a character lands after it.
  QPoint p = f.view->TextPosToPoint(CTextPosition(2, 1));
  // Three quarters into character 2, so the hit rounds up to position 3.
  QTest::mouseClick(f.port(), Qt::LeftButton, {}, QPoint(p.x() + f.view->GetCharWidth() * 3 / 4, p.y() + 3));
  EXPECT_EQ(f.view->GetTextCursor(), CTextPosition(3, 1));
  EXPECT_FALSE(f.view->IsDragTimerRunning());
  // A margin click selects the line, from the next line's start to its own.
  QTest::mouseClick(f.port(), Qt::LeftButton, {}, QPoint(5, 7 * f.view->GetLineHeight() + 3));
  CTextPosition s, e;
  f.view->GetSelection(s, e);
  EXPECT_EQ(s, CTextPosition(0, 7));
  EXPECT_EQ(e, CTextPosition(0, 8));
  EXPECT_EQ(f.view->GetTextCursor(), CTextPosition(0, 8));
  QTest::mouseClick(f.port(), Qt::LeftButton, {}, QPoint(5, 9 * f.view->GetLineHeight() + 3));
  f.view->GetSelection(s, e);
  EXPECT_EQ(e, CTextPosition(11, 9));  // the last line runs to its end
  // A double click selects the word.
  QTest::mouseDClick(f.port(), Qt::LeftButton, {}, PointOf(*f.view, CTextPosition(7, 2)));
  f.view->GetSelection(s, e);
  // Position 7 is inside "other", which runs from 6 to 11; the blank before it is left out.
  EXPECT_EQ(s, CTextPosition(6, 2));
  EXPECT_EQ(e, CTextPosition(11, 2));
  // Ends the double click's gesture, so the next click starts a new one.
  QTest::mouseRelease(f.port(), Qt::LeftButton, {}, PointOf(*f.view, CTextPosition(7, 2)));
  // Shift+click extends from the anchor.
  QTest::mouseClick(f.port(), Qt::LeftButton, {}, PointOf(*f.view, CTextPosition(0, 3)));
  QTest::mouseClick(f.port(), Qt::LeftButton, Qt::ShiftModifier, PointOf(*f.view, CTextPosition(4, 4)));
  f.view->GetSelection(s, e);
  EXPECT_EQ(s, CTextPosition(0, 3));
  EXPECT_EQ(e, CTextPosition(4, 4));
}

TEST(TextViewMouseTest, DragSelectingAboveTheViewScrollsThreeLinesPerTick) {
  std::vector<std::string> lines(200, "text");
  ViewFixture<> f(lines);
  f.view->ScrollToLine(100, true, true);
  const QPoint start = PointOf(*f.view, CTextPosition(0, 105));
  QTest::mousePress(f.port(), Qt::LeftButton, {}, start);
  EXPECT_TRUE(f.view->IsDragTimerRunning());
  QTest::mouseMove(f.port(), QPoint(start.x(), -2 * f.view->GetLineHeight()));
  // The tick is called directly, so the result doesn't depend on how fast the real timer runs.
  // With the mouse two line heights above the view each tick moves three lines: 100, 97, 94.
  f.view->OnDragTimer();
  EXPECT_EQ(f.view->GetTopLine(), 97);
  f.view->OnDragTimer();
  EXPECT_EQ(f.view->GetTopLine(), 94);
  // Two pixels above the view is less than a line away, and there a tick scrolls by one line only:
  // 94 to 93.
  QTest::mouseMove(f.port(), QPoint(start.x(), -2));
  f.view->OnDragTimer();
  EXPECT_EQ(f.view->GetTopLine(), 93);
  CTextPosition s, e;
  f.view->GetSelection(s, e);
  EXPECT_EQ(s.y, 93);
  // The anchor stays where the button went down, while the other end follows the top line.
  EXPECT_EQ(e, CTextPosition(0, 105));
  QTest::mouseRelease(f.port(), Qt::LeftButton, {}, QPoint(start.x(), -2));
  EXPECT_FALSE(f.view->IsDragTimerRunning());
}

TEST(TextViewMouseTest, PressInsideTheSelectionDragsItOutThroughTheSeam) {
  ViewFixture<> f({"drag this text"});
  f.view->SetSelection(CTextPosition(5, 0), CTextPosition(9, 0));
  QString dragged;
  uint32_t offered = 0;
  // Takes the place of the system's drag loop, which would wait for real mouse input. It records
  // what is offered and answers as if the target had copied the text.
  f.view->SetDragLoop([&](QMimeData* data, uint32_t effects) {
    dragged = data->text();
    offered = effects;
    return uint32_t(DROPEFFECT_COPY);
  });
  const QPoint inside = PointOf(*f.view, CTextPosition(6, 0));
  QTest::mousePress(f.port(), Qt::LeftButton, {}, inside);
  // The press alone keeps the selection, since it may begin a drag; moving 30 pixels away with the
  // button held starts it.
  QTest::mouseMove(f.port(), inside + QPoint(30, 0));
  EXPECT_EQ(dragged, QStringLiteral("this"));
  // Only copying is offered, so a target can't ask this view to remove the text.
  EXPECT_EQ(offered, uint32_t(DROPEFFECT_COPY));
  EXPECT_EQ(f.view->GetDraggedTextBegin(), CTextPosition(5, 0));
  EXPECT_EQ(f.view->GetDraggedTextEnd(), CTextPosition(9, 0));
  QTest::mouseRelease(f.port(), Qt::LeftButton, {}, inside + QPoint(30, 0));
  EXPECT_EQ(BufferLines(*f.buffer), std::vector<std::string>{"drag this text"});
}

TEST(TextViewClipboardTest, CopyRoundTripAndEmptyCopyLeavesTheClipboard) {
  ViewFixture<> f({"first line", "second \xC3\xA4", "bad \xFF byte"});
  // Known contents show whether a copy without a selection overwrites the clipboard.
  QApplication::clipboard()->setText(QStringLiteral("untouched"));
  f.Key(Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("untouched"));
  f.Key(Qt::Key_A, Qt::ControlModifier);
  f.Key(Qt::Key_C, Qt::ControlModifier);
  // The byte 0xFF isn't UTF-8 and is copied as the character U+00FF. Read back, it is the two
  // bytes C3 BF, so the round trip keeps the character but not the original byte.
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8("first line\nsecond \xC3\xA4\nbad \xC3\xBF byte"));
  std::string back;
  ASSERT_TRUE(f.view->ReadClipboardText(back));
  // Line ends are plain \n on the clipboard and become \r\n on the way back.
  EXPECT_EQ(back, "first line\r\nsecond \xC3\xA4\r\nbad \xC3\xBF byte");
  EXPECT_TRUE(f.view->ClipboardHasText());
  CCmdUI copy(ID_EDIT_COPY);
  f.view->SetSelection(CTextPosition(0, 0), CTextPosition(0, 0));
  f.view->OnUpdateCommand(copy);
  EXPECT_FALSE(copy.m_bEnabled);
}

TEST(TextViewClipboardTest, HugeLinesBrokenBytesAndNulsPaintSelectAndCopy) {
  std::string huge(1 << 20, 'x');
  // The explicit length keeps the bytes after the NUL; without it the string would end after "a".
  std::string odd("a\0b\xFF\xC3z\x81", 7);
  ViewFixture<> f({huge, odd});
  f.view->SetShowWhitespace(true);
  f.view->SetSelection(CTextPosition(0, 0), CTextPosition(int(odd.size()), 1));
  (void)f.Grab();
  f.view->MoveTextEnd(true);
  // Left collapses the selection that MoveTextEnd extended, which began at (0, 0), so the cursor
  // jumps back over the whole text.
  f.Key(Qt::Key_Left);
  EXPECT_EQ(f.view->GetTextCursor(), CTextPosition(0, 0));
  f.view->SelectAll();
  f.view->CopySelection();
  // One UTF-16 unit for each byte and one for the line break: 1048576 + 1 + 7 = 1048584. A lost or
  // merged byte would change the sum.
  EXPECT_EQ(QApplication::clipboard()->text().size(), qsizetype(huge.size() + 1 + odd.size()));
  f.view->SetSelection(CTextPosition(0, 1), CTextPosition(int(odd.size()), 1));
  f.view->CopySelection();
  // 0xC3 is followed by "z", so it begins no valid sequence and stands for itself, like 0xFF and
  // 0x81. The NUL is copied too.
  EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUcs4(U"a\0b\u00FF\u00C3z\u0081", 7));
  EXPECT_EQ(BufferLines(*f.buffer), (std::vector<std::string>{huge, odd}));
}

namespace {

// A 2 x 2 grid of views over one buffer.
class Grid : public IPaneGrid {
 public:
  int GetRowCount() const override { return 2; }
  int GetColumnCount() const override { return 2; }
  QWidget* GetPane(int row, int column) const override { return views[row][column]; }
  // The reference parameters serve as loop counters, so on success they hold the pane's place. On
  // false both have run to 2 and must not be used as an index.
  bool FindPane(const QWidget* view, int& row, int& column) const override {
    for (row = 0; row < 2; ++row)
      for (column = 0; column < 2; ++column)
        if (views[row][column] == view) return true;
    return false;
  }
  // Null until a test fills them in. The grid doesn't own the views.
  CColorTextView* views[2][2] = {};
};

}  // namespace

TEST(TextViewPanesTest, VerticalScrollFollowsTheRowHorizontalTheColumn) {
  // 300 lines of 300 characters are larger than a 300 x 200 pane in both directions, so each pane
  // can scroll both ways.
  std::vector<std::string> lines(300, std::string(300, 'w'));
  auto buffer = MakeBuffer(lines);
  Grid grid;
  std::vector<std::unique_ptr<CColorTextView>> owned;
  // Rows and pointers are taken by reference, so assigning to view fills the grid itself.
  for (auto& row : grid.views)
    for (auto*& view : row) {
      owned.push_back(std::make_unique<CColorTextView>());
      view = owned.back().get();
      view->resize(300, 200);
      view->SetPaneGrid(&grid);
      view->AttachToBuffer(buffer.get());
      view->show();
    }
  grid.views[0][0]->ScrollToLine(40, true, true);
  grid.views[0][0]->SyncSiblingViews(true);
  // The pane beside it in row 0 follows the vertical scroll; the one below keeps its own top line.
  EXPECT_EQ(grid.views[0][1]->GetTopLine(), 40);
  EXPECT_EQ(grid.views[1][0]->GetTopLine(), 0);
  grid.views[1][1]->SetTextCursor(CTextPosition(250, 0));
  grid.views[1][1]->ScrollIntoView(CTextPosition(250, 0));
  const int offset = grid.views[1][1]->GetOffsetChar();
  EXPECT_GT(offset, 0);
  // Horizontally it is the pane above, in the same column, that follows, while the one to the left
  // stays at 0.
  EXPECT_EQ(grid.views[0][1]->GetOffsetChar(), offset);
  EXPECT_EQ(grid.views[1][0]->GetOffsetChar(), 0);
  // A new pane takes the offset of row 0 in its column and the top line of column 0 in its row.
  grid.views[1][1]->OnInitialUpdate();
  grid.views[1][1]->AttachToBuffer(buffer.get());
  // Destroys the views before their buffer is released. The pointers in grid dangle from here on.
  owned.clear();
  buffer->ReleaseAll();
}

TEST(TextViewKeysTest, RepeatUpwardsFromTheEndOfAMatchFindsALaterOneOnTheLine) {
  ViewFixture<> f({"ab ab", "xx ab ab ab"});
  RecordingHost host;
  CColorTextView::SetFindDialogRunner([](CColorTextView&, SFindTextFields& fields) {
    fields.m_sText = QStringLiteral("ab");
    fields.m_nDirection = 1;
  });
  f.Key(Qt::Key_F, Qt::ControlModifier);
  CColorTextView::SetFindDialogRunner(nullptr);
  f.view->SelectFoundText(CTextPosition(3, 1), 2);  // cursor at (5, 1)
  f.Key(Qt::Key_F3, Qt::ShiftModifier);
  CTextPosition s, e;
  f.view->GetSelection(s, e);
  EXPECT_EQ(s, CTextPosition(6, 1));
  // Shift turns the direction round for a single repeat; the remembered flags must not keep it, or
  // a later F3 would search upwards as well.
  EXPECT_EQ(f.view->GetLastSearchFlags() & SEARCH_UP, 0u);  // one repeat only
  f.Key(Qt::Key_F3, Qt::ShiftModifier);
  f.view->GetSelection(s, e);
  EXPECT_EQ(s, CTextPosition(9, 1));
  f.Key(Qt::Key_F3, Qt::ShiftModifier);  // the last match of its line: on to line 0
  f.view->GetSelection(s, e);
  EXPECT_EQ(s, CTextPosition(0, 0));
  EXPECT_TRUE(host.m_texts.empty());
}

TEST(TextViewMouseTest, RightClickAndFocusLossDuringASelection) {
  ViewFixture<> f({"some words here", "more"});
  f.view->SetSelection(CTextPosition(0, 0), CTextPosition(4, 0));
  QTest::mouseClick(f.port(), Qt::RightButton, {}, PointOf(*f.view, CTextPosition(1, 0)));
  EXPECT_TRUE(f.view->HasSelection());  // inside the selection: kept
  // Outside the selection a right click acts like a left one: it drops the selection and moves the
  // cursor.
  QTest::mouseClick(f.port(), Qt::RightButton, {}, PointOf(*f.view, CTextPosition(2, 1)));
  EXPECT_FALSE(f.view->HasSelection());
  EXPECT_EQ(f.view->GetTextCursor(), CTextPosition(2, 1));
  // Only a press without a release, so the drag timer is still running when the focus goes away.
  QTest::mousePress(f.port(), Qt::LeftButton, {}, PointOf(*f.view, CTextPosition(0, 0)));
  EXPECT_TRUE(f.view->IsDragTimerRunning());
  QFocusEvent out(QEvent::FocusOut);
  // Sent straight to the view, so the test doesn't need a second window to take the focus.
  QApplication::sendEvent(f.view.get(), &out);
  EXPECT_FALSE(f.view->IsDragTimerRunning());
  EXPECT_FALSE(f.view->IsFocused());
  EXPECT_FALSE(f.view->IsCaretShown());
}

TEST(TextViewMouseTest, WheelAndScrollBarMoveTheTopLine) {
  ViewFixture<> f(std::vector<std::string>(300, "row"));
  // An angle delta of -120 is one notch towards the user and scrolls three lines. The pixel delta
  // is left empty, as with an ordinary mouse wheel.
  QWheelEvent wheel(QPointF(50, 50), f.port()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(f.port(), &wheel);
  EXPECT_EQ(f.view->GetTopLine(), 3);
  f.view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  // A page is one line less than the visible lines, so the last line of the old page stays in
  // sight at the top.
  EXPECT_EQ(f.view->GetTopLine(), 3 + f.view->GetVisibleLines() - 1);
  f.view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(f.view->GetTopLine(), 0);
  EXPECT_TRUE(f.view->verticalScrollBar()->isEnabled());
}
