// Data-source creation through unixODBC's installer, into the sandbox's odbc.ini.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "db/OdbcTestSupport.h"
#include "runtime/db/odbc/VMODBC.h"
#include "runtime/db/odbc/VMOdbcDsnCreator.h"

namespace {

using dbtest::OdbcSandbox;
using dbtest::ReadFile;
using dbtest::TempDir;

// Splits a list of zero-terminated strings that ends with an empty one: "DSN=a", zero, "SERVER=b",
// zero, zero gives two entries. Each step skips the string and its zero. The list must have that
// closing zero, or the loop runs past its end.
std::vector<std::string> Attributes(const char* list) {
  std::vector<std::string> out;
  for (const char* p = list; *p; p += strlen(p) + 1) out.emplace_back(p);
  return out;
}

TEST(OdbcDsnCreator, AttributeListHoldsExactlySix) {
  char list[VMOdbcDsnCreator::kAttributeListSize];
  ASSERT_TRUE(
      VMOdbcDsnCreator::BuildSqlServerAttributes("Sales", "The sales data", "db1", "north", list, sizeof(list)));
  // The last two entries are not among the arguments: BuildSqlServerAttributes adds them to every
  // list it makes. The whole vector is compared, so the order counts as well.
  EXPECT_EQ(Attributes(list),
            (std::vector<std::string>{"DSN=Sales", "DESCRIPTION=The sales data", "SERVER=db1", "DATABASE=north",
                                      "NETWORK=dbmssocn", "Trusted_Connection=no"}));
  // Values that would change the file's layout, or do not fit an attribute.
  struct Case {
    const char* dsn;
    const char* description;
  } refused[] = {{"", "d"},    {"a]b", "d"},         {"[a", "d"},
                 {"a=b", "d"}, {"a\nDriver=x", "d"}, {"a", "line\nDriver=/tmp/evil.so"},
                 {"a", "r\rx"}};
  // The name becomes a "[name]" header, so it may not be empty or hold brackets, '=' or a line
  // break. The description is a value on one line, so the cases test it for line breaks only.
  for (const Case& c : refused)
    EXPECT_FALSE(VMOdbcDsnCreator::BuildSqlServerAttributes(c.dsn, c.description, "s", "d", list, sizeof(list)))
        << c.dsn << " / " << c.description;
  // A value that is too long is refused as a whole; a shortened one would name something else.
  std::string longValue(260, 'v');
  EXPECT_FALSE(VMOdbcDsnCreator::BuildSqlServerAttributes("a", longValue.c_str(), "s", "d", list, sizeof(list)));
}

TEST(OdbcDsnCreator, WritesASystemDataSourceWhenTheDriverIsThere) {
  HX_REQUIRE_ODBC_SANDBOX();
  TempDir dir;
  std::string database = dir.File("created.db");
  dbtest::Sqlite3(database, "create table t(v); insert into t values (42);");
  // The process id keeps this entry apart from one made by another run of the tests.
  std::string name = "hxcreated" + std::to_string(getpid());

  VMOdbcDsnCreator creator;
  // Driver names match in any letter case but only as a whole, so "SQL" does not find "SQL
  // Server".
  EXPECT_TRUE(creator.IsDriverInstalled("SQL Server"));
  EXPECT_TRUE(creator.IsDriverInstalled("sql server"));
  EXPECT_TRUE(creator.IsDriverInstalled("SQLite3"));
  EXPECT_FALSE(creator.IsDriverInstalled("SQL"));
  EXPECT_STREQ(creator.GetSystemDirectory(), OdbcSandbox::Get().Folder().c_str());
  ASSERT_EQ(creator.CreateSqlServerDsn(name.c_str(), "made by a test", "localhost", database.c_str()), 1);

  // Kept as text as well as searched: the refused call at the end is checked against this copy of
  // the whole file.
  std::string ini = ReadFile(OdbcSandbox::Get().OdbcIni());
  size_t section = ini.find("[" + name + "]");
  ASSERT_NE(section, std::string::npos) << ini;
  std::string body = ini.substr(section);
  for (const std::string& line :
       std::vector<std::string>{"Driver=SQL Server", "DESCRIPTION=made by a test", "SERVER=localhost",
                                "DATABASE=" + database, "NETWORK=dbmssocn", "Trusted_Connection=no"})
    EXPECT_NE(body.find(line), std::string::npos) << line << " in\n" << body;

  // The new data source works (the stand-in driver reads the database attribute).
  VMODBC connection;
  // OpenEx takes the plain attribute text, without the "ODBC;" that OpenByDsn asks for.
  std::string text = "DSN=" + name + ";";
  ASSERT_TRUE(connection.OpenEx(text.c_str(), VMODBCConnection::noOdbcDialog)) << connection.GetErrorText();
  ASSERT_TRUE(connection.ExecuteQuery("select v from t"));
  connection.FetchRow();
  EXPECT_EQ(connection.GetColumn(0)->GetLong(), 42);

  // A refused value writes nothing.
  EXPECT_EQ(creator.CreateSqlServerDsn("other", "x\n[evil]", "s", "d"), 0);
  EXPECT_EQ(ReadFile(OdbcSandbox::Get().OdbcIni()), ini);
}

TEST(OdbcDsnCreator, AnswersZeroWithoutTheDriver) {
  HX_REQUIRE_ODBC_SANDBOX();
  // The sandbox belongs to the whole process, so the driver taken out here must be put back before
  // the test ends. SQLite3 stays listed, which shows that the installer can still be read.
  OdbcSandbox::Get().WriteDrivers(false);
  std::string before = ReadFile(OdbcSandbox::Get().OdbcIni());
  {
    VMOdbcDsnCreator creator;
    EXPECT_FALSE(creator.IsDriverInstalled("SQL Server"));
    EXPECT_TRUE(creator.IsDriverInstalled("SQLite3"));
    EXPECT_EQ(creator.CreateSqlServerDsn("nodriver", "d", "s", "db"), 0);
  }
  // Reached even when a check above fails, because EXPECT goes on where ASSERT would return and
  // leave the later tests without the driver.
  OdbcSandbox::Get().WriteDrivers(true);
  EXPECT_EQ(ReadFile(OdbcSandbox::Get().OdbcIni()), before);
}

}  // namespace
