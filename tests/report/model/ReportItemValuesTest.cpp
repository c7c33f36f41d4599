// The property dialogs' rules without windows: item to values, OK to item, OK to defaults.
#include <gtest/gtest.h>

#include <memory>

#include "ReportTestSupport.h"
#include "report/model/ReportItemValues.h"
#include "report/model/DrawObject.h"
#include "report/model/ReportUnits.h"

namespace {

using namespace hx::report;

// Each test follows the path of a property dialog: read an item into plain values, edit them,
// apply them to the item and, where wanted, store them as defaults for items made later. Those
// defaults are shared by the whole process, so they are reset before and after a test.
class ReportItemValues : public ::testing::Test {
 protected:
  void SetUp() override {
    CReportEntitySettings::Instance().ResetForTests();
    hx::SetScreenPixelsPerInch(96);
    hx::SetReportPrinterMetrics(nullptr);
    hx::SetPictureLoader([](const std::string& path, LoadedBitmap& bitmap) {
      if (path.find("logo.bmp") == std::string::npos) return false;
      return reporttest::FakeBitmap(40, 20, 0x80, bitmap);
    });
  }
  void TearDown() override {
    hx::SetPictureLoader(nullptr);
    CReportEntitySettings::Instance().ResetForTests();
  }
  CReportEntitySettings& Settings() { return CReportEntitySettings::Instance(); }
};

TEST_F(ReportItemValues, BoxAndEllipseWriteItemAndDefaults) {
  CReportEntityBox box;
  box.SetBorderStyle(2);
  // Starting from the item's own values keeps whatever the test does not edit. Applying then
  // changes only this box, and storing changes only the defaults; neither call stands in for the
  // other.
  BoxValues v = BoxValuesOf(box);
  EXPECT_EQ(v.border.iStyle, 2);
  v.sName = "frame";
  v.bFill = true;
  v.crFill = 0x00FF00;
  // The order is shown, colour, thickness, style.
  v.border = {true, 255, 3, 1};
  ApplyBoxValues(v, box);
  StoreBoxDefaults(v, Settings());
  EXPECT_EQ(box.GetName(), "frame");
  EXPECT_EQ(box.GetFill(), 1);
  EXPECT_EQ(box.GetFillColor(), 0x00FF00u);
  EXPECT_EQ(box.GetBorder(), 1);
  EXPECT_EQ(box.GetBorderColor(), 255u);
  EXPECT_EQ(box.GetBorderThickness(), 3);
  EXPECT_EQ(box.GetBorderStyle(), 1);

  // The next box and ellipse start from these values.
  for (CReportEntityBox* next : {static_cast<CReportEntityBox*>(new CReportEntityBox),
                                 static_cast<CReportEntityBox*>(new CReportEntityEllipse)}) {
    // Both objects were made when the loop's list was built, after the defaults were stored. The
    // ellipse is checked through the box type because it shares the box's defaults, and this owner
    // frees each object at the end of its pass.
    std::unique_ptr<CReportEntityBox> owned(next);
    EXPECT_EQ(next->GetFill(), 1);
    EXPECT_EQ(next->GetFillColor(), 0x00FF00u);
    EXPECT_EQ(next->GetBorderThickness(), 3);
    EXPECT_EQ(next->GetBorderColor(), 255u);
    EXPECT_EQ(next->GetBorderStyle(), 1);
  }
}

TEST_F(ReportItemValues, AStyleComboWithoutSelectionKeepsTheStyle) {
  CReportEntityBox box;
  box.SetBorderStyle(2);
  BoxValues b = BoxValuesOf(box);
  // A style of -1 stands for a combo box with nothing selected. It means no choice was made, so
  // applying it must leave the item's style alone instead of writing -1.
  b.border.iStyle = -1;
  ApplyBoxValues(b, box);
  EXPECT_EQ(box.GetBorderStyle(), 2);

  CReportEntityLine line;
  line.SetStyle(1);
  LineValues l = LineValuesOf(line);
  l.iStyle = -1;
  ApplyLineValues(l, line);
  EXPECT_EQ(line.GetStyle(), 1);

  CReportEntityGrid grid;
  grid.SetColumnLineStyle(2);
  grid.SetRowLineStyle(1);
  grid.SetBorderStyle(2);
  GridValues g = GridValuesOf(grid);
  // The grid has three separate line groups, each with its own style, so the rule is checked for
  // all of them in one go.
  g.columnLine.iStyle = g.rowLine.iStyle = g.border.iStyle = -1;
  ApplyGridValues(g, {}, grid);
  EXPECT_EQ(grid.GetColumnLineStyle(), 2);
  EXPECT_EQ(grid.GetRowLineStyle(), 1);
  EXPECT_EQ(grid.GetBorderStyle(), 2);
}

TEST_F(ReportItemValues, LineStoresColourAndWidthButNotItsStyle) {
  CReportEntityLine line;
  LineValues v = LineValuesOf(line);
  // The order is name, colour, thickness, style.
  v = {"rule", 0xFF0000, 4, 2};
  ApplyLineValues(v, line);
  StoreLineDefaults(v, Settings());
  EXPECT_EQ(line.GetName(), "rule");
  EXPECT_EQ(line.GetStyle(), 2);
  CReportEntityLine next;
  EXPECT_EQ(next.GetColor(), 0xFF0000u);
  EXPECT_EQ(next.GetThickness(), 4);
  // The first line was given style 2, but a new one still starts with 0, while colour and
  // thickness carry over.
  EXPECT_EQ(next.GetStyle(), 0);
}

TEST_F(ReportItemValues, LabelAndFieldCarryFontTextAndJustification) {
  CReportEntityLabel label;
  TextValues v = LabelValuesOf(label);
  v.sName = "title";
  // An edit control works with "\n", while the item stores "\r\n". The text is converted before it
  // is applied and converted back for editing at the end of the label checks.
  v.sText = ToStoredLineEnds("Line one\nLine two");
  // 125 is 12.5 points. The third flag is underline, the one style left off here.
  v.font = {"DejaVu Sans", 125, true, true, false, true, 0x0000FF};
  v.iJustification = 1;
  ApplyLabelValues(v, label);
  StoreTextDefaults(v, Settings());
  EXPECT_EQ(label.GetTitle(), "Line one\r\nLine two");
  EXPECT_EQ(label.GetName(), "title");
  EXPECT_EQ(label.GetFontName(), "DejaVu Sans");
  EXPECT_EQ(label.GetFontSize(), 125);
  EXPECT_EQ(label.GetBold(), 1);
  EXPECT_EQ(label.GetItalic(), 1);
  EXPECT_EQ(label.GetUnderline(), 0);
  EXPECT_EQ(label.GetStrikeOut(), 1);
  EXPECT_EQ(label.GetJustification(), 1);
  EXPECT_EQ(ToEditLineEnds(label.GetTitle()), "Line one\nLine two");

  // The field's text is its name; new fields take the font, colour and justification.
  CReportEntityField field;
  // These values were stored from a label, which shows that labels and fields share one set of
  // text defaults.
  EXPECT_EQ(field.GetFontSize(), 125);
  EXPECT_EQ(field.GetColor(), 0x0000FFu);
  EXPECT_EQ(field.GetJustification(), 1);
  TextValues f = FieldValuesOf(field);
  f.sText = "customer";
  f.iJustification = 2;
  ApplyFieldValues(f, field);
  EXPECT_EQ(field.GetName(), "customer");
  EXPECT_EQ(FieldValuesOf(field).sText, "customer");
  EXPECT_EQ(field.GetJustification(), 2);
}

TEST_F(ReportItemValues, PictureFitsItselfOnlyWhenTheFileChanged) {
  CReportEntityPicture picture;
  picture.SetRect(10, 10, 200, 200);
  PictureValues v = PictureValuesOf(picture);
  v.sFileName = "/pics/logo.bmp";
  v.border = {true, 255, 2, 1};
  ApplyPictureValues(v, picture);
  StorePictureDefaults(v, Settings());
  // The file name changed, so the picture took the bitmap's 40 x 20 size from its upper left
  // corner: 10 + 40 = 50 and 10 + 20 = 30.
  EXPECT_EQ(picture.GetRect(), CRect(10, 10, 50, 30));
  EXPECT_EQ(picture.GetTitle(), "logo.bmp");

  picture.SetRect(10, 10, 100, 60);  // the user's size
  // The values now carry the path the item already has, so applying them sees no new file and
  // keeps the rectangle. Otherwise a mere change of name would undo the user's size.
  v = PictureValuesOf(picture);
  v.sName = "logo";
  ApplyPictureValues(v, picture);
  EXPECT_EQ(picture.GetRect(), CRect(10, 10, 100, 60));
  EXPECT_EQ(picture.GetName(), "logo");

  // The border defaults are the ones box, ellipse and grid share.
  CReportEntityBox box;
  CReportEntityGrid grid;
  EXPECT_EQ(box.GetBorderThickness(), 2);
  EXPECT_EQ(grid.GetBorderColor(), 255u);
  EXPECT_EQ(grid.GetBorderStyle(), 1);
}

// The caller owns the returned column; the tests here put it straight into a unique_ptr.
CReportEditorColumn* Column(const char* title, int32_t width) {
  auto* c = new CReportEditorColumn;
  c->SetTitle(title);
  c->SetWidth(width);
  return c;
}

TEST_F(ReportItemValues, GridWritesGroupsColumnsInListOrderAndDefaults) {
  CReportEntityGrid grid;
  std::unique_ptr<CReportEditorColumn> a(Column("A", 96)), b(Column("B", 0)), c(Column("C", 48));
  GridValues v = GridValuesOf(grid);
  EXPECT_EQ(v.iLinesPerInch, 6);
  v.sName = "items";
  v.iLinesPerInch = 4;
  // The groups have the same layout as the box's border: shown, colour, thickness, style.
  // Different numbers in each group make a mix-up between them visible.
  v.border = {true, 1, 2, 0};
  v.columnLine = {true, 2, 3, 1};
  v.rowLine = {true, 3, 1, 2};
  // The list is given as C, A, B, and that order becomes the grid's column order. The grid stores
  // copies, so the three owners above still free their own columns.
  ApplyGridValues(v, {c.get(), a.get(), b.get()}, grid);
  StoreGridDefaults(v, Settings());
  ASSERT_EQ(grid.GetColumns().GetSize(), 3);
  EXPECT_EQ(grid.GetColumns().GetAt(0)->GetTitle(), "C");
  EXPECT_EQ(grid.GetColumns().GetAt(2)->GetTitle(), "B");
  EXPECT_NE(grid.GetColumns().GetAt(0), c.get());  // copies
  EXPECT_EQ(grid.GetName(), "items");
  EXPECT_EQ(grid.GetLinesPerInch(), 4);
  EXPECT_EQ(grid.GetRowLineStyle(), 2);

  CReportEntityGrid next;
  EXPECT_EQ(next.GetColumnLine(), 1);
  EXPECT_EQ(next.GetColumnLineThickness(), 3);
  EXPECT_EQ(next.GetRowLineColor(), 3u);
  EXPECT_EQ(next.GetBorderThickness(), 2);

  // Writing the item's own columns back keeps them.
  std::vector<const CReportEditorColumn*> own;
  for (int i = 0; i < grid.GetColumns().GetSize(); ++i) own.push_back(grid.GetColumns().GetAt(i));
  // The pointers in the list belong to the very columns being replaced. Applying must copy them
  // before it removes the old ones, or it would read deleted objects.
  ApplyGridValues(v, own, grid);
  ASSERT_EQ(grid.GetColumns().GetSize(), 3);
  EXPECT_EQ(grid.GetColumns().GetAt(1)->GetTitle(), "A");
}

// Width 0 means that a column takes the leftover space, which only one column can do. Two zeros
// among three columns therefore break the rule, while a single zero is accepted.
TEST_F(ReportItemValues, ZeroWidthColumnRule) {
  std::unique_ptr<CReportEditorColumn> a(Column("A", 0)), b(Column("B", 0)), c(Column("C", 10));
  EXPECT_TRUE(HasSeveralZeroWidthColumns({a.get(), b.get(), c.get()}));
  EXPECT_FALSE(HasSeveralZeroWidthColumns({a.get(), c.get()}));
  EXPECT_FALSE(HasSeveralZeroWidthColumns({}));
  EXPECT_STREQ(kZeroWidthMessage, "You can only have one zero-width column.");
}

TEST_F(ReportItemValues, ColumnWidthsInTheUnits) {
  const struct {
    int32_t pixels, units;
    const char* shown;
  } shown[] = {
      {96, kUnitsPixels, "96"}, {96, kUnitsInches, "1.00"}, {96, kUnitsCentimetres, "2.54"},
      {0, kUnitsInches, "0.00"}, {100, kUnitsInches, "1.04"},
  };
  // Widths are stored in pixels and shown with two decimals in inches and centimetres: 96 pixels
  // are 2.54 cm, and 100 / 96 = 1.0417 is shown as "1.04". A list entry is the title, a tab and
  // that text.
  for (const auto& c : shown) {
    std::unique_ptr<CReportEditorColumn> column(Column("Qty", c.pixels));
    EXPECT_EQ(FormatColumnWidth(c.pixels, c.units), c.shown) << c.pixels << " " << c.units;
    EXPECT_EQ(ColumnListEntry(*column, c.units), std::string("Qty\t") + c.shown);
  }
  // Typed pixels lose their fraction, so "96.9" gives 96, and 1.5 inches give 1.5 x 96 = 144.
  // Blanks around a number are accepted, but a minus sign, letters and the exponent form are
  // refused.
  const struct {
    const char* text;
    int32_t units;
    bool ok;
    int32_t pixels;
  } typed[] = {
      {"96.9", kUnitsPixels, true, 96}, {"1.5", kUnitsInches, true, 144}, {"2.54", kUnitsCentimetres, true, 96},
      {" 12 ", kUnitsPixels, true, 12}, {"-3", kUnitsPixels, false, 0},   {"abc", kUnitsInches, false, 0},
      {"", kUnitsPixels, false, 0},     {"1e3", kUnitsPixels, false, 0},
  };
  for (const auto& c : typed) {
    int32_t pixels = -1;
    EXPECT_EQ(ParseColumnWidth(c.text, c.units, pixels), c.ok) << c.text;
    // The pixel value is compared only on success; what it holds after a refusal is left open.
    if (c.ok) EXPECT_EQ(pixels, c.pixels) << c.text;
  }
}

TEST_F(ReportItemValues, ColumnValuesRoundTripAndRefuseNonNumbers) {
  CReportEditorColumn column;
  column.SetWidth(96);
  column.SetTitle("Price");
  ColumnValues v = ColumnValuesOf(column, kUnitsInches);
  EXPECT_EQ(v.sWidth, "1.00");
  // 2 inches x 96 = 192 pixels. The units given when applying must be the ones the text was made
  // for, as the text itself does not name them.
  v.sWidth = "2";
  v.iAlignment = 2;
  v.font.bBold = true;
  ASSERT_TRUE(ApplyColumnValues(v, kUnitsInches, column));
  EXPECT_EQ(column.GetWidth(), 192);
  EXPECT_EQ(column.GetJustification(), 2);
  EXPECT_EQ(column.GetBold(), 1);
  v.sWidth = "x";
  v.sTitle = "Other";
  // The width is the only part that can be refused, and a refusal must leave the column as it was:
  // the title in the same values, "Other", is not written either.
  EXPECT_FALSE(ApplyColumnValues(v, kUnitsInches, column));
  EXPECT_EQ(column.GetTitle(), "Price");
}

TEST_F(ReportItemValues, FontChooserKeepsTenths) {
  EXPECT_DOUBLE_EQ(FontChooserPointSize(125), 12.5);
  // The chooser works in points and the item in tenths, so 125 becomes 12.5 and then 125 again. A
  // size such as 10.04 gives 100.4 tenths, which becomes 100.
  EXPECT_EQ(TenthsOfPointSize(FontChooserPointSize(125)), 125);
  EXPECT_EQ(TenthsOfPointSize(10.04), 100);
}

}  // namespace
