// The rows beneath database, regular-expression and HTML parser values: a record set over
// the real SQLite 3 ODBC driver, an engine after a match, a parsed page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DetailRows.h"
#include "builtins/VMScriptTextObjects.h"
#include "db/OdbcTestSupport.h"
#include "engine/VMValueCell.h"
#include "engine/VMValueType.h"
#include "ide/VariablesDisplay.h"
#include "runtime/db/odbc/VMODBC.h"

namespace {

// Puts a live object into a value cell, feeds it real input and compares the rows DetailRows
// yields with literal text. An expected row reads depth, name, type and value, with the leading
// number giving the nesting level. The cell adopts the object while the test keeps the raw
// pointer, so changes made through that pointer show up in the next rows taken from the same cell.
// FormatVariable supplies the type and value of the variable's own line.
class DatabaseRowsTest : public dbtest::OdbcTest {};

TEST_F(DatabaseRowsTest, FlagsAndTheColumnsOfTheOpenQuery) {
  // One row is enough to tell Is Empty and EOF apart from their unconnected state, and the two
  // columns differ in their NULL rule.
  Sql("create table parts(id integer not null, name varchar(20));"
      "insert into parts values (1, 'bolt');");
  auto* pRecordSet = new VMODBC;
  VMValueCell cell;
  // The cell takes the object over, so the test has no delete; pRecordSet is used only while cell
  // is in scope.
  cell.AdoptObject(DT_DB_CONNECTION, pRecordSet);
  std::string sType, sValue;
  ASSERT_TRUE(FormatVariable(cell, sType, sValue));
  EXPECT_EQ(sType + "/" + sValue, "Database/Database");
  // Not connected: the three flags, no column rows.
  EXPECT_EQ(DetailRows(cell), (std::vector<std::string>{"0 Is Empty / boolean / true", "0 BOF / boolean / true",
                                                   "0 EOF / boolean / true"}));
  ASSERT_TRUE(Open(*pRecordSet)) << pRecordSet->GetErrorText();
  ASSERT_TRUE(pRecordSet->ExecuteQuery("select id, name from parts")) << pRecordSet->GetErrorText();
  // The driver's own type names, sizes and NULL rules.
  const VMODBCColumn* pId = pRecordSet->GetColumn(0);
  const VMODBCColumn* pName = pRecordSet->GetColumn(1);
  ASSERT_TRUE(pId && pName);
  // Only 1, SQL_NULLABLE in ODBC, reads as true; 0 (no NULLs) and 2 (unknown) both read as false.
  auto Nullable = [](const VMODBCColumn* p) { return std::string(p->m_nNullable == 1 ? "true" : "false"); };
  auto DataType = [](const VMODBCColumn* p) {
    return std::string("2 Data Type / ") + p->m_szTypeName + " / " + std::to_string(p->m_dwColumnSize);
  };
  // After the query the cursor stands before the first row: not empty, BOF true and EOF false.
  // Column rows nest by depth: 0 for Columns, 1 for a column, 2 for its properties.
  EXPECT_EQ(DetailRows(cell), (std::vector<std::string>{
                                  "0 Is Empty / boolean / false", "0 BOF / boolean / true", "0 EOF / boolean / false",
                                  "0 Columns / MetaData /  ", "1 Column [0] / Information /  ",
                                  "2 Table.Column / parts.id /  ", DataType(pId), "2 Nullable / boolean / " + Nullable(pId),
                                  "1 Column [1] / Information /  ", "2 Table.Column / parts.name /  ", DataType(pName),
                                  "2 Nullable / boolean / " + Nullable(pName)}));
  // The rows above are compared with the descriptor itself, so this line pins the driver's actual
  // answer for name.
  EXPECT_EQ(pName->m_nNullable, 1);
  // Showing them moved nothing.
  EXPECT_TRUE(pRecordSet->IsBOF());
  EXPECT_FALSE(pRecordSet->IsEOF());
  pRecordSet->Close();
}

TEST(VariablesDisplay, RegularExpressionShowsItsRuleAndEachMatch) {
  auto* pRegExp = new VMScriptRegExp;
  VMValueCell cell;
  cell.AdoptObject(DT_REGEX, pRegExp);
  ASSERT_NE(pRegExp->GetEngine().SetPattern("b\\d", nullptr), 0);
  // Before any match: the rule and a count of 0.
  EXPECT_EQ(DetailRows(cell), (std::vector<std::string>{"0 Input Rule / String / b\\d", "0 Match Count / integer / 0"}));
  // In "a b1 b2 c" the rule b\d hits b1 and b2, hence 2. Both matches then repeat the whole
  // subject as Matched Against.
  ASSERT_EQ(pRegExp->GetEngine().Match(VMString("a b1 b2 c")), 2);
  EXPECT_EQ(DetailRows(cell), (std::vector<std::string>{"0 Input Rule / String / b\\d", "0 Match Count / integer / 2",
                                                   "0 Match [0] / Element /  ", "1 Value / String / b1",
                                                   "1 Matched Against / String / a b1 b2 c", "0 Match [1] / Element /  ",
                                                   "1 Value / String / b2", "1 Matched Against / String / a b1 b2 c"}));
  std::string sType, sValue;
  ASSERT_TRUE(FormatVariable(cell, sType, sValue));
  EXPECT_EQ(sType + "/" + sValue, "Regular Expression/ ");
}

TEST(VariablesDisplay, HtmlParserWalksItsTreeFromTheRoot) {
  auto* pParser = new VMScriptHtmlParser;
  VMValueCell cell;
  cell.AdoptObject(DT_HTML_PARSER, pParser);
  EXPECT_TRUE(DetailRows(cell).empty());  // nothing parsed yet
  // The tree starts at the table, so the paragraph after it yields no row. The cell has no name of
  // its own and its text comes out as "x " with a trailing space.
  ASSERT_EQ(pParser->GetEngine().ParseBuffer("<table><tr><td>x</td></tr></table><p>outside</p>"), 1);
  EXPECT_EQ(DetailRows(cell), (std::vector<std::string>{"0 table / {TABLE} / {ROWS}", "1 tr / {ROW} / {COLUMNS}",
                                                   "2   / {TABLE CELL} / x "}));
  std::string sType, sValue;
  ASSERT_TRUE(FormatVariable(cell, sType, sValue));
  EXPECT_EQ(sType + "/" + sValue, "HtmlParser/HtmlParser");
}

}  // namespace
