/*
 * Builds the designer's report items in code, writes each as one text line with GetLine and reads
 * it back through CreateReportEntityFromString, then gives the same lines to the renderer's
 * CreateDrawObjectFromLine, so that both readers are held to one format. Other tests draw items
 * into a recording device and look at the recorded operations instead of pixels. Default settings,
 * screen resolution, dialogs, printer metrics and picture loader are shared by the whole process,
 * so the fixture puts them into a known state before a test builds its first item. Several tests
 * pick golden items by index, which makes the order in GoldenItems part of the contract.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <memory>

#include "ReportTestSupport.h"
#include "report/model/DrawGrid.h"
#include "report/model/DrawObject.h"
#include "report/model/ReportEntities.h"
#include "report/model/ReportUnits.h"

namespace {

using reporttest::Fixture;
using reporttest::Letter;

// Every test starts from the initial defaults at 96 pixels per inch, no dialogs, no printer
// and a picture loader that knows "logo.bmp" files as 40 x 20 bitmaps.
class ReportItems : public ::testing::Test {
 protected:
  // These values outlive a single test, so they are set again here instead of relying on what ran
  // before. The expected coordinates depend on 96 pixels being one inch.
  void SetUp() override {
    CReportEntitySettings::Instance().ResetForTests();
    hx::SetScreenPixelsPerInch(96);
    hx::ClearReportDialogs();
    hx::SetReportPrinterMetrics(nullptr);
    hx::SetPictureLoader([](const std::string& path, LoadedBitmap& bitmap) {
      // The length is checked first because size() - 8 is unsigned and would wrap for a shorter
      // path. "missing.png" passes that check, but its last eight characters are "sing.png", so it
      // is refused.
      if (path.size() < 8 || path.compare(path.size() - 8, 8, "logo.bmp") != 0) return false;
      return reporttest::FakeBitmap(40, 20, 0x80, bitmap);
    });
  }
  void TearDown() override {
    hx::SetPictureLoader(nullptr);
    // A test may have registered a printer that lives on its own stack, so the pointer has to be
    // dropped before another test can use it.
    hx::SetReportPrinterMetrics(nullptr);
    CReportEntitySettings::Instance().ResetForTests();
  }
};

// The golden items: one of each kind, the example box first.
std::vector<std::unique_ptr<CDiagramEntity>> GoldenItems() {
  // The order must match designer-items.rdf, and the renderer test relies on index 1 being the
  // ellipse, 3 the label, 5 the field, 6 the filled grid and 7 the empty one. A new kind belongs
  // at the end.
  std::vector<std::unique_ptr<CDiagramEntity>> items;
  auto box = std::make_unique<CReportEntityBox>();
  // Only the rectangle is set, so the rest of this line shows the defaults that SetUp restored.
  box->SetRect(96, 96, 192, 192);
  items.push_back(std::move(box));

  auto ellipse = std::make_unique<CReportEntityEllipse>();
  ellipse->SetRect(10, 20, 110, 70);
  ellipse->SetName("ring");
  // The title holds the characters that separate parts of a line, so it comes back unchanged only
  // if writing escapes them and reading undoes it.
  ellipse->SetTitle("a:b,c;d");
  ellipse->SetBorderThickness(2);
  ellipse->SetBorderColor(255);
  ellipse->SetFill(1);
  ellipse->SetFillColor(0x00FF00);
  items.push_back(std::move(ellipse));

  auto line = std::make_unique<CReportEntityLine>();
  // The line runs from its lower right end to its upper left one: left 200 is greater than right
  // 100, and top 100 is greater than bottom 50. Sorting the coordinates would turn it into a
  // different line.
  line->SetLeft(200);
  line->SetTop(100);
  line->SetRight(100);
  line->SetBottom(50);
  line->SetThickness(3);
  line->SetStyle(1);
  line->SetColor(0xFF0000);
  items.push_back(std::move(line));

  auto label = std::make_unique<CReportEntityLabel>();
  label->SetRect(0, 0, 192, 48);
  // The title contains a line break, yet the item must still take a single line of the file,
  // because ItemLines splits the text at line ends.
  label->SetTitle("Total\r\nsum");
  label->SetBold(1);
  label->SetUnderline(1);
  label->SetJustification(1);
  items.push_back(std::move(label));

  auto picture = std::make_unique<CReportEntityPicture>();
  picture->SetRect(96, 288, 288, 384);
  // The path has a colon after the drive letter, the character that also ends the type word, and
  // it ends in "logo.bmp", so the fixture's loader accepts it.
  picture->SetPicturePath("C:\\pics\\logo.bmp");
  picture->SetBorder(0);
  items.push_back(std::move(picture));

  auto field = std::make_unique<CReportEntityField>();
  field->SetRect(0, 48, 288, 72);
  field->SetName("customer");
  field->SetFontName("Arial");
  // Font sizes are in tenths of a point, so 100 is 10 points.
  field->SetFontSize(100);
  field->SetItalic(1);
  field->SetStrikeOut(1);
  field->SetColor(128);
  field->SetJustification(2);
  items.push_back(std::move(field));

  auto grid = std::make_unique<CReportEntityGrid>();
  grid->SetRect(0, 480, 576, 768);
  grid->SetName("items");
  grid->SetColumnLine(1);
  grid->SetRowLine(1);
  grid->SetRowLineColor(255);
  const struct {
    int32_t width;
    const char* title;
    int32_t italic, bold;
  } columns[] = {{96, "Item", 1, 0}, {0, "Text", 0, 1}, {144, "Price", 0, 0}};
  for (const auto& c : columns) {
    auto* column = new CReportEditorColumn;
    column->SetWidth(c.width);
    column->SetTitle(c.title);
    column->SetItalic(c.italic);
    column->SetBold(c.bold);
    // The test keeps no owner for the column after this call and relies on the list to free it.
    grid->GetColumns().Add(column);
  }
  items.push_back(std::move(grid));

  // A grid without columns covers the empty column list, which designer and renderer read
  // differently.
  auto empty = std::make_unique<CReportEntityGrid>();
  empty->SetRect(0, 800, 576, 900);
  items.push_back(std::move(empty));
  return items;
}

// Puts a fixed form header before the items and ends each line, the last one too, with CR LF. The
// header's 816 x 1056 is a page of 8.5 x 11 inches at 96 pixels per inch.
std::string WriteAll(const std::vector<std::unique_ptr<CDiagramEntity>>& items) {
  std::string text = "form:816,1056,-1,0,,,0;\r\n";
  for (const auto& item : items) text += item->GetLine() + "\r\n";
  return text;
}

// Expects text that starts with a header line: the first line is erased without a check, and
// erasing from an empty list is undefined.
std::vector<std::string> ItemLines(const std::string& text) {
  std::vector<std::string> lines;
  hx::SplitTextLines(text, lines);
  lines.erase(lines.begin());  // the header
  return lines;
}

TEST_F(ReportItems, GoldenFileIsWrittenByteForByteAndReadsBackEqual) {
  const auto items = GoldenItems();
  const std::string written = WriteAll(items);
  EXPECT_EQ(written, Fixture("designer-items.rdf"));
  const auto lines = ItemLines(written);
  // The loop pairs lines and items by index, so a count that differs has to end the test here. It
  // would differ if a title's line break reached the file unescaped.
  ASSERT_EQ(lines.size(), items.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    std::unique_ptr<CDiagramEntity> read(CreateReportEntityFromString(lines[i]));
    ASSERT_NE(read, nullptr) << lines[i];
    EXPECT_EQ(read->GetType(), items[i]->GetType());
    // Writing again checks the rounding as well. The ellipse's top of 20 pixels is written as
    // 0.208333, and 0.208333 x 96 is 19.999968. Writing cuts fractions off, so the two lines agree
    // only if reading arrives at 20 again and not just below it.
    EXPECT_EQ(read->GetLine(), lines[i]);
    // Title and name are compared with the original item too, since a mistake made in both writing
    // and reading could still give equal lines.
    EXPECT_EQ(read->GetTitle(), items[i]->GetTitle());
    EXPECT_EQ(read->GetName(), items[i]->GetName());
  }
}

TEST_F(ReportItems, WritingNeverChangesTheItem) {
  CReportEntityBox box;
  // Not normalised, with fractions.
  box.SetLeft(10.7);
  // Left is greater than right here, so a GetLine that sorted or rounded the stored coordinates in
  // place would show up in the checks below.
  box.SetTop(20.2);
  box.SetRight(5.5);
  box.SetBottom(30.9);
  const std::string line = box.GetLine();
  // The text holds whole pixels with the fraction cut off: 10.7 gives 10 / 96 = 0.104167 and 5.5
  // gives 5 / 96 = 0.052083. The search for ",," ends the comparison before the empty fields that
  // follow the coordinates.
  EXPECT_EQ(line.substr(0, line.find(",,")), "report_box:0.104167,0.208333,0.052083,0.312500");
  EXPECT_DOUBLE_EQ(box.GetLeft(), 10.7);
  EXPECT_DOUBLE_EQ(box.GetRight(), 5.5);
  EXPECT_DOUBLE_EQ(box.GetBottom(), 30.9);
}

// The designer/renderer cross-test: the same lines through the renderer's readers.
TEST_F(ReportItems, RendererReadsTheSameInchesColoursFontsAndColumns) {
  const auto items = GoldenItems();
  const auto lines = ItemLines(WriteAll(items));
  for (size_t i = 0; i < lines.size(); ++i) {
    std::unique_ptr<CDrawObject> object = CreateDrawObjectFromLine(lines[i]);
    ASSERT_NE(object, nullptr) << lines[i];
    const CRect r = items[i]->GetRect();
    // A line carries six decimals, so rounding alone can move a coordinate by up to 0.0000005
    // inch. The tolerance allows for that but not for a pixel, which is about 0.0104 inch.
    EXPECT_NEAR(object->GetLeft(), hx::PixelsToInches(r.left), 1e-6) << lines[i];
    EXPECT_NEAR(object->GetTop(), hx::PixelsToInches(r.top), 1e-6) << lines[i];
    EXPECT_NEAR(object->GetRight(), hx::PixelsToInches(r.right), 1e-6) << lines[i];
    EXPECT_NEAR(object->GetBottom(), hx::PixelsToInches(r.bottom), 1e-6) << lines[i];
  }
  auto* ellipse = static_cast<CReportEntityEllipse*>(items[1].get());
  auto drawEllipse = CreateDrawObjectFromLine(lines[1]);
  EXPECT_EQ(drawEllipse->GetBorder()->m_crColor, ellipse->GetBorderColor());
  EXPECT_EQ(drawEllipse->GetFillColor(), ellipse->GetFillColor());

  auto* field = static_cast<CReportEntityField*>(items[5].get());
  auto drawField = CreateDrawObjectFromLine(lines[5]);
  EXPECT_EQ(drawField->GetFontName(), field->GetFontName());
  EXPECT_EQ(drawField->GetFontSize(), field->GetFontSize());
  EXPECT_EQ(drawField->GetItalic(), 1);
  EXPECT_EQ(drawField->GetStrikeOut(), 1);
  EXPECT_EQ(drawField->GetBold(), 0);
  EXPECT_EQ(drawField->GetTextColor(), COLORREF(128));

  auto* label = static_cast<CReportEntityLabel*>(items[3].get());
  auto drawLabel = CreateDrawObjectFromLine(lines[3]);
  EXPECT_EQ(drawLabel->GetBold(), label->GetBold());
  EXPECT_EQ(drawLabel->GetUnderline(), 1);
  EXPECT_EQ(drawLabel->GetItalic(), 0);

  auto* grid = static_cast<CReportEntityGrid*>(items[6].get());
  auto drawGridObject = CreateDrawObjectFromLine(lines[6]);
  // The dynamic cast proves that the type word led to the renderer's grid class, and the
  // assertions after it guard the column access in the loop.
  auto* drawGrid = dynamic_cast<CDrawGrid*>(drawGridObject.get());
  ASSERT_NE(drawGrid, nullptr);
  ASSERT_EQ(drawGrid->GetColumnCount(), 3);
  for (int32_t c = 0; c < 3; ++c) {
    const CReportEditorColumn& mine = *grid->GetColumns().GetAt(c);
    const CColumn& theirs = *drawGrid->GetColumn(c);
    EXPECT_NEAR(theirs.m_dWidth, hx::PixelsToInches(mine.GetWidth()), 1e-6);
    // The renderer keeps the line's closing ";" on the last title (titles are not drawn).
    EXPECT_EQ(theirs.m_sTitle, mine.GetTitle() + (c == 2 ? ";" : ""));
    EXPECT_EQ(theirs.m_sFontName, mine.GetFontName());
    EXPECT_EQ(theirs.m_iItalic, mine.GetItalic());
    EXPECT_EQ(theirs.m_iBold, mine.GetBold());
  }
  EXPECT_EQ(drawGrid->GetRowLine()->m_crColor, COLORREF(255));
  auto emptyGrid = CreateDrawObjectFromLine(lines[7]);
  // ... so an empty column list reads there as one column of zeros, drawn as nothing.
  auto* emptyDrawGrid = dynamic_cast<CDrawGrid*>(emptyGrid.get());
  ASSERT_EQ(emptyDrawGrid->GetColumnCount(), 1);
  EXPECT_EQ(emptyDrawGrid->GetColumn(0)->m_dWidth, 0.0);
}

// Accepted lines come back in one fixed form: coordinates gain six decimals, absent tail fields
// are written as zeros and surplus ones disappear. Only a line already in that form can leave its
// rewritten text null.
TEST_F(ReportItems, ReadingEdgeCases) {
  struct Case {
    const char* line;
    bool accepted;
    const char* rewritten;  // what the item writes after reading (null: same as line)
  } cases[] = {
      // 100 px is 1.041667 in at 96 ppi and back.
      {"report_line:1.041667,0.000000,0.000000,1.041667,,,0,1.041667,0,0;", true, nullptr},
      // Extra tail fields are ignored.
      {"report_line:0.000000,0.000000,1.000000,1.000000,,,0,0.000000,2,255,9,9;", true,
       "report_line:0.000000,0.000000,1.000000,1.000000,,,0,0.000000,2,255;"},
      // A box without tail: no border, no fill.
      {"report_box:0,0,1,1,,,0;", true, "report_box:0.000000,0.000000,1.000000,1.000000,,,0,0,0.000000,0,0,0,0;"},
      // Not numbers read as 0.
      {"report_box:x,0,1,1,,,0,y,z;", true, "report_box:0.000000,0.000000,1.000000,1.000000,,,0,0,0.000000,0,0,0,0;"},
      {"report_box:0,0,1,1,,;", false, nullptr},           // fewer than seven head fields
      {"report_box:0,0,1,1,a:b,,0;", false, nullptr},      // an unescaped ":"
      {"Report_Box:0,0,1,1,,,0;", false, nullptr},         // the type word is case-sensitive
      {"form:816,1056,-1,0,,,0;", false, nullptr},         // the header
      {"", false, nullptr},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CDiagramEntity> item(CreateReportEntityFromString(c.line));
    // A refused line must give no item at all, not one filled halfway. The null check on the next
    // line lets the loop go on to the remaining cases after a refusal.
    EXPECT_EQ(item != nullptr, c.accepted) << c.line;
    if (item) EXPECT_EQ(item->GetLine(), c.rewritten ? c.rewritten : c.line);
  }
}

TEST_F(ReportItems, FactoryMakesTheKindOfEachTypeWord) {
  const char* words[] = {"report_box", "report_ellipse", "report_line", "report_label",
                         "report_picture", "report_field", "report_grid"};
  for (const char* word : words) {
    // These are exactly the seven head fields, the fewest a line may have, so every kind must cope
    // without its own tail fields.
    std::unique_ptr<CDiagramEntity> item(CreateReportEntityFromString(std::string(word) + ":0,0,1,1,,,0;"));
    ASSERT_NE(item, nullptr) << word;
    EXPECT_EQ(item->GetType(), word);
    EXPECT_EQ(item->GetMode(), kReportMode);
  }
}

TEST_F(ReportItems, DefaultsAndSettingsFollowingTheLastOk) {
  CReportEntityLabel label;
  EXPECT_EQ(label.GetTitle(), "Label");
  EXPECT_EQ(label.GetFontName(), "Times New Roman");
  EXPECT_EQ(label.GetFontSize(), 120);
  EXPECT_EQ(label.GetJustification(), 0);
  EXPECT_EQ(label.GetColor(), COLORREF(0));
  EXPECT_EQ(CReportEntityField().GetName(), "Fieldname");
  CReportEntityGrid grid;
  EXPECT_EQ(grid.GetName(), "Grid");
  EXPECT_EQ(grid.GetLinesPerInch(), 6);
  EXPECT_EQ(grid.GetBorder(), 1);
  CReportEntityBox box;
  EXPECT_EQ(box.GetBorder(), 1);
  EXPECT_EQ(box.GetFillColor(), COLORREF(16777215));
  EXPECT_EQ(box.GetPropertyDialog(), nullptr);  // no dialog maker registered

  // The settings change only now, after the initial defaults were checked. Items constructed from
  // here on start from the new values.
  auto& settings = CReportEntitySettings::Instance();
  settings.SetBorderWidth(3);
  settings.SetFill(1);
  settings.SetFillColor(255);
  // The font is read, changed and stored as a whole, so its face name stays. In the settings
  // lfHeight holds tenths of a point, not pixels: 100 comes back as font size 100. Weight 700
  // comes back as bold 1.
  LOGFONT font = settings.GetFont();
  font.lfWeight = 700;
  font.lfHeight = 100;
  settings.SetFont(font);
  CReportEntityBox next;
  EXPECT_EQ(next.GetBorderThickness(), 3);
  EXPECT_EQ(next.GetFill(), 1);
  EXPECT_EQ(next.GetFillColor(), COLORREF(255));
  CReportEditorColumn column;
  EXPECT_EQ(column.GetBold(), 1);
  EXPECT_EQ(column.GetFontSize(), 100);
}

TEST_F(ReportItems, RegisteredDialogIsBoundWithTheTemplateId) {
  struct Dialog : IDiagramPropertyDialog {
    void SetEntity(CDiagramEntity*) override {}
    void SetValues() override {}
  };
  // The maker is registered under one type word, so the grid gets a dialog while the box further
  // down still has none.
  hx::RegisterReportDialog("report_grid", [] { return std::make_unique<Dialog>(); });
  CReportEntityGrid grid;
  EXPECT_NE(grid.GetPropertyDialog(), nullptr);
  EXPECT_EQ(grid.GetPropertyDialogId(), 146u);
  EXPECT_EQ(CReportEntityBox().GetPropertyDialog(), nullptr);
  // TearDown does not touch the dialog makers, so the one added here is removed before a test with
  // another fixture can meet it.
  hx::ClearReportDialogs();
}

TEST_F(ReportItems, ColumnTextsWithSeparatorsSurviveAReload) {
  CReportEntityGrid grid;
  grid.SetRect(0, 0, 300, 100);
  auto* column = new CReportEditorColumn;
  // The column list is nested inside the item's line, so a column text has to survive the
  // separators of both levels. The plain second column shows that the boundary between columns is
  // still found after such texts.
  column->SetTitle("Price: net, gross | #1");
  column->SetFontName("A,B");
  grid.GetColumns().Add(column);
  grid.GetColumns().Add(new CReportEditorColumn);
  const std::string line = grid.GetLine();
  std::unique_ptr<CDiagramEntity> read(CreateReportEntityFromString(line));
  ASSERT_NE(read, nullptr) << line;
  auto& columns = static_cast<CReportEntityGrid*>(read.get())->GetColumns();
  ASSERT_EQ(columns.GetSize(), 2);
  EXPECT_EQ(columns.GetAt(0)->GetTitle(), "Price: net, gross | #1");
  EXPECT_EQ(columns.GetAt(0)->GetFontName(), "A,B");

  // The container is also tried without a grid around it: its text, read into another container,
  // must produce the same text again.
  CColumnContainer again;
  again.FromString(grid.GetColumns().ToString());
  EXPECT_EQ(again.ToString(), grid.GetColumns().ToString());
  again.FromString("");
  EXPECT_EQ(again.GetSize(), 0);
}

std::vector<const CRecordedOp*> TextOps(const CRecordingDC& dc) { return dc.Texts(); }

TEST_F(ReportItems, GridRestColumnTakesTheLeftoverForOneDrawing) {
  // The leftover is 300 - 100 = 200 pixels at zoom 1 and 400 at zoom 2, where the second cell runs
  // from 200 to 600.
  for (double zoom : {1.0, 2.0}) {
    CReportEntityGrid grid;
    grid.SetRect(0, 0, 300, 100);
    grid.SetColumnLine(1);
    const char* titles[] = {"A", "B"};
    const int32_t widths[] = {100, 0};
    for (int i = 0; i < 2; ++i) {
      auto* c = new CReportEditorColumn;
      c->SetTitle(titles[i]);
      c->SetWidth(widths[i]);
      grid.GetColumns().Add(c);
    }
    CRecordingDC dc(Letter(96));
    grid.DrawZoomed(dc, zoom);
    const CRecordedOp* b = dc.FindText("B");
    ASSERT_NE(b, nullptr) << zoom;
    // The rest cell runs from 100 x zoom to the grid's right edge, 2 px in on each side.
    EXPECT_GE(b->rect.left, static_cast<int32_t>(100 * zoom) + 2) << zoom;
    EXPECT_LE(b->rect.right, static_cast<int32_t>(300 * zoom) - 2) << zoom;
    // Drawing works out the leftover but must not store it. With a stored width the column would
    // no longer adapt to the next drawing, and the computed number would end up in the file.
    EXPECT_EQ(grid.GetColumns().GetAt(1)->GetWidth(), 0);
  }
}

TEST_F(ReportItems, ColumnsWiderThanTheGridDrawNothingPastItsEdge) {
  CReportEntityGrid grid;
  grid.SetRect(0, 0, 150, 100);
  grid.SetColumnLine(1);
  for (const char* title : {"A", "B", "C"}) {
    auto* c = new CReportEditorColumn;
    c->SetTitle(title);
    // Three columns of 100 in a grid of 150: B starts at 100 and would end at 200, so it has to be
    // cut at the edge, and C would start at 200, so it is left out.
    c->SetWidth(100);
    grid.GetColumns().Add(c);
  }
  CRecordingDC dc(Letter(96));
  grid.DrawZoomed(dc, 1.0);
  EXPECT_NE(dc.FindText("A"), nullptr);
  EXPECT_EQ(dc.FindText("C"), nullptr);
  for (const CRecordedOp& op : dc.Ops()) {
    for (const CPoint& p : op.points) EXPECT_LE(p.x, 150);
  }
}

TEST_F(ReportItems, CopiesAreIndependent) {
  CReportEntityGrid grid;
  grid.GetColumns().Add(new CReportEditorColumn);
  grid.SetBorder(0);
  std::unique_ptr<CDiagramEntity> copy(grid.Clone());
  // Emptying the original after cloning shows that the copy has its own column list.
  grid.GetColumns().RemoveAll();
  auto* g = static_cast<CReportEntityGrid*>(copy.get());
  EXPECT_EQ(g->GetColumns().GetSize(), 1);
  // Defaults now say "border", the copy stays without.
  EXPECT_EQ(g->GetBorder(), 0);

  auto picture = std::make_unique<CReportEntityPicture>();
  picture->SetPicturePath("/pics/logo.bmp");
  // Setting the path has already loaded the bitmap and taken the title from the part after the
  // last slash.
  ASSERT_TRUE(picture->HasBitmap());
  EXPECT_EQ(picture->GetTitle(), "logo.bmp");
  std::unique_ptr<CDiagramEntity> pictureCopy(picture->Clone());
  // The original is destroyed before its copy is used, so the copy's bitmap must not depend on the
  // original being alive.
  picture.reset();
  auto* p = static_cast<CReportEntityPicture*>(pictureCopy.get());
  EXPECT_TRUE(p->HasBitmap());
  EXPECT_EQ(p->GetPicturePath(), "/pics/logo.bmp");
  CRecordingDC dc(Letter(96));
  p->SetRect(0, 0, 50, 30);
  p->DrawZoomed(dc, 1.0);
  bool image = false;
  // One image among the operations is enough; the flag stays true once set, and how many other
  // operations there are is left open.
  for (const CRecordedOp& op : dc.Ops()) image = image || op.eKind == CRecordedOp::kImage;
  EXPECT_TRUE(image);
}

TEST_F(ReportItems, SizeToPictureFollowsThePrinterResolution) {
  struct Printer : hx::IReportPrinterMetrics {
    bool GetDefaultPrinter(hx::ReportPrinterMetrics& m) const override {
      // Only the resolution is filled in, and true reports that a printer exists. SizeToPicture
      // divides the bitmap's size by the ratio of printer to screen resolution.
      m.iPixelsPerInchX = m.iPixelsPerInchY = 600;
      return true;
    }
  } printer;
  CReportEntityPicture picture;
  picture.SetRect(10, 10, 11, 11);
  picture.SetPicturePath("logo.bmp");
  picture.SizeToPicture();  // no printer: the bitmap's own 40 x 20
  EXPECT_EQ(picture.GetRect(), CRect(10, 10, 50, 30));
  hx::SetReportPrinterMetrics(&printer);
  picture.SizeToPicture();  // 600 / 96 = 6.25: 40 / 6.25 = 6.4 -> 6, 20 / 6.25 = 3.2 -> 3
  // The upper left corner stays at 10, 10, so the new right and bottom are 10 + 6 and 10 + 3.
  EXPECT_EQ(picture.GetRect(), CRect(10, 10, 16, 13));
  // The loader refuses this name, and the bitmap loaded before must not remain behind the new
  // path.
  picture.SetPicturePath("missing.png");
  EXPECT_FALSE(picture.HasBitmap());
}

TEST_F(ReportItems, TextHeightsAreZoomedPensAreNot) {
  CReportEntityLabel label;
  label.SetRect(0, 0, 100, 40);
  CRecordingDC dc(Letter(96));
  label.DrawZoomed(dc, 2.0);
  const CRecordedOp* text = dc.FindText("Label");
  ASSERT_NE(text, nullptr);
  // 12 points are 12 x 96 / 72 = 16 pixels before the zoom. The sign is dropped because a LOGFONT
  // height may be negative.
  EXPECT_EQ(std::abs(text->font.lfHeight), 32);  // 2 x 16 px for 12 points at 96 ppi

  CReportEntityBox box;
  box.SetRect(0, 0, 100, 40);
  box.SetBorderThickness(3);
  CRecordingDC boxDc(Letter(96));
  box.DrawZoomed(boxDc, 2.0);
  // Without this flag a drawing with no outline would pass, since the check inside the loop would
  // never run.
  bool outlined = false;
  for (const CRecordedOp& op : boxDc.Ops()) {
    if (op.eKind == CRecordedOp::kOutline) {
      EXPECT_EQ(op.iPenWidth, 3);
      outlined = true;
    }
  }
  EXPECT_TRUE(outlined);
}

TEST_F(ReportItems, NumbersKeepTheDotUnderAGermanLocale) {
  // The name is copied into a string because the returned pointer refers to storage that a later
  // setlocale call may overwrite.
  const std::string before = setlocale(LC_ALL, nullptr);
  // A failed setlocale changes nothing, so skipping here leaves no locale to restore.
  if (setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 missing";
  CReportEntityLine line;
  line.SetRect(0, 0, 100, 100);
  const std::string written = line.GetLine();
  std::unique_ptr<CDiagramEntity> read(CreateReportEntityFromString(written));
  // The locale is restored before the first check, so a failed assertion cannot leave the German
  // one set for later tests. A decimal comma would also break the format itself, as "1,041667"
  // reads as two fields.
  setlocale(LC_ALL, before.c_str());
  EXPECT_EQ(written, "report_line:0.000000,0.000000,1.041667,1.041667,,,0,0.000000,0,0;");
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetRect(), CRect(0, 0, 100, 100));
}

}  // namespace
