/*
 * Checks VMExcelExporter from three sides: the exact bytes it writes, its cell and attribute
 * classes on their own, and two independent programs that open the result. GetCell takes the row
 * first, creates the cell when needed and returns a pointer through which value and style are set.
 * WriteToFile then puts out an opening record, the numbers, the texts and a closing record. The
 * tests with outside readers share the sheet that PeerSheet builds, so both must find the same
 * values in it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "data/TempDir.h"
#include "platform/Cp1252.h"
#include "runtime/data/VMExcelExporter.h"
#include "runtime/data/VMExcelRecords.h"

namespace {

using Bytes = std::vector<uint8_t>;
using hxtest::Quote;
using hxtest::ReadFile;
using hxtest::RunShell;
using hxtest::TempDir;
using hxtest::WriteFile;

// These eight bytes open each sheet and the four of kEof close it, so a sheet without values is 12
// bytes long.
const Bytes kBof = {0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00};
const Bytes kEof = {0x0A, 0x00, 0x00, 0x00};

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Goes through a real file and copies its content before the folder is removed on return. The
// check is EXPECT because ASSERT can only be used in functions that return void.
Bytes Written(VMExcelExporter& exporter) {
  TempDir dir;
  std::string path = dir.File("sheet.xls");
  EXPECT_EQ(exporter.WriteToFile(path.c_str()), 0);
  std::string content = ReadFile(path);
  return Bytes(content.begin(), content.end());
}

TEST(ExcelExporterTest, GoldenBytes) {
  {
    VMExcelExporter empty;
    EXPECT_EQ(Written(empty), (Bytes{0x09, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00, 0x0A, 0x00, 0x00, 0x00}));
  }
  {
    // Numbers come first, whatever their position.
    VMExcelExporter exporter;
    // The text is set first and stands left of the number, yet the number is expected first in the
    // file.
    exporter.GetCell(0, 0)->SetText("ab");
    exporter.GetCell(0, 1)->SetNumber(1.5);
    Bytes number = {0x03, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00,
                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F};
    Bytes label = {0x04, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 'a', 'b'};
    EXPECT_EQ(Written(exporter), Concat({kBof, number, label, kEof}));
  }
  {
    VMExcelExporter exporter;
    exporter.GetCell(2, 3)->SetNumber(1.5);
    Bytes number = {0x03, 0x00, 0x0F, 0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00,
                    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F};
    EXPECT_EQ(Written(exporter), Concat({kBof, number, kEof}));
  }
  {
    // Styles go into the attribute bytes; a long text is cut to 255 bytes.
    VMExcelExporter exporter;
    VMExcelCell* cell = exporter.GetCell(1, 0);
    cell->SetText(std::string(300, 'x').c_str());
    cell->SetLocked(true);
    cell->SetHidden(true);
    cell->SetFormatIndex(5);
    cell->SetFontIndex(2);
    cell->SetBorderFlags(72);
    cell->SetAlignment(3);
    cell->SetShaded(true);
    // The setters account for 0xC0, 0x85 and 0xCB. Locked is 0x40 and hidden adds 0x80; font 2
    // shifted by six bits plus format 5 is 0x85; shading 0x80 plus borders 72 plus alignment 3 is
    // 0xCB.
    Bytes label = {0x04, 0x00, 0x07, 0x01, 0x01, 0x00, 0x00, 0x00, 0xC0, 0x85, 0xCB, 0xFF};
    label.insert(label.end(), 255, 'x');
    EXPECT_EQ(Written(exporter), Concat({kBof, label, kEof}));
  }
}

TEST(ExcelExporterTest, AttributeSettersChangeOnlyTheirBits) {
  VMExcelValueAttributes a;
  a.SetFormatIndex(0x3F);
  a.SetFontIndex(2);
  // The format index fills the low six bits and the font index the two above: 2 * 64 + 0x3F is
  // 0xBF. The largest format index is used so that an overlap would damage the font.
  EXPECT_EQ(a.GetAttributeByte(1), 0xBF);
  EXPECT_EQ(a.GetFormatIndex(), 0x3F);
  EXPECT_EQ(a.GetFontIndex(), 2);
  // The value 7 covers just the three bits that belong to the alignment, so none of it may be
  // stored as a border.
  a.SetBorderFlags(7);
  EXPECT_EQ(a.GetBorderFlags(), 0);
  a.SetAlignment(4);
  a.SetBorderFlags(72);
  EXPECT_EQ(a.GetBorderFlags(), VMExcelValueAttributes::kBorderLeft | VMExcelValueAttributes::kBorderBottom);
  EXPECT_EQ(a.GetAlignment(), 4);
  a.SetShaded(true);
  // Clearing the borders must leave their neighbours in the same byte alone: shading 0x80 and
  // alignment 4 remain as 0x84.
  a.SetBorderFlags(0);
  EXPECT_TRUE(a.IsShaded());
  EXPECT_EQ(a.GetAttributeByte(2), 0x84);
  a.SetLocked(true);
  EXPECT_EQ(a.GetAttributeByte(0), 0x40);
  EXPECT_FALSE(a.IsHidden());
  a.Clear();
  EXPECT_EQ(a.GetAttributeByte(0) | a.GetAttributeByte(1) | a.GetAttributeByte(2), 0);
}

TEST(ExcelExporterTest, GridGrowsOnReadAndRefusesIndexesOutsideTheFormat) {
  VMExcelExporter exporter;
  // Asking for a cell is enough to create it. Only the requested row gets cells, up to the
  // requested column; the rows above it exist but stay empty.
  VMExcelCell* cell = exporter.GetCell(10, 10);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->GetKind(), VMExcelCell::kEmpty);
  EXPECT_EQ(exporter.GetRowCount(), 11u);
  EXPECT_EQ(exporter.GetRowLength(10), 11u);
  EXPECT_EQ(exporter.GetRowLength(9), 0u);
  // Empty cells take no space in the file: only the 8 opening and 4 closing bytes remain.
  EXPECT_EQ(Written(exporter).size(), 12u);

  // Row and column each run from 0 to 65535. A refused index must not enlarge the grid either, as
  // the unchanged row count shows.
  for (auto [row, column] : {std::pair{-1, 0}, {0, -1}, {65536, 0}, {0, 65536}, {INT32_MIN, INT32_MAX}}) {
    EXPECT_EQ(exporter.GetCell(row, column), nullptr) << row << "," << column;
  }
  EXPECT_EQ(exporter.GetRowCount(), 11u);
  VMExcelCell* last = exporter.GetCell(65535, 65535);
  ASSERT_NE(last, nullptr);
  last->SetNumber(1);
  Bytes bytes = Written(exporter);
  // One number record of 19 bytes between the opening and closing ones, however large the grid has
  // become.
  ASSERT_EQ(bytes.size(), 8u + 19u + 4u);
  // Four bytes into the number record, where the cell in row 2 above has its 2, row 65535 needs
  // both bytes set.
  EXPECT_EQ(bytes[12], 0xFF);
  EXPECT_EQ(bytes[13], 0xFF);
}

TEST(ExcelExporterTest, CellsReportOnlyTheirCurrentValue) {
  VMExcelCell cell;
  EXPECT_EQ(cell.GetText(), nullptr);
  cell.SetText("old");
  EXPECT_STREQ(cell.GetText(), "old");
  cell.SetNumber(2.5);
  EXPECT_EQ(cell.GetText(), nullptr) << "a cell that became a number keeps no text";
  EXPECT_EQ(cell.GetNumber(), 2.5);
  // Copies own their value: the copy takes over a number, is then overwritten with a text, and
  // keeps that text after the source cell is cleared.
  VMExcelCell copy(cell);
  EXPECT_EQ(copy.GetKind(), VMExcelCell::kNumber);
  cell.SetText("new");
  copy = cell;
  EXPECT_STREQ(copy.GetText(), "new");
  cell.ClearValue();
  EXPECT_EQ(cell.GetKind(), VMExcelCell::kEmpty);
  EXPECT_EQ(cell.GetText(), nullptr);
  EXPECT_STREQ(copy.GetText(), "new");
}

TEST(ExcelExporterTest, WriteFailuresAreReported) {
  VMExcelExporter exporter;
  exporter.GetCell(0, 0)->SetText("x");
  // The cast picks the overload that takes an open stream; a plain nullptr would fit the path
  // overload just as well and not compile.
  EXPECT_EQ(exporter.WriteToFile(static_cast<FILE*>(nullptr)), -1);
  EXPECT_EQ(exporter.WriteToFile("/dev/full"), -1);
  TempDir dir;
  EXPECT_EQ(exporter.WriteToFile(dir.File("missing/x.xls").c_str()), -1);
  // The grid survives writing and can be written again.
  EXPECT_EQ(Written(exporter).size(), 8u + 13u + 4u);
  // The one-letter text takes 13 bytes, one less than the record for "ab". The equal size shows
  // that the first write used nothing up.
  EXPECT_EQ(Written(exporter).size(), 8u + 13u + 4u);
}

TEST(ExcelExporterTest, LabelsAreWindows1252) {
  struct {
    const char* utf8;
    const char* cp1252;
  } cases[] = {
      {"plain", "plain"},
      {"caf\xc3\xa9", "caf\xe9"},
      {"\xe2\x82\xac 5", "\x80 5"},
      {"\xe2\x84\xa2\xc5\x93\xc5\xb8", "\x99\x9c\x9f"},
      {"\xe2\x9c\x93\xf0\x9f\x98\x80", "??"},     // no such characters in the code page
      {"\xc2\x81", "?"},                          // a control character without a byte
      {"a\xff" "b\xc3", "a?b?"},                  // broken sequences
      {"\xe0\x80\xaf", "?"},                      // an overlong form
  };
  for (const auto& c : cases) EXPECT_EQ(hx::Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

// Writes a sheet with numbers, texts and styles and lets the peer describe it.
struct PeerSheet {
  // Must stay before path, whose initializer uses it. The folder lives as long as the PeerSheet,
  // so the sheet can be read after construction.
  TempDir dir;
  std::string path = dir.File("peer.xls");
  PeerSheet() {
    VMExcelExporter exporter;
    exporter.GetCell(0, 0)->SetText("Name");
    exporter.GetCell(0, 1)->SetText("Value");
    exporter.GetCell(1, 0)->SetText("caf\xc3\xa9 \xe2\x82\xac \xe2\x9c\x93");
    exporter.GetCell(1, 1)->SetNumber(-12.25);
    exporter.GetCell(2, 0)->SetText(std::string(300, 'z').c_str());
    exporter.GetCell(2, 1)->SetNumber(1e300);
    VMExcelCell* styled = exporter.GetCell(3, 4);
    styled->SetNumber(42);
    styled->SetAlignment(2);
    styled->SetBorderFlags(120);
    styled->SetShaded(true);
    exporter.GetCell(4, 2)->SetText("was text");
    // Replaces the text in the same cell; both readers must find the number 7 there and no trace
    // of the text.
    exporter.GetCell(4, 2)->SetNumber(7);
    exporter.GetCell(6, 0);  // read only: stays empty
    EXPECT_EQ(exporter.WriteToFile(path.c_str()), 0);
  }
};

TEST(ExcelExporterTest, XlrdOpensWrittenSheets) {
  PeerSheet sheet;
  std::string script = sheet.dir.File("read.py");
  // Prints the sheet size and each filled cell with its type, 1 for text and 2 for number. ascii()
  // escapes other characters, so the output does not depend on the locale.
  WriteFile(script,
            "import sys, xlrd\n"
            "book = xlrd.open_workbook(sys.argv[1], encoding_override='cp1252')\n"
            "for s in book.sheets():\n"
            "    print('sheet', s.nrows, s.ncols)\n"
            "    for r in range(s.nrows):\n"
            "        for c in range(s.ncols):\n"
            "            cell = s.cell(r, c)\n"
            "            if cell.ctype != xlrd.XL_CELL_EMPTY:\n"
            "                print(r, c, cell.ctype, ascii(cell.value))\n");
  std::string out = sheet.dir.File("out.txt");
  ASSERT_EQ(RunShell("/usr/bin/python3 " + Quote(script) + " " + Quote(sheet.path) + " > " + Quote(out)), 0);
  // The size is 5 by 5: the last filled row is 4 and the last filled column is 4. The cell that
  // was merely asked for in row 6 does not count.
  EXPECT_EQ(ReadFile(out),
            "sheet 5 5\n"
            "0 0 1 'Name'\n"
            "0 1 1 'Value'\n"
            "1 0 1 'caf\\xe9 \\u20ac ?'\n"
            "1 1 2 -12.25\n"
            "2 0 1 '" + std::string(255, 'z') + "'\n"
            "2 1 2 1e+300\n"
            "3 4 2 42.0\n"
            "4 2 2 7.0\n");

  VMExcelExporter empty;
  std::string emptyPath = sheet.dir.File("empty.xls");
  ASSERT_EQ(empty.WriteToFile(emptyPath.c_str()), 0);
  ASSERT_EQ(RunShell("/usr/bin/python3 " + Quote(script) + " " + Quote(emptyPath) + " > " + Quote(out)), 0);
  EXPECT_EQ(ReadFile(out), "sheet 0 0\n");
}

TEST(ExcelExporterTest, LibreOfficeConvertsWrittenSheets) {
  if (RunShell("command -v soffice >/dev/null 2>&1 || command -v libreoffice >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "LibreOffice (Debian package libreoffice-calc-nogui) is not installed: the conversion test is skipped";
  PeerSheet sheet;
  std::string office = RunShell("command -v soffice >/dev/null 2>&1") == 0 ? "soffice" : "libreoffice";
  // A profile inside the test's folder keeps the run apart from the user's settings and goes away
  // with the folder.
  std::string profile = "file://" + sheet.dir.File("profile");
  std::string command = office + " -env:UserInstallation=" + Quote(profile) +
                        " --headless --convert-to csv:\"Text - txt - csv (StarCalc)\":44,34,76 --outdir " +
                        Quote(sheet.dir.Path().string()) + " " + Quote(sheet.path) + " >/dev/null 2>&1";
  ASSERT_EQ(RunShell(command), 0);
  // Compare field by field: numbers by value (the converter chooses their text form), texts
  // byte for byte; empty fields at the end of a line do not count.
  std::vector<std::vector<std::string>> rows;
  std::string csv = ReadFile(sheet.dir.File("peer.csv"));
  size_t start = 0;
  while (start < csv.size()) {
    size_t end = csv.find('\n', start);
    if (end == std::string::npos) end = csv.size();
    std::string line = csv.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    size_t from = 0;
    // Splits at each comma without regard to quotes, which is enough because no expected value
    // contains a comma or a quote.
    for (;;) {
      size_t comma = line.find(',', from);
      fields.push_back(line.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
      if (comma == std::string::npos) break;
      from = comma + 1;
    }
    while (!fields.empty() && fields.back().empty()) fields.pop_back();
    rows.push_back(fields);
    start = end + 1;
  }
  const std::vector<std::vector<std::string>> expected = {
      {"Name", "Value"},
      {"caf\xc3\xa9 \xe2\x82\xac ?", "-12.25"},
      {std::string(255, 'z'), "1e300"},
      {"", "", "", "", "42"},
      {"", "", "7"},
  };
  // The sizes are asserted before the loops, since these index both tables with the same row and
  // column.
  ASSERT_EQ(rows.size(), expected.size()) << csv;
  for (size_t r = 0; r < rows.size(); ++r) {
    ASSERT_EQ(rows[r].size(), expected[r].size()) << "row " << r << ": " << csv;
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const std::string& want = expected[r][c];
      char* endp = nullptr;
      // An expected value counts as a number only if strtod consumes it whole: "1e300" does,
      // "Name" does not. The empty string also leaves endp at its terminator and needs the
      // separate check to be compared as text.
      double number = std::strtod(want.c_str(), &endp);
      if (!want.empty() && *endp == '\0')
        EXPECT_DOUBLE_EQ(std::strtod(rows[r][c].c_str(), nullptr), number) << r << "," << c;
      else
        EXPECT_EQ(rows[r][c], want) << r << "," << c;
    }
  }
}

}  // namespace
