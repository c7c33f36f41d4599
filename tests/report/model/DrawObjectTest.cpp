/*
 * Turns one-line object definitions into draw objects and checks both the values read and the
 * operations they draw into a recording device context. A test passes a line to a
 * CreateDraw...FromLine reader, calls Draw with a page number and then compares the recorded
 * rectangles, pens, fonts and texts. Positions are inches, so expected pixels are inches times the
 * device's resolution: 1 inch is 96 at 96 dpi. The picture loader is shared by the whole process,
 * so a test that installs one sets it back to null before it ends.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "../../common/TempFolder.h"
#include "ReportTestSupport.h"
#include "report/model/DrawGrid.h"
#include "report/model/DrawObject.h"
#include "report/model/ReportUnits.h"
#include "runtime/print/VMBitmapFile.h"

namespace {

using reporttest::Letter;
using reporttest::TextsOf;

TEST(DrawObjectReaders, RecogniseOnlyTheirOwnTypeWord) {
  struct Case {
    const char* line;
    int32_t kind;  // 0: no reader takes it
  } cases[] = {
      {"report_box:1,1,2,2,,,0,1,0,0,0,0,0;", kDrawBox},
      {"report_ellipse:1,1,2,2,,,0;", kDrawEllipse},
      {"report_grid:1,1,2,2,,,0;", kDrawGrid},
      {"report_line:1,1,2,2,,,0,0,0,0;", kDrawLine},
      {"report_picture:1,1,2,2,,,0;", kDrawPicture},
      {"report_field:1,1,2,2,,,0;", kDrawField},
      {"report_label:1,1,2,2,,,0;", kDrawLabel},
      {"Report_Box:1,1,2,2,,,0;", 0},        // case counts
      {" report_box:1,1,2,2,,,0;", 0},       // no trimming in the renderer
      {"report_box:1,1,2,2,a:b,,0;", 0},     // an unescaped ":"
      {"form:816,1056,-1,0,x,x,0;", 0},      // the header
      {"", 0},
  };
  for (const Case& c : cases) {
    // A line that no reader takes gives a null object, which counts as kind 0, so one comparison
    // covers accepted and refused lines.
    std::unique_ptr<CDrawObject> object = CreateDrawObjectFromLine(c.line);
    EXPECT_EQ(object ? object->GetKind() : 0, c.kind) << c.line;
  }
}

TEST(DrawObjectReaders, HeadsAndTails) {
  // After the four coordinates come the text, the name and a number, then the label's own tail
  // from the font name on. The escapes for comma, colon and newline keep those characters from
  // splitting the line, and a newline becomes CR LF.
  auto label = CreateDrawLabelFromLine(
      "report_label:1.5,2,3,4,a\\commab\\barc\\newlined,na\\colonme,9,Times\\commaNew,120,1,1,1,1,255,2;");
  ASSERT_TRUE(label);
  EXPECT_EQ(label->GetText(), "a,b\\barc\r\nd");  // four escapes: "\bar" stays
  EXPECT_EQ(label->GetName(), "na:me");
  EXPECT_EQ(label->GetLeft(), 1.5);
  EXPECT_EQ(label->GetTop(), 2);
  EXPECT_EQ(label->GetFontName(), "Times,New");  // faces undo the writer's escapes
  EXPECT_EQ(label->GetFontSize(), 120);
  EXPECT_EQ(label->GetTextColor(), 255u);
  EXPECT_EQ(label->GetFormat(), 2u);
  // The line sets all four style flags to 1, so the sum checks them together.
  EXPECT_EQ(label->GetBold() + label->GetItalic() + label->GetUnderline() + label->GetStrikeOut(), 4);

  // The box tail is the border's visible flag, width, style and colour, then the fill flag and
  // fill colour. With the visible flag 0 the given width 0.02 is not kept, and with the fill flag
  // 0 neither is the colour 123.
  auto noBorder = CreateDrawBoxFromLine("report_box:1,1,2,2,,,0,0,0.02,1,255,0,123;");
  EXPECT_EQ(noBorder->GetBorder()->m_iVisible, 0);
  EXPECT_EQ(noBorder->GetBorder()->m_dWidth, 0.0);  // stays all 0
  EXPECT_EQ(noBorder->GetFillColor(), 0u);            // only with the fill flag
  // The last number is read here without a closing ";".
  auto box = CreateDrawBoxFromLine("report_box:1,1,2,2,,,0,1,0.02,1,255,1,123");
  EXPECT_EQ(box->GetBorder()->m_iVisible, 1);
  EXPECT_EQ(box->GetBorder()->m_iStyle, 1);
  EXPECT_EQ(box->GetFillColor(), 123u);
  // A line that ends after the head is still accepted, with no fill.
  auto shortBox = CreateDrawBoxFromLine("report_box:1,1,2,2,,,0;");
  EXPECT_EQ(shortBox->GetFill(), 0);
  // A line object's tail has no visible flag: it starts with the width 0.05, then the style 2 and
  // the colour 255. Further fields do not make the read fail.
  auto line = CreateDrawLineFromLine("report_line:3,1,1,2,,,0,0.05,2,255,extra,fields;");
  EXPECT_EQ(line->GetBorder()->m_iVisible, 0);
  EXPECT_EQ(line->GetBorder()->m_dWidth, 0.05);
  EXPECT_EQ(line->GetBorder()->m_iStyle, 2);
}

TEST(DrawObjectReaders, PictureReadsItsOwnHeadAndLoadsItsPath) {
  std::vector<std::string> asked;
  // The loader notes each path and refuses it, so the test sees what was asked for and that a
  // picture without a bitmap is still created.
  hx::SetPictureLoader([&](const std::string& path, LoadedBitmap&) {
    asked.push_back(path);
    return false;
  });
  auto one = CreateDrawPictureFromLine("report_picture:1,1,2,2,logo.bmp,n\\comma,0,2,0.01,1,255,C\\colon\\pics\\logo.bmp;");
  // The doubled ";" must not end up in the path.
  auto two = CreateDrawPictureFromLine("report_picture:1,1,2,2,logo.bmp,n\\comma,0,2,0.01,1,255,C\\colon\\pics\\logo.bmp;;");
  // This shorter line stops before the path field, so the text field old.bmp is the path that gets
  // loaded.
  auto old = CreateDrawPictureFromLine("report_picture:1,1,2,2,old.bmp,n,0,0;");
  // Removed before the assertions, because a failed ASSERT returns at once and would leave a
  // loader holding a reference to the local list.
  hx::SetPictureLoader(nullptr);
  ASSERT_TRUE(one && two && old);
  EXPECT_EQ(asked, (std::vector<std::string>{"C:\\pics\\logo.bmp", "C:\\pics\\logo.bmp", "old.bmp"}));
  EXPECT_EQ(one->GetName(), "n\\comma");  // no head escapes undone
  EXPECT_EQ(one->GetBorder()->m_iVisible, 2);
  EXPECT_EQ(one->GetBorder()->m_crColor, two->GetBorder()->m_crColor);
  EXPECT_EQ(one->GetText(), "");
}

TEST(DrawObjectDrawing, BoxBorderAndFill) {
  CRecordingDC dc(Letter(96));
  CreateDrawBoxFromLine("report_box:1,1,2,2,,,0,0,0.02,0,255,1,16777215;")->Draw(1, &dc);
  EXPECT_EQ(dc.Count(CRecordedOp::kOutline), 0);
  ASSERT_EQ(dc.Count(CRecordedOp::kFill), 1);
  EXPECT_EQ(dc.Ops()[0].brush.lbColor, 0xFFFFFFu);
  EXPECT_EQ(dc.Ops()[0].rect, CRect(96, 96, 191, 191));  // no pen: one pixel less
  dc.Clear();
  CreateDrawBoxFromLine("report_box:1,1,2,2,,,0,1,0.02,0,255,0,0;")->Draw(1, &dc);
  EXPECT_EQ(dc.Count(CRecordedOp::kFill), 0);
  ASSERT_EQ(dc.Count(CRecordedOp::kOutline), 1);
  const CRecordedOp& outline = dc.Ops()[0];
  EXPECT_EQ(outline.crColor, 255u);
  // 0.02 * 96 is 1.92, which becomes a pen of 2 pixels.
  EXPECT_EQ(outline.iPenWidth, 2);  // two hundredths of an inch at 96
  EXPECT_EQ(dc.GetCurrentPen().GetLogPen().lopnColor, 0u);  // stock objects afterwards

  // At 600 dpi on a printer with a margin offset.
  CDeviceCaps caps = Letter(600);
  caps.iPhysicalOffsetX = 50;
  caps.iPhysicalOffsetY = 25;
  CRecordingDC printer(caps);
  CreateDrawBoxFromLine("report_box:1,1,2,2,,,0,0,0,0,0,1,255;")->Draw(1, &printer);
  // The printer's offset is taken off each edge: left 600 - 50 = 550 and top 600 - 25 = 575. Right
  // and bottom also lose the one pixel of a shape without a pen: 1200 - 50 - 1 = 1149 and 1200 -
  // 25 - 1 = 1174.
  EXPECT_EQ(printer.Ops()[0].rect, CRect(550, 575, 1149, 1174));
}

// The first x is greater than the second, and the points must not be sorted: 3 inches at 96 dpi
// gives a start at x = 288.
TEST(DrawObjectDrawing, LineRunsFromTheFirstPoint) {
  CRecordingDC dc(Letter(96));
  CreateDrawLineFromLine("report_line:3,1,1,2,,,0,0,0,255;")->Draw(1, &dc);
  ASSERT_EQ(dc.Count(CRecordedOp::kLine), 1);
  EXPECT_EQ(dc.Ops()[0].points.front(), CPoint(288, 96));
  EXPECT_EQ(dc.Ops()[0].crColor, 255u);
}

TEST(DrawObjectDrawing, FieldCodesAndLabels) {
  // Fixes the time, so that the date and time codes further down give a known text.
  reporttest::PinnedClock clock;
  CRecordingDC dc(Letter(96));
  auto field = CreateDrawFieldFromLine("report_field:1,1,7,2,Page [%page%][%bold%],f,0,Arial,120,0,0,0,0,255,0;");
  field->Draw(3, &dc);
  ASSERT_EQ(TextsOf(dc), std::vector<std::string>{"Page 3"});
  const CRecordedOp* text = dc.Texts()[0];
  EXPECT_EQ(text->font.lfWeight, FW_BOLD);
  // Font sizes are in tenths of a point: 120 is 12 points, and 12 / 72 * 96 = 16 pixels.
  EXPECT_EQ(text->font.lfHeight, 16);  // 12 points at 96: the designer's height
  EXPECT_EQ(text->crColor, 255u);
  EXPECT_EQ(dc.GetBkMode(), OPAQUE);  // restored
  dc.Clear();
  // The repeated code leaves italic on and does not switch it off again. The line also ends after
  // the font size, so the style fields can be left out.
  CreateDrawFieldFromLine("report_field:1,1,7,2,[%italic%]x[%italic%],f,0,Arial,120;")->Draw(1, &dc);
  ASSERT_EQ(TextsOf(dc), std::vector<std::string>{"x"});
  EXPECT_EQ(dc.Texts()[0]->font.lfItalic, 1);
  dc.Clear();
  auto label = CreateDrawLabelFromLine("report_label:1,1,7,2,[%date%] [%time%] [%bold%],l,0,Arial,120;");
  label->Draw(1, &dc);
  // A label replaces the date and time codes but prints a style code as plain text, unlike a
  // field.
  EXPECT_EQ(TextsOf(dc), std::vector<std::string>{"12/27/26 13:14:15 [%bold%]"});
  // After ResetData a field shows nothing, a label still its text.
  field->ResetData();
  label->ResetData();
  dc.Clear();
  field->Draw(1, &dc);
  EXPECT_TRUE(TextsOf(dc).empty());
  label->Draw(1, &dc);
  EXPECT_EQ(TextsOf(dc).size(), 1u);
  // At 600 dpi the same font is 100 pixels.
  CRecordingDC printer(Letter(600));
  label->Draw(1, &printer);
  EXPECT_EQ(printer.Texts()[0]->font.lfHeight, 100);
}

// A .bmp file of 2 x 2 pixels, 8 bits with a table of two colours: the top-left pixel is
// green, the rest red (rows bottom-up, padded to 4 bytes).
std::string EightBitBmpFile() {
  std::string file = "BM";
  // Writes the lowest byte first, the byte order of .bmp files, whatever the order of the machine.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) file += char((v >> (8 * i)) & 0xFF);
  };
  auto put16 = [&](uint16_t v) {
    file += char(v & 0xFF);
    file += char(v >> 8);
  };
  // The file header gives the total size and then, after a reserved zero, where the pixels start:
  // 14 + 40 + 8 = 62.
  put32(14 + 40 + 8 + 8);
  put32(0);
  put32(14 + 40 + 8);
  put32(40), put32(2), put32(2), put16(1), put16(8), put32(0), put32(8), put32(0), put32(0), put32(2), put32(0);
  // The length is passed because the data contains zero bytes; without it the string would stop at
  // the first one.
  file += std::string("\0\0\xff\0\0\xff\0\0", 8);  // red, green (blue, green, red, 0)
  file += std::string("\0\0\0\0\1\0\0\0", 8);      // bottom row red red; top row green red
  return file;
}

TEST(DrawObjectDrawing, PictureFromABitmapFileOnDisk) {
  hxtest::TempFolder dir("reportpicture");
  std::string path = dir.File("logo.bmp");
  hxtest::WriteAll(path, EightBitBmpFile());
  // No loader installed: the bitmap-file reader reads it and the picture packs its section.
  auto picture = CreateDrawPictureFromLine("report_picture:1,1,2,2," + path + ",p,0,1,0,0,0;");
  ASSERT_NE(picture, nullptr);
  const auto& dib = static_cast<CDrawPicture*>(picture.get())->GetDib();
  ASSERT_EQ(dib.size(), 40u + 16u);
  CRecordingDC dc(Letter(96));
  picture->Draw(1, &dc);
  ASSERT_EQ(dc.Count(CRecordedOp::kImage), 1);
  for (const CRecordedOp& op : dc.Ops())
    if (op.eKind == CRecordedOp::kImage) {
      EXPECT_EQ(op.iImageWidth, 2);
      EXPECT_EQ(op.iImageHeight, 2);
      // The mask drops the top byte, so only the three colour bytes are compared.
      EXPECT_EQ(op.uFirstPixel & 0xFFFFFF, 0x00FF00u);  // green at the top left
    }
}

TEST(DrawObjectDrawing, PictureStretchesIntoItsBorder) {
  LoadedBitmap bitmap;
  BITMAPINFOHEADER header{40, 2, 2, 1, 32, BI_RGB, 16, 0, 0, 0, 0};
  bitmap.vInfo.resize(40);
  std::memcpy(bitmap.vInfo.data(), &header, 40);
  // Two rows of two pixels at 4 bytes each make 16 bytes.
  bitmap.vBits.assign(16, 0x80);
  bitmap.bLoaded = true;
  hx::SetPictureLoader([&](const std::string& path, LoadedBitmap& out) {
    if (path != "logo.bmp") return false;
    out = bitmap;
    return true;
  });
  auto picture = CreateDrawPictureFromLine("report_picture:1,1,2,2,logo.bmp,p,0,1,0,0,0;");
  auto missing = CreateDrawPictureFromLine("report_picture:1,1,2,2,none.bmp,p,0,1,0,0,0;");
  // The loader is gone before anything is drawn, so the picture must draw from the bitmap it took
  // when it was created.
  hx::SetPictureLoader(nullptr);
  CRecordingDC dc(Letter(96));
  picture->Draw(1, &dc);
  ASSERT_EQ(dc.Count(CRecordedOp::kImage), 1);
  for (const CRecordedOp& op : dc.Ops())
    if (op.eKind == CRecordedOp::kImage) {
      // The border occupies the outline from 96 to 192, so the image starts one pixel inside it
      // and ends at 191.
      EXPECT_EQ(op.rect, CRect(97, 97, 191, 191));
    }
  dc.Clear();
  missing->Draw(1, &dc);
  EXPECT_EQ(dc.Count(CRecordedOp::kImage), 0);
  EXPECT_EQ(dc.Count(CRecordedOp::kOutline), 1);  // only its border
  auto* pic = static_cast<CDrawPicture*>(missing.get());
  // Works on a copy, because moving the bits into a section changes the bitmap and the original is
  // still needed for the expected packed form.
  LoadedBitmap held = bitmap;
  ASSERT_TRUE(VMBitmapFile::MoveToDibSection(held));
  const std::vector<uint8_t>* packed = pic->SetBitmap(held.pSection.get());
  ASSERT_NE(packed, nullptr);
  EXPECT_EQ(*packed, hx::CreatePackedDib(bitmap));
  // A null section is how the held bitmap is dropped.
  EXPECT_EQ(pic->SetBitmap(nullptr), nullptr);
  EXPECT_TRUE(pic->GetDib().empty());
}

}  // namespace
