// The designer view's plain rules: the ruler scale, the profile's range checks, the paper a
// printer gives, and the settings dialog's texts in units.
#include <gtest/gtest.h>

#include "report/model/ReportViewSettings.h"
#include "report/model/RulerScale.h"

namespace {

using namespace hx::report;

// Keeps the major ticks in their order, so a test can count whole steps without the minor ticks
// between them.
std::vector<RulerTick> Majors(const std::vector<RulerTick>& ticks) {
  std::vector<RulerTick> out;
  for (const RulerTick& t : ticks) {
    if (t.bMajor) out.push_back(t);
  }
  return out;
}

TEST(RulerScale, InchesAt96AndOffsets) {
  // The arguments are units (0 pixels, 1 inches, 2 centimetres), pixels per inch, zoom, scroll
  // offset and ruler length.
  const std::vector<RulerTick> ticks = RulerTicks(1, 96, 1.0, 0, 300);
  const std::vector<RulerTick> majors = Majors(ticks);
  ASSERT_EQ(majors.size(), 4u);  // 0, 96, 192, 288
  EXPECT_EQ(majors[1].iPos, 96);
  EXPECT_EQ(majors[1].iLabel, 1);
  // Minor ticks every 12 pixels.
  EXPECT_EQ(ticks[0].iPos, 0);
  EXPECT_FALSE(ticks[1].bMajor);
  EXPECT_EQ(ticks[1].iPos, 12);
  // With 12 pixels between them, the eight minor ticks of an inch run from 0 to 84.
  EXPECT_EQ(ticks[7].iPos, 84);

  // Scrolled by 48: the first label is 1 at 48.
  const std::vector<RulerTick> scrolled = Majors(RulerTicks(1, 96, 1.0, 48, 300));
  ASSERT_FALSE(scrolled.empty());
  EXPECT_EQ(scrolled[0].iPos, 48);
  EXPECT_EQ(scrolled[0].iLabel, 1);

  // Far scrolled: labels still count whole steps from the origin.
  const std::vector<RulerTick> far = Majors(RulerTicks(0, 96, 1.0, 100000, 300));
  ASSERT_FALSE(far.empty());
  EXPECT_EQ(far[0].iPos, 0);
  // A pixel step is 100 wide, so an offset of 100000 is 1000 steps. The label counts steps, not
  // pixels.
  EXPECT_EQ(far[0].iLabel, 1000);
}

TEST(RulerScale, UnitsZoomAndDegenerateSteps) {
  const struct {
    int32_t units;
    double zoom;
    int32_t secondMajor;
    size_t minorsPerStep;
  } cases[] = {{0, 1.0, 100, 10}, {1, 0.5, 48, 8}, {2, 1.0, 38, 2}, {1, 2.0, 192, 8}};
  for (const auto& c : cases) {
    const std::vector<RulerTick> ticks = RulerTicks(c.units, 96, c.zoom, 0, 1000);
    const std::vector<RulerTick> majors = Majors(ticks);
    ASSERT_GE(majors.size(), 2u) << c.units;
    EXPECT_EQ(majors[1].iPos, c.secondMajor) << c.units << " " << c.zoom;
    size_t minors = 0;
    // The count includes a minor tick at the start of the step, where the major one stands too.
    // That is why inches give 8 and not 7.
    for (const RulerTick& t : ticks) minors += (!t.bMajor && t.iPos < majors[1].iPos) ? 1 : 0;
    EXPECT_EQ(minors, c.minorsPerStep) << c.units;
  }
  // A step below one pixel draws nothing (and ends).
  EXPECT_TRUE(RulerTicks(0, 96, 0.001, 0, 1000).empty());
  EXPECT_TRUE(RulerTicks(1, 96, 1.0, -400, 300).empty());  // first step already past the end
}

TEST(ReportViewSettings, ProfileValuesOutOfRangeReadAsDefaults) {
  const struct {
    const char* key;
    int64_t value;
    int32_t def, expected;
  } cases[] = {
      {"Units", 2, 0, 2},           {"Units", 3, 0, 0},          {"Restraint", -1, 0, 0},
      {"ZoomLevel", 4, 100, 100},   {"ZoomLevel", 400, 100, 400}, {"ZoomFactor", 101, 1, 1},
      {"ZoomFactor", 50, 1, 50},    {"GridSize", 0, 16, 16},      {"Width", -1, -1, -1},
      {"Width", 0, -1, -1},         {"Height", -5, -1, -1},       {"Left", -1, 0, 0},
      {"Bottom", 30, 0, 30},        {"ColorBg", 1LL << 40, 16777215, 16777215},
  };
  // Each key has its own range: 0 is refused for GridSize but accepted for Units. The value has to
  // be checked while it is still 64 bits wide, because 1 << 40 cut to 32 bits would be 0 and pass
  // for a colour.
  for (const auto& c : cases) {
    EXPECT_EQ(CheckedProfileValue(c.key, c.value, c.def), c.expected) << c.key << " " << c.value;
  }
}

TEST(ReportViewSettings, PaperFromAPrinterAndWithout) {
  hx::ReportPrinterMetrics printer;
  printer.iPixelsPerInchX = printer.iPixelsPerInchY = 600;
  printer.iPaperWidth = 5100;
  printer.iPaperHeight = 6600;
  printer.iPrintableWidth = 4950;
  printer.iPrintableHeight = 6450;
  printer.iOffsetX = printer.iOffsetY = 75;
  // Printer pixels are scaled by 96 / 600: 5100 gives 816 and the offset of 75 gives 12. The right
  // margin is what remains, 5100 - 4950 - 75 = 75, so it is 12 as well.
  const PaperLayout paper = PaperFromPrinter(&printer, 96);
  EXPECT_EQ(paper.iWidth, 816);
  EXPECT_EQ(paper.iHeight, 1056);
  EXPECT_EQ(paper.iLeft, 12);
  EXPECT_EQ(paper.iTop, 12);
  EXPECT_EQ(paper.iRight, 12);
  EXPECT_EQ(paper.iBottom, 12);
  // Without a printer the paper falls back to 8 x 11 inches at 96, with no margins.
  const PaperLayout none = PaperFromPrinter(nullptr, 96);
  EXPECT_EQ(none.iWidth, 768);
  EXPECT_EQ(none.iHeight, 1056);
  EXPECT_EQ(none.iLeft + none.iTop + none.iRight + none.iBottom, 0);
}

TEST(ReportViewSettings, TextsInUnitsRoundTripWithoutTyping) {
  EditorSizes sizes{816, 1056, 12, 13, 14, 15, 16};
  for (int32_t units : {1, 2, 0}) {
    const EditorTexts texts = SizesToTexts(sizes, units, 96, 120);
    EditorSizes back = sizes;
    // No text is marked as changed, so the pixel values must stay as they were. Parsing every text
    // would lose them: 12 pixels are 0.125 inch, which two decimals cannot hold.
    TextsToSizes(texts, units, 96, 120, back);
    EXPECT_EQ(back.iWidth, 816);
    EXPECT_EQ(back.iLeft, 12);
    EXPECT_EQ(back.iGridSize, 16);
  }
  EditorTexts inches = SizesToTexts(sizes, 1, 96, 120);
  EXPECT_EQ(inches.s[kWidth], "8.50");  // horizontal resolution
  EXPECT_EQ(inches.s[kHeight], "8.80");  // vertical resolution
  inches.s[kLeft] = "0.5";
  // Only texts with this flag are read back, here as 0.5 x 96 = 48.
  inches.bChanged[kLeft] = true;
  inches.s[kTop] = "abc";
  inches.bChanged[kTop] = true;
  TextsToSizes(inches, 1, 96, 120, sizes);
  EXPECT_EQ(sizes.iLeft, 48);
  EXPECT_EQ(sizes.iTop, 0);  // not a number
  EXPECT_EQ(SizesToTexts(sizes, 0, 96, 96).s[kWidth], "816");
}

TEST(ReportViewSettings, DefaultPaperAndRestraintIndexes) {
  // The margins are listed as left, right, top, bottom, and the last number is the grid size.
  EditorSizes sizes{100, 100, 5, 20, 0, 30, 8};
  PaperLayout paper{816, 1056, 12, 12, 12, 12};
  ApplyDefaultPaper(paper, sizes);
  EXPECT_EQ(sizes.iWidth, 816);
  EXPECT_EQ(sizes.iLeft, 12);
  // A paper margin acts as a minimum: the left one rises from 5 to 12, while 20 and 30 are already
  // larger and stay.
  EXPECT_EQ(sizes.iRight, 20);
  EXPECT_EQ(sizes.iBottom, 30);
  EditorSizes kept{100, 100, 5, 20, 0, 30, 8};
  ApplyDefaultPaper(PaperFromPrinter(nullptr, 96), kept);
  EXPECT_EQ(kept.iWidth, 768);
  EXPECT_EQ(kept.iLeft, 5);  // no printer: the margins stay
  // The list runs in reverse, with restraint 2 at index 0 and 0 at index 2. For an index outside
  // the list, such as 7, the second argument is returned.
  EXPECT_EQ(RestraintToIndex(2), 0);
  EXPECT_EQ(RestraintToIndex(0), 2);
  EXPECT_EQ(IndexToRestraint(0, 1), 2);
  EXPECT_EQ(IndexToRestraint(7, 1), 1);
}

}  // namespace
