// Lines, flags, text changes and notifications of the text buffer.
#include <gtest/gtest.h>

#include "EditorTestSupport.h"

namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

// The view is attached before StartEmpty so that its notification can be checked: a single reset
// without a context and with line -1, as no particular line is meant.
TEST(TextBufferLines, StartEmptyGivesOneEmptyLineAndResetsViews) {
  TestBuffer buffer;
  RecordingView view;
  buffer.AttachView(&view);
  ASSERT_TRUE(buffer.StartEmpty(LINE_END_LF));
  EXPECT_EQ(buffer.CountLines(), 1);
  EXPECT_EQ(buffer.LineLength(0), 0);
  // Capacity counts the storage of a line and not its text, so even an empty line has 16
  // characters of it.
  EXPECT_EQ(buffer.LineCapacity(0), 16);
  EXPECT_EQ(buffer.GetLineFlagWord(0), 0u);
  EXPECT_EQ(buffer.GetLineEndStyle(), LINE_END_LF);
  EXPECT_FALSE(buffer.IsReadOnly());
  EXPECT_FALSE(buffer.IsModified());
  EXPECT_EQ(buffer.GetUndoLimit(), 1024);
  ASSERT_EQ(view.notifications.size(), 1u);
  EXPECT_EQ(view.notifications[0].hints, uint32_t{HINT_RESET});
  EXPECT_EQ(view.notifications[0].line, -1);
  EXPECT_FALSE(view.notifications[0].hasContext);
  // The view is declared after the buffer and so is destroyed before it; detaching first keeps the
  // buffer from holding a pointer to a dead view.
  buffer.DetachView(&view);
}

// A new line gets the next multiple of 16 strictly above its length: 0 and 15 characters give 16,
// while 16 characters give 32. Appending follows a looser rule, so two lines of equal length can
// differ in capacity.
TEST(TextBufferLines, CapacityRuleForPutAndAppend) {
  TestBuffer buffer;
  ASSERT_TRUE(buffer.StartEmpty());
  buffer.PutLine("0123456789abcde");           // 15 characters
  buffer.PutLine("0123456789abcdef");          // 16
  buffer.PutLine(nullptr);                     // empty
  buffer.PutLine("xy\0z", 4);                  // explicit length keeps the NUL
  buffer.PutLine("first", -1, 0);              // inserted before line 0
  // The empty string at index 1 is the line that StartEmpty made. The last PutLine pushed it down
  // from 0, which is why the 15-character line is checked at index 2 below.
  EXPECT_EQ(LinesOf(buffer), (Lines{"first", "", "0123456789abcde", "0123456789abcdef", "",
                                    "xy\0z"s}));
  EXPECT_EQ(buffer.LineCapacity(2), 16);
  EXPECT_EQ(buffer.LineCapacity(3), 32);
  EXPECT_EQ(buffer.LineCapacity(4), 16);

  // Appending reallocates only when the new length passes the capacity.
  buffer.AppendToLine(2, "x");  // 16 characters fit the 16 of storage
  EXPECT_EQ(buffer.LineCapacity(2), 16);
  buffer.AppendToLine(2, "y");  // 17
  EXPECT_EQ(buffer.LineCapacity(2), 32);
  // A count of 0 and a null text both leave the line as it is, and the 17 characters checked next
  // prove it.
  buffer.AppendToLine(2, "ignored", 0);
  buffer.AppendToLine(2, nullptr);
  EXPECT_EQ(buffer.LineView(2), "0123456789abcdexy");
  // The explicit count is needed here, because a length taken from the terminator would be 0 for
  // this text.
  buffer.AppendToLine(5, "\0\0", 2);
  EXPECT_EQ(buffer.LineView(5), "xy\0z\0\0"s);
}

// Each case: the context, a position before the change, where it must be after it.
struct ContextCase {
  // True runs the case through an insertion context, false through a deletion context.
  bool insert;
  // Positions are written (character, line). For a deletion, start and end bound the removed
  // range; for an insertion, start is the insertion point and end is where the inserted text
  // stops.
  CTextPosition start, end, before, after;
};

TEST(TextBufferContexts, PointsMoveAcrossChanges) {
  const ContextCase cases[] = {
      // Deleting (2, 1) to (5, 3).
      {false, {2, 1}, {5, 3}, {7, 3}, {4, 1}},  // end line after the end: joins start line
      {false, {2, 1}, {5, 3}, {3, 1}, {2, 1}},  // start line after the start: start
      {false, {2, 1}, {5, 3}, {1, 4}, {1, 2}},  // a later line moves up
      {false, {2, 1}, {5, 3}, {0, 2}, {2, 1}},  // inside the range: start
      {false, {2, 1}, {5, 3}, {1, 1}, {1, 1}},  // before the start: stays
      {false, {2, 1}, {5, 3}, {5, 3}, {2, 1}},  // exactly the end
      {false, {2, 1}, {5, 3}, {4, 3}, {2, 1}},  // end line before the end: inside
      {false, {2, 1}, {5, 3}, {9, 0}, {9, 0}},  // an earlier line
      {false, {1, 2}, {4, 2}, {6, 2}, {3, 2}},  // within one line
      // Inserting at (3, 1), ending at (2, 2).
      {true, {3, 1}, {2, 2}, {3, 1}, {3, 1}},
      {true, {3, 1}, {2, 2}, {5, 1}, {4, 2}},
      {true, {3, 1}, {2, 2}, {0, 6}, {0, 7}},
      {true, {3, 1}, {2, 2}, {2, 1}, {2, 1}},
      {true, {3, 1}, {2, 2}, {8, 0}, {8, 0}},
      {true, {3, 1}, {6, 1}, {4, 1}, {7, 1}},  // within one line
  };
  for (const ContextCase& c : cases) {
    // AdjustPoint changes its argument in place, so a copy is passed and the starting position
    // remains for the failure message.
    CTextPosition point = c.before;
    if (c.insert) {
      CColorTextBuffer::CInsertContext(c.start, c.end).AdjustPoint(point);
    } else {
      CColorTextBuffer::CDeleteContext(c.start, c.end).AdjustPoint(point);
    }
    EXPECT_EQ(point, c.after) << (c.insert ? "insert" : "delete") << " (" << c.start.x << ","
                              << c.start.y << ")-(" << c.end.x << "," << c.end.y << ") point ("
                              << c.before.x << "," << c.before.y << ") gave (" << point.x << ","
                              << point.y << ")";
  }
}

// Inserting at character 1 of "xyz" cuts it into "x" and "yz". The first piece of the text joins
// "x" and the last one joins "yz", and the reported end lies between the last piece and "yz".
TEST(TextBufferEdits, InsertSplitsAtCrLfAndKeepsFlagsOnTheFirstPart) {
  TestBuffer buffer;
  FillBuffer(buffer, {"xyz"});
  buffer.ChangeLineFlag(0, LINE_BREAK_POINT, true);
  RecordingView view;
  view.tracked = {{2, 0}, {1, 0}};
  buffer.AttachView(&view);

  int endLine = -1;
  int endChar = -1;
  // The edit calls take the line first and the character second, the reverse of CTextPosition, so
  // 0, 1 here is the position written {1, 0} above.
  ASSERT_TRUE(buffer.InsertTextNoUndo(&view, 0, 1, "a\r\nb", endLine, endChar));
  EXPECT_EQ(LinesOf(buffer), (Lines{"xa", "byz"}));
  EXPECT_EQ(endLine, 1);
  EXPECT_EQ(endChar, 1);
  EXPECT_EQ(buffer.GetLineFlagWord(0), uint32_t{LINE_BREAK_POINT});
  EXPECT_EQ(buffer.GetLineFlagWord(1), 0u);
  ASSERT_EQ(view.notifications.size(), 1u);
  EXPECT_EQ(view.notifications[0].source, &view);
  EXPECT_TRUE(view.notifications[0].hasContext);
  // A change in the number of lines replaces the one-line hint, and the line passed along is the
  // first one affected.
  EXPECT_EQ(view.notifications[0].hints, uint32_t{HINT_WIDTH_CHANGED | HINT_LINES_CHANGED});
  EXPECT_EQ(view.notifications[0].line, 0);
  // The view's stored positions went along: (2, 0) after the insertion point moved behind
  // the inserted text, (1, 0) at the insertion point stayed.
  EXPECT_EQ(view.tracked[0], CTextPosition(2, 1));
  EXPECT_EQ(view.tracked[1], CTextPosition(1, 0));
  EXPECT_TRUE(buffer.IsModified());

  // An LF alone is a character: one line grows, one-line hint.
  view.notifications.clear();
  // Three characters go in at the start of "byz", so the end is character 3 of the same line.
  ASSERT_TRUE(buffer.InsertTextNoUndo(nullptr, 1, 0, "a\nb", endLine, endChar));
  EXPECT_EQ(LinesOf(buffer), (Lines{"xa", "a\nbbyz"}));
  EXPECT_EQ(endLine, 1);
  EXPECT_EQ(endChar, 3);
  ASSERT_EQ(view.notifications.size(), 1u);
  EXPECT_EQ(view.notifications[0].hints, uint32_t{HINT_ONE_LINE | HINT_WIDTH_CHANGED});
  EXPECT_EQ(view.notifications[0].source, nullptr);

  // A string view carries NUL bytes into the line; several line breaks make new lines.
  ASSERT_TRUE(buffer.InsertTextNoUndo(nullptr, 0, 2, "\0\r\n\r\nq"s, endLine, endChar));
  EXPECT_EQ(LinesOf(buffer), (Lines{"xa\0"s, "", "q", "a\nbbyz"}));
  EXPECT_EQ(endLine, 2);
  EXPECT_EQ(endChar, 1);
  buffer.DetachView(&view);
}

TEST(TextBufferEdits, LoneCarriageReturnBreaksTheLineAndIsReported) {
  TestBuffer buffer;
  FillBuffer(buffer, {"ab"});
  AssertCounter asserts;
  int endLine = 0;
  int endChar = 0;
  ASSERT_TRUE(buffer.InsertTextNoUndo(nullptr, 0, 1, "1\r2\r", endLine, endChar));
  EXPECT_EQ(LinesOf(buffer), (Lines{"a1", "2", "b"}));
  EXPECT_EQ(endLine, 2);
  EXPECT_EQ(endChar, 0);
  // One report for each CR without an LF; the edit itself still succeeds.
  EXPECT_EQ(asserts.count(), AssertCounter::Expected(2));
}

TEST(TextBufferEdits, DeleteJoinsLinesAndDropsTheFlagsOfRemovedLines) {
  TestBuffer buffer;
  FillBuffer(buffer, {"l0", "line1", "line2", "line3", "end"});
  buffer.ChangeLineFlag(2, LINE_BOOKMARK_1, true);
  buffer.ChangeLineFlag(3, LINE_BREAK_POINT, true);
  buffer.ChangeLineFlag(3, LINE_NAMELESS_MARK, true, false);
  RecordingView view;
  view.tracked = {{4, 3}, {1, 4}};
  buffer.AttachView(&view);

  // From the end of line 2 to the start of line 3.
  ASSERT_TRUE(buffer.DeleteTextNoUndo(nullptr, 2, 5, 3, 0));
  EXPECT_EQ(LinesOf(buffer), (Lines{"l0", "line1", "line2line3", "end"}));
  EXPECT_EQ(buffer.GetLineFlagWord(2), uint32_t{LINE_BOOKMARK_1});
  EXPECT_EQ(buffer.FirstLineWithFlag(LINE_BREAK_POINT | LINE_NAMELESS_MARK), -1);
  ASSERT_EQ(view.notifications.size(), 1u);
  EXPECT_EQ(view.notifications[0].hints, uint32_t{HINT_WIDTH_CHANGED | HINT_LINES_CHANGED});
  EXPECT_EQ(view.notifications[0].line, 2);
  EXPECT_EQ(view.tracked[0], CTextPosition(9, 2));
  EXPECT_EQ(view.tracked[1], CTextPosition(1, 3));

  // Within one line.
  view.notifications.clear();
  // The end character is not deleted: removing 1 up to 9 from the ten characters of "line2line3"
  // leaves "l" and the final "3".
  ASSERT_TRUE(buffer.DeleteTextNoUndo(&view, 2, 1, 2, 9));
  EXPECT_EQ(buffer.LineView(2), "l3");
  ASSERT_EQ(view.notifications.size(), 1u);
  EXPECT_EQ(view.notifications[0].hints, uint32_t{HINT_ONE_LINE | HINT_WIDTH_CHANGED});
  EXPECT_EQ(view.notifications[0].source, &view);

  // Across three lines, keeping a NUL of the last line's rest.
  buffer.AppendToLine(3, "\0!", 2);
  // The range starts after "li" and ends after "end", so only the NUL and "!" of the last line are
  // joined on, and the line between them disappears.
  ASSERT_TRUE(buffer.DeleteTextNoUndo(nullptr, 1, 2, 3, 3));
  EXPECT_EQ(LinesOf(buffer), (Lines{"l0", "li\0!"s}));
  buffer.DetachView(&view);
}

// A refusal is complete: the four edit calls return false, and the text, the modified state, the
// undo records and the views stay untouched.
TEST(TextBufferEdits, ReadOnlyBufferRefusesChangesAndNotifiesNobody) {
  TestBuffer buffer;
  FillBuffer(buffer, {"abc", "def"});
  buffer.ChangeReadOnly(true);
  RecordingView view;
  buffer.AttachView(&view);
  int endLine = 0;
  int endChar = 0;
  EXPECT_FALSE(buffer.InsertTextNoUndo(nullptr, 0, 0, "x", endLine, endChar));
  EXPECT_FALSE(buffer.DeleteTextNoUndo(nullptr, 0, 0, 1, 1));
  EXPECT_FALSE(buffer.InsertTextUndoable(nullptr, 0, 0, "x", endLine, endChar, EA_TYPING));
  EXPECT_FALSE(buffer.DeleteTextUndoable(nullptr, 0, 0, 0, 1, EA_DELETE));
  EXPECT_EQ(LinesOf(buffer), (Lines{"abc", "def"}));
  EXPECT_TRUE(view.notifications.empty());
  EXPECT_FALSE(buffer.IsModified());
  EXPECT_EQ(buffer.GetUndoRecordCount(), 0);
  buffer.DetachView(&view);
}

// The separator goes between lines and not after the last one, and it is CR LF when none is given.
// The output string is replaced on each call, not appended to.
TEST(TextBufferText, CopyRangeJoinsWithTheSeparator) {
  TestBuffer buffer;
  FillBuffer(buffer, {"first", "mid\0dle"s, "last"});
  std::string text;
  ASSERT_TRUE(buffer.CopyRange(0, 2, 2, 3, text, "|"));
  EXPECT_EQ(text, "rst|mid\0dle|las"s);
  ASSERT_TRUE(buffer.CopyRange(0, 2, 2, 3, text));
  EXPECT_EQ(text, "rst\r\nmid\0dle\r\nlas"s);
  // From the end of one line to the start of the next there are no characters of either, so the
  // result is the separator alone.
  ASSERT_TRUE(buffer.CopyRange(0, 5, 1, 0, text, "<>"));
  EXPECT_EQ(text, "<>");
  // Within one line the end character is again left out: 1 up to 5 of "mid\0dle" gives four
  // characters, one of them the NUL.
  ASSERT_TRUE(buffer.CopyRange(1, 1, 1, 5, text));
  EXPECT_EQ(text, "id\0d"s);
}

// SingleBitIndex gives an index only when exactly one bit is set. Zero and words with several
// bits, such as 3 or 0x10001, give -1, while 0x200 gives 9.
TEST(TextBufferFlags, BitHelpers) {
  const std::pair<uint32_t, int> cases[] = {
      {0u, -1}, {1u, 0}, {0x200u, 9}, {0x80000000u, 31}, {3u, -1}, {0x10001u, -1},
      {LINE_EXTRA_MARK, 20},
  };
  for (auto [word, index] : cases) EXPECT_EQ(CColorTextBuffer::SingleBitIndex(word), index) << word;
  // Bookmark n is bit n, so the ten bookmarks take up bits 0 to 9 of the flag word.
  for (int n = 0; n < 10; ++n) EXPECT_EQ(LineBookmarkFlag(n), uint32_t{1} << n);

  TestBuffer buffer;
  FillBuffer(buffer, {"a", "b", "c", "d"});
  buffer.ChangeLineFlag(2, LINE_ERROR_MARK, true);
  buffer.ChangeLineFlag(3, LINE_BOOKMARK_4, true);
  EXPECT_EQ(buffer.FirstLineWithFlag(LINE_ERROR_MARK | LINE_BOOKMARK_4), 2);
  EXPECT_EQ(buffer.FirstLineWithFlag(LINE_BOOKMARK_4), 3);
  EXPECT_EQ(buffer.FirstLineWithFlag(LINE_EXEC_POINT), -1);
  EXPECT_EQ(buffer.LineOfSingleFlag(LINE_BOOKMARK_4), 3);
  EXPECT_EQ(buffer.LineOfSingleFlag(LINE_EXEC_POINT), -1);
  AssertCounter asserts;
  // LineOfSingleFlag takes one bit only. A mask of two gives -1, the same value as for a flag that
  // no line has, and the assertion is what tells the two apart.
  EXPECT_EQ(buffer.LineOfSingleFlag(LINE_ERROR_MARK | LINE_BOOKMARK_4), -1);
  EXPECT_EQ(asserts.count(), AssertCounter::Expected(1));
}

// ChangeLineFlag sets a flag as unique unless told otherwise: the first line that already has it
// loses it, and the view is told about that line before the newly marked one.
TEST(TextBufferFlags, UniqueSetClearsTheFirstCarrierAndNotifiesBothLines) {
  TestBuffer buffer;
  FillBuffer(buffer, Lines(10, "x"));
  RecordingView view;
  buffer.AttachView(&view);

  buffer.ChangeLineFlag(3, LINE_BREAK_POINT, true);
  // No line had the flag yet, so only the marked line is notified.
  ASSERT_EQ(view.notifications.size(), 1u);
  view.notifications.clear();
  buffer.ChangeLineFlag(7, LINE_BREAK_POINT, true);
  EXPECT_EQ(buffer.GetLineFlagWord(3), 0u);
  EXPECT_EQ(buffer.GetLineFlagWord(7), uint32_t{LINE_BREAK_POINT});
  ASSERT_EQ(view.notifications.size(), 2u);
  EXPECT_EQ(view.notifications[0].line, 3);
  EXPECT_EQ(view.notifications[1].line, 7);
  for (const Notification& n : view.notifications) {
    EXPECT_EQ(n.hints, uint32_t{HINT_ONE_LINE | HINT_FLAGS_ONLY});
    EXPECT_EQ(n.source, nullptr);
    EXPECT_FALSE(n.hasContext);
  }

  // Setting a bit the line already has, and clearing one it lacks, notify nobody.
  view.notifications.clear();
  buffer.ChangeLineFlag(7, LINE_BREAK_POINT, true);
  buffer.ChangeLineFlag(5, LINE_BREAK_POINT, false, false);
  EXPECT_TRUE(view.notifications.empty());

  // Without the unique rule any number of lines carry a bit; a unique set afterwards
  // takes it from the first carrier only.
  buffer.ChangeLineFlag(1, LINE_NAMELESS_MARK, true, false);
  buffer.ChangeLineFlag(4, LINE_NAMELESS_MARK, true, false);
  view.notifications.clear();
  buffer.ChangeLineFlag(8, LINE_NAMELESS_MARK, true, true);
  EXPECT_EQ(view.notifications.size(), 2u);
  EXPECT_EQ(buffer.GetLineFlagWord(1), 0u);
  EXPECT_EQ(buffer.GetLineFlagWord(4), uint32_t{LINE_NAMELESS_MARK});
  EXPECT_EQ(buffer.GetLineFlagWord(8), uint32_t{LINE_NAMELESS_MARK});

  // Line -1 clears the first carrier (the run-on command's way of dropping the mark).
  buffer.ChangeLineFlag(6, LINE_EXEC_POINT, true);
  view.notifications.clear();
  buffer.ChangeLineFlag(-1, LINE_EXEC_POINT, false);
  EXPECT_EQ(buffer.FirstLineWithFlag(LINE_EXEC_POINT), -1);
  EXPECT_EQ(view.notifications.size(), 1u);
  buffer.ChangeLineFlag(-1, LINE_EXEC_POINT, false);  // no carrier: nothing
  EXPECT_EQ(view.notifications.size(), 1u);

  // A word of two bits, 0, setting with line -1, or a line out of range changes nothing.
  {
    // The five calls give five reports. With ten lines, 10 is the first index out of range, and -5
    // is refused even for a clear because only -1 has the special meaning.
    AssertCounter asserts;
    view.notifications.clear();
    buffer.ChangeLineFlag(2, LINE_BOOKMARK_1 | LINE_BOOKMARK_2, true);
    buffer.ChangeLineFlag(2, 0, true);
    buffer.ChangeLineFlag(-1, LINE_ERROR_MARK, true);
    buffer.ChangeLineFlag(10, LINE_ERROR_MARK, true);
    buffer.ChangeLineFlag(-5, LINE_ERROR_MARK, false);
    EXPECT_TRUE(view.notifications.empty());
    EXPECT_EQ(buffer.FirstLineWithFlag(LINE_BOOKMARK_1 | LINE_BOOKMARK_2 | LINE_ERROR_MARK), -1);
    EXPECT_EQ(asserts.count(), AssertCounter::Expected(5));
  }
  buffer.DetachView(&view);
}

// Both searches go once around the buffer and visit the starting line last. That is why a lone
// mark is found again from its own line, and why a buffer without marks gives -1 instead of
// searching on.
TEST(TextBufferFlags, NextAndPreviousMarkedLineWrapAround) {
  TestBuffer buffer;
  FillBuffer(buffer, Lines(6, ""));
  EXPECT_EQ(buffer.NextMarkedLine(2), -1);
  EXPECT_EQ(buffer.PreviousMarkedLine(2), -1);
  buffer.ChangeLineFlag(1, LINE_NAMELESS_MARK, true, false);
  buffer.ChangeLineFlag(4, LINE_NAMELESS_MARK, true, false);
  buffer.ChangeLineFlag(5, LINE_BOOKMARK_3, true);  // other marks are not visited
  struct Case {
    int from, next, previous;
  };
  const Case cases[] = {
      {0, 1, 4},  // unmarked line 0: next is 1; previous wraps to 4
      {1, 4, 4},  // from a marked line the search starts beside it
      {2, 4, 1}, {4, 1, 1},  // from marked 4: next wraps to 1
      {5, 1, 4},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(buffer.NextMarkedLine(c.from), c.next) << c.from;
    EXPECT_EQ(buffer.PreviousMarkedLine(c.from), c.previous) << c.from;
  }
  // The only mark is found again from itself after the wrap.
  buffer.ChangeLineFlag(1, LINE_NAMELESS_MARK, false, false);
  EXPECT_EQ(buffer.NextMarkedLine(4), 4);
  EXPECT_EQ(buffer.PreviousMarkedLine(4), 4);
}

// Wrong arguments are reported through assertions and answered with a harmless result. The test
// keeps a running total of the reports it expects and compares it once near the end, so a call
// added here must also be added to that total.
TEST(TextBufferMisuse, OutOfRangeCallsChangeNothingAndReturnFailure) {
  TestBuffer buffer;
  AssertCounter asserts;
  int reported = 0;
  // An uninitialised buffer.
  int endLine = 0;
  int endChar = 0;
  EXPECT_FALSE(buffer.InsertTextNoUndo(nullptr, 0, 0, "x", endLine, endChar));
  EXPECT_EQ(buffer.CountLines(), 0);
  // Asking an uninitialised buffer for its line count is reported too, which makes two reports
  // with the refused insertion.
  reported += 2;
  std::string text = "kept?";
  EXPECT_FALSE(buffer.CopyRange(0, 0, 0, 1, text));
  // A failed copy empties the output string, so callers cannot mistake old content for the result.
  EXPECT_EQ(text, "");
  ++reported;

  FillBuffer(buffer, {"abc", "de"});
  RecordingView view;
  buffer.AttachView(&view);
  EXPECT_FALSE(buffer.StartEmpty());                                 // already initialised
  EXPECT_FALSE(buffer.InsertTextNoUndo(nullptr, 2, 0, "x", endLine, endChar));  // no line 2
  EXPECT_FALSE(buffer.InsertTextNoUndo(nullptr, 1, 3, "x", endLine, endChar));  // past end
  EXPECT_FALSE(buffer.InsertTextNoUndo(nullptr, -1, 0, "x", endLine, endChar));
  EXPECT_FALSE(buffer.DeleteTextNoUndo(nullptr, 1, 1, 1, 1));        // empty range
  EXPECT_FALSE(buffer.DeleteTextNoUndo(nullptr, 1, 1, 0, 2));        // reversed
  EXPECT_FALSE(buffer.DeleteTextNoUndo(nullptr, 0, 0, 5, 0));        // end out of range
  EXPECT_FALSE(buffer.DeleteTextUndoable(nullptr, 0, 4, 1, 0, EA_DELETE));
  EXPECT_FALSE(buffer.InsertTextUndoable(nullptr, 3, 0, "x", endLine, endChar, EA_TYPING));
  EXPECT_FALSE(buffer.CopyRange(0, 1, 0, 1, text));                  // empty
  EXPECT_FALSE(buffer.CopyRange(0, 1, 1, 1, text, ""));              // empty separator
  // The getters fall back to neutral values: length 0, a null text, no flags and line -1.
  EXPECT_EQ(buffer.LineLength(2), 0);
  EXPECT_EQ(buffer.LineText(-1), nullptr);
  EXPECT_EQ(buffer.GetLineFlagWord(9), 0u);
  EXPECT_EQ(buffer.NextMarkedLine(2), -1);
  EXPECT_EQ(buffer.PreviousMarkedLine(-1), -1);
  buffer.AppendToLine(4, "zz");
  buffer.PutLine("zz", -1, 7);
  buffer.SetLineEndStyle(static_cast<LineEndStyle>(3));
  RecordingView stranger;
  buffer.DetachView(&stranger);                                      // never attached
  // One report for each of the twenty calls since the buffer was filled, from StartEmpty to the
  // detaching of the unknown view.
  reported += 20;
  EXPECT_EQ(asserts.count(), AssertCounter::Expected(reported));
  EXPECT_EQ(LinesOf(buffer), (Lines{"abc", "de"}));
  EXPECT_EQ(buffer.GetLineEndStyle(), LINE_END_CRLF);
  EXPECT_TRUE(view.notifications.empty());
  EXPECT_FALSE(buffer.IsModified());
  EXPECT_EQ(buffer.GetUndoRecordCount(), 0);
  buffer.DetachView(&view);
}

// The view that made an edit is notified like the others, in its turn, and recognises its own edit
// by the source pointer.
TEST(TextBufferViews, EveryViewIsNotifiedInAttachOrder) {
  TestBuffer buffer;
  FillBuffer(buffer, {"abc"});
  std::vector<int> order;
  // Both views write their number into one shared vector, which shows the order across views that
  // their separate notification lists cannot show.
  struct OrderView : RecordingView {
    OrderView(std::vector<int>* o, int id) : order(o), id(id) {}
    void OnBufferUpdate(BufferView* s, CUpdateContext* c, uint32_t h, int l) override {
      order->push_back(id);
      // The base class still records the notification, as the checks of source and line below read
      // it from there.
      RecordingView::OnBufferUpdate(s, c, h, l);
    }
    std::vector<int>* order;
    int id;
  };
  OrderView first(&order, 1);
  OrderView second(&order, 2);
  buffer.AttachView(&first);
  buffer.AttachView(&second);
  int endLine = 0;
  int endChar = 0;
  ASSERT_TRUE(buffer.InsertTextNoUndo(&second, 0, 3, "d", endLine, endChar));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(first.notifications[0].source, &second);
  buffer.DetachView(&first);
  // With the first view detached only 2 is added to the order. The line is left out of the call
  // and arrives as -1.
  buffer.NotifyViews(nullptr, nullptr, HINT_RESET);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 2}));
  EXPECT_EQ(second.notifications.back().line, -1);
  buffer.DetachView(&second);
}

}  // namespace
