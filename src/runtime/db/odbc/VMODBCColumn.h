#pragma once
// One result column of a VMODBC record set: its description and the buffer that holds
// the current row's value, in the form the column's SQL type is read in.
//
// SQL type -> buffer (C type used to read it):
//   1, 12, 103-106, 108-113  text, at most 999 bytes (character)
//   -8, -9                    text, at most 1,000 bytes of UTF-16, turned into UTF-8
//   -1                        text of any length, read in chunks of 5,000 bytes
//   -10                       the same in UTF-16, turned into UTF-8
//   2, 3, 8                   8-byte double
//   -5                        64-bit integer (read as text)
//   4 long, 5 short, 6/7 float, -7 bit, -6 tiny integer, 9/11 timestamp, 10 time, -11 GUID
//   -2, -3 (-4)               bytes: the first 256 (32,576) only
// Any other SQL type has no buffer, and the query that has it fails.
//
// A NULL value sets the NULL flag (the buffer then reads as empty text, zeros or no
// bytes); the flag is cleared by the next value read.
#include <cstdint>
#include <cstring>

#include "engine/VMString.h"

class VMByteArray;

// The ODBC timestamp, time and GUID layouts.
struct VMODBCTimestamp {
  int16_t year;
  uint16_t month;
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint32_t fraction;
};
static_assert(sizeof(VMODBCTimestamp) == 16, "timestamp is 16 bytes");

struct VMODBCTime {
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
};
static_assert(sizeof(VMODBCTime) == 6, "time is 6 bytes");

struct VMODBCGuid {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};
static_assert(sizeof(VMODBCGuid) == 16, "GUID is 16 bytes");

class VMODBCColumn {
 public:
  enum BufferKind { kNone, kText, kWideText, kLongText, kLongWideText, kInt64, kBinary, kDirect };
  static constexpr int kNameSize = 65;
  static constexpr int kTextBufferSize = 1000;
  static constexpr int kChunkSize = 5000;
  static constexpr int kBinaryChunk = 256;
  static constexpr int kLongBinaryChunk = 32576;

  explicit VMODBCColumn(int16_t columnNumber);
  ~VMODBCColumn();
  VMODBCColumn(const VMODBCColumn&) = delete;
  VMODBCColumn& operator=(const VMODBCColumn&) = delete;

  // Makes the buffer and the C type for the SQL type; false for a type outside the table.
  bool AllocateBuffer(int16_t sqlType);

  // Description.
  int16_t m_nSqlType = 0;
  int16_t m_nCType = 0;
  uint32_t m_dwColumnSize = 0;
  int16_t m_nDecimalDigits = 0;
  char m_szTypeName[kNameSize] = {};
  char m_szTableName[kNameSize] = {};
  int32_t m_lDisplaySize = 0;
  int16_t m_nColumnNumber = 0;
  char m_szColumnName[kNameSize] = {};
  int16_t m_nNullable = 0;

  BufferKind GetBufferKind() const { return m_eKind; }
  bool IsNull() const { return m_bNull; }

  // The value, read as its buffer holds it.
  const VMString& GetText() const { return m_sText; }
  double GetDouble() const;
  int64_t GetInt64() const;
  int32_t GetLong() const;
  int16_t GetShort() const;
  float GetFloat() const;
  uint8_t GetBit() const { return m_aRaw[0]; }
  int8_t GetTinyInt() const { return static_cast<int8_t>(m_aRaw[0]); }
  VMODBCTimestamp GetTimestamp() const;
  VMODBCTime GetTime() const;
  VMODBCGuid GetGuid() const;
  const VMByteArray* GetBytes() const { return m_pBytes; }

  // The buffer a direct read writes into, and its size.
  unsigned char* GetRawBuffer() { return m_aRaw; }
  int GetRawSize() const { return m_iRawSize; }
  // The byte count of one binary chunk (256, or 32,576 for SQL type -4).
  int GetBinaryChunk() const { return m_nSqlType == -4 ? kLongBinaryChunk : kBinaryChunk; }

  // Used by the record set's row reader.
  VMString& TextBuffer() { return m_sText; }
  VMByteArray* BytesBuffer() { return m_pBytes; }
  void SetNull(bool null);

  // Appends UTF-16 code units as UTF-8; a high surrogate at the end of one call is kept
  // in pending for the next (0 when none). Unpaired surrogates become U+FFFD.
  static void AppendUtf16(VMString& out, const uint16_t* units, int count, uint16_t& pending);
  // The length of text[0..length) without a UTF-8 sequence that the cut split at its end.
  static int WholeUtf8Length(const char* text, int length);

 private:
  // The raw buffer read as a T (the fixed-size kinds).
  template <typename T>
  T RawAs() const {
    T value;
    memcpy(&value, m_aRaw, sizeof(value));
    return value;
  }

  BufferKind m_eKind = kNone;
  bool m_bNull = false;
  VMString m_sText;
  VMByteArray* m_pBytes = nullptr;
  unsigned char m_aRaw[16] = {};
  int m_iRawSize = 0;
};
