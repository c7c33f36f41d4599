// Undo records, groups, redo, the history limit and the modified state.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "EditorTestSupport.h"

namespace {

using Lines = std::vector<std::string>;
using namespace std::string_literals;

// Types one character the way the edit view does: a merging group around each insert.
void Type(CColorTextBuffer& buffer, BufferView* view, CTextPosition& cursor, char c) {
  // The flag is false for a space alone, so a letter continues the group before it and a space
  // begins a new one.
  buffer.OpenUndoGroup(c != ' ');
  int endLine = 0;
  int endChar = 0;
  // InsertTextUndoable takes the line before the character, while CTextPosition takes the
  // character first, which is why y and x swap places here and below.
  ASSERT_TRUE(buffer.InsertTextUndoable(view, cursor.y, cursor.x, std::string(1, c), endLine,
                                        endChar, EA_TYPING));
  cursor = CTextPosition(endChar, endLine);
  // Passing the view makes its AfterEditOperation run as the group closes.
  buffer.CloseUndoGroup(view);
}

// Owns a fresh directory for the length of one test; the file it names does not exist until the
// test writes it.
class SavedFile {
 public:
  SavedFile() {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable string.
    std::string dir = std::filesystem::temp_directory_path() / "hx-undo-XXXXXX";
    m_dir = mkdtemp(dir.data());
    m_path = m_dir + "/saved.orvin";
  }
  // As a destructor this also runs when a failed ASSERT returns early from the test.
  ~SavedFile() { std::filesystem::remove_all(m_dir); }
  const char* path() const { return m_path.c_str(); }

 private:
  std::string m_dir;
  std::string m_path;
};

TEST(Undo, TypedCharactersFormOneGroup) {
  TestBuffer buffer;
  FillBuffer(buffer, {"xy"});
  RecordingView view;
  buffer.AttachView(&view);
  CTextPosition cursor(1, 0);
  for (char c : std::string("abc")) Type(buffer, &view, cursor, c);
  EXPECT_EQ(LinesOf(buffer), (Lines{"xabcy"}));
  // Merging changes which records start a group, not how many there are: each insert keeps its own
  // record.
  ASSERT_EQ(buffer.GetUndoRecordCount(), 3);
  EXPECT_TRUE(buffer.GetUndoRecord(0).IsGroupStart());
  EXPECT_FALSE(buffer.GetUndoRecord(1).IsGroupStart());
  EXPECT_FALSE(buffer.GetUndoRecord(2).IsGroupStart());
  EXPECT_EQ(buffer.GetUndoRecord(1).GetText(), "b");
  // The view heard about each edit step.
  EXPECT_EQ(view.edits, (std::vector<std::pair<int, std::string>>{
                            {EA_TYPING, "a"}, {EA_TYPING, "b"}, {EA_TYPING, "c"}}));
  std::string name;
  buffer.DescribeUndoStep(name);
  EXPECT_EQ(name, "Typing");

  view.notifications.clear();
  CTextPosition position;
  // Undo goes back from record 2 to the nearest group start, record 0, so one call takes out c, b
  // and a and reports the place of the last one undone.
  ASSERT_TRUE(buffer.UndoStep(position));
  EXPECT_EQ(LinesOf(buffer), (Lines{"xy"}));
  EXPECT_EQ(position, CTextPosition(1, 0));  // where a was typed
  EXPECT_FALSE(buffer.HasUndoStep());
  // One notification comes for each undone record. The source is null because UndoStep is not told
  // of any view.
  EXPECT_EQ(view.notifications.size(), 3u);
  for (const Notification& n : view.notifications) EXPECT_EQ(n.source, nullptr);

  ASSERT_TRUE(buffer.HasRedoStep());
  buffer.DescribeRedoStep(name);
  EXPECT_EQ(name, "Typing");
  ASSERT_TRUE(buffer.RedoStep(position));
  EXPECT_EQ(LinesOf(buffer), (Lines{"xabcy"}));
  EXPECT_EQ(position, CTextPosition(4, 0));  // the end of the last record
  EXPECT_FALSE(buffer.HasRedoStep());

  // A space starts a new group, which the next characters join.
  Type(buffer, &view, cursor, ' ');
  // The cursor was still (4, 0) when the space went in, which fits the text again after the redo.
  // The d joins the space's group, so one undo removes both.
  Type(buffer, &view, cursor, 'd');
  ASSERT_TRUE(buffer.UndoStep(position));
  EXPECT_EQ(LinesOf(buffer), (Lines{"xabcy"}));
  EXPECT_EQ(position, CTextPosition(4, 0));
  // The view is declared after the buffer and dies first, so it must be detached while it still
  // exists.
  buffer.DetachView(&view);
}

TEST(Undo, ModifiedFollowsTheSavedPosition) {
  SavedFile file;
  TestBuffer buffer;
  FillBuffer(buffer, {"text"});
  int endLine = 0;
  int endChar = 0;
  // With no group open, an insert forms a group of its own, so each insert in this test is one
  // undo step.
  ASSERT_TRUE(buffer.InsertTextUndoable(nullptr, 0, 4, "!", endLine, endChar, EA_TYPING));
  EXPECT_TRUE(buffer.IsModified());
  ASSERT_TRUE(buffer.WriteBufferToFile(file.path()));
  EXPECT_FALSE(buffer.IsModified());
  EXPECT_EQ(buffer.GetSavedPosition(), 1);

  ASSERT_TRUE(buffer.InsertTextUndoable(nullptr, 0, 0, "?", endLine, endChar, EA_TYPING));
  EXPECT_TRUE(buffer.IsModified());
  CTextPosition position;
  // The undo position runs 2, 1, 0, 1, 2 through the calls below, and the buffer is unmodified
  // just where it equals the saved position 1. Undoing past the save therefore makes it modified
  // again.
  ASSERT_TRUE(buffer.UndoStep(position));
  EXPECT_FALSE(buffer.IsModified());
  ASSERT_TRUE(buffer.UndoStep(position));  // before the saved state
  EXPECT_TRUE(buffer.IsModified());
  ASSERT_TRUE(buffer.RedoStep(position));
  EXPECT_FALSE(buffer.IsModified());
  ASSERT_TRUE(buffer.RedoStep(position));
  EXPECT_TRUE(buffer.IsModified());
}

TEST(Undo, NewEditDiscardsRedoAndASavedStateInIt) {
  SavedFile file;
  TestBuffer buffer;
  FillBuffer(buffer, {""});
  int endLine = 0;
  int endChar = 0;
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(buffer.InsertTextUndoable(nullptr, 0, i, "a", endLine, endChar, EA_TYPING));
  }
  ASSERT_TRUE(buffer.WriteBufferToFile(file.path()));  // saved at position 5
  CTextPosition position;
  ASSERT_TRUE(buffer.UndoStep(position));
  ASSERT_TRUE(buffer.UndoStep(position));
  EXPECT_TRUE(buffer.HasRedoStep());
  // Two undos left the position at 3 of 5. This insert discards the two records ahead and adds
  // one, giving 4. The state saved at position 5 can no longer be reached, hence -1.
  ASSERT_TRUE(buffer.InsertTextUndoable(nullptr, 0, 3, "b", endLine, endChar, EA_TYPING));
  EXPECT_FALSE(buffer.HasRedoStep());
  EXPECT_EQ(buffer.GetUndoRecordCount(), 4);
  EXPECT_EQ(buffer.GetSavedPosition(), -1);
  // Back at position 5 with a text that was never saved: still modified.
  ASSERT_TRUE(buffer.InsertTextUndoable(nullptr, 0, 4, "b", endLine, endChar, EA_TYPING));
  // Stepping away and back arrives at position 5 again, where a saved position left at 5 would
  // wrongly match.
  ASSERT_TRUE(buffer.UndoStep(position));
  ASSERT_TRUE(buffer.RedoStep(position));
  EXPECT_EQ(buffer.GetUndoPosition(), 5);
  EXPECT_TRUE(buffer.IsModified());
  EXPECT_EQ(LinesOf(buffer), (Lines{"aaabb"}));
}

TEST(Undo, ActionNamesAndDescriptions) {
  // The array index is the action code, so the order of these names is part of what is tested.
  const char* names[] = {"Unknown", "Paste",  "Delete Selection", "Cut",
                         "Typing",  "Backspace", "Indent",       "Drag And Drop",
                         "Replace", "Delete", "Auto Indent"};
  TestBuffer buffer;
  for (int code = 0; code <= 10; ++code) {
    std::string text;
    EXPECT_TRUE(buffer.ActionName(code, text));
    EXPECT_EQ(text, names[code]);
  }
  for (int code : {-1, 11, 1000}) {
    // The old content shows that a failed lookup empties the string instead of leaving it alone.
    std::string text = "old";
    EXPECT_FALSE(buffer.ActionName(code, text)) << code;
    EXPECT_EQ(text, "");
  }
  // The ids are not the code plus a fixed base: Typing has code 4 and id 8624, Auto Indent code 10
  // and id 8629. That is why they are looked up in a table.
  EXPECT_EQ(CColorTextBuffer::kActionNameIds[EA_UNKNOWN], 8619);
  EXPECT_EQ(CColorTextBuffer::kActionNameIds[EA_DELETE], 8623);
  EXPECT_EQ(CColorTextBuffer::kActionNameIds[EA_TYPING], 8624);
  EXPECT_EQ(CColorTextBuffer::kActionNameIds[EA_AUTO_INDENT], 8629);

  FillBuffer(buffer, {"abc"});
  buffer.OpenUndoGroup();
  int endLine = 0;
  int endChar = 0;
  ASSERT_TRUE(buffer.DeleteTextUndoable(nullptr, 0, 0, 0, 1, EA_DELETE_SELECTION));
  ASSERT_TRUE(buffer.InsertTextUndoable(nullptr, 0, 0, "pasted", endLine, endChar, EA_PASTE));
  buffer.CloseUndoGroup();
  std::string text;
  buffer.DescribeUndoStep(text);
  EXPECT_EQ(text, "Delete Selection");  // the group's first record names it
  // Without an argument the new group does not merge with the one before, so the description
  // changes to its own action.
  buffer.OpenUndoGroup();
  ASSERT_TRUE(buffer.InsertTextUndoable(nullptr, 0, 0, "x", endLine, endChar, EA_PASTE));
  buffer.CloseUndoGroup();
  buffer.DescribeUndoStep(text);
  EXPECT_EQ(text, "Paste");
  // An action code without a name describes as empty.
  buffer.OpenUndoGroup();
  buffer.RecordUndo(true, {0, 0}, {0, 0}, "", 42);
  buffer.CloseUndoGroup();
  text = "old";
  buffer.DescribeUndoStep(text);
  EXPECT_EQ(text, "");
}

// A view that indents a new line after CR LF, as the edit view's automatic indentation.
class IndentingView : public RecordingView {
 public:
  explicit IndentingView(CColorTextBuffer* buffer) : m_buffer(buffer) {}
  void AfterEditOperation(int action, std::string_view text) override {
    RecordingView::AfterEditOperation(action, text);
    // The spaces inserted below carry another action, so they could not start a further round of
    // indentation here.
    if (action != EA_TYPING || text != "\r\n") return;
    int endLine = 0;
    int endChar = 0;
    // Many records, so that the record array moves while the text is still looked at.
    for (int i = 0; i < 40; ++i) {
      m_buffer->InsertTextUndoable(nullptr, cursor.y, cursor.x, " ", endLine, endChar,
                                   EA_AUTO_INDENT);
      cursor = CTextPosition(endChar, endLine);
    }
    EXPECT_EQ(text, "\r\n");
  }
  // Where the indentation goes. The test must set it after the insert and before the group closes,
  // since the callback runs during the closing.
  CTextPosition cursor;

 private:
  // Not owned; the buffer has to outlive the view.
  CColorTextBuffer* m_buffer;
};

TEST(Undo, RecordsMadeWhileClosingAGroupStartTheirOwnGroup) {
  TestBuffer buffer;
  FillBuffer(buffer, {"ab"});
  IndentingView view(&buffer);
  buffer.AttachView(&view);
  buffer.OpenUndoGroup();
  int endLine = 0;
  int endChar = 0;
  ASSERT_TRUE(buffer.InsertTextUndoable(&view, 0, 1, "\r\n", endLine, endChar, EA_TYPING));
  view.cursor = CTextPosition(endChar, endLine);
  // The callback runs inside this call. Its 40 records must not join the line break's group, yet
  // they share one group among themselves: the first undo below removes all the spaces, the second
  // the break.
  buffer.CloseUndoGroup(&view);
  EXPECT_EQ(LinesOf(buffer), (Lines{"a", std::string(40, ' ') + "b"}));
  std::string name;
  buffer.DescribeUndoStep(name);
  EXPECT_EQ(name, "Auto Indent");
  CTextPosition position;
  ASSERT_TRUE(buffer.UndoStep(position));
  EXPECT_EQ(LinesOf(buffer), (Lines{"a", "b"}));
  ASSERT_TRUE(buffer.UndoStep(position));
  EXPECT_EQ(LinesOf(buffer), (Lines{"ab"}));
  EXPECT_EQ(position, CTextPosition(1, 0));
  buffer.DetachView(&view);
}

TEST(Undo, DeletionsKeepTheirLinePieces) {
  struct Case {
    const char* name;
    Lines lines;
    CTextPosition start, end;
    std::string recorded;  // the record's text: pieces joined with CR LF
  };
  // Positions are (character, line). In the third case the first line itself contains CR LF, so
  // the recorded text alone looks like three lines where there were two; undo has to restore the
  // real pieces, not split the text at each CR LF. The last case has the same trap within a single
  // line. The s suffix keeps the bytes after a NUL, at which a plain literal would end.
  const Case cases[] = {
      {"two lines", {"abc", "def"}, {1, 0}, {2, 1}, "bc\r\nde"},
      {"CR inside lines", {"a\rb", "\rc\r", "d"}, {1, 0}, {1, 2}, "\rb\r\n\rc\r\r\nd"},
      {"CR LF inside a line", {"x\r\ny", "z"}, {0, 0}, {1, 1}, "x\r\ny\r\nz"},
      {"NUL bytes", {"a\0b"s, "\0"s, "c"}, {2, 0}, {1, 2}, "b\r\n\0\r\nc"s},
      {"within a line with CR", {"p\rq\r\n"}, {0, 0}, {5, 0}, "p\rq\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestBuffer buffer;
    FillBuffer(buffer, c.lines);
    Lines before = LinesOf(buffer);
    ASSERT_TRUE(buffer.DeleteTextUndoable(nullptr, c.start.y, c.start.x, c.end.y, c.end.x,
                                          EA_DELETE));
    Lines after = LinesOf(buffer);
    ASSERT_EQ(buffer.GetUndoRecordCount(), 1);
    EXPECT_EQ(buffer.GetUndoRecord(0).GetText(), c.recorded);
    CTextPosition position;
    AssertCounter asserts;  // no consistency check may fire on the way back and forth
    ASSERT_TRUE(buffer.UndoStep(position));
    EXPECT_EQ(LinesOf(buffer), before);
    // Undoing a deletion reports the end of the restored text, and redoing it reports the start,
    // where the text closed up.
    EXPECT_EQ(position, c.end);
    ASSERT_TRUE(buffer.RedoStep(position));
    EXPECT_EQ(LinesOf(buffer), after);
    EXPECT_EQ(position, c.start);
    EXPECT_EQ(asserts.count(), 0);
  }
}

TEST(Undo, HistoryLimitDropsWholeOldestGroups) {
  SavedFile file;
  TestBuffer buffer;
  FillBuffer(buffer, {""});
  int endLine = 0;
  int endChar = 0;
  // Each call appends at column i, so the line length equals the number of edits in effect and can
  // be checked against the undo position.
  auto typeOne = [&](int i) {
    ASSERT_TRUE(buffer.InsertTextUndoable(nullptr, 0, i, "x", endLine, endChar, EA_TYPING));
  };
  // One group of three records first, then single-record groups.
  buffer.OpenUndoGroup();
  for (int i = 0; i < 3; ++i) typeOne(i);
  buffer.CloseUndoGroup();
  for (int i = 3; i < 10; ++i) typeOne(i);
  ASSERT_TRUE(buffer.WriteBufferToFile(file.path()));
  EXPECT_EQ(buffer.GetSavedPosition(), 10);
  for (int i = 10; i < 1026; ++i) typeOne(i);
  // Record 1025 found the history full and removed the first group (3 records) whole;
  // record 1026 then found room.
  EXPECT_EQ(buffer.GetUndoRecordCount(), 1023);
  // The saved position counts from the oldest record held, so dropping three records moves it from
  // 10 to 7.
  EXPECT_EQ(buffer.GetSavedPosition(), 7);
  EXPECT_TRUE(buffer.GetUndoRecord(0).IsGroupStart());
  // Undoing back to the saved state clears the modified flag there.
  CTextPosition position;
  // 1023 records less 1016 undone leaves position 7, the saved one, with 10 of the 1026
  // characters.
  for (int i = 0; i < 1016; ++i) ASSERT_TRUE(buffer.UndoStep(position));
  EXPECT_FALSE(buffer.IsModified());
  EXPECT_EQ(buffer.LineLength(0), 10);
  while (buffer.HasRedoStep()) ASSERT_TRUE(buffer.RedoStep(position));
  EXPECT_TRUE(buffer.IsModified());
  // Each further record drops one: after seven the saved state is the oldest one held,
  // after eight it is gone.
  for (int i = 1026; i < 1034; ++i) typeOne(i);
  // Of these eight records the first fills the history from 1023 to 1024 and the other seven each
  // push one out, taking the saved position from 7 to 0. Zero is still reachable, by undoing
  // everything.
  EXPECT_EQ(buffer.GetUndoRecordCount(), 1024);
  EXPECT_EQ(buffer.GetSavedPosition(), 0);
  typeOne(1034);
  EXPECT_EQ(buffer.GetUndoRecordCount(), 1024);
  EXPECT_EQ(buffer.GetSavedPosition(), -1);
  while (buffer.HasUndoStep()) ASSERT_TRUE(buffer.UndoStep(position));
  EXPECT_TRUE(buffer.IsModified());
  // 1035 characters were typed and 1024 undone, so 11 remain, one more than when the file was
  // saved.
  EXPECT_EQ(buffer.LineLength(0), 11);
}

TEST(Undo, GroupLargerThanTheLimitKeepsAValidHistory) {
  TestBuffer buffer;
  FillBuffer(buffer, Lines(1500, "line"));
  buffer.OpenUndoGroup();  // an indent of 1500 lines: one record per line
  int endLine = 0;
  int endChar = 0;
  for (int i = 0; i < 1500; ++i) {
    ASSERT_TRUE(buffer.InsertTextUndoable(nullptr, i, 0, "\t", endLine, endChar, EA_INDENT));
    ASSERT_LE(buffer.GetUndoRecordCount(), 1024);
    // Dropping the group still being built must make the next record a group start, or undo would
    // have no place to stop.
    ASSERT_TRUE(buffer.GetUndoRecord(0).IsGroupStart());
  }
  buffer.CloseUndoGroup();
  // Record 1025 found 1024 records of one single group and dropped them all, so 1500 - 1024 = 476
  // are left.
  EXPECT_EQ(buffer.GetUndoRecordCount(), 476);
  CTextPosition position;
  ASSERT_TRUE(buffer.UndoStep(position));
  EXPECT_FALSE(buffer.HasUndoStep());
  // The records still held were undone; the earlier ones were dropped with their group.
  EXPECT_EQ(buffer.LineView(1023), "\tline");
  EXPECT_EQ(buffer.LineView(1024), "line");
  EXPECT_EQ(position, CTextPosition(0, 1024));
  ASSERT_TRUE(buffer.RedoStep(position));
  EXPECT_EQ(buffer.LineView(1499), "\tline");
  EXPECT_EQ(position, CTextPosition(1, 1499));
}

TEST(Undo, ReadOnlyBufferNeitherUndoesNorRedoes) {
  TestBuffer buffer;
  FillBuffer(buffer, {"abc"});
  int endLine = 0;
  int endChar = 0;
  ASSERT_TRUE(buffer.InsertTextUndoable(nullptr, 0, 0, "1", endLine, endChar, EA_TYPING));
  ASSERT_TRUE(buffer.InsertTextUndoable(nullptr, 0, 0, "2", endLine, endChar, EA_TYPING));
  CTextPosition position(7, 7);
  // This leaves one step to undo and one to redo, so the refusals below come from the read-only
  // state and not from an empty history.
  ASSERT_TRUE(buffer.UndoStep(position));
  buffer.ChangeReadOnly(true);
  // Attached after the undo and the switch to read-only, so whatever it records would come from
  // the refused calls.
  RecordingView view;
  buffer.AttachView(&view);
  int calls = buffer.modifiedCalls;
  // A position outside the text shows whether a refused call writes to it.
  position = CTextPosition(7, 7);
  EXPECT_FALSE(buffer.UndoStep(position));
  EXPECT_FALSE(buffer.RedoStep(position));
  EXPECT_EQ(position, CTextPosition(7, 7));
  EXPECT_EQ(buffer.GetUndoPosition(), 1);
  EXPECT_EQ(LinesOf(buffer), (Lines{"1abc"}));
  EXPECT_TRUE(view.notifications.empty());
  EXPECT_EQ(buffer.modifiedCalls, calls);
  buffer.ChangeReadOnly(false);
  EXPECT_TRUE(buffer.RedoStep(position));
  EXPECT_EQ(LinesOf(buffer), (Lines{"21abc"}));
  buffer.DetachView(&view);
}

TEST(Undo, MisuseIsReported) {
  TestBuffer buffer;
  FillBuffer(buffer, {"abc"});
  AssertCounter asserts;
  CTextPosition position;
  EXPECT_FALSE(buffer.UndoStep(position));
  EXPECT_FALSE(buffer.RedoStep(position));
  buffer.CloseUndoGroup();
  buffer.RecordUndo(true, {0, 0}, {1, 0}, "a", EA_TYPING);  // no open group
  EXPECT_EQ(buffer.GetUndoRecordCount(), 0);
  buffer.OpenUndoGroup();
  buffer.OpenUndoGroup();
  // A second opening does not nest: one close ends the group.
  buffer.CloseUndoGroup();
  EXPECT_FALSE(buffer.IsUndoGroupOpen());
  std::string text = "old";
  buffer.DescribeUndoStep(text);
  EXPECT_EQ(text, "");
  buffer.DescribeRedoStep(text);
  // The seven reports are the undo and redo with no step, the close and the record with no group
  // open, the second opening, and the two descriptions with no step.
  EXPECT_EQ(asserts.count(), AssertCounter::Expected(7));
}

}  // namespace
