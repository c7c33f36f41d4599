// The conversions of DBGetFieldByIndex / DBGetFieldByName, on column buffers filled as
// the record set fills them: the numeric structure, GUID text, dates with their day of
// week and milliseconds, and each SQL type's script value.
#include <cstring>
#include <string>
#include <vector>

#include "EngineCallSupport.h"
#include "builtins/OdbcFieldValue.h"
#include "engine/VMByteArray.h"

namespace {

using namespace e2e;
using namespace builtins::odbc;

// Lays out the numeric structure by hand: scale at byte 1, sign at byte 2 and the value from byte
// 3, least significant byte first. For 12345, which is 0x3039, s[3] is 0x39 and s[4] is 0x30.
std::vector<unsigned char> Numeric(uint64_t value, int8_t scale, unsigned char sign) {
  std::vector<unsigned char> s(kNumericStructSize, 0);
  s[0] = 38;
  // A negative scale is kept as its two's complement byte, so -2 is stored as 0xFE and must be
  // read back as signed.
  s[1] = static_cast<unsigned char>(scale);
  s[2] = sign;
  // Fills only the low eight value bytes; those above stay zero from the vector's construction.
  for (int i = 0; i < 8; ++i) s[3 + i] = static_cast<unsigned char>(value >> (8 * i));
  return s;
}

TEST(OdbcNumeric, ValueBytesScaleAndSign) {
  struct Case {
    uint64_t value;
    int8_t scale;
    unsigned char sign;
    double expected;
  };
  // Sign 1 is positive and 0 negative. Scale 2 divides by 100, and scale -2 multiplies by 100, so
  // 12345 becomes 1234500. The last value is 2^40 - 1, which needs more than 32 bits.
  const std::vector<Case> cases = {
      {12345, 2, 1, 123.45},  {12345, 2, 0, -123.45}, {12345, 0, 1, 12345.0},
      {12345, -2, 1, 1234500.0}, {0, 3, 0, -0.0},     {0xFFFFFFFFFFull, 0, 1, 1099511627775.0},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> s = Numeric(c.value, c.scale, c.sign);
    EXPECT_DOUBLE_EQ(NumericToDouble(s.data()), c.expected) << c.value << " scale " << int(c.scale);
  }
  // The high value bytes count too: 2^64.
  std::vector<unsigned char> s = Numeric(0, 0, 1);
  // The ninth value byte has the weight 256^8, which is 2^64, so a conversion that stopped after
  // eight bytes would give 0.
  s[3 + 8] = 1;
  EXPECT_DOUBLE_EQ(NumericToDouble(s.data()), 18446744073709551616.0);
}

TEST(OdbcGuid, ThreeFieldsThenTheFirstFourOfTheLastEightBytes) {
  // The last four bytes differ from the four before them, so the expected text shows that 01 02 03
  // 04 is left out.
  VMODBCGuid guid{0x1234ABCDu, 0x0102, 0xBEEF, {0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x04}};
  EXPECT_EQ(GuidText(guid), "{1234ABCD-0102-BEEF-DEADBEEF}");
}

TEST(OdbcTimestamp, RealDayOfWeekAndMilliseconds) {
  struct Case {
    VMODBCTimestamp ts;
    uint16_t dayOfWeek;
    uint16_t ms;
  };
  // The day of the week counts from Sunday as 0. The fraction is in nanoseconds and is cut, not
  // rounded: 999999999 gives 999 milliseconds, never 1000, which would not fit the field.
  const std::vector<Case> cases = {
      {{2021, 3, 4, 5, 6, 7, 250000000u}, 4, 250},  // a Thursday
      {{2000, 2, 29, 0, 0, 0, 0}, 2, 0},            // a Tuesday in a leap year
      {{1999, 12, 31, 23, 59, 59, 999999999u}, 5, 999},
      {{2024, 1, 7, 0, 0, 0, 0}, 0, 0},             // a Sunday
  };
  for (const Case& c : cases) {
    SYSTEMTIME st = TimestampToSystemTime(c.ts);
    EXPECT_EQ(st.wYear, static_cast<uint16_t>(c.ts.year));
    EXPECT_EQ(st.wMonth, c.ts.month);
    EXPECT_EQ(st.wDay, c.ts.day);
    EXPECT_EQ(st.wSecond, c.ts.second);
    EXPECT_EQ(st.wDayOfWeek, c.dayOfWeek) << c.ts.year << "-" << c.ts.month << "-" << c.ts.day;
    EXPECT_EQ(st.wMilliseconds, c.ms);
  }
}

class OdbcFieldValues : public BuiltinTest {
 protected:
  // The buffer is allocated for the SQL type first and then takes the bytes of value, so T must be
  // as wide as that type's buffer. ASSERT_TRUE leaves only this function, not the test that called
  // it.
  template <typename T>
  static void Fill(VMODBCColumn& column, int16_t sqlType, T value) {
    ASSERT_TRUE(column.AllocateBuffer(sqlType));
    memcpy(column.GetRawBuffer(), &value, sizeof value);
  }
  VMValueCell Store(const VMODBCColumn* column) {
    VMValueCell result;
    // The cell starts as a valid integer, so a conversion that stored nothing would be caught by
    // the type checks.
    result.MakeInteger(99);  // whatever stood there is cleared first
    StoreColumnValue(m_oMachine, result, column);
    return result;
  }
};

TEST_F(OdbcFieldValues, EachSqlTypeGivesItsScriptValue) {
  {
    VMODBCColumn c(1);
    Fill<int32_t>(c, 4, -7);
    VMValueCell r = Store(&c);
    ASSERT_EQ(r.v_type, DT_INTEGER);
    EXPECT_EQ(r.v.iValue, -7);
  }
  {
    VMODBCColumn c(1);
    Fill<int16_t>(c, 5, -3);
    VMValueCell r = Store(&c);
    ASSERT_EQ(r.v_type, DT_INTEGER);
    EXPECT_EQ(r.v.iValue, -3);
  }
  {
    VMODBCColumn c(1);
    // 200 has the top bit set: read as a signed byte it would come out as -56.
    Fill<uint8_t>(c, -6, 200);
    VMValueCell r = Store(&c);
    ASSERT_EQ(r.v_type, DT_INTEGER);
    EXPECT_EQ(r.v.iValue, 200);
  }
  {
    VMODBCColumn c(1);
    // This one-byte type gives a script BYTE, while the one above it, also one byte wide, gives an
    // integer.
    Fill<uint8_t>(c, -7, 1);
    VMValueCell r = Store(&c);
    ASSERT_EQ(r.v_type, DT_BYTE);
    EXPECT_EQ(r.v.bValue, 1);
  }
  // These three types share one conversion, with a double in the buffer.
  for (int16_t type : {2, 3, 8}) {
    VMODBCColumn c(1);
    Fill<double>(c, type, 123.45);
    VMValueCell r = Store(&c);
    ASSERT_EQ(r.v_type, DT_DOUBLE) << type;
    EXPECT_DOUBLE_EQ(r.v.dValue, 123.45);
  }
  {
    VMODBCColumn c(1);
    // 3000000000 is above the 32-bit limit of 2147483647, so the script value is a double, which
    // holds this number exactly.
    Fill<int64_t>(c, -5, 3000000000LL);
    VMValueCell r = Store(&c);
    ASSERT_EQ(r.v_type, DT_DOUBLE);
    EXPECT_DOUBLE_EQ(r.v.dValue, 3000000000.0);
  }
  {
    VMODBCColumn c(1);
    Fill<float>(c, 7, 2.5f);
    VMValueCell r = Store(&c);
    ASSERT_EQ(r.v_type, DT_DOUBLE);
    EXPECT_DOUBLE_EQ(r.v.dValue, 2.5);
  }
  {
    VMODBCColumn c(1);
    Fill<VMODBCTimestamp>(c, 11, VMODBCTimestamp{2021, 3, 4, 5, 6, 7, 250000000u});
    VMValueCell r = Store(&c);
    ASSERT_EQ(r.v_type, DT_DATETIME);
    EXPECT_EQ(r.v.stValue.wDayOfWeek, 4);
    EXPECT_EQ(r.v.stValue.wMilliseconds, 250);
  }
  {
    VMODBCColumn c(1);
    ASSERT_TRUE(c.AllocateBuffer(12));
    // Text is kept in the column's own string, not in the raw buffer that Fill writes to.
    c.TextBuffer() = VMString("text value");
    VMValueCell r = Store(&c);
    ASSERT_EQ(r.v_type, DT_STRING);
    EXPECT_EQ(TextOf(r), "text value");
  }
}

TEST_F(OdbcFieldValues, NullMissingAndUnconvertedColumnsGiveNil) {
  VMODBCColumn null(1);
  // A real value stands in the buffer, so the NIL below can come only from the null mark.
  Fill<int32_t>(null, 4, 5);
  null.SetNull(true);
  EXPECT_EQ(Store(&null).v_type, DT_NIL);
  EXPECT_EQ(Store(nullptr).v_type, DT_NIL);
  VMODBCColumn other(1);
  // Sets the type directly without allocating a buffer, so the conversion must give NIL for this
  // type without needing any data.
  other.m_nSqlType = 101;  // an interval type without a conversion
  EXPECT_EQ(Store(&other).v_type, DT_NIL);
}

}  // namespace
