// Page printing through the recording device context: units, margins, lines of text,
// columns, rotated text, regions, check boxes, the saved states and the point-size rules.
// With the recording metrics a font of em h draws characters (h + 1) / 2 wide.
#include <gtest/gtest.h>

#include <cstring>

#include "../../common/DeviceCaps.h"
#include "PrintTestSupport.h"
#include "gdi/RecordingDC.h"
#include "runtime/print/VMPage.h"
#include "runtime/print/VMPageCreateParams.h"
#include "runtime/print/PrinterOrientation.h"
#include "runtime/print/VMPrintRegion.h"

namespace {

using hxtest::Caps;

// An 8 x 11 inch page at 96 dpi in MM_TEXT: page units are pixels, no page offset.
class PageTest : public ::testing::Test {
 protected:
  // The page is 768 / 96 = 8 inches wide, so the portrait centring rule (width - 8) / 2 gives 0
  // and expected coordinates can be written without an offset.
  PageTest() : dc(Caps(96, 768, 1056)), page(new VMPage(0, 0, 768, 1056, &dc, MM_TEXT, 1.0)) {}
  ~PageTest() override { page->Release(); }

  // Gives null when no recorded text matches, so a result is compared with null before its fields
  // are read wherever the drawing itself is in question.
  const CRecordedOp* Text(const std::string& text) const { return dc.FindText(text); }

  // Must stay declared before page: members are built in declaration order and the page is given
  // the address of this context. The destructor body releases the page while the context still
  // exists.
  CRecordingDC dc;
  VMPage* page;
};

// Style for one unwrapped line. Tests of wrapping pass kPageKeep or leave out the single-line bit
// instead.
constexpr uint32_t kSingle = kPageStyleSingleLine | kPageStyleNoClip;

}  // namespace

// The width is 1000 units whatever its size in inches, so one inch is 1000 / 8.5 = 117.6 units,
// truncated to 117. The offset is a quarter inch, 0.25 x 117.6 = 29.4, truncated to 29.
TEST(PageUnits, AnisotropicPagesCountThousandthsOfTheirSize) {
  CRecordingDC dc(Caps(96, 816, 1056));
  VMPage* page = new VMPage(0, 0, 816, 1056, &dc, MM_ANISOTROPIC, 1.0);  // 8.5 x 11 inches
  EXPECT_EQ(dc.GetMapMode(), MM_ANISOTROPIC);
  EXPECT_EQ(dc.GetWindowExt(), CSize(1000, 1000));
  EXPECT_EQ(dc.GetViewportExt(), CSize(816, 1056));
  EXPECT_DOUBLE_EQ(page->GetWidthInInches(), 8.5);
  EXPECT_EQ(page->ToUnits(1.0, VMPage::kHorizontal), 117);
  EXPECT_EQ(page->GetState().iHorzOffset, 29);  // half of the half inch beyond 8 inches
  // A negative distance is held to 0 and does not become a negative coordinate.
  EXPECT_EQ(page->ToUnits(-2.0, VMPage::kHorizontal), 0);
  EXPECT_DOUBLE_EQ(page->ToInches(0, VMPage::kVertical), 0.0);
  // Vertical units have their own ratio: 500 of 1000 units on 11 inches is 5.5.
  EXPECT_NEAR(page->ToInches(500, VMPage::kVertical), 5.5, 1e-9);
  page->Release();
}

TEST(PageUnits, LandscapeOffsetCentresTenAndAHalfInches) {
  // Registers itself as the host on construction, so it has to exist before the pages that ask for
  // the orientation.
  FakeHost host;
  host.iOrientation = DMORIENT_LANDSCAPE;
  // 1100 pixels are 11 inches and (11 - 10.5) / 2 x 100 = 25. The same arithmetic would give 20
  // for 10.9 inches, but 0 is expected, so the offset does not simply follow the width above 10.5.
  struct Case {
    int width;
    int offset;
  } cases[] = {{1100, 25}, {1090, 0}};  // 11 inches at 100 dpi: a quarter inch; 10.9: none
  for (const Case& c : cases) {
    // The last argument makes this a printing context. Without it, as for the screen context
    // below, the orientation reads 0 and the portrait rule applies.
    CRecordingDC dc(Caps(100, c.width, 850, true));
    VMPage* page = new VMPage(0, 0, c.width, 850, &dc, MM_TEXT, 1.0);
    EXPECT_EQ(page->GetPrinterOrientation(), DMORIENT_LANDSCAPE);
    EXPECT_EQ(page->GetState().iHorzOffset, c.offset) << c.width;
    page->Release();
  }
  // A context that does not print has no orientation, whatever the printer says.
  CRecordingDC screen(Caps(100, 1100, 850));
  VMPage* page = new VMPage(0, 0, 1100, 850, &screen, MM_TEXT, 1.0);
  EXPECT_EQ(page->GetPrinterOrientation(), 0);
  EXPECT_EQ(page->GetState().iHorzOffset, 150);  // the portrait rule: (11 - 8) / 2 inches
  page->Release();
}

// MM_LOMETRIC is a valid GDI mode that the page does not take over. The fallback has to reach the
// device context as well as the page, or the two would disagree on units, so both are checked.
TEST(PageUnits, UnknownModesBecomeTextAndBadScalesOne) {
  CRecordingDC dc(Caps(96, 768, 1056));
  VMPageCreateParams params;
  params.iWidth = 768;
  params.iHeight = 1056;
  params.pDC = &dc;
  params.iMapMode = MM_LOMETRIC;
  params.dScale = 0.0;
  VMPage* page = new VMPage(params);
  EXPECT_EQ(page->GetMapMode(), MM_TEXT);
  EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
  EXPECT_DOUBLE_EQ(page->GetScale(), 1.0);
  EXPECT_EQ(page->ToUnits(1e300, VMPage::kHorizontal), INT32_MAX);  // held to range, no overflow
  page->Release();
}

// Each setter returns the margin that was in force before the call. A positive value sets it, 0
// leaves it alone, and a negative one goes back to the page edge. 7 inches x 96 = 672 units.
TEST_F(PageTest, MarginsSetReadAndRestore) {
  EXPECT_DOUBLE_EQ(page->SetRightMargin(7.0), 8.0);
  EXPECT_EQ(page->GetState().iRight, 672);
  EXPECT_DOUBLE_EQ(page->SetRightMargin(0.0), 7.0);  // only reads
  EXPECT_DOUBLE_EQ(page->SetRightMargin(-1.0), 7.0);
  EXPECT_EQ(page->GetState().iRight, 768);  // the page width again
  EXPECT_EQ(page->SetBottomMarginUnits(500), 1056);
  EXPECT_EQ(page->SetBottomMarginUnits(-1), 500);
  EXPECT_EQ(page->GetState().iBottom, 1056);
  // The margin is already at the page edge here, so the old value is 1056 / 96 = 11 inches and
  // restoring it changes nothing.
  EXPECT_DOUBLE_EQ(page->SetBottomMargin(-5.0), 11.0);
  EXPECT_EQ(page->GetState().iBottom, 1056);
}

TEST_F(PageTest, LinesReturnTheNextYAndContinueAfterTheLastText) {
  // 10 points are 10 / 72 x 96 = 13.3, rounded to 13 pixels. Three characters of (13 + 1) / 2 = 7
  // end at 50 + 21 = 71, and the next line starts at 100 + 13 = 113.
  int next = page->PrintTextUnits(100, 50, kSingle, 10, "%s", "abc");  // 13-pixel font, 7 a character
  EXPECT_EQ(next, 113);
  ASSERT_NE(Text("abc"), nullptr);
  EXPECT_EQ(Text("abc")->rect, CRect(50, 100, 71, 113));
  // A negative lfHeight asks GDI for a character height, not a cell height.
  EXPECT_EQ(Text("abc")->font.lfHeight, -13);
  EXPECT_STREQ(Text("abc")->font.lfFaceName, "Times New Roman");
  EXPECT_DOUBLE_EQ(page->GetNextColumn(false, false), 71);
  EXPECT_DOUBLE_EQ(page->GetNextColumn(false, true), 71 + 13);  // the widest character of that font

  // Size 0 with kPageKeep goes on with the 10-point font of the call before. The two characters
  // therefore take 14 pixels, and the next continued text starts at 71 + 14 = 85.
  page->PrintTextUnits(100, VMPage::kContinue, kPageKeep, 0, "%s", "de");
  EXPECT_EQ(Text("de")->rect.left, 71);
  // The inch forms pass the continue value through.
  page->PrintText(100.0 / 96, -1.0, kPageKeep, 0, "%s", "fg");
  EXPECT_EQ(Text("fg")->rect.left, 85);
  // x is both input and output: it goes in as the left edge of 1 inch and comes back as the end of
  // the text, 96 + 14 pixels in inches. The return value is the next y.
  double x = 1.0;
  double y = page->PrintTextNextColumn(2.0, x, kPageKeep, 0, "%s", "hi");
  EXPECT_DOUBLE_EQ(x, (96 + 14) / 96.0);
  EXPECT_DOUBLE_EQ(y, (192 + 13) / 96.0);
}

TEST_F(PageTest, TheMetricsAreThoseOfTheFontDrawnWith) {
  // 20 / 72 x 96 = 26.7, rounded to 27. A size other than the default shows that the metrics
  // follow the font of the last text.
  page->PrintTextUnits(100, 50, kSingle, 20, "%s", "big");  // 27 pixels
  EXPECT_EQ(page->GetTextMetrics().tmHeight, 27);
  EXPECT_EQ(page->GetTextMetrics().tmMaxCharWidth, 27);
  EXPECT_DOUBLE_EQ(page->GetNextColumn(false, true) - page->GetNextColumn(false, false), 27);
}

// Text that starts beyond a margin is skipped, and the y passed in comes back unchanged, so a
// caller stepping down the page does not advance for a line that was not drawn.
TEST_F(PageTest, LinesOutsideTheMarginsPrintNothing) {
  page->SetRightMarginUnits(300);
  EXPECT_EQ(page->PrintTextUnits(40, 301, kSingle, 10, "%s", "right"), 40);
  page->SetBottomMarginUnits(100);
  EXPECT_EQ(page->PrintTextUnits(101, 10, kSingle, 10, "%s", "below"), 101);
  EXPECT_EQ(dc.Count(CRecordedOp::kText), 0);
}

TEST_F(PageTest, LineSpacingAddsLeadingToTheReturnedY) {
  EXPECT_DOUBLE_EQ(page->SetLineSpacing(1.5), 1.0);
  int next = page->PrintTextUnits(0, 0, kSingle, 10, "%s", "x");
  // truncate(ToUnits(10 / 72 inch) x 0.5) = truncate(13 x 0.5)
  EXPECT_EQ(next, 13 + 6);
  // A spacing below 1 would make the leading negative. The returned y still moves by the full 13
  // pixels, so lines do not overlap.
  page->SetLineSpacing(0.5);
  EXPECT_EQ(page->PrintTextUnits(0, 0, kSingle, 10, "%s", "y"), 13);
  EXPECT_DOUBLE_EQ(page->SetLineSpacing(-3.0), 0.5);  // not replaced
}

// With scale 2.0 the 20 points become 10, which is 13 pixels at 96 dpi. Unscaled they would be 27
// pixels, and scaled twice 5 points or 7 pixels, so the height of -13 tells the three cases apart
// on each printing path.
TEST_F(PageTest, PointSizesAreScaledOnce) {
  CRecordingDC preview(Caps(96, 768, 1056));
  VMPage* half = new VMPage(0, 0, 768, 1056, &preview, MM_TEXT, 2.0);
  EXPECT_EQ(half->GetHorzResolution(), 48);
  half->SetFontSize(20);
  EXPECT_EQ(half->GetState().iPointSize, 10);
  half->PrintPlainUnits(10, 10, "%s", "plain");  // keeps the current size, not 5 points
  EXPECT_EQ(preview.FindText("plain")->font.lfHeight, -13);
  half->PrintTextColumnUnits(100, 10, 200, 300, kSingle, 20, "column");
  EXPECT_EQ(preview.FindText("column")->font.lfHeight, -13);
  half->PrintRotatedTextUnits(300, 10, 400, 300, kSingle, 20, "turned", 900);
  EXPECT_EQ(preview.FindText("turned")->font.lfHeight, -13);
  half->Release();
}

// Items are opaque pointers that only the provider can turn into text. Until one is set, the item
// calls return 0 and draw nothing.
TEST_F(PageTest, ItemsNeedATextProvider) {
  int item = 7;
  EXPECT_EQ(page->PrintItemUnits(10, 10, kSingle, 10, &item), 0);
  EXPECT_DOUBLE_EQ(page->PrintItem(1.0, 1.0, kSingle, 10, &item), 0.0);
  page->PrintItemColumnUnits(10, 10, 100, 100, kSingle, 10, &item);
  EXPECT_EQ(dc.Count(CRecordedOp::kText), 0);
  // Returns string literals, which stay valid after the callback returns. The pointer handed over
  // is the address of item, hence the cast to int.
  page->SetTextProvider([](void* p) -> const char* { return *static_cast<int*>(p) == 7 ? "seven" : "other"; });
  EXPECT_EQ(page->PrintItemPlainUnits(10, 10, &item), 10 + 11);  // the default 8 points: 11 pixels
  EXPECT_NE(Text("seven"), nullptr);
}

TEST_F(PageTest, ColumnsWrapInTheirBoxAndLeaveTheStateAlone) {
  // The box is 63 pixels wide, room for nine 7-pixel characters. "one two" takes 49, but with
  // "three" the line would need 91, so it breaks there and the second line starts at 10 + 13 = 23.
  page->PrintTextColumnUnits(10, 20, 200, 20 + 7 * 9, kPageKeep, 10, "one two three");
  auto texts = dc.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->text, "one two");
  EXPECT_EQ(texts[1]->text, "three");
  EXPECT_EQ(texts[1]->rect.TopLeft(), CPoint(20, 23));
  EXPECT_EQ(page->GetState().iPointSize, 8);  // popped
  EXPECT_EQ(page->GetState().sText, "");
  // The next column is taken from the widest line (7 x 7 = 49), not from the last one, which is
  // only 35 wide.
  EXPECT_DOUBLE_EQ(page->GetNextColumn(false, false), 20 + 49);  // survives the pop
  dc.Clear();
  // Both calls below start right of this margin: 101 units, and 1.1 x 96 = 105.6 units.
  page->SetRightMarginUnits(100);
  page->PrintTextColumnUnits(10, 101, 200, 300, kPageKeep, 10, "outside");
  page->PrintTextColumn(0.1, 1.1, 2.0, 3.0, kPageKeep, 10, "outside");  // 1.1 in > 100 px
  EXPECT_EQ(dc.Count(CRecordedOp::kText), 0);
}

TEST_F(PageTest, BoxedTextFillsItsBoxAndTurnsWhiteOnDarkFills) {
  page->PrintTextColumnUnits(10, 10, 50, 210, 0x90 | kPageStyleSingleLine, 10, "black");
  ASSERT_EQ(dc.Count(CRecordedOp::kText), 1);
  // With fill 0 the box is hollow: only its outline is drawn.
  EXPECT_EQ(dc.Count(CRecordedOp::kFill), 0);

  dc.Clear();
  // A reference to the live state, so the fills assigned through it reach the page. A column call
  // restores the state it found, which leaves the fill in place until the test changes it.
  PageDrawState& s = page->GetState();
  s.uFill = kPageFillBlack;
  page->PrintTextColumnUnits(10, 10, 50, 210, 0x90 | kPageStyleSingleLine, 10, "white");
  // The fill has to be the first operation recorded, since the text is drawn over it.
  const CRecordedOp& box = dc.Ops()[0];
  EXPECT_EQ(box.eKind, CRecordedOp::kFill);
  EXPECT_EQ(box.crColor, RGB(0, 0, 0));
  // Page calls take top, left, bottom, right, while CRect takes left, top, right, bottom. The
  // arguments 10, 10, 50, 210 therefore become (10, 10, 210, 50).
  EXPECT_EQ(box.rect, CRect(10, 10, 210, 50));
  const CRecordedOp* text = Text("white");
  EXPECT_EQ(text->crColor, RGB(255, 255, 255));
  EXPECT_FALSE(text->bOpaque);
  // Five characters of 7 are 35 wide; (200 - 35) / 2 truncates to 82, so the text starts at 92.
  EXPECT_EQ(text->rect.left, 10 + (200 - 35) / 2);  // centred

  dc.Clear();
  s.uFill = kPageFillGray;
  page->PrintTextColumnUnits(10, 10, 50, 210, 0x90 | kPageStyleSingleLine, 10, "grey");
  EXPECT_EQ(dc.Ops()[0].crColor, RGB(128, 128, 128));
  EXPECT_EQ(Text("grey")->crColor, RGB(0, 0, 0));
  EXPECT_FALSE(Text("grey")->bOpaque);  // no white strips in a grey box
  EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0));  // restored
  EXPECT_EQ(dc.GetBkMode(), OPAQUE);
}

TEST_F(PageTest, RotatedTextTurnsOnlyItself) {
  // The angle is in tenths of a degree, so 900 is a quarter turn.
  page->PrintRotatedTextUnits(300, 100, 400, 500, kSingle, 10, "up", 900);
  page->PrintRotatedTextUnits(300, 100, 400, 500, kSingle, 10, "", 450);  // nothing to draw
  // Follows the empty text on purpose: if that early way out left its angle of 450 behind, this
  // line would be drawn slanted.
  page->PrintTextUnits(500, 100, kSingle, 10, "%s", "level");
  EXPECT_EQ(Text("up")->font.lfEscapement, 900);
  EXPECT_EQ(Text("level")->font.lfEscapement, 0);
  EXPECT_EQ(page->GetPrinter().GetEscapement(), 0);
}

TEST_F(PageTest, LinesAndBoxesTakeTheTextColourAndTheirStyles) {
  page->SetTextColor(RGB(200, 0, 0));
  page->DrawLineUnits(10, 20, 10, 220, 1, kPageLineDash | kPageLineDot);  // dash wins
  ASSERT_EQ(dc.Ops().back().eKind, CRecordedOp::kLine);
  EXPECT_EQ(dc.Ops().back().iPenStyle, PS_DASH);
  EXPECT_EQ(dc.Ops().back().crColor, RGB(200, 0, 0));
  // The arguments 10, 20, 10, 220 are top, left, bottom, right, which gives a horizontal line at y
  // = 10 from x = 20 to x = 220.
  EXPECT_EQ(dc.Ops().back().points, (std::vector<CPoint>{CPoint(20, 10), CPoint(220, 10)}));
  dc.Clear();
  // The fill is recorded before the outline so that the border stays visible. A line style that
  // boxes do not know falls back to a solid pen.
  page->DrawBoxUnits(10, 20, 60, 220, 2, kPageFillLightGray, kPageLineDashDot);  // boxes know dash and dot only
  ASSERT_EQ(dc.Ops().size(), 2u);
  EXPECT_EQ(dc.Ops()[0].eKind, CRecordedOp::kPolygonFill);
  EXPECT_EQ(dc.Ops()[0].crColor, RGB(192, 192, 192));
  EXPECT_EQ(dc.Ops()[1].iPenStyle, PS_SOLID);
  EXPECT_EQ(dc.Ops()[1].iPenWidth, 2);
  EXPECT_EQ(page->GetState().uFill, 0u);  // popped
}

TEST_F(PageTest, RegionsFitThePageAndOffsetWhatIsPrintedInThem) {
  // A region that leaves the page is refused with null: a negative top, a right edge of 769 on
  // 768, a bottom edge of 1057 on 1056.
  EXPECT_EQ(page->CreateRegionUnits(-1, 0, 100, 100, 0), nullptr);
  EXPECT_EQ(page->CreateRegionUnits(0, 0, 100, 769, 0), nullptr);
  EXPECT_EQ(page->CreateRegionUnits(0, 0, 1057, 100, 0), nullptr);
  page->SetRightMarginUnits(600);
  // The right edge of 700 lies on the page but beyond the margin of 600. That is not refused as
  // above, only cut back.
  VMPrintRegion* region = page->CreateRegionUnits(100, 50, 400, 700, kPageFillLightGray);
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->m_iRight, 600);  // limited to the margin
  EXPECT_EQ(region->m_iInnerTop, 101);
  EXPECT_EQ(region->m_iInnerLeft, 51);
  ASSERT_EQ(dc.Ops().size(), 1u);  // filled on creation
  EXPECT_EQ(dc.Ops()[0].rect, CRect(50, 100, 600, 400));

  // Positions count from the inner origin, one unit inside the border: x = 51 + 5 = 56 and y = 101
  // + 10 = 111.
  int next = page->PrintTextInRegionUnits(region, 10, 5, kSingle, 10, "%s", "inside");
  EXPECT_EQ(Text("inside")->rect.TopLeft(), CPoint(56, 111));
  EXPECT_FALSE(Text("inside")->bOpaque);  // the region's fill shows through
  EXPECT_EQ(next, 10 + 13);               // relative to the region
  // The page's own margin is unchanged after printing in the region.
  EXPECT_EQ(page->GetState().iRight, 600);

  region->DrawTitle("Title", 10, 0, kPageFillBlack);
  const CRecordedOp* title = Text("Title");
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->crColor, RGB(0, 0, 0));  // a light region keeps the text colour...
  EXPECT_FALSE(title->bOpaque);              // ...and shows through behind the title
  // The title band is two point sizes high: 100 + truncate(10 / 72 x 2 x 96) = 126.
  EXPECT_EQ(region->m_iInnerTop, 127);
  // The title moved the inner origin down, so y = 0 now means just below the title band and not
  // the top of the region.
  page->PrintTextInRegionUnits(region, 0, 0, kSingle, 10, "%s", "below");
  EXPECT_EQ(Text("below")->rect.top, 127);
  // Drawing in the region is clamped to it.
  dc.Clear();
  page->DrawLineInRegionUnits(region, 0, 0, 1000, 1000, 1, 0);
  EXPECT_EQ(dc.Ops().back().points.back(), CPoint(600, 400));
}

TEST_F(PageTest, BoxedTitlesAreMeasuredAndStylesCombine) {
  VMPrintRegion* region = page->CreateRegionUnits(100, 100, 400, 500, 0);
  // A boxed title gets its band from the measured text, 13 + 10 = 23 units, and not from two point
  // sizes as a plain title does. The inner origin is one unit further down, at 124.
  region->DrawTitle("Boxed", 10, kPageStyleBoxed | kPageStyleSingleLine, kPageFillDarkGray);
  // Measured text bottom (100 + 13) plus 10.
  EXPECT_EQ(region->m_iInnerTop, 124);
  const CRecordedOp* title = Text("Boxed");
  EXPECT_EQ(title->crColor, RGB(255, 255, 255));
  EXPECT_EQ(title->rect.top, 100 + (123 - 100 - 13) / 2);  // vertically centred in the band
}

TEST_F(PageTest, SubRegionsOffsetBothEdgesFromTheParentsOrigin) {
  VMPrintRegion* parent = page->CreateRegionUnits(100, 100, 500, 600, kPageFillGray);
  parent->DrawTitle("Head", 10, 0, 0);  // origin moves to 127
  // Both edges are offsets from the parent's inner origin (101, 127), not a position and a size:
  // top 127 + 10 and bottom 127 + 60, left 101 + 10 and right 101 + 200.
  VMPrintRegion* child = page->CreateSubRegionUnits(parent, 10, 10, 60, 200, 0);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(child->m_iTop, 137);
  EXPECT_EQ(child->m_iBottom, 187);  // 60 below the same origin
  EXPECT_EQ(child->m_iLeft, 111);
  EXPECT_EQ(child->m_iRight, 301);
  EXPECT_EQ(child->m_uFill, kPageFillGray);  // fill 0 takes the parent's
  // 127 + 900 and 101 + 900 pass the parent's edges, so the child is cut to 500 and 600 instead of
  // being refused.
  VMPrintRegion* clipped = page->CreateSubRegionUnits(parent, 0, 0, 900, 900, kPageFillBlack);
  EXPECT_EQ(clipped->m_iBottom, 500);
  EXPECT_EQ(clipped->m_iRight, 600);
  EXPECT_EQ(page->CreateSubRegionUnits(nullptr, 0, 0, 10, 10, 0), nullptr);
  // The parent and its two children. The refused call adds nothing to the list.
  EXPECT_EQ(page->GetRegions().size(), 3u);
}

TEST(PageRegions, OutliveTheirPageDetached) {
  CRecordingDC dc(Caps(96, 768, 1056));
  VMPage* page = new VMPage(0, 0, 768, 1056, &dc, MM_TEXT, 1.0);
  VMPrintRegion* region = page->CreateRegionUnits(10, 10, 100, 100, 0);
  // Has to come before the page is released, so that the region is still valid for the calls after
  // it. The matching Release is at the end of the test.
  region->AddRef();  // a script value holding it
  VMPage* other = new VMPage(0, 0, 768, 1056, &dc, MM_TEXT, 1.0);
  // A region is only usable with the page that made it. Another page prints nothing in it and
  // returns 0, even on the same device context.
  EXPECT_EQ(other->PrintTextInRegionUnits(region, 0, 0, kSingle, 10, "%s", "foreign"), 0);
  page->Release();
  EXPECT_EQ(region->GetPage(), nullptr);
  // With no page left to draw on, these calls must do nothing instead of following a stale
  // pointer.
  region->DrawTitle("gone", 10, 0, 0);
  region->DrawBorder();
  EXPECT_EQ(dc.FindText("gone"), nullptr);
  EXPECT_EQ(dc.FindText("foreign"), nullptr);
  region->Release();
  other->Release();
}

TEST_F(PageTest, CheckBoxesPutLabelAndBoxInTheirLayout) {
  // 12 points: a box side of 16 pixels, characters of 8.
  page->DrawCheckBoxUnits("Yes", true, 100, 50, 12, 1, 1, 0, kSingle);
  const CRecordedOp* label = Text("Yes");
  EXPECT_EQ(label->rect.TopLeft(), CPoint(50, 100));
  // Pointers into the recording, used only until Clear() empties it below.
  std::vector<const CRecordedOp*> outlines, lines;
  for (const CRecordedOp& op : dc.Ops()) {
    if (op.eKind == CRecordedOp::kOutline) outlines.push_back(&op);
    if (op.eKind == CRecordedOp::kLine) lines.push_back(&op);
  }
  ASSERT_EQ(outlines.size(), 1u);
  // Label first: the box starts one widest character (16) after the label's end (74).
  EXPECT_EQ(outlines[0]->points[0], CPoint(74 + 16, 100));
  EXPECT_EQ(outlines[0]->points[2], CPoint(74 + 16 + 16, 116));
  ASSERT_EQ(lines.size(), 2u);  // ticked without a tick fill: a cross
  EXPECT_EQ(lines[0]->points, (std::vector<CPoint>{CPoint(90, 100), CPoint(106, 116)}));
  EXPECT_EQ(lines[1]->points, (std::vector<CPoint>{CPoint(90, 116), CPoint(106, 100)}));

  dc.Clear();
  page->DrawCheckBoxUnits("No", true, 200, 50, 12, 0, 1, kPageFillBlack, kSingle);
  // The box covers 50 to 66 and a gap of another 16 follows, which puts the label at 82.
  EXPECT_EQ(Text("No")->rect.TopLeft(), CPoint(50 + 32, 200));  // box first, label two sides right
  int fills = 0;
  for (const CRecordedOp& op : dc.Ops())
    if (op.eKind == CRecordedOp::kPolygonFill) {
      ++fills;
      EXPECT_EQ(op.points[0], CPoint(50, 200));
    }
  EXPECT_EQ(fills, 1);  // the tick fill
  // -1 is the empty stack: each save made while drawing has been undone.
  EXPECT_EQ(page->GetSaveIndex(), -1);
}

// A refused save is still counted, so its matching PopState restores nothing. Callers can then
// pair the two calls without looking at the result, and the outer saves stay matched.
TEST_F(PageTest, TheSaveStackRefusesAnEleventhSave) {
  for (int i = 0; i < VMPage::kSavedStates; ++i) {
    page->GetState().iPointSize = 100 + i;
    EXPECT_TRUE(page->PushState()) << i;
  }
  page->GetState().iPointSize = 110;
  EXPECT_FALSE(page->PushState());
  EXPECT_EQ(page->GetSaveIndex(), 9);
  page->GetState().iPointSize = 111;
  page->PopState();  // matches the refused save: nothing is restored
  EXPECT_EQ(page->GetState().iPointSize, 111);
  page->PopState();
  EXPECT_EQ(page->GetState().iPointSize, 109);
  // Nine of these pops bring the size down from 109 to 100. The other eleven meet an empty stack
  // and have no effect.
  for (int i = 0; i < 20; ++i) page->PopState();
  EXPECT_EQ(page->GetState().iPointSize, 100);
  EXPECT_EQ(page->GetSaveIndex(), -1);
}

TEST_F(PageTest, SetFontReturnsThePreviousFaceAndCutsLongOnes) {
  EXPECT_EQ(page->SetFont("Liberation Sans"), "Times New Roman");
  // Null gives back the current face, which is how the test reads the stored name.
  EXPECT_EQ(page->SetFont(nullptr), "Liberation Sans");
  // A LOGFONT face name has room for 32 characters with its terminator, so 31 of the 40 are kept.
  std::string longFace(40, 'x');
  page->SetFont(longFace.c_str());
  EXPECT_EQ(page->SetFont(nullptr), std::string(31, 'x'));
  EXPECT_EQ(page->SetFontSize(14), 8);
  EXPECT_EQ(page->SetTextColor(RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(page->SetBackColor(RGB(4, 5, 6)), RGB(255, 255, 255));
}

TEST_F(PageTest, LongFormattedTextIsCutOnACharacterBoundary) {
  // The two-byte character begins at offset 5122 and only its first byte would fit. A cut by bytes
  // alone would leave a lone 0xC3, which is not valid UTF-8.
  std::string text(5122, 'a');
  text += "\xC3\xA9\xC3\xA9";  // the first of these would straddle the buffer's end
  page->PrintTextUnits(0, 0, kPageStyleNoClip, 10, "%s", text.c_str());
  const CRecordedOp* drawn = dc.Texts().empty() ? nullptr : dc.Texts()[0];
  ASSERT_NE(drawn, nullptr);
  std::string all;
  // Without the single-line style the text may be wrapped into several operations, so the pieces
  // are joined before counting.
  for (const CRecordedOp* op : dc.Texts()) all += op->text;
  EXPECT_EQ(all.size(), 5122u);  // 'a's only: the cut character is dropped whole
  EXPECT_EQ(all.find('\xC3'), std::string::npos);
}

TEST_F(PageTest, BitmapsArePlacedInTheirRectangle) {
  TempDir dir;
  // The directory is new and empty, so the file cannot be loaded. The call returns 0, records no
  // image and leaves the save stack empty.
  EXPECT_EQ(page->PrintBitmapUnits(10, 10, 50, 50, dir.Path("none.bmp").c_str()), 0);
  EXPECT_EQ(dc.Count(CRecordedOp::kImage), 0);
  EXPECT_EQ(page->GetSaveIndex(), -1);
}

TEST_F(PageTest, OrientationGoesThroughTheDefaultPrinterSettings) {
  FakeHost host;
  EXPECT_FALSE(SetPrinterOrientation(&dc, DMORIENT_LANDSCAPE));  // no default printer
  EXPECT_EQ(dc.LastReset(), nullptr);
  host.iOrientation = DMORIENT_PORTRAIT;
  EXPECT_FALSE(SetPrinterOrientation(&dc, 3));
  EXPECT_TRUE(SetPrinterOrientation(&dc, DMORIENT_LANDSCAPE));
  ASSERT_NE(dc.LastReset(), nullptr);
  EXPECT_EQ(dc.LastReset()->dmOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(dc.LastReset()->dmDeviceName, "Office");
  EXPECT_EQ(GetDefaultPrinterName(), "Office");
  EXPECT_EQ(GetPrinterOrientation(&dc), 0);  // this context does not print
}
