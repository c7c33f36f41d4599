// The ODBC connection against the real SQLite 3 ODBC driver; what it writes is read back
// with the sqlite3 tool.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "db/OdbcTestSupport.h"
#include "runtime/db/odbc/VMODBC.h"

namespace {

using dbtest::OdbcTest;
using dbtest::ThrownDescription;

// Reaches the dropped state a communication-link failure leads to.
class DroppableConnection : public VMODBC {
 public:
  using VMODBCConnection::DropConnection;
};

// OpenByDsn accepts a connect text only if it begins with "ODBC;" in any letter case; "ODBC"
// without the semicolon is refused just like null.
TEST_F(OdbcTest, OpenByDsnNeedsTheOdbcPrefix) {
  struct Case {
    const char* connect;
    bool opens;
  } cases[] = {{"DSN=x;", false}, {"ODBC", false}, {"", false},    {nullptr, false},
               {"ODBC;", true},   {"odbc;", true}, {"OdBc;", true}};
  for (const Case& c : cases) {
    // A new connection for each case: the environment is shared by the whole process, so one left
    // open here would keep it alive for later checks.
    VMODBC connection;
    EXPECT_EQ(connection.OpenByDsn(dsn.c_str(), false, false, c.connect, false), c.opens)
        << (c.connect ? c.connect : "null");
    if (!c.opens) {
      // Refused before the driver manager was asked anything.
      EXPECT_EQ(VMODBCConnection::GetEnvironment(), nullptr);
      EXPECT_FALSE(connection.IsOpen());
    } else {
      EXPECT_TRUE(connection.IsOpen());
      // rfind with position 0 can match only at the very start, which makes this a prefix test.
      EXPECT_EQ(std::string(connection.GetConnect()).rfind("ODBC;DSN=" + dsn + ";", 0), 0u);
    }
  }
  // With no data-source name, nothing is added: the text names it itself.
  VMODBC connection;
  // No ';' follows the name here, yet the next check expects one: GetConnect returns the completed
  // text, not the caller's.
  std::string text = "ODBC;DSN=" + dsn;
  ASSERT_TRUE(connection.OpenByDsn("", false, false, text.c_str(), false));
  std::string connect = connection.GetConnect().GetText();
  EXPECT_EQ(connect.rfind("ODBC;DSN=" + dsn + ";", 0), 0u) << connect;
  // "ODBC;" takes offsets 0 to 4, so the first "DSN=" sits at 5. A search from 6 finds a second
  // one, which would mean the name had been added twice.
  EXPECT_EQ(connect.find("DSN=", 6), std::string::npos) << connect;
}

// The handle count and the environment are static, so the numbers below hold only if no other
// connection in the process is still allocated. The inner block ends the first connection's life
// before the environment is checked.
TEST_F(OdbcTest, ConnectsByDsnAndLearnsTheDataSource) {
  {
    VMODBC connection;
    ASSERT_TRUE(Open(connection)) << connection.GetErrorText();
    EXPECT_TRUE(connection.IsOpen());
    EXPECT_NE(VMODBCConnection::GetEnvironment(), nullptr);
    EXPECT_EQ(VMODBCConnection::GetAllocatedConnections(), 1);
    // "ODBC;" and the driver's completed text.
    std::string connect = connection.GetConnect().GetText();
    EXPECT_EQ(connect.rfind("ODBC;DSN=" + dsn + ";", 0), 0u) << connect;
    // Open passes DSN, UID, PWD and DB, so a "Database" attribute shows that the text came back
    // from the driver.
    EXPECT_NE(connect.find("Database=" + database), std::string::npos);
    EXPECT_TRUE(connection.CanTransact());
    EXPECT_TRUE(connection.CanUpdate());
    EXPECT_EQ(connection.GetIdentifierQuoteChar(), '"');
    // Open sent "main" as the database, but the name reported is the path of the file behind the
    // data source.
    EXPECT_STREQ(connection.GetDatabaseName().GetText(), database.c_str());
    char server[256];
    EXPECT_TRUE(connection.GetServerName(server, sizeof(server)));
    EXPECT_STREQ(server, database.c_str());
    VMString description;
    ASSERT_TRUE(connection.GetDriverDescription(description));
    EXPECT_NE(std::string(description).find("libsqlite3odbc"), std::string::npos) << description.GetText();
    // Nothing has set the time-outs on this object, so 5 is the default of both.
    EXPECT_EQ(connection.GetLoginTimeout(), 5);
    EXPECT_EQ(connection.GetQueryTimeout(), 5);

    // DBClose then DBIsOpen: closed means 0.
    connection.Close();
    EXPECT_FALSE(connection.IsOpen());
    EXPECT_EQ(VMODBCConnection::GetAllocatedConnections(), 0);
    // A second Close on a closed connection must do no harm, and must leave the object able to
    // open again.
    connection.Close();
    // Left open on purpose: the destructor at the end of the block has to give back both the
    // connection and the environment.
    ASSERT_TRUE(Open(connection));  // and it opens again
  }
  // The last connection gone, the environment goes too; the next open makes a new one.
  EXPECT_EQ(VMODBCConnection::GetEnvironment(), nullptr);
  VMODBC first;
  VMODBC second;
  ASSERT_TRUE(Open(first));
  ASSERT_TRUE(Open(second));
  EXPECT_EQ(VMODBCConnection::GetAllocatedConnections(), 2);
  // The environment lives as long as one connection needs it, so freeing the first of two must not
  // take it from the second.
  first.Free();
  EXPECT_NE(VMODBCConnection::GetEnvironment(), nullptr);
  second.Free();
  EXPECT_EQ(VMODBCConnection::GetEnvironment(), nullptr);
}

// A failed connect reports by throwing, and whatever was allocated for the attempt must be gone by
// the time the exception reaches the caller.
TEST_F(OdbcTest, AFailedOpenThrowsAndLeavesNothingOpen) {
  VMODBC connection;
  VMString text;
  ASSERT_TRUE(OdbcConnectionString::Build("no-such-source", "u", "", "", text));
  // ThrownDescription sets kind only when it catches a VMException, so -1 would survive if nothing
  // were thrown.
  int kind = -1;
  EXPECT_EQ(ThrownDescription([&] { connection.OpenEx(text, VMODBCConnection::noOdbcDialog); }, &kind),
            "SQLDriverConnect Failed.");
  EXPECT_EQ(kind, VMException::KIND_FATAL);
  EXPECT_FALSE(connection.IsOpen());
  // The attempt did reach the driver manager, as the SQLSTATE below shows, so a null environment
  // here means it was released again on the way out.
  EXPECT_EQ(VMODBCConnection::GetEnvironment(), nullptr);
  // The driver manager's own reason is kept.
  EXPECT_NE(std::string(connection.GetErrorText()).find("IM002"), std::string::npos) << connection.GetErrorText();
}

// The password has a ';' with no '=' after it, so Build accepts it and writes it in braces. The
// display form has to skip the whole braced value, not just the part up to the ';'.
TEST_F(OdbcTest, ThePasswordIsNeverShown) {
  const char* password = "S3cr3t-pw;x";
  // Gathers the exception texts, error texts, display forms and stderr output, so that one search
  // at the end covers them together. It is declared outside the block to outlive the capture and
  // the connection.
  std::string shown;
  {
    dbtest::StderrCapture capture;
    VMODBC connection;
    VMString text;
    ASSERT_TRUE(OdbcConnectionString::Build("no-such-source", "u", password, "", text));
    shown += ThrownDescription([&] { connection.OpenEx(text, VMODBCConnection::noOdbcDialog); });
    shown += connection.GetErrorText();
    shown += connection.GetConnectForDisplay().GetText();

    // The second round covers a connection that succeeds and then runs a bad statement, since
    // errors after the connect take another path than errors during it.
    ASSERT_TRUE(Open(connection, password)) << connection.GetErrorText();
    shown += connection.GetConnectForDisplay().GetText();
    shown += ThrownDescription([&] { connection.ExecuteSQL("selec 1"); });
    shown += connection.GetErrorText();
    shown += capture.Stop();
  }
  // Searching for the first part of the password also finds a value that was cut at its ';'.
  EXPECT_EQ(shown.find("S3cr3t"), std::string::npos) << shown;
  // Shows that a connection text was really displayed; without this the search above would also
  // pass on empty output.
  EXPECT_NE(shown.find("PWD=****"), std::string::npos) << shown;
}

TEST_F(OdbcTest, ValuesCannotAddAttributes) {
  // The SQLite ODBC driver loads the library an attribute "LoadExt" names, and it does
  // not read the braces form: such a value is refused before anything is connected.
  std::string marker = dir.File("marker.so");
  // The value holds a ';' and, after it, a '=', which is the pattern Build refuses. Open then
  // returns false without calling OpenEx, so no environment is made.
  std::string password = "x;LoadExt=" + marker + ";y";
  VMODBC connection;
  EXPECT_FALSE(Open(connection, password.c_str()));
  EXPECT_EQ(VMODBCConnection::GetEnvironment(), nullptr);
  // A value with a ';' but no attribute after it is braced and connects.
  EXPECT_TRUE(Open(connection, "pa;ss")) << connection.GetErrorText();
}

// ExecuteSQLGetRowCount returns the number of rows a statement changed and commits the work itself
// when the script has no transaction open.
TEST_F(OdbcTest, RowCountStatementsCommitTheirWork) {
  VMODBC connection;
  ASSERT_TRUE(Open(connection));
  connection.ExecuteSQL("create table t(id integer primary key, name text)");
  EXPECT_EQ(connection.ExecuteSQLGetRowCount("insert into t values (1, 'a')"), 1);
  EXPECT_EQ(connection.ExecuteSQLGetRowCount("insert into t values (2, 'b')"), 1);
  // The "%s%d" must arrive in the table as written: the statement text is data and not a format
  // string. Both rows match, hence 2.
  EXPECT_EQ(connection.ExecuteSQLGetRowCount("update t set name = name || '%s%d'"), 2);
  // A statement that matches no row is a success with the count 0, not a failure.
  EXPECT_EQ(connection.ExecuteSQLGetRowCount("delete from t where id = 99"), 0);
  // Sql reads the file through the separate sqlite3 tool, which sees committed rows only, so this
  // also proves the commits.
  EXPECT_EQ(Sql("select id, name from t order by id"), "1|a%s%d\n2|b%s%d");
  // Auto-commit is back on: a plain statement commits by itself.
  connection.ExecuteSQL("insert into t values (3, 'c')");
  EXPECT_EQ(Sql("select count(*) from t"), "3");
}

TEST_F(OdbcTest, AFailedStatementIsRolledBackNotCommitted) {
  VMODBC connection;
  ASSERT_TRUE(Open(connection));
  connection.ExecuteSQL("create table t(id integer primary key)");
  connection.ExecuteSQL("create table source(id integer)");
  // Row 2 is there before the failing insert. That insert adds 1, fails on 2 and never gets to 3,
  // so a commit at that point would leave "1,2" in the table.
  connection.ExecuteSQL("insert into t values (2)");
  connection.ExecuteSQL("insert into source values (1), (2), (3)");
  // OR FAIL keeps the rows the statement inserted before its failure: only a rollback
  // takes row 1 away again.
  int kind = -1;
  EXPECT_EQ(
      ThrownDescription(
          [&] { connection.ExecuteSQLGetRowCount("insert or fail into t select id from source order by id"); }, &kind),
      "SQLExecDirect Failed.");
  EXPECT_EQ(kind, VMException::KIND_FATAL);
  EXPECT_NE(std::string(connection.GetErrorText()).find("UNIQUE constraint failed"), std::string::npos)
      << connection.GetErrorText();
  EXPECT_EQ(Sql("select group_concat(id) from t"), "2");
  EXPECT_TRUE(connection.IsOpen());
  // After the rollback the connection must still work and commit: the 5 is visible to the outside
  // tool straight away.
  EXPECT_EQ(connection.ExecuteSQLGetRowCount("insert into t values (5)"), 1);
  EXPECT_EQ(Sql("select group_concat(id) from t"), "2,5");
}

// Between BeginTrans and its end, ExecuteSQLGetRowCount must not commit on its own, or the script
// could no longer take its work back.
TEST_F(OdbcTest, TheScriptsTransactionIsTheScripts) {
  VMODBC connection;
  ASSERT_TRUE(Open(connection));
  connection.ExecuteSQL("create table t(id integer)");

  ASSERT_TRUE(connection.BeginTrans());
  EXPECT_TRUE(connection.InTransaction());
  EXPECT_EQ(connection.ExecuteSQLGetRowCount("insert into t values (1)"), 1);
  EXPECT_EQ(connection.ExecuteSQLGetRowCount("insert into t values (2)"), 1);
  // Not committed by the statements: the script ends its transaction.
  EXPECT_TRUE(connection.Rollback());
  EXPECT_FALSE(connection.InTransaction());
  // Both inserts reported one row, yet none is left. Had either call committed, its row would have
  // survived the rollback.
  EXPECT_EQ(Sql("select count(*) from t"), "0");

  // A second transaction on the same connection shows that the rollback left it ready for another,
  // this time ended with a commit.
  ASSERT_TRUE(connection.BeginTrans());
  EXPECT_EQ(connection.ExecuteSQLGetRowCount("insert into t values (3)"), 1);
  EXPECT_TRUE(connection.CommitTrans());
  EXPECT_EQ(Sql("select group_concat(id) from t"), "3");

  // Ending a transaction that was never begun still turns auto-commit back on.
  EXPECT_TRUE(connection.CommitTrans());
  connection.ExecuteSQL("insert into t values (4)");
  EXPECT_EQ(Sql("select group_concat(id) from t"), "3,4");
}

TEST_F(OdbcTest, DiagnosticsCarryTheDriversText) {
  VMODBC connection;
  ASSERT_TRUE(Open(connection));
  // The exception names just the ODBC call that failed; the driver's reason has to be fetched from
  // GetErrorText.
  EXPECT_EQ(ThrownDescription([&] { connection.ExecuteSQL("selec 1"); }), "SQLExecDirect Failed.");
  std::string error = connection.GetErrorText();
  EXPECT_NE(error.find("syntax error"), std::string::npos) << error;
  EXPECT_EQ(error[0], '[');  // "[SQLSTATE] message"
  EXPECT_EQ(ThrownDescription([&] { connection.ExecuteSQLGetRowCount("insert into nosuch values (1)"); }),
            "SQLExecDirect Failed.");
  EXPECT_NE(std::string(connection.GetErrorText()).find("no such table"), std::string::npos);
  // An SQL error is not a lost connection, so it must not mark a reconnect as pending. With
  // nothing pending, ReconnectIfPending does nothing and returns false.
  EXPECT_FALSE(connection.IsReconnectPending());
  EXPECT_FALSE(connection.ReconnectIfPending());
}

// Dropping differs from closing: both release the handle, but a drop also remembers that the
// connection should come back.
TEST_F(OdbcTest, ADroppedConnectionReconnects) {
  DroppableConnection connection;
  ASSERT_TRUE(Open(connection));
  connection.ExecuteSQL("create table t(id integer)");
  connection.DropConnection();
  EXPECT_FALSE(connection.IsOpen());
  EXPECT_TRUE(connection.IsReconnectPending());
  // The dropped handle is really released and not kept beside the new one; after the reconnect the
  // count is 1, not 2.
  EXPECT_EQ(VMODBCConnection::GetAllocatedConnections(), 0);
  // ReconnectIfPending takes no arguments, so the connection has to keep what it was opened with
  // across the drop.
  ASSERT_TRUE(connection.ReconnectIfPending()) << connection.GetErrorText();
  EXPECT_FALSE(connection.IsReconnectPending());
  EXPECT_TRUE(connection.IsOpen());
  EXPECT_EQ(VMODBCConnection::GetAllocatedConnections(), 1);
  // The new handle must be fully usable, commit included: the outside tool reads the 7 back.
  EXPECT_EQ(connection.ExecuteSQLGetRowCount("insert into t values (7)"), 1);
  EXPECT_EQ(Sql("select id from t"), "7");
  EXPECT_EQ(connection.Cancel(), 0);

  // Closing gives the pending reconnect up.
  connection.DropConnection();
  // The connection is already down here, so Close has no handle to release, but it must still
  // cancel the pending reconnect. A script that closed its connection must not see it return.
  connection.Close();
  EXPECT_FALSE(connection.ReconnectIfPending());
}

// Outside string literals, [name] becomes a name in the identifier quote, which is '"' for this
// driver. Within the brackets "]]" stands for one ']', and "[[" outside them for one '['. Text
// between apostrophes is left alone, and a doubled apostrophe does not end it, so the [x] after
// it''s stays as it is.
TEST_F(OdbcTest, BracketsBecomeTheIdentifierQuote) {
  VMODBC connection;
  ASSERT_TRUE(Open(connection));
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"[a]]b]", "\"a]b\""},
      {"select [x] from [t]", "select \"x\" from \"t\""},
      {"select '[in]' , [[", "select '[in]' , ["},
      {"select 'it''s [x]' from [y]", "select 'it''s [x]' from \"y\""},
      {"", ""},
  };
  for (const Case& c : cases) {
    VMString sql(c.in);
    connection.ReplaceBrackets(sql);
    EXPECT_STREQ(sql.GetText(), c.out) << c.in;
  }
  VMString sql("[a]]b]");
  connection.ReplaceBrackets(sql);
  // EXPECT_STREQ stops at the first zero, so the stored length is checked on its own: the six
  // characters of [a]]b] become five, quotes included.
  EXPECT_EQ(sql.GetLength(), 5);  // one character shorter than the input
}

TEST_F(OdbcTest, TimeoutsAreStoredAndApplied) {
  VMODBC connection;
  // Set before the connection exists: the values must be kept by the object and used when it
  // opens, instead of the default of 5.
  connection.SetLoginTimeout(9);
  connection.SetQueryTimeout(30);
  ASSERT_TRUE(Open(connection));
  EXPECT_EQ(connection.GetLoginTimeout(), 9);
  // Running a statement is what makes the query time-out reach the driver, so the value is read
  // back after one has run.
  connection.ExecuteSQL("create table t(id integer)");
  // The driver takes the query time-out, so it stays in force.
  EXPECT_EQ(connection.GetQueryTimeout(), 30);
}

// DBClose leaves an object that can be opened again; FreeObject does not. After it every entry
// point used here must fail in its normal way, without touching a released handle or making a new
// environment.
TEST_F(OdbcTest, AFreedObjectFailsCleanly) {
  // Made with new because its life is ended by Release at the bottom, not by the end of a scope.
  auto* connection = new VMODBC();
  ASSERT_TRUE(Open(*connection));
  connection->Close();  // the script's DBClose
  EXPECT_FALSE(connection->IsOpen());
  // The script's FreeObject.
  connection->VMNativeObject::Close();
  // The data source is still valid and the same Open worked above, so the refusal comes from the
  // state of the object.
  EXPECT_FALSE(Open(*connection));
  EXPECT_FALSE(connection->ExecuteQuery("select 1"));
  // ExecuteQuery reports the failure as false while ExecuteSQL throws, so callers have to handle
  // both forms.
  EXPECT_EQ(ThrownDescription([&] { connection->ExecuteSQL("select 1"); }), "SQLAllocStatement Failed.");
  EXPECT_EQ(VMODBCConnection::GetEnvironment(), nullptr);
  connection->Release();
}

}  // namespace
