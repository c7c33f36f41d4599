/*
 * Holds one result column's value and chooses how it is read. AllocateBuffer maps the SQL type to
 * a buffer kind, a C type and a raw size, which the record set then uses to fetch each row's value
 * into the raw bytes, the text or the byte array. SetNull empties whichever of these holds a
 * value. AppendUtf16 and WholeUtf8Length keep the text valid UTF-8 where a read ends inside a
 * character.
 */
#include "runtime/db/odbc/VMODBCColumn.h"

#include "engine/VMByteArray.h"
#include "platform/Utf8.h"

VMODBCColumn::VMODBCColumn(int16_t columnNumber) : m_nColumnNumber(columnNumber) {}

VMODBCColumn::~VMODBCColumn() {
  if (m_pBytes) m_pBytes->Release();
}

bool VMODBCColumn::AllocateBuffer(int16_t sqlType) {
  m_nSqlType = sqlType;
  // The earlier state is cleared first, so a type not listed below returns false with kNone and no
  // raw size.
  m_eKind = kNone;
  m_iRawSize = 0;
  memset(m_aRaw, 0, sizeof(m_aRaw));
  m_sText.Empty();
  switch (sqlType) {
    case 1:
    case 12:
    case 103:
    case 104:
    case 105:
    case 106:
    case 108:
    case 109:
    case 110:
    case 111:
    case 112:
    case 113:
      m_eKind = kText;
      m_nCType = 1;
      return true;
    case -8:
    case -9:
      m_eKind = kWideText;
      m_nCType = -8;
      return true;
    case -1:
      m_eKind = kLongText;
      m_nCType = 1;
      return true;
    case -10:
      m_eKind = kLongWideText;
      m_nCType = -8;
      return true;
    case 2:
    case 3:
    case 8:
      m_eKind = kDirect;
      m_nCType = 8;
      m_iRawSize = 8;
      return true;
    case -5:
      // The raw bytes hold a binary int64_t although the driver is asked for text; ReadColumn does
      // the parsing in between.
      m_eKind = kInt64;
      m_nCType = 1;
      m_iRawSize = 8;
      return true;
    case 4:
      m_eKind = kDirect;
      m_nCType = 4;
      m_iRawSize = 4;
      return true;
    case 5:
      m_eKind = kDirect;
      m_nCType = 5;
      m_iRawSize = 4;
      return true;
    case 6:
    case 7:
      m_eKind = kDirect;
      m_nCType = 7;
      m_iRawSize = 4;
      return true;
    case -7:
      m_eKind = kDirect;
      m_nCType = -7;
      m_iRawSize = 4;
      return true;
    case -6:
      m_eKind = kDirect;
      m_nCType = -6;
      m_iRawSize = 1;
      return true;
    case 9:
    case 11:
      m_eKind = kDirect;
      m_nCType = 11;
      m_iRawSize = 16;
      return true;
    case 10:
      m_eKind = kDirect;
      m_nCType = 10;
      m_iRawSize = 6;
      return true;
    case -11:
      m_eKind = kDirect;
      m_nCType = -11;
      m_iRawSize = 16;
      return true;
    case -2:
    case -3:
    case -4:
      m_eKind = kBinary;
      m_nCType = -2;
      // A byte array from an earlier call is used again; the destructor releases it.
      if (!m_pBytes) m_pBytes = new VMByteArray();
      m_pBytes->SetSize(1, 1);
      return true;
    default:
      return false;
  }
}

void VMODBCColumn::SetNull(bool null) {
  m_bNull = null;
  // Clearing the flag leaves the buffers alone, as the reader fills them itself. Setting it wipes
  // them, so a value from the previous row cannot show through.
  if (!null) return;
  memset(m_aRaw, 0, sizeof(m_aRaw));
  m_sText.Empty();
  if (m_pBytes) m_pBytes->RemoveAll();
}

double VMODBCColumn::GetDouble() const { return RawAs<double>(); }

int64_t VMODBCColumn::GetInt64() const { return RawAs<int64_t>(); }

int32_t VMODBCColumn::GetLong() const { return RawAs<int32_t>(); }

int16_t VMODBCColumn::GetShort() const { return RawAs<int16_t>(); }

float VMODBCColumn::GetFloat() const { return RawAs<float>(); }

VMODBCTimestamp VMODBCColumn::GetTimestamp() const { return RawAs<VMODBCTimestamp>(); }

VMODBCTime VMODBCColumn::GetTime() const { return RawAs<VMODBCTime>(); }

VMODBCGuid VMODBCColumn::GetGuid() const { return RawAs<VMODBCGuid>(); }

// The caller owns pending: it starts at 0 and the same variable is passed for each piece of one
// value. A high surrogate that ends a piece waits there, and one still waiting after the last
// piece is the caller's to handle.
void VMODBCColumn::AppendUtf16(VMString& out, const uint16_t* units, int count, uint16_t& pending) {
  auto put = [&out](uint32_t cp) {
    char bytes[4];
    int n;
    if (cp < 0x80) {
      bytes[0] = static_cast<char>(cp);
      n = 1;
    } else if (cp < 0x800) {
      // For example 0xE9 gives the bytes 0xC3 and 0xA9: its top bits go into the lead byte and its
      // low six bits into the continuation byte.
      bytes[0] = static_cast<char>(0xC0 | (cp >> 6));
      bytes[1] = static_cast<char>(0x80 | (cp & 0x3F));
      n = 2;
    } else if (cp < 0x10000) {
      bytes[0] = static_cast<char>(0xE0 | (cp >> 12));
      bytes[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (cp & 0x3F));
      n = 3;
    } else {
      bytes[0] = static_cast<char>(0xF0 | (cp >> 18));
      bytes[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      bytes[3] = static_cast<char>(0x80 | (cp & 0x3F));
      n = 4;
    }
    out.Append(bytes, n);
  };
  for (int i = 0; i < count; ++i) {
    uint16_t u = units[i];
    if (pending) {
      if (u >= 0xDC00 && u <= 0xDFFF) {
        // Each surrogate carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200, that
        // is 0x1F600.
        put(0x10000 + ((static_cast<uint32_t>(pending) - 0xD800) << 10) + (u - 0xDC00));
        pending = 0;
        continue;
      }
      // The waiting surrogate found no partner and becomes the replacement character; the current
      // unit is still handled below.
      put(0xFFFD);
      pending = 0;
    }
    if (u >= 0xD800 && u <= 0xDBFF) {
      pending = u;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      // A low surrogate with no high one before it.
      put(0xFFFD);
    } else {
      put(u);
    }
  }
}

int VMODBCColumn::WholeUtf8Length(const char* text, int length) {
  if (length <= 0) return 0;
  // Walk back over continuation bytes to the start of the last sequence.
  // (Past three of them the text is not UTF-8 and is kept whole either way.)
  int start = static_cast<int>(hx::Utf8SequenceStart(text, static_cast<size_t>(length - 1)));
  unsigned char lead = static_cast<unsigned char>(text[start]);
  int need = 1;
  if ((lead & 0xE0) == 0xC0)
    need = 2;
  else if ((lead & 0xF0) == 0xE0)
    need = 3;
  else if ((lead & 0xF8) == 0xF0)
    need = 4;
  else if ((lead & 0xC0) == 0x80)
    return length;  // not UTF-8 at all: leave it alone
  // With length 5 and a three-byte lead at 3, only two bytes are present and the answer is 3; with
  // length 6 the character is whole and 6 is returned.
  return length - start < need ? start : length;
}
