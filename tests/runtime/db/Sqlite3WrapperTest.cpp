// The SQLite 3 wrapper against the system library, with every result that lands in a file
// read back by the sqlite3 tool.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "db/DbTestSupport.h"
#include "runtime/db/sqlite3/VMSqlite3xBinary.h"
#include "runtime/db/sqlite3/VMSqlite3xBuffer.h"
#include "runtime/db/sqlite3/VMSqlite3xCopy.h"
#include "runtime/db/sqlite3/VMSqlite3xDatabase.h"
#include "runtime/db/sqlite3/VMSqlite3xException.h"

namespace {

using dbtest::Sqlite3;
using dbtest::TempDir;

// Runs body and returns the message of the VMSqlite3xException it throws ("" if none).
template <typename Body>
std::string ErrorOf(Body body) {
  // Only VMSqlite3xException is caught, so another exception type still fails the test. The
  // formatted message starts with a code name even when its text is empty, so "" can only mean
  // that nothing was thrown.
  try {
    body();
  } catch (const VMSqlite3xException& e) {
    // The return type copies the characters into a std::string before the exception that holds
    // them is destroyed.
    return e.GetErrorMessage();
  }
  return "";
}

// Gives each test a fresh main.db, opened by the wrapper and also reachable by path for the
// sqlite3 tool. Members are destroyed in reverse order, so db goes before dir; keep dir declared
// first.
class Sqlite3Test : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.File("main.db");
    db.Open(path.c_str());
  }
  TempDir dir;
  std::string path;
  VMSqlite3xDatabase db;
};

// Checks the layout NAME[code]: text. Codes the wrapper has no name for, here 26 and -1, become
// UNKNOWN_ERROR but keep their number, and a null text reads as empty.
TEST(Sqlite3Exception, MessageNamesTheCode) {
  struct Case {
    int code;
    const char* text;
    const char* message;
  } cases[] = {
      {0, "x", "SQLITE_OK[0]: x"},
      {1, "near \"selec\": syntax error", "SQLITE_ERROR[1]: near \"selec\": syntax error"},
      {14, "unable to open database file", "SQLITE_CANTOPEN[14]: unable to open database file"},
      {25, "Error binding int param", "SQLITE_RANGE[25]: Error binding int param"},
      {100, nullptr, "SQLITE_ROW[100]: "},
      {101, "", "SQLITE_DONE[101]: "},
      {1000, "Invalid scalar query", "CPPSQLITE_ERROR[1000]: Invalid scalar query"},
      {26, "t", "UNKNOWN_ERROR[26]: t"},
      {-1, "%s%n", "UNKNOWN_ERROR[-1]: %s%n"},  // the text is data, never a format
  };
  for (const Case& c : cases) {
    VMSqlite3xException e(c.code, c.text);
    EXPECT_EQ(e.GetErrorCode(), c.code);
    EXPECT_STREQ(e.GetErrorMessage(), c.message);
    VMSqlite3xException copy(e);
    EXPECT_STREQ(copy.GetErrorMessage(), c.message);
    // Equal text at a different address shows that the copy holds its own message, so destroying
    // one exception cannot invalidate the other's pointer.
    EXPECT_NE(copy.GetErrorMessage(), e.GetErrorMessage());
  }
}

TEST(Sqlite3Database, OpenFailureAndClosedDatabase) {
  TempDir dir;
  VMSqlite3xDatabase db;
  // SQLite creates a missing file but not missing folders, so this open must fail.
  std::string missing = dir.File("no/such/folder/x.db");
  std::string message = ErrorOf([&] { db.Open(missing.c_str()); });
  // rfind starting at position 0 can match only at index 0, which makes it a prefix test. The
  // wording after the prefix belongs to the library, so it is only required to be non-empty.
  EXPECT_EQ(message.rfind("SQLITE_CANTOPEN[14]: ", 0), 0u) << message;
  EXPECT_GT(message.size(), strlen("SQLITE_CANTOPEN[14]: "));
  // sqlite3_open usually hands back a handle even when it fails, so a failed Open must not count
  // as open.
  EXPECT_FALSE(db.IsOpen());
  // Each operation that needs a connection has to notice the closed state itself and report the
  // wrapper's own code 1000. The lambdas capture by reference, so all six run on the object whose
  // open just failed.
  for (auto body :
       std::vector<std::function<void()>>{[&] { db.ExecDML("create table t(a)"); }, [&] { db.ExecQuery("select 1"); },
                                          [&] { db.GetTable("select 1"); }, [&] { db.CompileStatement("select 1"); },
                                          [&] { db.ExecScalar("select 1"); }, [&] { db.TableExists("t"); }})
    EXPECT_EQ(ErrorOf(body), "CPPSQLITE_ERROR[1000]: Database not open");
  // Unlike the calls above, LastRowId does not throw on a closed database but answers 0.
  EXPECT_EQ(db.LastRowId(), 0);
  db.Close();  // closing a closed database is nothing
}

TEST_F(Sqlite3Test, ExecDmlCountsRowsOfThisStatementOnly) {
  EXPECT_EQ(db.ExecDML("create table t(id integer primary key, name text)"), 0);
  // Both inserts run, yet the result is 1 and not 2: with several statements in one call, the
  // count is that of the last one. The update below reaches two rows, which proves the first
  // insert ran too.
  EXPECT_EQ(db.ExecDML("insert into t(name) values('a'); insert into t(name) values('b')"), 1);
  EXPECT_EQ(db.ExecDML("update t set name = name || '!'"), 2);
  // A statement that changes nothing reports 0, not the update's count before it.
  EXPECT_EQ(db.ExecDML("create table u(x)"), 0);
  EXPECT_EQ(db.ExecDML("update t set name = 'z' where id = 99"), 0);
  // Only inserts move this value. The two rows got ids 1 and 2, and the updates and the create
  // table since then left it at 2.
  EXPECT_EQ(db.LastRowId(), 2);
  EXPECT_EQ(Sqlite3(path, "select name from t order by id"), "a!\nb!");
  // The test sets no timeout, so this is the value an opened database starts with.
  EXPECT_EQ(db.GetBusyTimeout(), 60000);

  std::string message = ErrorOf([&] { db.ExecDML("insert into nosuch values(1)"); });
  EXPECT_EQ(message, "SQLITE_ERROR[1]: no such table: nosuch");
  // The SQL text reaches the library unchanged: a '%' is no format.
  EXPECT_EQ(db.ExecDML("insert into t(name) values('100%s %d')"), 1);
  // The failed insert used up no id, so this row gets 3, one above the largest id in the table.
  EXPECT_EQ(Sqlite3(path, "select name from t where id = 3"), "100%s %d");
}

TEST_F(Sqlite3Test, QueriesWalkRowsAndReadTypedFields) {
  db.ExecDML("create table t(id integer, name text, price double, data blob)");
  db.ExecDML("insert into t values(1, 'one', 1.5, x'00ff00'), (2, null, null, null)");

  VMSqlite3xQuery query = db.ExecQuery("select id, name, price, data, id * 2 as twice from t order by id");
  // ExecQuery has already stepped to the first row, so fields can be read before any NextRow.
  // Calling NextRow first would skip row 1.
  ASSERT_FALSE(query.IsEof());
  EXPECT_EQ(query.GetFieldCount(), 5);
  EXPECT_STREQ(query.GetFieldName(1), "name");
  EXPECT_STREQ(query.GetFieldDeclType(2), "double");
  // Only a column taken straight from a table has a declared type; id * 2 is an expression, so the
  // answer is null.
  EXPECT_EQ(query.GetFieldDeclType(4), nullptr);
  EXPECT_EQ(query.GetIntField("id"), 1);
  EXPECT_STREQ(query.GetStringField(1), "one");
  EXPECT_DOUBLE_EQ(query.GetFloatField("price"), 1.5);
  int32_t length = 0;
  // The blob holds zero bytes, so its end comes from length and not from a terminator. SQLite's
  // column pointers last only until the next step, so the bytes are compared before NextRow.
  const unsigned char* blob = query.GetBlobField("data", length);
  ASSERT_EQ(length, 3);
  EXPECT_EQ(std::vector<unsigned char>(blob, blob + 3), (std::vector<unsigned char>{0, 255, 0}));
  EXPECT_EQ(query.GetIntField(4), 2);

  query.NextRow();
  ASSERT_FALSE(query.IsEof());
  EXPECT_TRUE(query.FieldIsNull("name"));
  EXPECT_EQ(query.GetIntField(2, -7), -7);  // the null value given, not 0
  EXPECT_DOUBLE_EQ(query.GetFloatField(2, 9.5), 9.5);
  EXPECT_STREQ(query.GetStringField("name", "none"), "none");
  // The raw getter has no substitute value to give: SQL NULL comes back as a null pointer, which
  // callers must check.
  EXPECT_EQ(query.GetFieldValue(1), nullptr);

  // Five columns make 0 to 4 valid, so 5 is the first index past the end.
  EXPECT_EQ(ErrorOf([&] { query.GetIntField(5); }), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
  EXPECT_EQ(ErrorOf([&] { query.GetIntField(-1); }), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
  // Field names are matched with case, although SQL itself would accept ID for the column id.
  EXPECT_EQ(ErrorOf([&] { query.GetFieldValue("ID"); }), "CPPSQLITE_ERROR[1000]: Invalid field name requested");
  query.NextRow();
  EXPECT_TRUE(query.IsEof());

  // A result without rows is no error: the query simply starts at its end.
  VMSqlite3xQuery none = db.ExecQuery("select * from t where id > 5");
  EXPECT_TRUE(none.IsEof());

  // Copying moves the statement: the source has none left.
  VMSqlite3xQuery moved(none);
  EXPECT_TRUE(moved.IsEof());
  EXPECT_EQ(ErrorOf([&] { none.IsEof(); }), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");

  EXPECT_EQ(ErrorOf([&] { db.ExecQuery("selec 1"); }), "SQLITE_ERROR[1]: ");
  // Empty SQL compiles without an error but yields no statement, so it is the wrapper's null check
  // that throws, with 1000 and not an SQLite code.
  EXPECT_EQ(ErrorOf([&] { db.ExecQuery(""); }), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
}

TEST_F(Sqlite3Test, ScalarsAndTableExists) {
  db.ExecDML("create table [it's] (x)");
  db.ExecDML("insert into [it's] values (41), (1)");
  EXPECT_EQ(db.ExecScalar("select sum(x) from [it's]"), 42);
  // A row holding NULL reads as 0, while the query below, which returns no row at all, throws.
  // Callers can tell "no row" from 0, but not NULL from 0.
  EXPECT_EQ(db.ExecScalar("select null"), 0);
  EXPECT_EQ(ErrorOf([&] { db.ExecScalar("select x from [it's] where x > 100"); }),
            "CPPSQLITE_ERROR[1000]: Invalid scalar query");
  // The name is bound, so quotes in it are just characters.
  EXPECT_TRUE(db.TableExists("it's"));
  EXPECT_FALSE(db.TableExists("it"));
  // Pasted between quotes, this text would turn the condition into one that is always true; bound,
  // it is just a name no table has.
  EXPECT_FALSE(db.TableExists("x' or '1'='1"));
}

TEST_F(Sqlite3Test, TablesAreCheckedSnapshots) {
  db.ExecDML("create table t(id integer, Name text)");
  db.ExecDML("insert into t values (1, 'a'), (2, null)");
  VMSqlite3xTable table = db.GetTable("select id, Name from t order by id");
  db.Close();  // a snapshot outlives its database

  EXPECT_EQ(table.GetFieldCount(), 2);
  EXPECT_EQ(table.GetRowCount(), 2);
  EXPECT_STREQ(table.GetFieldName(1), "Name");
  // A new table stands on row 0, so fields can be read without calling SetRow.
  EXPECT_EQ(table.GetIntField("id"), 1);
  EXPECT_STREQ(table.GetStringField(1), "a");
  table.SetRow(1);
  EXPECT_EQ(table.GetCurrentRow(), 1);
  EXPECT_TRUE(table.FieldIsNull("Name"));
  EXPECT_EQ(table.GetIntField(1, -1), -1);
  EXPECT_STREQ(table.GetStringField("Name", "null"), "null");
  // Rows count from 0, so with two rows only 0 and 1 are accepted. A refused SetRow keeps the
  // current row, as the copy below still reports row 1.
  EXPECT_EQ(ErrorOf([&] { table.SetRow(2); }), "CPPSQLITE_ERROR[1000]: Invalid row index requested");
  EXPECT_EQ(ErrorOf([&] { table.SetRow(-1); }), "CPPSQLITE_ERROR[1000]: Invalid row index requested");
  EXPECT_EQ(ErrorOf([&] { table.GetFieldValue(2); }), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
  EXPECT_EQ(ErrorOf([&] { table.GetFieldValue("name"); }), "CPPSQLITE_ERROR[1000]: Invalid field name requested");

  // Copying hands over the results together with the current row and leaves the source empty, so
  // the source must not be used afterwards.
  VMSqlite3xTable taken(table);
  EXPECT_EQ(taken.GetCurrentRow(), 1);
  EXPECT_EQ(ErrorOf([&] { table.GetRowCount(); }), "CPPSQLITE_ERROR[1000]: Null Results pointer");

  // Freeing the script's row set leaves a closed object whose operations fail cleanly.
  taken.Close();
  EXPECT_EQ(ErrorOf([&] { taken.GetFieldValue(0); }), "CPPSQLITE_ERROR[1000]: Null Results pointer");
}

TEST_F(Sqlite3Test, EmptyTableHasNoCurrentRow) {
  db.ExecDML("create table t(a)");
  VMSqlite3xTable table = db.GetTable("select a from t");
  EXPECT_EQ(table.GetRowCount(), 0);
  EXPECT_EQ(table.GetFieldCount(), 0);  // the library gives no names without rows
  // With no columns known, even index 0 is out of range, so the error is about the field and not
  // about the missing row.
  EXPECT_EQ(ErrorOf([&] { table.GetFieldValue(0); }), "CPPSQLITE_ERROR[1000]: Invalid field index requested");
  EXPECT_EQ(ErrorOf([&] { table.SetRow(0); }), "CPPSQLITE_ERROR[1000]: Invalid row index requested");
  EXPECT_EQ(ErrorOf([&] { db.GetTable("select * from nosuch"); }), "SQLITE_ERROR[1]: no such table: nosuch");
}

TEST_F(Sqlite3Test, StatementsBindValuesNeverPasteThem) {
  db.ExecDML("create table t(s text, i integer, d double, b blob, n text)");
  VMSqlite3xStatement insert = db.CompileStatement("insert into t values (?, ?, ?, ?, ?)");
  // The zero bytes would cut this short if it were handled as a C string. The explicit size
  // carries all five bytes, seen below as 00012700FF.
  const unsigned char bytes[] = {0, 1, 39, 0, 255};
  const char* hostile = "x'); drop table t; --%s";
  insert.BindString(1, hostile);
  insert.BindInt(2, -12);
  insert.BindDouble(3, 2.25);
  insert.BindBlob(4, bytes, sizeof(bytes));
  insert.BindNull(5);
  EXPECT_EQ(insert.ExecDML(), 1);
  // Executing reset it: bind again and run again.
  insert.BindString(1, "second");
  insert.BindInt(2, 7);
  // Only parameters 1 and 2 were bound again. A reset keeps earlier bindings, so the second row
  // repeats 2.25, the blob and the NULL.
  EXPECT_EQ(insert.ExecDML(), 1);
  EXPECT_EQ(Sqlite3(path, "select s, i, d, hex(b), n is null from t order by rowid"),
            std::string(hostile) + "|-12|2.25|00012700FF|1\nsecond|7|2.25|00012700FF|1");

  // Parameters are numbered from 1, unlike fields. This statement has five, so 0, 6 and 9 are all
  // out of range.
  EXPECT_EQ(ErrorOf([&] { insert.BindInt(6, 1); }), "SQLITE_RANGE[25]: Error binding int param");
  EXPECT_EQ(ErrorOf([&] { insert.BindString(0, "a"); }), "SQLITE_RANGE[25]: Error binding string param");
  EXPECT_EQ(ErrorOf([&] { insert.BindNull(9); }), "SQLITE_RANGE[25]: Error binding NULL param");
  insert.Finalize();
  EXPECT_EQ(ErrorOf([&] { insert.ExecDML(); }), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");

  VMSqlite3xStatement select = db.CompileStatement("select i from t where s = ?");
  select.BindString(1, "second");
  {
    // The inner scope destroys this query before the statement is reset and bound again. The
    // statement survives that, because a query made from a statement does not own it.
    VMSqlite3xQuery query = select.ExecQuery();
    ASSERT_FALSE(query.IsEof());
    EXPECT_EQ(query.GetIntField(0), 7);
  }
  // SQLite refuses to bind to a statement that has been stepped and not reset, so this must come
  // before BindString.
  select.Reset();
  select.BindString(1, "none");
  VMSqlite3xQuery query = select.ExecQuery();
  EXPECT_TRUE(query.IsEof());

  // The index can be built because the two stored strings differ. It then makes the next insert of
  // 'second' break the constraint, and the count stays at 2.
  VMSqlite3xStatement unique = db.CompileStatement("create unique index one_s on t(s)");
  EXPECT_EQ(unique.ExecDML(), 0);
  VMSqlite3xStatement duplicate = db.CompileStatement("insert into t(s) values ('second')");
  std::string message = ErrorOf([&] { duplicate.ExecDML(); });
  EXPECT_EQ(message.rfind("SQLITE_CONSTRAINT[19]: ", 0), 0u) << message;
  EXPECT_EQ(Sqlite3(path, "select count(*) from t"), "2");
}

TEST_F(Sqlite3Test, FailingStepOfAStatementQueryLeavesTheStatementToItsOwner) {
  db.ExecDML("create table t(x integer)");
  // The second value is the smallest 64-bit integer, which has no positive counterpart, so abs()
  // fails on row two only. The query thus starts well and breaks in NextRow.
  db.ExecDML("insert into t values (1), (-9223372036854775808)");
  VMSqlite3xStatement statement = db.CompileStatement("select abs(x) from t order by rowid");
  VMSqlite3xQuery query = statement.ExecQuery();
  EXPECT_EQ(query.GetIntField(0), 1);
  std::string message = ErrorOf([&] { query.NextRow(); });
  EXPECT_EQ(message, "SQLITE_ERROR[1]: integer overflow");
  // The statement is still the statement's: reset and run it again, then finalize once.
  statement.Reset();
  VMSqlite3xQuery again = statement.ExecQuery();
  EXPECT_EQ(again.GetIntField(0), 1);
  // Both queries are still alive here and are destroyed later; neither may finalize the statement
  // a second time.
  statement.Finalize();
}

TEST_F(Sqlite3Test, CopyBetweenDatabasesInOneTransaction) {
  const char* schema = "create table t(i integer, d double, s text, b blob, l long, r real)";
  db.ExecDML(schema);
  // The values expose lossy copying: 4294967297 is 2^32 + 1 and would shrink to 1 in 32 bits, and
  // 0.1 + 0.2 differs from 0.3 only in digits that short text drops.
  db.ExecDML(
      "insert into t values (1, 2.5, 'x', x'00410042', 4294967297, 0.1 + 0.2), "
      "(null, null, null, null, null, null)");
  std::string targetPath = dir.File("target.db");
  VMSqlite3xDatabase target;
  target.Open(targetPath.c_str());
  target.ExecDML(schema);

  // The first row's i travels as text "1" but is stored as an integer, because the target column's
  // type converts it. The empty text standing for NULL cannot be converted, so in the second row i
  // and r stay text.
  EXPECT_EQ(VMSqlite3xCopy::CopyTable(db, target, "t"), 2);
  // By declared type: "long" binds the whole 64-bit integer (NULL as 0), "double" the
  // floating value (NULL as 0.0); the rest goes as text (NULL as the empty text), SQLite's
  // capitalised INTEGER among them, except blobs and floating values, which stay exact.
  EXPECT_EQ(Sqlite3(targetPath, "select i, typeof(i), d, s, hex(b), l, r = 0.1 + 0.2, typeof(r) from t order by rowid"),
            "1|integer|2.5|x|00410042|4294967297|1|real\n|text|0.0|||0|0|text");

  // An expression column has no declared type: it binds NULL.
  EXPECT_EQ(VMSqlite3xCopy::CopyQuery(db, target, "t", "select i + 10, d, s, b, l, r from t where i = 1"), 1);
  // Two rows came from CopyTable and one from CopyQuery. Only the last has a NULL i, since the
  // earlier NULL was stored as empty text, and 'x' appears in the original row and its second
  // copy.
  EXPECT_EQ(Sqlite3(targetPath, "select count(*), sum(i is null), sum(s = 'x') from t"), "3|1|2");
}

TEST_F(Sqlite3Test, FailedCopyLeavesTheTargetAsItWas) {
  db.ExecDML("create table t(id integer, s text)");
  // The source column is no key, so it may hold id 1 twice. The duplicate comes last, so two good
  // rows are already written to the target when the third one fails.
  db.ExecDML("insert into t values (1, 'a'), (2, 'b'), (1, 'again')");
  std::string targetPath = dir.File("target.db");
  VMSqlite3xDatabase target;
  target.Open(targetPath.c_str());
  target.ExecDML("create table t(id integer primary key, s text)");
  target.ExecDML("insert into t values (9, 'kept')");

  std::string message = ErrorOf([&] { VMSqlite3xCopy::CopyTable(db, target, "t"); });
  EXPECT_EQ(message.rfind("SQLITE_CONSTRAINT[19]: ", 0), 0u) << message;
  // Rows 1 and 2 had been inserted before the failure, so their absence shows the rollback.
  EXPECT_EQ(Sqlite3(targetPath, "select id, s from t"), "9|kept");
  // The transaction was ended: the target takes new work.
  EXPECT_EQ(target.ExecDML("insert into t values (10, 'next')"), 1);
  EXPECT_EQ(Sqlite3(targetPath, "select count(*) from t"), "2");
}

TEST(Sqlite3Buffer, FormatsWithSqliteQuoting) {
  VMSqlite3xBuffer buffer;
  // %q doubles the quotes inside the text but adds none around it, so the format supplies them. %Q
  // adds its own, and can therefore turn a null pointer into a bare NULL.
  EXPECT_STREQ(buffer.Format("select '%q' , %d", "it's", 5), "select 'it''s' , 5");
  EXPECT_STREQ(buffer.Format("%Q", static_cast<const char*>(nullptr)), "NULL");
}

TEST(Sqlite3Binary, EncodingIsTextSafeAndRoundTrips) {
  unsigned char out[16];
  // Empty input still encodes to one character; the returned length leaves out the terminator.
  EXPECT_EQ(VMSqlite3xBinary::EncodeBinary(nullptr, 0, out), 1);
  EXPECT_STREQ(reinterpret_cast<char*>(out), "x");
  // Source and destination are the same buffer here, so decoding must work in place.
  EXPECT_EQ(VMSqlite3xBinary::DecodeBinary(out, out), 0);
  const unsigned char bad[] = {5, 1, 9, 0};
  // Malformed text gives -1, which cannot be mistaken for a length, as 0 is the valid result for
  // empty data.
  EXPECT_EQ(VMSqlite3xBinary::DecodeBinary(bad, out), -1);

  // The fixed seed repeats the same bytes on each run, so a failure can be reproduced.
  std::mt19937 random(12345);
  for (int n : {1, 2, 3, 39, 254, 255, 256, 1000, 70000}) {
    // Pattern 0 is random, pattern 1 counts upward and wraps after 255, and pattern 2 consists
    // only of 0 and 39 (the quote), the two bytes that must not appear in the encoded text.
    for (int pattern = 0; pattern < 3; ++pattern) {
      std::vector<unsigned char> input(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i)
        input[static_cast<size_t>(i)] = pattern == 0   ? static_cast<unsigned char>(random())
                                        : pattern == 1 ? static_cast<unsigned char>(i)
                                                       : static_cast<unsigned char>(i % 3 == 0 ? 0 : 39);
      VMSqlite3xBinary binary;
      binary.SetBinary(input.data(), n);
      const unsigned char* encoded = binary.GetEncoded();
      // strlen is valid only because the encoding contains no zero byte. The size check adds 1 for
      // the terminator, and EncodedSize is an upper bound, not the exact length.
      size_t length = strlen(reinterpret_cast<const char*>(encoded));
      EXPECT_LE(length + 1, static_cast<size_t>(VMSqlite3xBinary::EncodedSize(n)));
      EXPECT_EQ(memchr(encoded, '\'', length), nullptr);

      VMSqlite3xBinary decoded;
      decoded.SetEncoded(encoded);
      // This has to be an ASSERT: the next line reads n bytes from the decoded buffer and would
      // run past its end if it were shorter.
      ASSERT_EQ(decoded.GetBinaryLength(), n);
      EXPECT_EQ(std::vector<unsigned char>(decoded.GetBinary(), decoded.GetBinary() + n), input);
      // And back to text again from the decoded form.
      EXPECT_STREQ(reinterpret_cast<const char*>(decoded.GetEncoded()), reinterpret_cast<const char*>(encoded));
    }
  }
  VMSqlite3xBinary broken;
  const unsigned char brokenText[] = {7, 1, 4, 0};
  // SetEncoded takes the text without decoding it, so bad input is reported only when the binary
  // form is asked for.
  broken.SetEncoded(brokenText);
  EXPECT_EQ(ErrorOf([&] { broken.GetBinary(); }), "CPPSQLITE_ERROR[1000]: Cannot decode binary");
}

}  // namespace
