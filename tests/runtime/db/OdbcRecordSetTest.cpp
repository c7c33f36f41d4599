// The ODBC record set over the real SQLite 3 ODBC driver: flags, cursor moves and the
// fields FetchRow reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/OdbcTestSupport.h"
#include "engine/VMByteArray.h"
#include "runtime/db/odbc/VMODBC.h"

namespace {

using dbtest::OdbcTest;

std::string Bytes(const VMByteArray* bytes) {
  if (!bytes) return "<none>";
  return std::string(reinterpret_cast<const char*>(bytes->GetData()), static_cast<size_t>(bytes->GetLength()));
}

// Gives each test a table of three rows and an open record set. Row 1 fills every column, row 2
// has an id and NULLs, and row 3 holds the near-NULL values: empty texts, an empty blob and zeros.
class RecordSetTest : public OdbcTest {
 protected:
  void SetUp() override {
    OdbcTest::SetUp();
    // An ASSERT in the base SetUp returns from that function only, so its failure has to be
    // checked for here before the database is used.
    if (HasFatalFailure()) return;
    Sql("create table t(id integer, name varchar(20), note text, big bigint, d double, bin blob, "
        "dt date, ts timestamp, tm time, s smallint, ti tinyint, bt bit, wide varchar(2000));"
        "insert into t values (1, 'abc', 'first note', 12345678901, 2.5, x'00010203', '2020-01-02', "
        "'2021-03-04 05:06:07', '08:09:10', -7, 8, 1, 'w');"
        "insert into t(id) values (2);"
        "insert into t values (3, 'x', '', -5, -0.5, x'', '1999-12-31', '1999-12-31 23:59:59', '23:59:59', 7, 0, 0, "
        "'');");
    ASSERT_TRUE(Open(rs)) << rs.GetErrorText();
  }
  // Reads the row under the cursor without moving it. The column is looked up on each call because
  // a new query brings new columns.
  int32_t Id() {
    rs.FetchRow();
    return rs.GetColumnByName("id")->GetLong();
  }
  // A member of the derived class is destroyed before those of the base, so the connection is
  // closed before the folder with its database goes.
  VMODBC rs;
};

TEST_F(RecordSetTest, ReadsTypedFieldsAndNulls) {
  ASSERT_TRUE(rs.ExecuteQuery("select * from t order by id")) << rs.GetErrorText();
  // ExecuteQuery already stands on the first row, and IsBOF is true there, not just in front of
  // it.
  EXPECT_TRUE(rs.IsBOF());
  EXPECT_FALSE(rs.IsEOF());
  EXPECT_FALSE(rs.IsEmptySet());
  ASSERT_EQ(rs.GetColumnCount(), 13);
  // Indexes run from 0 to 12; one outside that range gives null instead of an exception.
  EXPECT_EQ(rs.GetColumn(13), nullptr);
  EXPECT_EQ(rs.GetColumn(-1), nullptr);
  EXPECT_EQ(rs.GetColumnByName("ID"), nullptr);  // exact names only

  // The column pointers are taken once and used for all three rows: FetchRow refills the same
  // objects for as long as the query lasts.
  VMODBCColumn* id = rs.GetColumnByName("id");
  VMODBCColumn* name = rs.GetColumnByName("name");
  VMODBCColumn* note = rs.GetColumnByName("note");
  VMODBCColumn* big = rs.GetColumnByName("big");
  VMODBCColumn* d = rs.GetColumnByName("d");
  VMODBCColumn* bin = rs.GetColumnByName("bin");
  VMODBCColumn* dt = rs.GetColumnByName("dt");
  VMODBCColumn* ts = rs.GetColumnByName("ts");
  VMODBCColumn* tm = rs.GetColumnByName("tm");
  VMODBCColumn* s = rs.GetColumnByName("s");
  VMODBCColumn* ti = rs.GetColumnByName("ti");
  VMODBCColumn* bt = rs.GetColumnByName("bt");
  // Stops the test if a name was not found, since the lines below use the pointers unchecked.
  ASSERT_TRUE(id && name && note && big && d && bin && dt && ts && tm && s && ti && bt);
  EXPECT_EQ(id->m_nSqlType, 4);
  EXPECT_EQ(name->m_nSqlType, 12);
  EXPECT_EQ(note->m_nSqlType, -1);
  EXPECT_EQ(big->m_nSqlType, -5);
  EXPECT_EQ(bin->m_nSqlType, -2);
  EXPECT_EQ(ts->m_nSqlType, 11);
  EXPECT_STREQ(id->m_szTableName, "t");
  // Column numbers count from 1, while GetColumn counts from 0.
  EXPECT_EQ(id->m_nColumnNumber, 1);

  // Before the first FetchRow: the buffers' first values.
  EXPECT_EQ(id->GetLong(), 0);
  EXPECT_STREQ(name->GetText().GetText(), "");

  rs.FetchRow();
  EXPECT_EQ(id->GetLong(), 1);
  EXPECT_STREQ(name->GetText().GetText(), "abc");
  EXPECT_STREQ(note->GetText().GetText(), "first note");
  // The value needs more than 32 bits, so a conversion by way of a 32-bit integer would show.
  EXPECT_EQ(big->GetInt64(), 12345678901LL);
  EXPECT_DOUBLE_EQ(d->GetDouble(), 2.5);
  // The length has to be given because the first byte is zero and would otherwise end the string
  // at once.
  EXPECT_EQ(Bytes(bin->GetBytes()), std::string("\0\1\2\3", 4));
  EXPECT_EQ(bin->GetBytes()->GetSize(), 4);  // the bytes read, not the chunk's room
  VMODBCTimestamp date = dt->GetTimestamp();
  EXPECT_EQ(date.year, 2020);
  EXPECT_EQ(date.month, 1);
  EXPECT_EQ(date.day, 2);
  VMODBCTimestamp stamp = ts->GetTimestamp();
  EXPECT_EQ(stamp.year, 2021);
  EXPECT_EQ(stamp.hour, 5);
  EXPECT_EQ(stamp.second, 7);
  EXPECT_EQ(tm->GetTime().hour, 8);
  EXPECT_EQ(tm->GetTime().second, 10);
  EXPECT_EQ(s->GetShort(), -7);
  EXPECT_EQ(ti->GetTinyInt(), 8);
  EXPECT_EQ(bt->GetBit(), 1);
  for (int i = 0; i < rs.GetColumnCount(); ++i) EXPECT_FALSE(rs.GetColumn(i)->IsNull()) << i;

  // A NULL reads as NULL, not as what the previous row held.
  ASSERT_TRUE(rs.MoveNext());
  rs.FetchRow();
  EXPECT_EQ(id->GetLong(), 2);
  // Starts at 1 because id, in column 0, is the one value this row has.
  for (int i = 1; i < rs.GetColumnCount(); ++i)
    EXPECT_TRUE(rs.GetColumn(i)->IsNull()) << rs.GetColumn(i)->m_szColumnName;
  // The typed getters must still be usable on a NULL: they give an empty text or zero, and
  // GetBytes gives an empty array, not a null pointer.
  EXPECT_STREQ(name->GetText().GetText(), "");
  EXPECT_DOUBLE_EQ(d->GetDouble(), 0.0);
  EXPECT_EQ(big->GetInt64(), 0);
  EXPECT_EQ(bin->GetBytes()->GetLength(), 0);

  ASSERT_TRUE(rs.MoveNext());
  rs.FetchRow();
  EXPECT_FALSE(note->IsNull());  // an empty text is no NULL
  EXPECT_STREQ(note->GetText().GetText(), "");
  // The same holds for a blob: no bytes is a value, so only IsNull tells it from a NULL.
  EXPECT_FALSE(bin->IsNull());
  EXPECT_EQ(bin->GetBytes()->GetLength(), 0);
  EXPECT_EQ(big->GetInt64(), -5);
  EXPECT_DOUBLE_EQ(d->GetDouble(), -0.5);
  EXPECT_EQ(ti->GetTinyInt(), 0);
}

// Follows the three flags through a result. BOF is set on the first row and cleared by the first
// move; EOF and the empty flag come together when a move runs past the last row, even though the
// query did return rows.
TEST_F(RecordSetTest, FlagsFollowTheCursor) {
  ASSERT_TRUE(rs.ExecuteQuery("select id from t order by id"));
  EXPECT_EQ(Id(), 1);
  EXPECT_TRUE(rs.MoveNext());
  EXPECT_FALSE(rs.IsBOF());
  EXPECT_TRUE(rs.MoveNext());
  EXPECT_EQ(Id(), 3);
  // Past the last row: EOF and empty, BOF clear.
  EXPECT_FALSE(rs.MoveNext());
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_TRUE(rs.IsEmptySet());
  EXPECT_FALSE(rs.IsBOF());
  // Back onto the last row.
  EXPECT_TRUE(rs.MovePrev());
  EXPECT_FALSE(rs.IsEOF());
  EXPECT_EQ(Id(), 3);
  EXPECT_TRUE(rs.MoveToStart());
  EXPECT_TRUE(rs.IsBOF());
  // A step back from the first row fails and stays there, so BOF remains set and EOF does not
  // appear.
  EXPECT_FALSE(rs.MovePrev());
  EXPECT_TRUE(rs.IsBOF());
  EXPECT_FALSE(rs.IsEOF());

  // A new query clears the empty flag a fetch left.
  ASSERT_TRUE(rs.ExecuteQuery("select id from t where id = 2"));
  EXPECT_FALSE(rs.IsEmptySet());
  EXPECT_EQ(Id(), 2);

  // A query without rows: EOF and empty, BOF clear.
  ASSERT_TRUE(rs.ExecuteQuery("select id from t where id > 100"));
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_TRUE(rs.IsEmptySet());
  EXPECT_FALSE(rs.IsBOF());
  // The columns are described even when no row came back.
  EXPECT_EQ(rs.GetColumnCount(), 1);

  // A statement without a result set: nothing to describe or move over.
  rs.ExecuteQuery("update t set id = id where id = 999");
  EXPECT_EQ(rs.GetColumnCount(), 0);
  EXPECT_FALSE(rs.MoveNext());
  // FetchRow with no columns must simply return.
  rs.FetchRow();

  // A failing text: false, and no result is left.
  for (const char* sql : {"select nosuch from t", "selec"}) {
    EXPECT_FALSE(rs.ExecuteQuery(sql)) << sql;
    // The three flags together mean that there is no result at all. A query that ran and found
    // nothing leaves BOF clear.
    EXPECT_TRUE(rs.IsEOF() && rs.IsBOF() && rs.IsEmptySet());
    EXPECT_EQ(rs.GetColumnCount(), 0);
    EXPECT_FALSE(rs.MoveNext());
    rs.FetchRow();
  }
  EXPECT_NE(std::string(rs.GetErrorText()).find("syntax error"), std::string::npos) << rs.GetErrorText();
}

TEST_F(RecordSetTest, AbsoluteAndRelativeMoves) {
  Sql("create table n(v integer); insert into n values (1), (2), (3), (4), (5);");
  ASSERT_TRUE(rs.ExecuteQuery("select v from n order by v"));
  auto value = [&] {
    rs.FetchRow();
    return rs.GetColumn(0)->GetLong();
  };
  // Positions from the start count from 1, so 3 is the third row.
  EXPECT_TRUE(rs.MoveFromStartBy(3));
  EXPECT_EQ(value(), 3);
  // A target outside the five rows leaves the cursor at the side it was counted from: BOF here,
  // EOF for the same distance from the end.
  EXPECT_FALSE(rs.MoveFromStartBy(9));
  EXPECT_TRUE(rs.IsBOF());
  EXPECT_FALSE(rs.IsEOF());
  // Counted from the end, 1 is the last row, so 2 is the row with the value 4.
  EXPECT_TRUE(rs.MoveFromEndBy(1));
  EXPECT_EQ(value(), 5);
  EXPECT_TRUE(rs.MoveFromEndBy(-2));  // the sign does not matter
  EXPECT_EQ(value(), 4);
  EXPECT_FALSE(rs.MoveFromEndBy(9));
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_FALSE(rs.IsBOF());

  EXPECT_TRUE(rs.MoveToStart());
  // Relative moves add to the current row: from row 1, three ahead is row 4.
  EXPECT_TRUE(rs.MoveAheadBy(3));
  EXPECT_EQ(value(), 4);
  EXPECT_FALSE(rs.MoveAheadBy(3));  // one row left: one move, then the failure
  EXPECT_TRUE(rs.IsEOF());
  // MoveToEnd stands on the last row, which can be read, and sets EOF as well. EOF by itself
  // therefore does not mean that there is no row.
  EXPECT_TRUE(rs.MoveToEnd());
  EXPECT_TRUE(rs.IsEOF());
  EXPECT_FALSE(rs.IsBOF());
  EXPECT_EQ(value(), 5);
  EXPECT_TRUE(rs.MoveBackBy(2));
  EXPECT_EQ(value(), 3);
  // A distance of zero or less is refused and leaves the cursor on its row, which still reads 3
  // below.
  EXPECT_FALSE(rs.MoveAheadBy(0));
  EXPECT_FALSE(rs.MoveBackBy(-1));
  EXPECT_EQ(value(), 3);
}

TEST_F(RecordSetTest, LongTextsAndBinaries) {
  std::string text12k;
  // The letters repeat every 26 characters, so a chunk that is lost, doubled or out of place will
  // generally break the pattern.
  for (int i = 0; i < 12000; ++i) text12k += static_cast<char>('a' + i % 26);
  // 998 ASCII bytes and then a two-byte character across the 999-byte limit.
  std::string cut = std::string(998, 'x') + "\xC3\xA9" + "tail";
  // The driver reports a varchar of up to 255 as SQL type 12 (SQLite keeps longer values).
  Sql("create table big(note text, line varchar(255), cut varchar(255), b blob, lb longvarbinary);"
      "insert into big values ('" +
      text12k + "', '" + std::string(1500, 'y') + "', '" + cut + "', randomblob(1000), randomblob(70000));");
  ASSERT_TRUE(rs.ExecuteQuery("select note, line, cut, b, lb from big"));
  ASSERT_EQ(rs.GetColumn(0)->m_nSqlType, -1);
  ASSERT_EQ(rs.GetColumn(1)->m_nSqlType, 12);
  rs.FetchRow();
  EXPECT_EQ(std::string(rs.GetColumn(0)->GetText()), text12k);  // whole, in chunks
  // A varchar is cut at 999 bytes, while the long text above it is read to its end.
  EXPECT_EQ(std::string(rs.GetColumn(1)->GetText()), std::string(999, 'y'));
  EXPECT_EQ(std::string(rs.GetColumn(2)->GetText()), std::string(998, 'x'));  // no half character

  // Binaries keep their first chunk: 256 bytes, 32,576 for a long binary.
  EXPECT_EQ(rs.GetColumn(3)->m_nSqlType, -2);
  EXPECT_EQ(rs.GetColumn(4)->m_nSqlType, -4);
  std::string b = Bytes(rs.GetColumn(3)->GetBytes());
  std::string lb = Bytes(rs.GetColumn(4)->GetBytes());
  // The sizes are asserted first, so that a wrong length stops here and does not print two long
  // hex texts.
  ASSERT_EQ(b.size(), 256u);
  ASSERT_EQ(lb.size(), 32576u);
  // Writes capitals to match what SQLite's hex() returns. The blobs are random, so the expected
  // bytes have to be read from the file itself.
  auto hex = [](const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    return out;
  };
  EXPECT_EQ(hex(b), Sql("select hex(substr(b, 1, 256)) from big"));
  EXPECT_EQ(hex(lb), Sql("select hex(substr(lb, 1, 32576)) from big"));
}

// With two columns of one name the lookup returns the first, here the id, so the second can be
// reached by index only.
TEST_F(RecordSetTest, DuplicateNamesFindTheFirstColumn) {
  ASSERT_TRUE(rs.ExecuteQuery("select id as x, name as x from t where id = 1"));
  ASSERT_EQ(rs.GetColumnCount(), 2);
  rs.FetchRow();
  EXPECT_EQ(rs.GetColumnByName("x"), rs.GetColumn(0));
  EXPECT_EQ(rs.GetColumnByName("x")->GetLong(), 1);
}

// Counts the calls that FetchRow makes to its listener, one for each row it really reads.
struct CountingListener : VMODBCRowListener {
  void OnRowFetched(VMODBC&) override { ++rows; }
  int rows = 0;
};

TEST_F(RecordSetTest, ListenerHearsOfRowsReadAndCloseEndsEverything) {
  ASSERT_TRUE(rs.ExecuteQuery("select id, name from t order by id"));
  CountingListener listener;
  // The query already stands on the first row, so the loop reads before it moves. Moving first
  // would skip row 1 and count two.
  do rs.FetchRow(&listener);
  while (rs.MoveNext());
  EXPECT_EQ(listener.rows, 3);
  rs.FetchRow(&listener);  // past the end: nothing to read, nobody told
  EXPECT_EQ(listener.rows, 3);

  // Ends the result but not the connection: the flags go to their no-result state, and the next
  // query runs on the same handle.
  rs.CloseResultSet();
  EXPECT_TRUE(rs.IsOpen());
  EXPECT_EQ(rs.GetColumnCount(), 0);
  EXPECT_TRUE(rs.IsEOF() && rs.IsBOF() && rs.IsEmptySet());
  ASSERT_TRUE(rs.ExecuteQuery("select id from t"));
  // Closed with a query still open: Close has to end the result set first and then let the
  // connection go.
  rs.Close();  // the script's DBClose
  EXPECT_FALSE(rs.IsOpen());
  EXPECT_FALSE(rs.HasResultSet());
  EXPECT_FALSE(rs.ExecuteQuery("select id from t"));
  EXPECT_EQ(VMODBCConnection::GetAllocatedConnections(), 0);
}

// Half of a surrogate pair without its partner becomes U+FFFD, the bytes EF BF BD, and the
// character after it is kept. For the whole pair, 0x3D * 0x400 + 0x200 + 0x10000 is 0x1F600, which
// takes four bytes.
TEST(OdbcColumnText, Utf16BecomesUtf8) {
  struct Case {
    std::vector<uint16_t> units;
    const char* utf8;
  } cases[] = {
      {{'a', 'b'}, "ab"},
      {{0xE9}, "\xC3\xA9"},
      {{0x20AC}, "\xE2\x82\xAC"},
      {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
      {{0xDE00, 'x'}, "\xEF\xBF\xBDx"},
      {{0xD83D, 'x'}, "\xEF\xBF\xBDx"},
  };
  for (const Case& c : cases) {
    VMString out;
    // Holds a first half that still waits for its second. It must be 0 after each case, because
    // none of them ends in a first half.
    uint16_t pending = 0;
    VMODBCColumn::AppendUtf16(out, c.units.data(), static_cast<int>(c.units.size()), pending);
    EXPECT_STREQ(out.GetText(), c.utf8);
    EXPECT_EQ(pending, 0);
  }
  // A pair split between two chunks.
  VMString out;
  uint16_t pending = 0;
  const uint16_t first[] = {'a', 0xD83D};
  const uint16_t second[] = {0xDE00};
  // The text arrives in chunks, and a pair may be split between two. The first call writes "a" and
  // keeps 0xD83D back; the second call joins it with 0xDE00.
  VMODBCColumn::AppendUtf16(out, first, 2, pending);
  EXPECT_EQ(pending, 0xD83D);
  VMODBCColumn::AppendUtf16(out, second, 1, pending);
  EXPECT_STREQ(out.GetText(), "a\xF0\x9F\x98\x80");

  // Gives the length without an unfinished last character: "ab" and a lone lead byte give 2, and a
  // three-byte character that lacks its last byte is dropped whole, leaving 1. A complete end
  // loses nothing.
  EXPECT_EQ(VMODBCColumn::WholeUtf8Length("ab\xC3", 3), 2);
  EXPECT_EQ(VMODBCColumn::WholeUtf8Length("ab\xC3\xA9", 4), 4);
  EXPECT_EQ(VMODBCColumn::WholeUtf8Length("a\xE2\x82", 3), 1);
  EXPECT_EQ(VMODBCColumn::WholeUtf8Length("abc", 3), 3);
}

}  // namespace
