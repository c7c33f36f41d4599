// The SQLite 2 wrapper on our compatibility layer: databases, row sets, statements and
// the per-database lock, with the files read back by the sqlite3 tool.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "db/DbTestSupport.h"
#include "runtime/db/sqlite2/VMSqlLiteException.h"
#include "runtime/db/sqlite2/VMSqlite2Database.h"
#include "runtime/db/sqlite2/VMSqlite2RowSet.h"
#include "runtime/db/sqlite2/VMSqlite2Statement.h"
#include "runtime/db/sqlite2compat/Sqlite2Compat.h"

namespace {

using dbtest::Sqlite3;
using dbtest::TempDir;

// Returns the message of the exception, or "" when body throws none, so that comparing with the
// expected text also checks that something was thrown. Other exception types pass through.
template <typename Body>
std::string ErrorOf(Body body) {
  try {
    body();
  } catch (const VMSqlLiteException& e) {
    return e.GetMessage().GetText();
  }
  return "";
}

// Runs one statement and reports its text and error on failure without stopping the test. The
// statement object ends with the call, so it holds nothing open for what follows.
bool RunSql(VMSqlite2Database& db, const char* sql) {
  VMSqlite2Statement statement(db);
  bool ok = statement.Execute(sql);
  EXPECT_TRUE(ok) << sql << ": " << statement.GetLastError().GetText();
  return ok;
}

// Opens one new database per test. The object is counted: TearDown gives up the fixture's
// reference, and a row set that is still alive would keep the object in being.
class Sqlite2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.File("main.db");
    db = new VMSqlite2Database(path.c_str());
    ASSERT_TRUE(db->IsOpen()) << db->GetLastError().GetText();
  }
  void TearDown() override { db->Release(); }
  TempDir dir;
  std::string path;
  VMSqlite2Database* db = nullptr;
};

TEST(Sqlite2Database, OpenCloseAndRefusedFiles) {
  TempDir dir;
  VMSqlite2Database db;
  EXPECT_FALSE(db.IsOpen());
  EXPECT_TRUE(db.Close());  // closing a closed database is true

  // SQLite creates a missing file but not a missing folder, so this open has to fail.
  std::string missing = dir.File("no/such/folder/x.db");
  EXPECT_FALSE(db.Open(missing.c_str()));
  EXPECT_STREQ(db.GetLastError().GetText(), "unable to open database file");

  // A SQLite 2.8 file (or anything else that is no SQLite 3 database) is refused.
  std::string old = dir.File("old.db");
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before Open looks at it.
  std::ofstream(old) << "** This file contains an SQLite 2.1 database **" << std::string(2000, '\0');
  // SQLite reads the header on first use and not when it opens a file, so Open itself has to touch
  // the file for the refusal to come this early.
  EXPECT_FALSE(db.Open(old.c_str()));
  EXPECT_STREQ(db.GetLastError().GetText(), "file is not a database");
  EXPECT_FALSE(db.IsOpen());

  std::string good = dir.File("good.db");
  EXPECT_TRUE(db.Open(good.c_str()));
  EXPECT_TRUE(db.Open(good.c_str()));  // opening again replaces the connection
  EXPECT_TRUE(db.IsOpen());
  EXPECT_TRUE(db.Close());
  EXPECT_FALSE(db.IsOpen());
}

TEST_F(Sqlite2Test, RowSetNavigatesToEndOfFile) {
  RunSql(*db, "create table t(id integer, Name text, id2 text)");
  RunSql(*db, "insert into t values (1, 'a', 'x'); ");
  RunSql(*db, "insert into t values (2, null, 'y')");
  RunSql(*db, "insert into t values (3, 'c', 'z')");

  auto* rows = new VMSqlite2RowSet(*db);
  // The third column is renamed to id, which gives the result two columns of that name.
  ASSERT_TRUE(rows->ExecQuery("select id, Name, id2 as id from t order by 1"));
  EXPECT_TRUE(rows->IsGood());
  // The count is known before any move, because the whole result is read when the query runs.
  EXPECT_EQ(rows->GetRowCount(), 3);
  EXPECT_EQ(rows->GetColumnCount(), 3);
  EXPECT_STREQ(rows->GetColumnName(1), "Name");
  EXPECT_TRUE(rows->IsBOF());
  EXPECT_FALSE(rows->IsEmptySet());

  // Names in any letter case; two columns named id: the last one wins.
  for (const char* name : {"Name", "NAME", "name"}) EXPECT_STREQ(rows->GetFieldByName(name).AsString().GetText(), "a");
  // "x" is from the third column and not from the first. The ODBC record set does the opposite:
  // there the first of two equal names is found, and letter case matters.
  EXPECT_STREQ(rows->GetFieldByName("id").AsString().GetText(), "x");
  EXPECT_EQ(rows->GetFieldByIndex(0).AsLong(), 1);

  std::vector<std::string> names;
  int moves = 0;
  while (!rows->IsEOF()) {
    names.push_back(rows->GetFieldByIndex(1).IsNull() ? "NULL" : rows->GetFieldByIndex(1).GetText());
    // The move from the last row to the end position still returns true, so three rows take three
    // moves. Only a move that starts at the end fails.
    EXPECT_TRUE(rows->MoveNext());
    ++moves;
  }
  EXPECT_EQ(moves, 3);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "NULL", "c"}));
  EXPECT_FALSE(rows->MoveNext());
  // The end position is the row count itself: rows 0 to 2, then 3.
  EXPECT_EQ(rows->GetCurrentRow(), 3);
  // At the end position there is no row to read.
  EXPECT_EQ(ErrorOf([&] { rows->GetFieldByIndex(0); }), "Invalid row index <3>");
  // One step back from the end is the last row, so a script can turn round there.
  EXPECT_TRUE(rows->MovePrev());
  EXPECT_STREQ(rows->GetFieldByName("Name").AsString().GetText(), "c");

  EXPECT_EQ(ErrorOf([&] { rows->GetFieldByName("Nme"); }), "Unknown field name <Nme>");
  // The arguments are row and then field. With three columns and three rows, 3 is the first index
  // that is out of range for either.
  EXPECT_EQ(ErrorOf([&] { rows->GetFieldAt(0, 3); }), "Invalid field index <3>");
  EXPECT_EQ(ErrorOf([&] { rows->GetFieldAt(-1, 0); }), "Invalid row index <-1>");
  EXPECT_EQ(ErrorOf([&] { rows->GetColumnName(-1); }), "Invalid field index <-1>");
  // Reads any row of the result directly, without moving the cursor.
  EXPECT_EQ(rows->GetFieldAt(2, 0).AsLong(), 3);
  EXPECT_STREQ(rows->GetFieldAtByName(0, "NAME").AsString().GetText(), "a");

  // A new query starts at its first row again.
  ASSERT_TRUE(rows->ExecQuery("select id from t where id >= 2 order by id"));
  EXPECT_EQ(rows->GetCurrentRow(), 0);
  EXPECT_EQ(rows->GetFieldByIndex(0).AsLong(), 2);

  ASSERT_TRUE(rows->ExecQuery("select id from t where id > 100"));
  // Without rows the start is already the end, so EOF is set at once and the first MoveNext fails.
  EXPECT_TRUE(rows->IsEmptySet());
  EXPECT_TRUE(rows->IsEOF());
  EXPECT_FALSE(rows->MoveNext());
  rows->Release();
}

// A failing query or statement returns false and keeps SQLite's message; only reading a field that
// does not exist throws.
TEST_F(Sqlite2Test, FailuresAreKeptAsText) {
  VMSqlite2RowSet rows(*db);
  EXPECT_FALSE(rows.ExecQuery("select * from nosuch"));
  EXPECT_FALSE(rows.IsGood());
  EXPECT_STREQ(rows.GetLastError().GetText(), "no such table: nosuch");
  EXPECT_EQ(rows.GetRowCount(), 0);
  EXPECT_EQ(rows.GetColumnCount(), 0);
  // There is neither a row nor a column here, and the message names the field: the field index is
  // checked before the row.
  EXPECT_EQ(ErrorOf([&] { rows.GetFieldByIndex(0); }), "Invalid field index <0>");

  VMSqlite2Statement statement(*db);
  EXPECT_FALSE(statement.Execute("insert into nosuch values (1)"));
  EXPECT_STREQ(statement.GetLastError().GetText(), "no such table: nosuch");
  // A statement that failed counts as done, so a loop that runs until IsDone comes to an end.
  EXPECT_TRUE(statement.IsDone());

  RunSql(*db, "create table t(id integer primary key)");
  RunSql(*db, "insert into t values (1)");
  VMSqlite2Statement duplicate(*db);
  // The text itself is fine and fails only when it is run, on the key that is already there, so
  // errors at that stage must be kept as well.
  EXPECT_FALSE(duplicate.Execute("insert into t values (1)"));
  EXPECT_STREQ(duplicate.GetLastError().GetText(), "UNIQUE constraint failed: t.id");
}

TEST_F(Sqlite2Test, StatementsRunTheTextUnchanged) {
  RunSql(*db, "create table t(name text)");
  VMSqlite2Statement insert(*db);
  // The percent signs would be changed or would read stray arguments if the text went through a
  // formatting function.
  EXPECT_TRUE(insert.Execute("insert into t values ('100%s %n%d')"));
  EXPECT_TRUE(insert.IsDone());  // no rows: finalized at once
  EXPECT_EQ(insert.GetChanges(), 1);
  EXPECT_EQ(Sqlite3(path, "select name from t"), "100%s %n%d");

  RunSql(*db, "insert into t values ('second')");
  VMSqlite2Statement select(*db);
  // Execute already steps to the first row, so its fields can be read before Step is called.
  ASSERT_TRUE(select.Execute("select name as Label, 7 from t order by rowid"));
  EXPECT_FALSE(select.IsDone());  // the first row is held
  EXPECT_EQ(select.GetColumnCount(), 2);
  EXPECT_STREQ(select.GetColumnName(0), "Label");
  EXPECT_STREQ(select.GetFieldByName("label").AsString().GetText(), "100%s %n%d");
  EXPECT_EQ(select.GetFieldByIndex(1).AsLong(), 7);
  // Two columns have the indexes 0 and 1, so 2 is the first one refused.
  EXPECT_EQ(ErrorOf([&] { select.GetFieldByIndex(2); }), "Invalid field index <2>");
  EXPECT_EQ(ErrorOf([&] { select.GetFieldByName("none"); }), "Unknown field name <none>");
  EXPECT_TRUE(select.Step());
  EXPECT_STREQ(select.GetFieldByIndex(0).AsString().GetText(), "second");
  // There are two rows: Execute took the first, Step the second, and this call finds the end and
  // marks the statement done.
  EXPECT_FALSE(select.Step());
  EXPECT_TRUE(select.IsDone());
  // After the end a valid index gives a NULL field and does not throw.
  EXPECT_TRUE(select.GetFieldByIndex(0).IsNull());
}

// A number is read from the front of the text and the rest ignored, so "-5x" is -5 and "abc" is 0.
// A value too large for 32 bits stops at INT32_MAX as a long but is kept as a double. AsBool is
// true for a number other than zero, and a NULL acts as 0 and as an empty text.
TEST(Sqlite2Field, Conversions) {
  struct Case {
    const char* text;
    int32_t asLong;
    double asDouble;
    bool asBool;
  } cases[] = {
      {"0", 0, 0.0, false},
      {"12", 12, 12.0, true},
      {"3.9", 3, 3.9, true},
      {nullptr, 0, 0.0, false},
      {"abc", 0, 0.0, false},
      {"-5x", -5, -5.0, true},
      {"99999999999", INT32_MAX, 99999999999.0, true},
  };
  for (const Case& c : cases) {
    VMSqlite2Field field(c.text);
    EXPECT_EQ(field.AsLong(), c.asLong) << (c.text ? c.text : "NULL");
    EXPECT_DOUBLE_EQ(field.AsDouble(), c.asDouble);
    EXPECT_EQ(field.AsBool(), c.asBool);
    EXPECT_STREQ(field.AsString().GetText(), c.text ? c.text : "");
  }
  // The month comes first: 24 could not be a month, so the order cannot be mixed up unnoticed.
  VMDateTime date = VMSqlite2Field("12/24/2021 10:30:15").AsDateTime();
  EXPECT_EQ(date.GetYear(), 2021);
  EXPECT_EQ(date.GetMonth(), 12);
  EXPECT_EQ(date.GetMinute(), 30);
}

TEST_F(Sqlite2Test, RowSetsKeepTheirDatabaseAndFailCleanlyAfterItsClose) {
  RunSql(*db, "create table t(a)");
  // The row set is made while the database is open and used after it has been closed, so it must
  // ask for the state on each query and not remember the earlier one.
  auto* rows = new VMSqlite2RowSet(*db);
  ASSERT_TRUE(rows->ExecQuery("select a from t"));
  // The script frees the database first: the row set keeps the object alive.
  db->Close();
  EXPECT_FALSE(rows->ExecQuery("select a from t"));
  EXPECT_STREQ(rows->GetLastError().GetText(), "Database not open");
  // Even a statement created after the close must fail with false and not crash.
  VMSqlite2Statement statement(*db);
  EXPECT_FALSE(statement.Execute("select 1"));
  rows->Release();
}

TEST_F(Sqlite2Test, LockIsRecursive) {
  RunSql(*db, "create table t(a)");
  // A thread that holds the database may still run queries and statements on it.
  db->Lock();
  // The same thread takes the lock twice and then runs a query and a statement, which use it
  // again. A lock that is not recursive would hang here. Every Lock needs its own Unlock, hence
  // the two below.
  db->Lock();
  VMSqlite2RowSet rows(*db);
  EXPECT_TRUE(rows.ExecQuery("select count(*) from t"));
  VMSqlite2Statement statement(*db);
  EXPECT_TRUE(statement.Execute("insert into t values (1)"));
  db->Unlock();
  db->Unlock();

  // And another thread waits until it is let go.
  std::atomic<bool> ran{false};
  db->Lock();
  std::thread other([&] {
    VMSqlite2Statement insert(*db);
    insert.Execute("insert into t values (2)");
    ran = true;
  });
  // Gives the other thread time to reach the lock. If the lock did not hold it back, the insert
  // would normally be finished by now and the next check would fail.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(ran.load());
  // Must come before the join: the other thread needs the lock to finish, so joining first would
  // wait for ever.
  db->Unlock();
  other.join();
  EXPECT_TRUE(ran.load());
  EXPECT_EQ(Sqlite3(path, "select group_concat(a) from t"), "1,2");
}

// Two threads insert and read through one database object. Each has its own statements and row
// sets; the connection and its lock are what they share.
TEST_F(Sqlite2Test, TwoThreadsShareOneDatabase) {
  // Speed only: the test is about the lock, not about the disk.
  RunSql(*db, "pragma synchronous = off");
  RunSql(*db, "create table t(worker integer, n integer, label text)");
  constexpr int kRows = 150;
  // The threads count their failures here, and the total is checked once both have ended.
  std::atomic<int> failures{0};
  auto work = [&](int worker) {
    for (int i = 0; i < kRows; ++i) {
      std::string insert = "insert into t values (" + std::to_string(worker) + ", " + std::to_string(i) + ", 'w" +
                           std::to_string(worker) + "')";
      VMSqlite2Statement statement(*db);
      if (!statement.Execute(insert.c_str())) ++failures;
      // Reads back after rows 0, 10, 20 and so on up to 140. Having inserted 0 to i, the thread
      // must find i + 1 rows of its own, however far the other one has got.
      if (i % 10 == 0) {
        // Each thread reads its own rows back into its own row set and walks them.
        VMSqlite2RowSet rows(*db);
        std::string query = "select n, label from t where worker = " + std::to_string(worker) + " order by n";
        if (!rows.ExecQuery(query.c_str()) || rows.GetRowCount() != i + 1) {
          ++failures;
          // A result of the wrong size is counted once, and walking it would only add failures
          // that follow from the first.
          continue;
        }
        int expected = 0;
        while (!rows.IsEOF()) {
          // The column was created as "n" and is asked for as "N", so the lookup in any letter
          // case is tested under load as well.
          if (rows.GetFieldByName("N").AsLong() != expected ||
              std::string(rows.GetFieldByName("label").AsString().GetText()) != "w" + std::to_string(worker))
            ++failures;
          ++expected;
          rows.MoveNext();
        }
        if (expected != i + 1) ++failures;
      }
    }
  };
  std::thread first(work, 1);
  std::thread second(work, 2);
  first.join();
  second.join();
  EXPECT_EQ(failures.load(), 0);
  // Each worker stores 0 to 149, which adds up to 149 * 150 / 2 = 11175. A lost row would change
  // the count, and a wrong one the sum.
  EXPECT_EQ(Sqlite3(path, "select worker, count(*), sum(n) from t group by worker order by worker"),
            "1|150|11175\n2|150|11175");
}

TEST(Sqlite2Compat, StepHandsOutNamesAndDeclaredTypes) {
  TempDir dir;
  char* message = nullptr;
  sqlite* db = sqlite_open(dir.File("c.db").c_str(), 0, &message);
  ASSERT_NE(db, nullptr);
  sqlite_vm* vm = nullptr;
  const char* tail = nullptr;
  ASSERT_EQ(sqlite_compile(db, "create table t(a integer, b varchar(5)); select 1", &tail, &vm, &message), 0);
  // Only the first statement is compiled. The tail points just behind its semicolon, so the blank
  // before "select" is still there, and a caller can compile the rest from it.
  EXPECT_STREQ(tail, " select 1");
  int n = -1;
  const char** values = nullptr;
  const char** names = nullptr;
  // A step returns 101 when the statement has finished, 100 when a row is ready and 1 on an error,
  // as the calls below show.
  EXPECT_EQ(sqlite_step(vm, &n, &values, &names), 101);
  EXPECT_EQ(sqlite_finalize(vm, &message), 0);

  char** table = nullptr;
  int rows = 0, columns = 0;
  // Runs every statement in the text, but the insert gives no rows, so the table holds the select
  // alone.
  ASSERT_EQ(sqlite_get_table(db, "insert into t values (5, 'x'); select * from t", &table, &rows, &columns, &message),
            0);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(columns, 2);
  // The column names come first: entries 0 and 1 are "a" and "b", and the first value follows at
  // index 2.
  EXPECT_STREQ(table[2], "5");
  // The table is memory that the layer allocated, and it has to go back through its own function.
  sqlite_free_table(table);

  ASSERT_EQ(sqlite_compile(db, "select a, b, a + 1 from t", &tail, &vm, &message), 0);
  EXPECT_EQ(sqlite_step(vm, &n, &values, &names), 100);
  ASSERT_EQ(n, 3);
  EXPECT_STREQ(values[1], "x");
  EXPECT_STREQ(names[0], "a");
  // The array has two entries per column: first the three names, then the three declared types, so
  // column i has its type at n + i. The expression a + 1 has no declaration and is given
  // "NUMERIC".
  EXPECT_STREQ(names[3], "INTEGER");  // SQLite writes the standard names in capitals
  EXPECT_STREQ(names[4], "varchar(5)");
  EXPECT_STREQ(names[5], "NUMERIC");
  EXPECT_EQ(sqlite_step(vm, &n, &values, &names), 101);
  // At the end no row is left, so the values pointer is cleared and does not keep pointing at the
  // last row.
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(sqlite_finalize(vm, &message), 0);

  // The smallest 64-bit integer has no positive counterpart, so this text compiles and fails only
  // when it is stepped.
  ASSERT_EQ(sqlite_compile(db, "select abs(-9223372036854775808)", &tail, &vm, &message), 0);
  EXPECT_EQ(sqlite_step(vm, &n, &values, &names), 1);
  // Finalizing repeats the error of the failed step and hands out its message, which the caller
  // then has to free.
  EXPECT_EQ(sqlite_finalize(vm, &message), 1);
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message, "integer overflow");
  sqlite_freemem(message);
  // Still the one row of the insert above: neither the selects nor the failed step change the
  // count.
  EXPECT_EQ(sqlite_changes(db), 1);
  sqlite_close(db);
}

}  // namespace
