/*
 * Pins down how VMDelimitedFile turns delimited text into columns and back, what it makes of
 * malformed lines, and which error text a failed call leaves. Tests that need files work in a
 * TempDir of their own; others feed text in through the Table subclass. Whole columns are read
 * back with Column and Doubles, single cells by column first and row second. The read flags decide
 * whether values are seen as texts or as doubles, so a test picks them before it reads or queries.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "data/TempDir.h"
#include "runtime/data/VMDelimitedFile.h"

namespace {

using hxtest::ReadFile;
using hxtest::TempDir;
using hxtest::WriteFile;
using Texts = std::vector<std::string>;

const char* const kSubscript = VMDelimitedFile::kSubscriptError;

// Reads a table from text (the file's content).
struct Table : VMDelimitedFile {
  using VMDelimitedFile::VMDelimitedFile;
  // The qualified call is needed: this one-argument overload hides the base class's ReadText, so
  // an unqualified call with pointer and size would not compile.
  bool ReadText(const std::string& text) { return VMDelimitedFile::ReadText(text.data(), text.size()); }
};

Texts Column(VMDelimitedFile& table, int column) {
  Texts values;
  table.GetColumn(column, values);
  return values;
}

// A column that holds no doubles gives an empty vector, which the failed-load test relies on.
std::vector<double> Doubles(VMDelimitedFile& table, int column) {
  std::vector<double> values;
  table.GetColumn(column, values);
  return values;
}

TEST(DelimitedFileTest, RoundTripKeepsTheFileByteForByte) {
  TempDir dir;
  const std::string text = "a,b,c\r\n1,2,3\r\n4,5,6\r\n";
  WriteFile(dir.File("in.csv"), text);
  // Flag 2 selects texts; adding the keep-data flag gives the 6 used further down. A load with 6
  // adds to existing columns, so the count of 3 also shows that a new table starts empty.
  VMDelimitedFile table(READ_AS_STRING | RF_KEEP_DATA);
  ASSERT_TRUE(table.Load(dir.File("in.csv").c_str(), 6)) << table.GetLastError();
  EXPECT_EQ(table.ColumnCount(), 3);
  EXPECT_EQ(table.RowCount(), 2);
  EXPECT_EQ(Column(table, 0), (Texts{"1", "4"}));
  EXPECT_EQ(Column(table, 2), (Texts{"3", "6"}));
  std::string name;
  EXPECT_EQ(table.GetColNameByIndex(1, name), 1);
  EXPECT_EQ(name, "b");
  ASSERT_TRUE(table.WriteToFile(dir.File("out.csv").c_str(), ","));
  EXPECT_EQ(ReadFile(dir.File("out.csv")), text);

  // Plain line feeds read the same; writing always ends lines with CR LF.
  WriteFile(dir.File("lf.csv"), "a,b,c\n1,2,3\n4,5,6\n");
  VMDelimitedFile lf(6);
  ASSERT_TRUE(lf.Load(dir.File("lf.csv").c_str(), 6));
  EXPECT_EQ(lf.WriteText(), text);
}

TEST(DelimitedFileTest, ReadsAsDoubles) {
  // Built without flags, a table reads doubles. A field that is no number, such as "x", and an
  // empty field both become 0 instead of failing the read.
  Table table;
  ASSERT_TRUE(table.ReadText("a,b,c\n1,2.5,x\n4,,-6e2\n"));
  EXPECT_EQ(Doubles(table, 0), (std::vector<double>{1, 4}));
  EXPECT_EQ(Doubles(table, 1), (std::vector<double>{2.5, 0}));
  EXPECT_EQ(Doubles(table, 2), (std::vector<double>{0, -600}));
  EXPECT_EQ(table.GetData("c", 1), -600);
  // Doubles are written with six significant digits.
  table.ClearData();
  // 100000 fits in six digits and stays as it is, while 1234567 has seven and turns into
  // 1.23457e+06.
  table.AddColumn("v", std::vector<double>{3.14159265, 100000, 1234567, 0.5});
  EXPECT_EQ(table.WriteText(), "v\r\n3.14159\r\n100000\r\n1.23457e+06\r\n0.5\r\n");
}

// A field other than the last ends at the next delimiter, even across a line end; the last field
// ends at the line end. With three columns, "1,2\n4,5,6\n" therefore gives "1", then "2\n4", then
// "5,6". After a blank line in a two-column table the value 3 is lost, so the columns end with one
// and two values and rows no longer line up.
TEST(DelimitedFileTest, OddLinesFollowTheCharacterStream) {
  struct Case {
    const char* name;
    std::string text;
    int flags;
    std::vector<Texts> columns;
  } cases[] = {
      {"short line borrows from the next", "a,b,c\n7,8,9\n1,2\n4,5,6\n", 2,
       {{"7", "1"}, {"8", "2\n4"}, {"9", "5,6"}}},
      {"blank line loses the next first value", "a,b\n1,2\n\n3,4\n", 2, {{"1"}, {"2", "4"}}},
      {"blank line in one column is an empty value", "a\n1\n\n2\n", 2, {{"1", "", "2"}}},
      {"trailing delimiter adds an empty field", "a,b\n1,\n", 2, {{"1"}, {""}}},
      {"last line without line end", "a,b\n1,2\n3", 2, {{"1", "3"}, {"2", ""}}},
      {"header only", "a,b\n", 2, {{}, {}}},
      {"empty file", "", 2, {}},
      {"carriage return alone stays", "a\nx\ry\r\n", 2, {{"x\ry"}}},
  };
  for (const Case& c : cases) {
    Table table(c.flags);
    ASSERT_TRUE(table.ReadText(c.text)) << c.name << ": " << table.GetLastError();
    // Stops the test on a wrong column count, because the loop below asks for each expected column
    // by index.
    ASSERT_EQ(table.ColumnCount(), static_cast<int>(c.columns.size())) << c.name;
    for (size_t i = 0; i < c.columns.size(); ++i) EXPECT_EQ(Column(table, i), c.columns[i]) << c.name << " " << i;
  }
}

// Reading and writing treat the delimiter differently. Reading splits at each single ";", so
// "a;;b" has an empty middle field and fills three columns; writing puts the whole ";;" between
// fields, which turns the same row into "a;;;;b".
TEST(DelimitedFileTest, MultiCharacterDelimiterSplitsAtItsFirstCharacter) {
  Table table(2);
  table.SetDelimiter(";;");
  ASSERT_TRUE(table.ReadText("x;y;z\na;;b\n"));
  EXPECT_EQ(Column(table, 0), Texts{"a"});
  EXPECT_EQ(Column(table, 1), Texts{""});
  EXPECT_EQ(Column(table, 2), Texts{"b"});
  EXPECT_EQ(table.WriteText(), "x;;y;;z\r\na;;;;b\r\n");
}

TEST(DelimitedFileTest, FieldsLongerThanTheOldBufferAreReadWhole) {
  // The lengths lie just below 1024, exactly on it and far above it. The second column is checked
  // too, since a value cut short would push its rest into the next field.
  for (size_t length : {1023u, 1024u, 100000u}) {
    std::string value(length, 'v');
    std::string text = "h,i\n" + value + ",2\n";
    Table table(2);
    ASSERT_TRUE(table.ReadText(text));
    std::string got;
    EXPECT_EQ(table.GetString(0, 0, got), static_cast<int>(length));
    EXPECT_EQ(got, value);
    EXPECT_EQ(Column(table, 1), Texts{"2"});
  }
}

TEST(DelimitedFileTest, FailedLoadKeepsThePreviousData) {
  TempDir dir;
  WriteFile(dir.File("good.csv"), "a,b\n1,2\n");
  // Three names but only two values, and no later line from which the missing field could be
  // taken, so the load fails.
  WriteFile(dir.File("bad.csv"), "a,b,c\n1,2\n");
  VMDelimitedFile table(2);
  ASSERT_TRUE(table.Load(dir.File("good.csv").c_str(), 2));

  EXPECT_FALSE(table.Load(dir.File("bad.csv").c_str(), 2));
  EXPECT_EQ(table.GetLastError(), VMDelimitedFile::kErrorTexts[8]);
  EXPECT_EQ(table.ColumnCount(), 2);
  EXPECT_EQ(Column(table, 1), Texts{"2"});
  EXPECT_EQ(table.GetFileName(), dir.File("good.csv"));

  std::string missing = dir.File("missing.csv");
  // Asks for flag 1 while the table holds 2, so that flags taken over from a failed load would
  // show in the check below.
  EXPECT_FALSE(table.Load(missing.c_str(), 1));
  EXPECT_EQ(table.GetLastError(), "ERROR 0007: File not found!\nDetails: " + missing);
  EXPECT_EQ(table.GetReadFlags(), 2) << "the flags of the failed load are not kept";
  EXPECT_EQ(Column(table, 0), Texts{"1"});

  EXPECT_FALSE(table.Load(dir.Path().c_str(), 2)) << "a folder is not a file";
  // This file loaded well above, so the empty delimiter is the only cause of the failure.
  table.SetDelimiter("");
  EXPECT_FALSE(table.Load(dir.File("good.csv").c_str(), 2));
  EXPECT_EQ(table.GetLastError(), VMDelimitedFile::kStringPositionError);
  EXPECT_EQ(table.ColumnCount(), 2);

  // Kept columns of the other kind: the load fails and the new columns go again.
  table.SetDelimiter(",");
  EXPECT_FALSE(table.Load(dir.File("good.csv").c_str(), RF_READ_AS_DOUBLE | RF_KEEP_DATA));
  EXPECT_EQ(table.GetLastError(), kSubscript);
  EXPECT_EQ(table.ColumnCount(), 2);
  // The surviving columns hold texts, so no doubles are found in them.
  EXPECT_EQ(Doubles(table, 0).size(), 0u);
}

TEST(DelimitedFileTest, KeepDataAppendsColumnsOfASecondFile) {
  TempDir dir;
  WriteFile(dir.File("one.csv"), "x,y\n1,2\n");
  // The names come in reverse order, so the four columns are x, y, y, x. A search by name alone
  // stops at the first x, index 0; adding the file name reaches the x at index 3.
  WriteFile(dir.File("two.csv"), "y,x\n3,4\n");
  VMDelimitedFile table(6);
  ASSERT_TRUE(table.Load(dir.File("one.csv").c_str(), 6));
  ASSERT_TRUE(table.Load(dir.File("two.csv").c_str(), 6));
  EXPECT_EQ(table.ColumnCount(), 4);
  EXPECT_EQ(table.FindColumn("x"), 0);
  EXPECT_EQ(table.GetColIndexByFileName("x", dir.File("two.csv").c_str()), 3);
  EXPECT_EQ(table.GetColIndexByFileName("y", dir.File("two.csv").c_str()), 2);
  EXPECT_EQ(table.GetColIndexByFileName("x", "elsewhere.csv"), -1);
  EXPECT_EQ(table.GetLastError(), VMDelimitedFile::kErrorTexts[6]);
  EXPECT_EQ(Column(table, 3), Texts{"4"});
}

// Each failure replaces the text of the one before. Neighbouring checks mostly expect different
// texts, so a call that left the old text in place would be noticed.
TEST(DelimitedFileTest, OperationsReportTheirFailureTexts) {
  Table text(2);
  ASSERT_TRUE(text.ReadText("a,b\n1,2\n"));
  std::string out;

  EXPECT_FALSE(text.SetValueAt(0, 5, "x"));
  EXPECT_EQ(text.GetLastError(), kSubscript);
  EXPECT_EQ(text.GetData(0, 0), VMDelimitedFile::kDataSentinel);
  EXPECT_EQ(text.GetLastError(), VMDelimitedFile::kErrorTexts[4]);
  EXPECT_EQ(text.GetString("nope", 0, out), -1);
  EXPECT_EQ(text.GetLastError(), VMDelimitedFile::kErrorTexts[5]);
  EXPECT_EQ(text.GetColNameByIndex(9, out), -1);
  EXPECT_EQ(text.GetLastError(), kSubscript);
  text.SetDelimiter(",");
  EXPECT_EQ(text.FindColumn("absent"), -1);
  EXPECT_EQ(text.GetLastError(), kSubscript) << "FindColumn leaves the error text";
  EXPECT_TRUE(text.SetValueAt(1, 0, "z"));
  EXPECT_EQ(text.GetString(1, 0, out), 1);
  EXPECT_EQ(out, "z");
  // Two chars are just enough for "z" and its terminator. The returned length does not count the
  // terminator, and a size of 1 is refused for the one-letter name below.
  char small[2];
  EXPECT_EQ(text.GetString(1, 0, small, sizeof small), 1);
  EXPECT_STREQ(small, "z");
  EXPECT_EQ(text.GetColNameByIndex(0, small, 1), -1);

  Table doubles(1);
  ASSERT_TRUE(doubles.ReadText("a\n1\n"));
  EXPECT_EQ(doubles.GetString(0, 0, out), -1);
  EXPECT_EQ(doubles.GetLastError(), VMDelimitedFile::kErrorTexts[3]);
  EXPECT_EQ(doubles.GetData(3, 0), VMDelimitedFile::kDataSentinel);
  EXPECT_EQ(doubles.GetLastError(), kSubscript);
  EXPECT_TRUE(doubles.SetData(0, 0, 2.5));
  EXPECT_EQ(doubles.GetData("a", 0), 2.5);
  doubles.ClearData();
  EXPECT_EQ(doubles.GetLastError(), "");
}

TEST(DelimitedFileTest, DeleteColumnWithABadIndexChangesNothing) {
  Table table(2);
  ASSERT_TRUE(table.ReadText("a,b\n1,2\n"));
  // One index below the range, one just past the last column and one far outside.
  for (int index : {-1, 2, 100}) {
    EXPECT_FALSE(table.DeleteColumn(index));
    EXPECT_EQ(table.GetLastError(), kSubscript);
    EXPECT_EQ(table.ColumnCount(), 2);
  }
  // A column known by name but without values of the selected kind is not removed either.
  table.CreateColumn("d", 1.0, 1);
  EXPECT_FALSE(table.DeleteColumn(2));
  EXPECT_EQ(table.ColumnCount(), 3);
  // The columns behind a deleted one move down, so "b" is now found at index 0.
  EXPECT_TRUE(table.DeleteColumn(0));
  std::string name;
  table.GetColNameByIndex(0, name);
  EXPECT_EQ(name, "b");
  EXPECT_EQ(Column(table, 0), Texts{"2"});
}

TEST(DelimitedFileTest, BuildsColumnsAndWritesShorterOnesWithEmptyFields) {
  VMDelimitedFile table(2);
  // Makes three rows of "-". Column m starts with one value and grows to four by appending, so it
  // becomes the longer one and sets the row count; the last line then has an empty field for n.
  EXPECT_TRUE(table.CreateColumn("n", "-", 3));
  EXPECT_TRUE(table.AddColumn("m", Texts{"p"}));
  EXPECT_TRUE(table.AppendValue(1, "q"));
  EXPECT_TRUE(table.AppendValues(1, Texts{"r", "s"}));
  EXPECT_FALSE(table.AppendValue(7, "x"));
  EXPECT_EQ(table.RowCount(), 4);
  EXPECT_EQ(table.WriteText(), "n,m\r\n-,p\r\n-,q\r\n-,r\r\n,s\r\n");

  // The joined column has a single value, so its remaining rows are written as empty fields after
  // the last comma.
  VMDelimitedFile copy = table + VMDelimitedFile::FromColumn("k", Texts{"1"});
  EXPECT_EQ(copy.ColumnCount(), 3);
  EXPECT_EQ(copy.WriteText(), "n,m,k\r\n-,p,1\r\n-,q,\r\n-,r,\r\n,s,\r\n");

  // A rectangle, corners in either order, cut to what the table holds.
  VMDelimitedFile part(table.Select(1, 2, 0, 1));
  EXPECT_EQ(part.WriteText(), "n,m\r\n-,q\r\n-,r\r\n");
  std::ostringstream out;
  table.Write(out, table.Select(1, 3, 1, 99));
  EXPECT_EQ(out.str(), "m\r\ns\r\n");
  // Starts at column 5 of a two-column table, so cutting leaves nothing.
  VMDelimitedFile none(table.Select(5, 0, 9, 3));
  EXPECT_EQ(none.ColumnCount(), 0);

  // With neither value flag only the names are written.
  table.SetReadFlags(RF_KEEP_DATA);
  EXPECT_EQ(table.RowCount(), 0);
  EXPECT_EQ(table.WriteText(), "n,m\r\n");
  VMDelimitedFile empty;
  EXPECT_EQ(empty.WriteText(), "");
}

TEST(DelimitedFileTest, WriteToFileFailures) {
  TempDir dir;
  VMDelimitedFile table(2);
  table.CreateColumn("a", "1", 1);
  EXPECT_FALSE(table.WriteToFile(dir.File("no/such/folder/x.csv").c_str(), ";"));
  EXPECT_EQ(table.GetDelimiter(), ";") << "the delimiter is replaced all the same";
  // On Linux this device can be opened but refuses the data with a disk-full error, so the failure
  // comes from writing and not from opening.
  EXPECT_FALSE(table.WriteToFile("/dev/full", ","));
  EXPECT_TRUE(table.WriteToFile(dir.File("x.csv").c_str(), "\t"));
  EXPECT_EQ(ReadFile(dir.File("x.csv")), "a\r\n1\r\n");
}

TEST(DelimitedFileTest, PythonCsvReadsWrittenFiles) {
  TempDir dir;
  VMDelimitedFile table(2);
  table.AddColumn("name", Texts{"alpha", "b\xc3\xa9ta", ""});
  table.AddColumn("value", Texts{"1.5", "-2", "x y"});
  std::string path = dir.File("peer.csv");
  ASSERT_TRUE(table.WriteToFile(path.c_str(), ","));
  std::string script = dir.File("read.py");
  // newline='' hands the CR LF line ends to the csv module untouched. The rows cover a two-byte
  // UTF-8 character, a negative number, an empty first field and a space inside a value; the exit
  // status carries the verdict back to the test.
  WriteFile(script,
            "import csv, sys\n"
            "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
            "    rows = list(csv.reader(f))\n"
            "expected = [['name', 'value'], ['alpha', '1.5'], ['b\\u00e9ta', '-2'], ['', 'x y']]\n"
            "sys.exit(0 if rows == expected else 1)\n");
  EXPECT_EQ(hxtest::RunShell("/usr/bin/python3 " + hxtest::Quote(script) + " " + hxtest::Quote(path)), 0);
}

}  // namespace
