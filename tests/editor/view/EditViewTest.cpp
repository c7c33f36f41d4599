// The edit view driven by keys: typing and its undo groups, line breaks with automatic
// indentation, overwrite mode, Delete and Backspace, Tab and Shift+Tab, cut and paste,
// read-only buffers, and drops.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>

#include "ViewTestSupport.h"
#include "editor/view/ColorEditView.h"

using EditFixture = ViewFixture<CColorEditView>;
using Lines = std::vector<std::string>;

namespace {

// Goes through the key so that the shortcut and the command are tested along with the buffer.
void Undo(EditFixture& f) { f.Key(Qt::Key_Z, Qt::ControlModifier); }

// Asks the view to update the command as a menu would, and returns the label it set.
QString MenuText(CColorEditView& view, unsigned id) {
  CCmdUI ui(id);
  view.OnUpdateCommand(ui);
  return ui.m_sText;
}

// Cursor, anchor and an empty selection at pos, as a click puts them.
void Place(CColorTextView& view, CTextPosition pos) {
  view.SetSelectionAnchor(pos);
  view.SetSelection(pos, pos);
  view.SetTextCursor(pos);
}

// TextPosToPoint gives the top left corner of a character. One pixel to the right and half a line
// down lies clearly inside it, so mapping the point back cannot land on a neighbour.
QPoint PointOf(CColorTextView& view, CTextPosition pos) {
  const QPoint p = view.TextPosToPoint(pos);
  return QPoint(p.x() + 1, p.y() + view.GetLineHeight() / 2);
}

}  // namespace

TEST(EditViewTypingTest, CharactersJoinAGroupAndASpaceStartsOne) {
  EditFixture f({""});
  QTest::keyClicks(f.view.get(), "ab c");
  EXPECT_EQ(BufferLines(*f.buffer), Lines{"ab c"});
  EXPECT_EQ(MenuText(*f.view, ID_EDIT_UNDO), QStringLiteral("&Undo Typing\tCtrl+Z"));
  // The letters a and b form one group, the space and c the next, so "ab c" takes two undos.
  Undo(f);
  EXPECT_EQ(BufferLines(*f.buffer), Lines{"ab"});
  Undo(f);
  EXPECT_EQ(BufferLines(*f.buffer), Lines{""});
  // With no step left the label loses the action name but keeps its shortcut.
  EXPECT_EQ(MenuText(*f.view, ID_EDIT_UNDO), QStringLiteral("&Undo\tCtrl+Z"));
  EXPECT_EQ(MenuText(*f.view, ID_EDIT_REDO), QStringLiteral("&Redo Typing\tCtrl+Y"));
  f.Key(Qt::Key_Y, Qt::ControlModifier);
  f.Key(Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(BufferLines(*f.buffer), Lines{"ab c"});
  EXPECT_EQ(MenuText(*f.view, ID_EDIT_REDO), QStringLiteral("&Redo\tCtrl+Y"));
}

TEST(EditViewTypingTest, Utf8AndInputMethodTextAreOneCharacterEach) {
  EditFixture f({""});
  for (const char* c : {"\xC3\xA4", "\xE2\x82\xAC"}) {
    // The key code is unknown on purpose: what is inserted has to come from the event's text.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString::fromUtf8(c));
    QApplication::sendEvent(f.view.get(), &press);
  }
  // Input methods deliver finished text in this event rather than as a key press, so it takes
  // another way into the view.
  QInputMethodEvent commit;
  commit.setCommitString(QString::fromUtf8("\xC3\xB6"));
  QApplication::sendEvent(f.view.get(), &commit);
  EXPECT_EQ(BufferLines(*f.buffer), Lines{"\xC3\xA4\xE2\x82\xAC\xC3\xB6"});
  // Columns count bytes: 2 + 3 + 2 = 7.
  EXPECT_EQ(f.view->GetTextCursor(), CTextPosition(7, 0));
  // Backspace removes both bytes of the last character; taking one would leave broken UTF-8.
  f.Key(Qt::Key_Backspace);
  EXPECT_EQ(BufferLines(*f.buffer), Lines{"\xC3\xA4\xE2\x82\xAC"});
}

TEST(EditViewTypingTest, EnterIndentsLikeThePreviousLineAndUndoesInTwoSteps) {
  EditFixture f({"\t\tcall();"});
  f.Key(Qt::Key_End);
  f.Key(Qt::Key_Return);
  EXPECT_EQ(BufferLines(*f.buffer), (Lines{"\t\tcall();", "\t\t"}));
  EXPECT_EQ(f.view->GetTextCursor(), CTextPosition(2, 1));
  // The indentation is an undo step of its own, so the first undo keeps the new line and the
  // second joins it again.
  Undo(f);
  EXPECT_EQ(BufferLines(*f.buffer), (Lines{"\t\tcall();", ""}));
  Undo(f);
  EXPECT_EQ(BufferLines(*f.buffer), Lines{"\t\tcall();"});
}

TEST(EditViewTypingTest, OverwriteModeEnterAndTyping) {
  EditFixture f({"  first", "second"});
  f.Key(Qt::Key_Insert);
  EXPECT_TRUE(f.view->GetOverwrite());
  // Column 3 lies inside the line, so a break here would visibly split it.
  f.view->SetTextCursor(CTextPosition(3, 0));
  f.Key(Qt::Key_Return);  // not the last line: moves only
  EXPECT_EQ(f.view->GetTextCursor(), CTextPosition(0, 1));
  // In overwrite mode each typed character replaces the one under the cursor and the line keeps
  // its length.
  QTest::keyClicks(f.view.get(), "SE");
  EXPECT_EQ(BufferLines(*f.buffer), (Lines{"  first", "SEcond"}));
  f.Key(Qt::Key_End);
  f.Key(Qt::Key_Return);  // the last line: a break, no indentation
  EXPECT_EQ(BufferLines(*f.buffer), (Lines{"  first", "SEcond", ""}));
  f.Key(Qt::Key_Insert);
  EXPECT_FALSE(f.view->GetOverwrite());
}

TEST(EditViewTypingTest, DeleteAndBackspaceJoinLines) {
  EditFixture f({"one", "two", "three", "four", "five", "six"});
  f.Key(Qt::Key_End, Qt::ControlModifier);
  f.Key(Qt::Key_Delete);  // end of the last line: nothing
  EXPECT_EQ(f.buffer->CountLines(), 6);
  // Just past the end of "one", where Delete removes the line break and pulls up the next line.
  Place(*f.view, CTextPosition(3, 0));
  f.Key(Qt::Key_Delete);
  EXPECT_EQ(BufferLines(*f.buffer)[0], "onetwo");
  f.Key(Qt::Key_Home, Qt::ControlModifier);
  f.Key(Qt::Key_Backspace);  // (0, 0): nothing
  EXPECT_EQ(BufferLines(*f.buffer)[0], "onetwo");
  Place(*f.view, CTextPosition(0, 4));
  f.Key(Qt::Key_Backspace);
  EXPECT_EQ(BufferLines(*f.buffer), (Lines{"onetwo", "three", "four", "fivesix"}));
  f.view->SetBackspaceStopsAtLineStart(true);
  Place(*f.view, CTextPosition(0, 3));
  f.Key(Qt::Key_Backspace);
  // With the option set, Backspace at a line start neither joins the lines nor moves the cursor.
  EXPECT_EQ(f.buffer->CountLines(), 4);
  EXPECT_EQ(f.view->GetTextCursor(), CTextPosition(0, 3));
}

TEST(EditViewTabTest, BlockIndentAndUnindent) {
  EditFixture f({"l0", "l1", "line2", "line3", "line4", "line5"});
  f.view->SetSelectionAnchor(CTextPosition(3, 2));
  f.view->SetSelection(CTextPosition(3, 2), CTextPosition(0, 5));
  f.view->SetTextCursor(CTextPosition(0, 5));
  f.Key(Qt::Key_Tab);
  EXPECT_EQ(BufferLines(*f.buffer), (Lines{"l0", "l1", "\tline2", "\tline3", "\tline4", "line5"}));
  CTextPosition s, e;
  f.view->GetSelection(s, e);
  // Indenting widens the selection to whole lines, from column 3 to column 0. The same lines are
  // then selected for the Shift+Tab that follows.
  EXPECT_EQ(s, CTextPosition(0, 2));
  EXPECT_EQ(e, CTextPosition(0, 5));
  f.Key(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(BufferLines(*f.buffer), (Lines{"l0", "l1", "line2", "line3", "line4", "line5"}));
  // The unindent is a step of its own, so undoing it brings the tabs of the indent back.
  Undo(f);
  EXPECT_EQ(BufferLines(*f.buffer)[2], "\tline2");
}

TEST(EditViewTabTest, UnindentCountsSpacesUpToATabStop) {
  EditFixture f({"  \tx", "      y", "z"});
  // The selection ends at column 2, so the second line counts as selected and "z" does not.
  f.view->SetSelection(CTextPosition(0, 0), CTextPosition(1, 2));
  // Qt normally delivers Shift+Tab as Key_Backtab, while the test above sends Key_Tab with Shift.
  // The view has to accept both.
  f.Key(Qt::Key_Backtab, Qt::ShiftModifier);
  // Unindenting removes one tab stop of width 4. Two spaces and the tab after them together fill
  // one stop and go whole, while six spaces lose four.
  EXPECT_EQ(BufferLines(*f.buffer), (Lines{"x", "  y", "z"}));
}

TEST(EditViewTabTest, BackTabMovesToTheTabStopBeforeAndOverwriteTabWalks) {
  EditFixture f({"abcdefghij", "abcdefg"});
  struct Case {
    int from;
    // From a tab stop the cursor goes to the one before, 8 to 4; from between two stops it goes
    // back to the nearer one, 6 to 4. Column 0 stays.
    int to;
  } cases[] = {{8, 4}, {6, 4}, {3, 0}, {0, 0}};
  for (const Case& c : cases) {
    f.view->SetTextCursor(CTextPosition(c.from, 0));
    f.view->SetSelectionAnchor(CTextPosition(c.from, 0));
    f.view->SetSelection(CTextPosition(c.from, 0), CTextPosition(c.from, 0));
    f.Key(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(f.view->GetTextCursor(), CTextPosition(c.to, 0)) << c.from;
  }
  EXPECT_EQ(BufferLines(*f.buffer)[0], "abcdefghij");
  f.view->SetTextCursor(CTextPosition(2, 1));
  f.Key(Qt::Key_Insert);
  // In overwrite mode Tab moves on to the next stop, from 2 to 4, and leaves the text alone.
  f.Key(Qt::Key_Tab);
  EXPECT_EQ(f.view->GetTextCursor(), CTextPosition(4, 1));
  EXPECT_EQ(BufferLines(*f.buffer)[1], "abcdefg");
  f.Key(Qt::Key_Insert);
  // Back in insert mode the same key inserts a tab character at column 4.
  f.Key(Qt::Key_Tab);
  EXPECT_EQ(BufferLines(*f.buffer)[1], "abcd\tefg");
}

TEST(EditViewTest, ReadOnlyBufferTakesNoEdit) {
  EditFixture f({"fixed", "text"});
  f.buffer->ChangeReadOnly(true);
  // There has to be something on the clipboard, or the paste would change nothing in a writable
  // buffer either.
  QApplication::clipboard()->setText(QStringLiteral("paste"));
  f.view->SetTextCursor(CTextPosition(2, 0));
  QTest::keyClicks(f.view.get(), "xy");
  for (int key : {int(Qt::Key_Return), int(Qt::Key_Delete), int(Qt::Key_Backspace), int(Qt::Key_Tab)}) f.Key(key);
  f.Key(Qt::Key_V, Qt::ControlModifier);
  // Cut needs a selection for its refusal to mean anything.
  f.view->SelectAll();
  f.Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(BufferLines(*f.buffer), (Lines{"fixed", "text"}));
  CCmdUI read(ID_EDIT_INDICATOR_READ);
  f.view->OnUpdateCommand(read);
  // The read-only indicator shows the state by being enabled.
  EXPECT_TRUE(read.m_bEnabled);
}

TEST(EditViewClipboardTest, CutAndPasteWithBothLineEnds) {
  EditFixture f({"alpha beta", "gamma"});
  f.view->SetSelectionAnchor(CTextPosition(0, 0));
  f.view->SetSelection(CTextPosition(0, 0), CTextPosition(6, 0));
  f.Key(Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alpha "));
  EXPECT_EQ(BufferLines(*f.buffer), (Lines{"beta", "gamma"}));
  // Both LF and CR LF must break the line. The first paste turns "gamma" into "gammax" and "y",
  // the second continues after y with "yp" and "q".
  for (const char* text : {"x\ny", "p\r\nq"}) {
    QApplication::clipboard()->setText(QString::fromLatin1(text));
    f.Key(Qt::Key_End, Qt::ControlModifier);
    f.Key(Qt::Key_V, Qt::ControlModifier);
  }
  EXPECT_EQ(BufferLines(*f.buffer), (Lines{"beta", "gammax", "yp", "q"}));
  EXPECT_EQ(f.view->GetTextCursor(), CTextPosition(1, 3));
  // Each paste is one undo step, although it spans two lines.
  Undo(f);
  EXPECT_EQ(BufferLines(*f.buffer), (Lines{"beta", "gammax", "y"}));
}

namespace {

// Plays enter, move and drop on the viewport in the order of a real drag. With drop false it stops
// while the pointer still hovers. sendEvent returns after the event is handled, so the data can
// live on the stack.
void SendDrop(CColorEditView& view, const QString& text, QPoint at, Qt::KeyboardModifiers mods,
              bool drop = true) {
  QMimeData data;
  data.setText(text);
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
  QApplication::sendEvent(view.viewport(), &enter);
  QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
  QApplication::sendEvent(view.viewport(), &move);
  if (drop) {
    QDropEvent dropEvent(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
    QApplication::sendEvent(view.viewport(), &dropEvent);
  }
}

}  // namespace

TEST(EditViewDropTest, CopyMoveAndDropInsideTheOwnSelection) {
  EditFixture f({"one two three"});
  // A drop from elsewhere inserts at the point and selects what came in.
  SendDrop(*f.view, QStringLiteral("X\nY"), PointOf(*f.view, CTextPosition(3, 0)), Qt::ControlModifier);
  EXPECT_EQ(BufferLines(*f.buffer), (Lines{"oneX", "Y two three"}));
  EXPECT_FALSE(f.view->IsDropMarkVisible());
  CTextPosition s, e;
  f.view->GetSelection(s, e);
  EXPECT_EQ(s, CTextPosition(3, 0));
  EXPECT_EQ(e, CTextPosition(1, 1));
  // The two-line drop is a single undo step.
  Undo(f);
  EXPECT_EQ(BufferLines(*f.buffer), Lines{"one two three"});

  // A move within the view: the drag loop seam plays the drop on the view itself.
  f.view->SetSelectionAnchor(CTextPosition(4, 0));
  f.view->SetSelection(CTextPosition(4, 0), CTextPosition(8, 0));  // "two "
  // The end of the 13-character line. The loop below captures target and mods by reference, so
  // later steps change them without setting the loop again.
  CTextPosition target(13, 0);
  Qt::KeyboardModifiers mods = Qt::NoModifier;
  // Takes the place of the blocking system drag. The effect it returns tells the view what became
  // of the text: after a move the original has to be removed, after a copy it stays.
  f.view->SetDragLoop([&](QMimeData* data, uint32_t effects) {
    EXPECT_EQ(effects, uint32_t(DROPEFFECT_COPY | DROPEFFECT_MOVE));
    SendDrop(*f.view, data->text(), PointOf(*f.view, target), mods);
    return uint32_t((mods & Qt::ControlModifier) ? DROPEFFECT_COPY : DROPEFFECT_MOVE);
  });
  auto drag = [&] {
    // The press must fall inside the selection, which here begins at column 4, to start a drag
    // instead of a new selection.
    const QPoint inside = PointOf(*f.view, CTextPosition(5, 0));
    QTest::mousePress(f.port(), Qt::LeftButton, {}, inside);
    // Moving 20 pixels with the button down is what turns the press into a drag.
    QTest::mouseMove(f.port(), inside + QPoint(20, 0));
    QTest::mouseRelease(f.port(), Qt::LeftButton, {}, inside + QPoint(20, 0));
  };
  drag();
  EXPECT_EQ(BufferLines(*f.buffer), Lines{"one threetwo "});
  // Ctrl copies.
  f.view->SetSelectionAnchor(CTextPosition(0, 0));
  f.view->SetSelection(CTextPosition(0, 0), CTextPosition(3, 0));
  // The move kept the length at 13, so this is the end of the line again.
  target = CTextPosition(13, 0);
  mods = Qt::ControlModifier;
  // The drag helper presses at column 5, outside this selection of columns 0 to 3, so the mouse
  // steps are written out with column 1.
  const QPoint inside = PointOf(*f.view, CTextPosition(1, 0));
  QTest::mousePress(f.port(), Qt::LeftButton, {}, inside);
  QTest::mouseMove(f.port(), inside + QPoint(20, 0));
  QTest::mouseRelease(f.port(), Qt::LeftButton, {}, inside + QPoint(20, 0));
  EXPECT_EQ(BufferLines(*f.buffer), Lines{"one threetwo one"});
  // A drop inside the dragging view's own selection changes nothing.
  f.view->SetSelectionAnchor(CTextPosition(4, 0));
  f.view->SetSelection(CTextPosition(4, 0), CTextPosition(9, 0));
  target = CTextPosition(6, 0);
  mods = Qt::NoModifier;
  f.view->SetDragLoop([&](QMimeData* data, uint32_t) {
    SendDrop(*f.view, data->text(), PointOf(*f.view, target), mods);
    // Reporting no effect keeps the view from removing the dragged text.
    return uint32_t(DROPEFFECT_NONE);
  });
  drag();
  EXPECT_EQ(BufferLines(*f.buffer), Lines{"one threetwo one"});
}

TEST(EditViewDropTest, GrabShowsTheDropMarkAndLeaveHidesIt) {
  EditFixture f({"drop here", "second"});
  const QPoint at = PointOf(*f.view, CTextPosition(5, 1));
  // No drop is sent, so the mark is still up when the image is taken.
  SendDrop(*f.view, QStringLiteral("text"), at, Qt::NoModifier, false);
  EXPECT_TRUE(f.view->IsDropMarkVisible());
  EXPECT_EQ(f.view->GetDropPosition(), CTextPosition(5, 1));
  const QImage image = f.Grab();
  const QPoint mark = f.view->TextPosToPoint(CTextPosition(5, 1));
  // The mark is looked for in a strip two pixels wide, beginning at the character's left edge and
  // one line high.
  EXPECT_TRUE(HasColor(image, QRect(mark.x(), mark.y(), 2, f.view->GetLineHeight()), RGB(160, 160, 164)));  // Qt::gray
  QDragLeaveEvent leave;
  QApplication::sendEvent(f.port(), &leave);
  EXPECT_FALSE(f.view->IsDropMarkVisible());
  EXPECT_EQ(BufferLines(*f.buffer), (Lines{"drop here", "second"}));
}

TEST(EditViewDropTest, DraggingNearTheBorderScrolls) {
  EditFixture f(Lines(100, "line"));
  f.view->ScrollToLine(50, true, true);
  // Two pixels from the top scrolls up by one line for each call, and two pixels from the bottom
  // scrolls down by one.
  f.view->ScrollWhileDragging(QPoint(100, 2));
  EXPECT_EQ(f.view->GetTopLine(), 49);
  f.view->ScrollWhileDragging(QPoint(100, f.port()->height() - 2));
  EXPECT_EQ(f.view->GetTopLine(), 50);
  // A point away from both borders must not scroll.
  f.view->ScrollWhileDragging(QPoint(100, 100));
  EXPECT_EQ(f.view->GetTopLine(), 50);
}
