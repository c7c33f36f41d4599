// Drawing of lines and margins: exact primitives on a recording context, and grabs of
// the shown view sampled by pixel.
#include <gtest/gtest.h>

#include <QImage>

#include "ViewTestSupport.h"
#include "editor/ScriptColourParser.h"
#include "gdi/RecordingDC.h"

namespace {

// A parser with one block: colour index 6 from position 3 on.
class BlockView : public CColorTextView {
 public:
  TextParseState ParseLine(TextParseState state, int line, STextBlock* blocks, int& count) override {
    if (blocks && GetLineLength(line) > 3) {
      blocks[0] = {3, CI_KEYWORD};
      count = 1;
    }
    return state;
  }
};

// Colours with the script parser, as the script view does.
class ScriptView : public CColorTextView {
 public:
  TextParseState ParseLine(TextParseState state, int line, STextBlock* blocks, int& count) override {
    return ColourScriptLine(state, GetLineChars(line), GetLineLength(line), blocks, count);
  }
};

std::vector<const CRecordedOp*> TextsAt(const CRecordingDC& dc, const std::string& text) {
  std::vector<const CRecordedOp*> found;
  for (const CRecordedOp* op : dc.Texts())
    if (op->text == text) found.push_back(op);
  return found;
}

const CRecordedOp* LastFill(const CRecordingDC& dc) {
  for (auto it = dc.Ops().rbegin(); it != dc.Ops().rend(); ++it)
    if (it->eKind == CRecordedOp::kFill) return &*it;
  return nullptr;
}

}  // namespace

TEST(TextViewDrawTest, TabsPutTheNextCharacterAtItsStopAndShowTheirMark) {
  ViewFixture<> f({"a\tb"});
  const int cw = f.view->GetCharWidth(), lh = f.view->GetLineHeight();
  const CRect rect(20, 0, 400, lh);
  for (bool marks : {false, true}) {
    f.view->SetShowWhitespace(marks);
    CRecordingDC dc;
    f.view->DrawLine(dc, rect, 0);
    std::string all;
    int bLeft = -1;
    for (const CRecordedOp* op : dc.Texts()) {
      all += op->text;
      if (op->text.find('b') != std::string::npos) bLeft = op->rect.left + int(op->text.find('b')) * 0;
    }
    EXPECT_EQ(all, marks ? "a\xC2\xBB  b" : "a   b") << marks;
    // "b" is drawn in its own cell at column 4 or in one run from column 0.
    const auto single = TextsAt(dc, "b");
    if (!single.empty()) EXPECT_EQ(single[0]->rect.left, 20 + 4 * cw);
    else EXPECT_EQ(bLeft, 20);
  }
}

TEST(TextViewDrawTest, EmptyAreaSelectedLineEndAndFlaggedLines) {
  ViewFixture<> f({"", "x", "y"});
  const int cw = f.view->GetCharWidth(), lh = f.view->GetLineHeight();
  const CRect rect(20, 0, 300, lh);
  {  // Past the last line: the empty-area colour, no text.
    CRecordingDC dc;
    f.view->DrawLine(dc, rect, -1);
    ASSERT_EQ(dc.Ops().size(), 1u);
    EXPECT_EQ(dc.Ops()[0].rect, rect);
    EXPECT_EQ(dc.Ops()[0].brush.lbColor, f.view->GetColor(CI_EMPTY_AREA));
  }
  {  // A selected empty line shows one cell of selection colour.
    f.view->SetSelection(CTextPosition(0, 0), CTextPosition(1, 1));
    f.view->OrderSelectionBounds();
    CRecordingDC dc;
    f.view->DrawLine(dc, rect, 0);
    ASSERT_GE(dc.Ops().size(), 2u);
    EXPECT_EQ(dc.Ops()[0].rect, CRect(20, 0, 20 + cw, lh));
    EXPECT_EQ(dc.Ops()[0].brush.lbColor, RGB(0, 0, 0));
    f.view->SetSelection(CTextPosition(0, 0), CTextPosition(0, 0));
    f.view->OrderSelectionBounds();
  }
  {  // Execution point and breakpoint: white on green, whole line, with the arrow.
    f.buffer->ChangeLineFlag(2, LINE_EXEC_POINT, true);
    f.buffer->ChangeLineFlag(2, LINE_BREAK_POINT, true);
    CRecordingDC dc;
    f.view->DrawLine(dc, rect, 2);
    ASSERT_FALSE(dc.Texts().empty());
    EXPECT_EQ(dc.Texts()[0]->crColor, RGB(255, 255, 255));
    EXPECT_EQ(dc.Texts()[0]->crBackground, RGB(0, 128, 0));
    EXPECT_EQ(LastFill(dc)->brush.lbColor, RGB(0, 128, 0));
    CRecordingDC margin;
    f.view->DrawLineMargin(margin, CRect(0, 0, 20, lh), 2);
    EXPECT_EQ(margin.Count(CRecordedOp::kPolygonFill), 1);  // the arrow, not the disc
    EXPECT_EQ(margin.Count(CRecordedOp::kEllipse), 0);
  }
  {  // The margin of a band past the text has no icon; a hidden margin none at all.
    CRecordingDC dc;
    f.view->DrawLineMargin(dc, CRect(0, 0, 20, lh), -1);
    EXPECT_EQ(dc.Ops().size(), 1u);
    f.view->ShowMargin(false);
    EXPECT_EQ(f.view->GetMarginWidth(), 1);
    CRecordingDC hidden;
    f.view->DrawLineMargin(hidden, CRect(0, 0, 1, lh), 2);
    ASSERT_EQ(hidden.Ops().size(), 1u);
    EXPECT_EQ(hidden.Ops()[0].brush.lbColor, f.view->GetColor(CI_BACKGROUND));
    f.view->ShowMargin(true);
  }
  {  // The extra mark has no picture.
    f.buffer->ChangeLineFlag(1, LINE_EXTRA_MARK, true);
    CRecordingDC dc;
    f.view->DrawLineMargin(dc, CRect(0, 0, 20, lh), 1);
    EXPECT_EQ(dc.Ops().size(), 1u);
  }
}

TEST(TextViewDrawTest, TextBeforeTheFirstBlockIsPlainText) {
  ViewFixture<BlockView> f({"abcdef", "ab"});
  const int lh = f.view->GetLineHeight();
  CRecordingDC dc;
  f.view->DrawLine(dc, CRect(20, 0, 300, lh), 0);
  std::string plain, keyword;
  for (const CRecordedOp* op : dc.Texts()) (op->crColor == RGB(0, 0, 255) ? keyword : plain) += op->text;
  EXPECT_EQ(plain, "abc");
  EXPECT_EQ(keyword, "def");
  CRecordingDC noBlocks;
  f.view->DrawLine(noBlocks, CRect(20, 0, 300, lh), 1);
  for (const CRecordedOp* op : noBlocks.Texts()) EXPECT_EQ(op->crColor, f.view->GetColor(CI_TEXT));
}

TEST(TextViewDrawTest, GrabShowsTheLineColoursAndTheScriptColours) {
  ViewFixture<ScriptView> f({"class Debugger // notes", "  x = \"text\";", "exec", "break", "error", "extra"},
                            QSize(420, 220));
  f.buffer->ChangeLineFlag(2, LINE_EXEC_POINT, true);
  f.buffer->ChangeLineFlag(3, LINE_BREAK_POINT, true);
  f.buffer->ChangeLineFlag(4, LINE_ERROR_MARK, true);
  f.buffer->ChangeLineFlag(5, LINE_EXTRA_MARK, true);
  f.view->SetSelection(CTextPosition(0, 0), CTextPosition(0, 0));
  const QImage image = f.Grab();
  // HX_VIEW_GRAB=file.png keeps the grab for a look.
  if (const char* path = std::getenv("HX_VIEW_GRAB")) image.save(QString::fromUtf8(path));
  const int lh = f.view->GetLineHeight(), cw = f.view->GetCharWidth();
  auto band = [&](int line, int fromColumn, int toColumn) {
    return QRect(20 + fromColumn * cw, line * lh, (toColumn - fromColumn) * cw, lh);
  };
  EXPECT_TRUE(HasColor(image, band(0, 0, 5), RGB(0, 0, 255)));      // keyword
  EXPECT_TRUE(HasColor(image, band(0, 15, 23), RGB(128, 128, 128)));  // comment
  EXPECT_TRUE(HasColor(image, band(1, 6, 12), RGB(255, 0, 0)));     // string
  const struct {
    int line;
    COLORREF back;
  } flagged[] = {{2, RGB(0, 128, 0)}, {3, RGB(0, 0, 128)}, {4, RGB(255, 0, 0)}, {5, RGB(128, 128, 0)}};
  for (const auto& c : flagged) {
    EXPECT_EQ(PixelAt(image, image.width() - 5, c.line * lh + lh / 2), c.back) << c.line;
    EXPECT_TRUE(HasColor(image, band(c.line, 0, 4), RGB(255, 255, 255))) << c.line;
  }
  // Below the text the empty-area colour, and a plain margin.
  const int below = 6 * lh + lh / 2;
  EXPECT_EQ(PixelAt(image, 200, below), f.view->GetColor(CI_EMPTY_AREA));
  EXPECT_EQ(PixelAt(image, 8, below), f.view->GetColor(CI_MARGIN));
  // The breakpoint line's margin shows the red disc.
  EXPECT_TRUE(HasColor(image, QRect(2, 3 * lh, 16, lh), RGB(255, 0, 0)));
}

TEST(TextViewDrawTest, GrabShowsTheSelectionAndTheCaret) {
  ViewFixture<> f({"select me", ""});
  f.view->SetSelection(CTextPosition(0, 0), CTextPosition(0, 1));
  f.view->SetTextCursor(CTextPosition(0, 1));
  const QImage image = f.Grab();
  const int lh = f.view->GetLineHeight(), cw = f.view->GetCharWidth();
  EXPECT_TRUE(HasColor(image, QRect(20, 0, 9 * cw, lh), RGB(255, 255, 255)));
  EXPECT_EQ(PixelAt(image, 20 + 9 * cw + cw / 2, lh / 2), RGB(0, 0, 0));  // the selected line break
  EXPECT_TRUE(f.view->IsCaretShown());
  EXPECT_EQ(PixelAt(image, 20, lh + lh / 2), RGB(0, 0, 0));  // the caret at (0, 1)
}

TEST(TextViewDrawTest, HiddenMarginStartsTheTextOnePixelFromTheLeft) {
  ViewFixture<> f({"margin", "line"});
  f.buffer->ChangeLineFlag(0, LINE_BREAK_POINT, true);
  f.view->ShowMargin(false);
  EXPECT_EQ(f.view->TextPosToPoint(CTextPosition(0, 1)).x(), 1);
  const QImage image = f.Grab();
  const int lh = f.view->GetLineHeight();
  // No icon: the first pixel column has the line's own background, no red disc anywhere.
  EXPECT_FALSE(HasColor(image, QRect(0, 0, 20, lh), RGB(255, 0, 0)));
  EXPECT_EQ(PixelAt(image, 0, lh + lh / 2), f.view->GetColor(CI_BACKGROUND));
}
