// DrawText's layout, read back from the recording backend. Its metrics model: a font of em
// height h has lines h high and characters (h + 1) / 2 wide, so a 20-pixel font draws
// 10-pixel characters.
#include <gtest/gtest.h>

#include "gdi/RecordingDC.h"

namespace {

// Each test gets a fresh recording context with the same font, so expected positions follow from
// 10-pixel characters and 20-pixel lines. Calling Clear between drawings keeps earlier operations
// out of the next comparison.
class DrawTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CFont font;
    // A negative height asks for the em height itself, so -20 gives lines of 20 pixels and
    // characters of (20 + 1) / 2 = 10.
    font.CreateFont(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Liberation Sans");
    dc.SelectObject(font);
  }

  // Reduces each recorded text operation to its string and top-left corner, in drawing order.
  // Fills such as underlines are left out, so tests that care about them read Ops() instead.
  std::vector<std::pair<std::string, CPoint>> Lines() const {
    std::vector<std::pair<std::string, CPoint>> lines;
    for (const CRecordedOp* op : dc.Texts()) lines.push_back({op->text, op->rect.TopLeft()});
    return lines;
  }

  CRecordingDC dc;
};

using LineList = std::vector<std::pair<std::string, CPoint>>;

}  // namespace

TEST_F(DrawTextTest, AlignsEachLineInTheRectangle) {
  struct Case {
    uint32_t format;
    // "abcd" is 40 pixels wide in a rectangle 200 wide, so the expected left edges are 100, 180
    // and 260.
    int x;
  } cases[] = {{DT_LEFT, 100}, {DT_CENTER, 100 + (200 - 40) / 2}, {DT_RIGHT, 300 - 40}};
  for (const Case& c : cases) {
    dc.Clear();
    CRect rect(100, 50, 300, 150);
    EXPECT_EQ(dc.DrawText("abcd", -1, &rect, c.format | DT_SINGLELINE), 20);
    EXPECT_EQ(Lines(), (LineList{{"abcd", CPoint(c.x, 50)}})) << c.format;
  }
}

TEST_F(DrawTextTest, VerticalCentringNeedsASingleLine) {
  CRect rect(0, 0, 200, 100);
  // The 20-pixel line is centred in 100 pixels, so it starts at (100 - 20) / 2 = 40 and ends at
  // 60, which is the return value.
  EXPECT_EQ(dc.DrawText("ab", -1, &rect, DT_SINGLELINE | DT_VCENTER), 60);  // from the top to the text's bottom
  EXPECT_EQ(Lines(), (LineList{{"ab", CPoint(0, 40)}}));
  dc.Clear();
  dc.DrawText("ab", -1, &rect, DT_SINGLELINE | DT_BOTTOM);
  EXPECT_EQ(Lines(), (LineList{{"ab", CPoint(0, 80)}}));
  dc.Clear();
  dc.DrawText("ab", -1, &rect, DT_VCENTER | DT_WORDBREAK);  // ignored without DT_SINGLELINE
  EXPECT_EQ(Lines(), (LineList{{"ab", CPoint(0, 0)}}));
}

TEST_F(DrawTextTest, WordBreakFillsLinesAndKeepsLongWordsWhole) {
  CRect rect(0, 0, 100, 500);  // ten characters a line
  // "one two" takes 70 pixels and adding " three" would need 130, so the line breaks there. The
  // 16-letter word needs 160 and still gets one unbroken line. Four lines of 20 give 80.
  EXPECT_EQ(dc.DrawText("one two three fourfivesixseven eight", -1, &rect, DT_WORDBREAK), 80);
  EXPECT_EQ(Lines(), (LineList{{"one two", CPoint(0, 0)},
                            {"three", CPoint(0, 20)},
                            {"fourfivesixseven", CPoint(0, 40)},
                            {"eight", CPoint(0, 60)}}));
}

TEST_F(DrawTextTest, LineEndsBreakLinesUnlessSingleLine) {
  CRect rect(0, 0, 500, 500);
  // A CR LF pair counts as one break, while a lone LF or a lone CR is a break of its own.
  dc.DrawText("a\r\nb\nc\rd", -1, &rect, DT_LEFT);
  EXPECT_EQ(Lines(), (LineList{{"a", CPoint(0, 0)}, {"b", CPoint(0, 20)}, {"c", CPoint(0, 40)}, {"d", CPoint(0, 60)}}));
  dc.Clear();
  // In single-line mode the CR and LF take no space and leave no gap in the text.
  dc.DrawText("a\r\nb", -1, &rect, DT_SINGLELINE);
  EXPECT_EQ(Lines(), (LineList{{"ab", CPoint(0, 0)}}));
}

TEST_F(DrawTextTest, CalcRectKeepsLeftAndTopAndMeasures) {
  // The rectangle starts 1 pixel high and wider than the text, so the call must both grow the
  // bottom (40 + 2 x 20 = 80) and pull in the right edge (130 to 100). DT_CENTER must not move the
  // left edge.
  CRect rect(30, 40, 130, 41);
  EXPECT_EQ(dc.DrawText("one two three", -1, &rect, DT_WORDBREAK | DT_CALCRECT | DT_CENTER), 40);
  EXPECT_EQ(rect, CRect(30, 40, 30 + 70, 80));  // "one two" is the widest line
  EXPECT_TRUE(dc.Ops().empty());                // nothing is drawn
  CRect single(5, 6, 7, 8);
  dc.DrawText("abc", -1, &single, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(single, CRect(5, 6, 35, 26));
}

TEST_F(DrawTextTest, TabsExpandToEightAverageCharacters) {
  CRect rect(10, 0, 1000, 100);
  // Each piece between tabs is recorded as its own text. "ab" ends at 30 and the next stop is 10 +
  // 80 = 90; "c" ends at 100 and the next stop is 170.
  dc.DrawText("ab\tc\td", -1, &rect, DT_EXPANDTABS | DT_SINGLELINE);
  // Tab stops every 8 x 10 pixels from the rectangle's left.
  EXPECT_EQ(Lines(), (LineList{{"ab", CPoint(10, 0)}, {"c", CPoint(90, 0)}, {"d", CPoint(170, 0)}}));
  dc.Clear();
  // Measuring starts from a rectangle without width: 80 pixels to the first stop plus 10 for "c"
  // make 90.
  CRect measured(10, 0, 10, 0);
  dc.DrawText("ab\tc", -1, &measured, DT_EXPANDTABS | DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(measured.Width(), 90);
}

TEST_F(DrawTextTest, ClipsToTheRectangleUnlessNoClip) {
  CRect rect(0, 0, 50, 20);
  // Seven characters need 70 pixels, 20 more than the rectangle has.
  dc.DrawText("clipped", -1, &rect, DT_SINGLELINE);
  ASSERT_EQ(dc.Texts().size(), 1u);
  EXPECT_TRUE(dc.Texts()[0]->bClipped);
  EXPECT_EQ(dc.Texts()[0]->clip, rect);
  dc.Clear();
  dc.DrawText("free", -1, &rect, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_FALSE(dc.Texts()[0]->bClipped);
  dc.FillSolidRect(CRect(0, 0, 1, 1), 0);
  EXPECT_FALSE(dc.Ops().back().bClipped);  // the clip ends with the call
}

TEST_F(DrawTextTest, AmpersandsUnderlineUnlessNoPrefix) {
  CRect rect(0, 0, 500, 100);
  // A single ampersand is dropped and marks the next character, while a doubled one is drawn as
  // one. The underline is recorded after the text and spans the 10 pixels of "F".
  dc.DrawText("&File && more", -1, &rect, DT_SINGLELINE);
  ASSERT_EQ(dc.Texts().size(), 1u);
  EXPECT_EQ(dc.Texts()[0]->text, "File & more");
  ASSERT_EQ(dc.Ops().back().eKind, CRecordedOp::kFill);  // the underline under "F"
  EXPECT_EQ(dc.Ops().back().rect.left, 0);
  EXPECT_EQ(dc.Ops().back().rect.right, 10);
  dc.Clear();
  dc.DrawText("&File", -1, &rect, DT_SINGLELINE | DT_NOPREFIX);
  EXPECT_EQ(dc.Texts()[0]->text, "&File");
  // One operation means the text alone, with no underline fill.
  EXPECT_EQ(dc.Ops().size(), 1u);
}

TEST_F(DrawTextTest, OpaqueBackgroundFollowsTheMode) {
  CRect rect(0, 0, 500, 100);
  // No mode or colour has been set yet, so this checks the context's defaults: opaque on white.
  dc.DrawText("x", -1, &rect, DT_SINGLELINE);
  EXPECT_TRUE(dc.Texts()[0]->bOpaque);
  EXPECT_EQ(dc.Texts()[0]->crBackground, RGB(255, 255, 255));
  dc.Clear();
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText("x", -1, &rect, DT_SINGLELINE);
  EXPECT_FALSE(dc.Texts()[0]->bOpaque);
}

TEST_F(DrawTextTest, EndEllipsisCutsAtCharacterBoundaries) {
  CRect rect(0, 0, 60, 20);  // six characters
  // Each accented letter is two UTF-8 bytes but one character. The three dots take 30 of the 60
  // pixels, leaving room for three characters, which are five bytes here; counting bytes would cut
  // too early.
  dc.DrawText("\xC3\xA9t\xC3\xA9 long text", -1, &rect, DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_EQ(dc.Texts()[0]->text, "\xC3\xA9t\xC3\xA9...");
}

TEST_F(DrawTextTest, LaysOutInDevicePixelsUnderAMapping) {
  // Thousandths of a 1000-pixel square: logical and device units differ by 2 here.
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(1000, 1000);
  dc.SetViewportExt(2000, 2000);
  CFont font;
  font.CreateFont(-10, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "x");
  dc.SelectObject(font);  // 20 device pixels
  CRect rect(10, 10, 60, 60);
  // "ab" is 20 device pixels wide and 20 high, which comes back as 10 by 10 logical units.
  EXPECT_EQ(dc.DrawText("ab", -1, &rect, DT_SINGLELINE | DT_CALCRECT), 10);
  EXPECT_EQ(rect, CRect(10, 10, 20, 20));
  CSize extent = dc.GetTextExtent("abc");
  EXPECT_EQ(extent, CSize(15, 10));
  TEXTMETRIC tm;
  dc.GetTextMetrics(&tm);
  EXPECT_EQ(tm.tmHeight, 10);
  EXPECT_EQ(tm.tmAveCharWidth, 5);
}

TEST_F(DrawTextTest, TextOutAlignsOnItsReferencePoint) {
  dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
  dc.TextOut(200, 100, "abcd");
  // Right alignment puts the left edge at 200 - 40 = 160. The baseline lies 16 pixels below the
  // top of a 20-pixel line, so the top is at 84.
  EXPECT_EQ(Lines(), (LineList{{"abcd", CPoint(160, 100 - 16)}}));
  dc.Clear();
  dc.SetTextAlign(TA_LEFT | TA_TOP | TA_UPDATECP);
  dc.MoveTo(10, 10);
  // With TA_UPDATECP the coordinates passed in are ignored and the current position is used. "ab"
  // advances it by 20, so "c" starts at 30.
  dc.TextOut(0, 0, "ab");
  dc.TextOut(0, 0, "c");
  EXPECT_EQ(Lines(), (LineList{{"ab", CPoint(10, 10)}, {"c", CPoint(30, 10)}}));
}
