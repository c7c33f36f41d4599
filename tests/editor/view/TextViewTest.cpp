// The text view without painting: fonts, selection order, line colours, searching, the
// status indicators, caches and bookmarks.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>

#include "ViewTestSupport.h"
#include "editor/ScriptColourParser.h"
#include "ui/QtDC.h"

// Checks what the text view computes and stores, through return values, cursor positions and line
// flags; no grabbed pixels are compared. Most tests build a fixture that fills a buffer from a
// list of lines, attaches a view and shows it, then drive the view by direct calls, command ids or
// key presses and read the result from view or buffer. Two tests also use a view with no buffer,
// which must still answer. Positions are written as column, then line, both from zero. One test
// swaps in a parser that counts its calls, to show which cached line states are computed again.
TEST(TextViewFontTest, FixedSysAndCourierResolveToDejaVuSansMonoAtTenPoints) {
  QImage probe(1, 1, QImage::Format_RGB32);
  probe.setDotsPerMeterX(3780);
  probe.setDotsPerMeterY(3780);  // 96 dpi
  CQtDC dc(&probe);
  for (const char* face : {"FixedSys", "Courier"}) {
    LOGFONT lf{};
    // The structure starts zeroed and the copy stops one byte short of the array, so the face name
    // stays terminated.
    std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
    lf.lfWeight = 400;
    const QFont font = dc.ToQFont(lf);
    EXPECT_EQ(QFontInfo(font).family(), QStringLiteral("DejaVu Sans Mono")) << face;
    EXPECT_TRUE(QFontInfo(font).fixedPitch()) << face;
    // 10 * 96 / 72 is 13.33, which becomes 13 whole pixels.
    EXPECT_EQ(font.pixelSize(), 13) << face;  // 10 points at 96 dpi
    const QFontMetrics metrics(font);
    EXPECT_EQ(metrics.horizontalAdvance(QStringLiteral("X")), metrics.horizontalAdvance(QStringLiteral("i"))) << face;
  }
  CColorTextView view;
  EXPECT_GT(view.GetCharWidth(), 5);
  EXPECT_GT(view.GetLineHeight(), view.GetCharWidth());
}

TEST(TextViewTest, SelectionBoundsAreOrderedWithExclusiveEnd) {
  ViewFixture<> f({"abcdef", "ghijkl", "mnopqr"});
  f.view->SetSelection(CTextPosition(2, 2), CTextPosition(3, 0));  // set backwards
  f.view->OrderSelectionBounds();
  struct Case {
    CTextPosition pos;
    bool in;
  } cases[] = {{{2, 0}, false}, {{3, 0}, true},  {{6, 0}, true}, {{0, 1}, true},
               {{1, 2}, true},  {{2, 2}, false}, {{0, 3}, false}};
  for (const Case& c : cases) EXPECT_EQ(f.view->IsInSelection(c.pos), c.in) << c.pos.x << "," << c.pos.y;
  f.view->SetSelection(CTextPosition(1, 1), CTextPosition(3, 1));
  EXPECT_TRUE(f.view->IsInSelectionNow(CTextPosition(1, 1)));
  EXPECT_FALSE(f.view->IsInSelectionNow(CTextPosition(3, 1)));
}

TEST(TextViewTest, FlagColorsTakeTheFirstMatch) {
  ViewFixture<> f({"a", "b", "c", "d", "e"});
  f.buffer->ChangeLineFlag(0, LINE_EXEC_POINT, true);
  f.buffer->ChangeLineFlag(0, LINE_BREAK_POINT, true);
  f.buffer->ChangeLineFlag(1, LINE_BREAK_POINT, true, false);
  f.buffer->ChangeLineFlag(2, LINE_ERROR_MARK, true);
  f.buffer->ChangeLineFlag(3, LINE_EXTRA_MARK, true);
  // A bookmark gives the line no colours: both come back as 0xFFFFFFFF and whole as false.
  f.buffer->ChangeLineFlag(4, LINE_BOOKMARK_3, true);
  struct Case {
    int line;
    COLORREF back;
    bool whole;
  } cases[] = {{0, RGB(0, 128, 0), true}, {1, RGB(0, 0, 128), true}, {2, RGB(255, 0, 0), true},
               {3, RGB(128, 128, 0), true}, {4, 0xFFFFFFFFu, false}};
  for (const Case& c : cases) {
    COLORREF back, text;
    bool whole;
    f.view->GetFlagColors(c.line, back, text, whole);
    EXPECT_EQ(back, c.back) << c.line;
    EXPECT_EQ(whole, c.whole) << c.line;
    EXPECT_EQ(text, c.whole ? RGB(255, 255, 255) : 0xFFFFFFFFu) << c.line;
  }
}

TEST(TextViewTest, SearchRoutines) {
  ViewFixture<> f({"xab ab", "Hello hello", "", "end ab"});
  CTextPosition found;
  auto find = [&](const char* text, CTextPosition start, uint32_t flags, bool wrap) {
    // Resetting the result keeps a hit of the previous search from satisfying the next comparison.
    found = CTextPosition(-1, -1);
    return f.view->FindText(text, start, flags, wrap, &found);
  };
  // The "ab" at column 1 follows an "x" and is no whole word, so the hit is at column 4.
  ASSERT_TRUE(find("ab", {0, 0}, SEARCH_WHOLE_WORD, false));
  EXPECT_EQ(found, CTextPosition(4, 0));
  ASSERT_TRUE(find("HELLO", {0, 0}, 0, false));
  EXPECT_EQ(found, CTextPosition(0, 1));
  ASSERT_TRUE(find("hello", {0, 0}, SEARCH_MATCH_CASE, false));
  EXPECT_EQ(found, CTextPosition(6, 1));
  // After the last match the search wraps to the first.
  ASSERT_TRUE(find("ab", {6, 3}, 0, true));
  EXPECT_EQ(found, CTextPosition(1, 0));
  EXPECT_FALSE(find("ab", {6, 3}, 0, false));
  // Upwards each line is searched from the start position to its end first.
  ASSERT_TRUE(find("hello", {1, 1}, SEARCH_UP, false));
  EXPECT_EQ(found, CTextPosition(6, 1));
  ASSERT_TRUE(find("ab", {0, 2}, SEARCH_UP, false));
  EXPECT_EQ(found, CTextPosition(1, 0));
  // Positions past a line's end and past the text are clamped, not read beyond.
  ASSERT_TRUE(find("end", {99, 2}, 0, false));
  EXPECT_EQ(found, CTextPosition(0, 3));
  EXPECT_FALSE(find("ab", {99, 99}, 0, false));
  EXPECT_FALSE(find("", {0, 0}, 0, true));
  // A range ends at its end position, exclusive (a match must start before it), and an empty range finds nothing.
  EXPECT_FALSE(f.view->FindTextInRange("ab", {0, 0}, {0, 0}, {1, 0}, 0, false, &found));
  ASSERT_TRUE(f.view->FindTextInRange("ab", {0, 0}, {0, 0}, {3, 0}, 0, false, &found));
  EXPECT_EQ(found, CTextPosition(1, 0));
  // Neither an empty range nor one whose end lies before its start gives a hit, even with wrapping
  // on.
  EXPECT_FALSE(f.view->FindTextInRange("ab", {0, 0}, {2, 0}, {2, 0}, 0, true, &found));
  EXPECT_FALSE(f.view->FindTextInRange("ab", {0, 0}, {3, 0}, {2, 0}, 0, true, &found));
  ASSERT_TRUE(f.view->FindTextInRange("ab", {0, 0}, {0, 1}, {99, 9}, 0, false, &found));
  EXPECT_EQ(found, CTextPosition(4, 3));
}

TEST(TextViewTest, PositionIndicatorCountsCharacters) {
  ViewFixture<> f({"\xC3\xA4\tb", "\tabc"});
  // The cursor column counts bytes: two for the ä and one for the tab. The indicator counts two
  // characters and starts at 1, hence Col 3; the tab is not expanded to its width.
  f.view->SetTextCursor(CTextPosition(3, 0));  // after ä and the tab
  EXPECT_EQ(f.view->GetPositionIndicator(), QStringLiteral("Ln 1, Col 3"));
  f.view->SetTextCursor(CTextPosition(2, 1));
  EXPECT_EQ(f.view->GetPositionIndicator(), QStringLiteral("Ln 2, Col 3"));
}

TEST(TextViewTest, LineEndIndicatorNamesEachStyle) {
  struct Case {
    LineEndStyle style;
    const char* text;
  } cases[] = {{LINE_END_CRLF, "DOS"}, {LINE_END_LF, "UNIX"}, {LINE_END_LFCR, "LFCR"}};
  for (const Case& c : cases) {
    ViewFixture<> f({"a"});
    f.buffer->SetLineEndStyle(c.style);
    CCmdUI ui(ID_EDIT_INDICATOR_CRLF);
    ASSERT_TRUE(f.view->OnUpdateCommand(ui));
    EXPECT_EQ(ui.m_sText, QString::fromLatin1(c.text));
    EXPECT_TRUE(ui.m_bEnabled);
  }
  CColorTextView bare;
  CCmdUI ui(ID_EDIT_INDICATOR_CRLF);
  bare.OnUpdateCommand(ui);
  EXPECT_TRUE(ui.m_sText.isEmpty());
  EXPECT_FALSE(ui.m_bEnabled);
}

TEST(TextViewTest, TabSizeOutsideItsRangeChangesNothingAndResetRestoresFour) {
  ViewFixture<> f({"\tx"});
  f.view->SetTabSize(0);
  f.view->SetTabSize(65);
  EXPECT_EQ(f.view->GetTabSize(), 4);
  f.view->SetTabSize(8);
  // The tab fills columns 0 to 7 and the "x" takes one more, 9 in all; with a tab size of 4 it is
  // 5.
  EXPECT_EQ(f.view->GetLineColumns(0), 9);
  f.view->ResetViewState();
  EXPECT_EQ(f.view->GetTabSize(), 4);
  EXPECT_EQ(f.view->GetLineColumns(0), 5);
}

TEST(TextViewTest, WithoutBufferOneEmptyLine) {
  CColorTextView view;
  EXPECT_EQ(view.GetLineCount(), 1);
  EXPECT_EQ(view.GetLineLength(0), 0);
  EXPECT_EQ(view.GetLineFlags(0), 0u);
  EXPECT_EQ(view.GetLineChars(0), nullptr);
  EXPECT_TRUE(view.OnCommand(ID_EDIT_TOGGLE_BREAKPOINT));  // nothing to do, no crash
  EXPECT_TRUE(view.OnCommand(ID_EDIT_TOGGLE_BOOKMARK0 + 3));
}

// A parser that counts its calls per line and colours nothing.
class CountingView : public CColorTextView {
 public:
  // Each line adds one to the state it receives. Starting from 0, the state after line n is n + 1,
  // so a skipped or repeated line would show in the result.
  TextParseState ParseLine(TextParseState state, int line, STextBlock*, int& count) override {
    count = 0;
    if (size_t(line) >= calls.size()) calls.resize(size_t(line) + 1);
    ++calls[size_t(line)];
    return state + 1;
  }
  std::vector<int> calls;
};

TEST(TextViewTest, OneLineChangeRecomputesStatesFromThatLineOnOnly) {
  ViewFixture<CountingView> f({"a", "b", "c", "d", "e", "f"});
  EXPECT_EQ(f.view->GetStateAfterLine(5), 6u);
  // Clears the calls made while the view was shown and by the query above, so that what follows
  // counts the change alone.
  f.view->calls.assign(6, 0);
  int endLine, endChar;
  f.buffer->InsertTextNoUndo(nullptr, 3, 1, "x", endLine, endChar);  // a one-line change
  EXPECT_EQ(f.view->GetStateAfterLine(5), 6u);
  EXPECT_EQ(f.view->calls, (std::vector<int>{0, 0, 0, 1, 1, 1}));
  EXPECT_EQ(f.view->GetStateAfterLine(-1), 0u);
}

TEST(TextViewTest, NumberedBookmarksToggleMoveAndGo) {
  ViewFixture<> f({"0", "1", "2", "3", "4", "5"});
  f.view->SetTextCursor(CTextPosition(0, 2));
  f.Key(Qt::Key_3, Qt::ControlModifier);
  EXPECT_EQ(f.buffer->LineOfSingleFlag(LINE_BOOKMARK_3), 2);
  f.view->SetTextCursor(CTextPosition(0, 4));
  f.Key(Qt::Key_3, Qt::ControlModifier);  // moves it
  EXPECT_EQ(f.buffer->LineOfSingleFlag(LINE_BOOKMARK_3), 4);
  f.Key(Qt::Key_3, Qt::ControlModifier);  // removes it
  EXPECT_EQ(f.buffer->LineOfSingleFlag(LINE_BOOKMARK_3), -1);
  f.view->SetTextCursor(CTextPosition(1, 3));
  f.Key(Qt::Key_2, Qt::ControlModifier);
  f.Key(Qt::Key_Home, Qt::ControlModifier);
  f.Key(Qt::Key_2, Qt::AltModifier);
  // The bookmark was set with the cursor in column 1, but the jump lands in column 0: the line is
  // kept, not the column.
  EXPECT_EQ(f.view->GetTextCursor(), CTextPosition(0, 3));
  f.view->OnCommand(ID_EDIT_CLEAR_BOOKMARKS);
  EXPECT_EQ(f.buffer->LineOfSingleFlag(LINE_BOOKMARK_2), -1);
}

TEST(TextViewTest, UnnamedBookmarksAndTheOneBreakpoint) {
  ViewFixture<> f({"0", "1", "2", "3", "4", "5"});
  CCmdUI next(ID_EDIT_GOTO_NEXT_BOOKMARK);
  f.view->OnUpdateCommand(next);
  EXPECT_FALSE(next.m_bEnabled);
  for (int line : {1, 4}) {
    f.view->SetTextCursor(CTextPosition(0, line));
    f.Key(Qt::Key_F2, Qt::ControlModifier);
  }
  EXPECT_TRUE(f.view->HasAnonymousBookmarks());
  f.view->SetTextCursor(CTextPosition(0, 2));
  f.Key(Qt::Key_F2);
  EXPECT_EQ(f.view->GetTextCursor().y, 4);
  f.Key(Qt::Key_F2);
  EXPECT_EQ(f.view->GetTextCursor().y, 1);  // wraps
  f.Key(Qt::Key_F2, Qt::ShiftModifier);
  EXPECT_EQ(f.view->GetTextCursor().y, 4);
  f.Key(Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_FALSE(f.view->HasAnonymousBookmarks());
  EXPECT_EQ(f.buffer->FirstLineWithFlag(LINE_NAMELESS_MARK), -1);

  f.view->SetTextCursor(CTextPosition(0, 2));
  f.view->OnCommand(ID_EDIT_TOGGLE_BREAKPOINT);
  f.view->SetTextCursor(CTextPosition(0, 5));
  f.view->OnCommand(ID_EDIT_TOGGLE_BREAKPOINT);
  EXPECT_EQ(f.buffer->GetLineFlagWord(2) & LINE_BREAK_POINT, 0u);
  EXPECT_NE(f.buffer->GetLineFlagWord(5) & LINE_BREAK_POINT, 0u);
  f.view->OnCommand(ID_EDIT_TOGGLE_BREAKPOINT);
  EXPECT_EQ(f.buffer->FirstLineWithFlag(LINE_BREAK_POINT), -1);
}
