/*
 * Tags each value with m_iKind, which says which member holds it; the constructors set both, and
 * nothing here changes them later. Clone, the text form and the typed getters branch on that tag,
 * and a getter asked for another kind fails instead of converting. Text lives in a malloc copy
 * that the destructor frees. To get the text form, call ValueToText without a buffer for the room,
 * then again with one.
 */
#include "engine/AppEnvField.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "engine/VMAssert.h"
#include "platform/Numbers.h"

namespace {

char* CopyText(const char* text) {
  size_t n = strlen(text);
  // Allocated with malloc because the destructor releases it with free; the extra byte holds the
  // terminator, which memcpy copies along with the text.
  char* copy = static_cast<char*>(malloc(n + 1));
  if (!copy) throw std::bad_alloc();
  memcpy(copy, text, n + 1);
  return copy;
}

}  // namespace

AppEnvField::AppEnvField(const char* pchValue) : m_iKind(kText) {
  VM_ASSERT(pchValue, "pchValue", "Utilities/VMFacade", __LINE__);
  m_pszText = CopyText(pchValue ? pchValue : "");
}

AppEnvField::AppEnvField(int value) : m_lValue(value), m_iKind(kInteger) {}

// Where long has 64 bits the upper half is dropped: 4294967297 is stored as 1.
AppEnvField::AppEnvField(long value) : m_lValue(static_cast<int32_t>(value)), m_iKind(kInteger) {}

AppEnvField::AppEnvField(bool value) : m_bValue(value), m_iKind(kBoolean) {}

AppEnvField::AppEnvField(double value) : m_dValue(value), m_iKind(kReal) {}

AppEnvField::AppEnvField(uint32_t value) : m_dwValue(value), m_iKind(kWord) {}

AppEnvField::AppEnvField(const SYSTEMTIME& value) : m_stValue(value), m_iKind(kDateTime) {}

AppEnvField::AppEnvField(const VMByteArray& value) : m_iKind(kBytes) { m_oBytes = value; }

// The other kinds leave m_pszText null, and free accepts null.
AppEnvField::~AppEnvField() { free(m_pszText); }

// The type of each stored member picks the matching constructor overload, so the copy gets the
// same kind. The caller owns the new object.
AppEnvField* AppEnvField::Clone() const {
  switch (m_iKind) {
    case kText: return new AppEnvField(m_pszText ? m_pszText : "");
    case kInteger: return new AppEnvField(static_cast<int>(m_lValue));
    case kBoolean: return new AppEnvField(m_bValue);
    case kReal: return new AppEnvField(m_dValue);
    case kWord: return new AppEnvField(m_dwValue);
    case kDateTime: return new AppEnvField(m_stValue);
    case kBytes: return new AppEnvField(m_oBytes);
    default: return nullptr;
  }
}

std::string AppEnvField::TextForm() const {
  switch (m_iKind) {
    case kText: return m_pszText ? m_pszText : "";
    case kInteger: return hx::CFormat("%d", m_lValue);
    case kBoolean: return m_bValue ? "true" : "false";
    // The width is a minimum: 1.5 gives eight blanks and "1.50", while a large number takes more
    // than 12 characters.
    case kReal: return hx::CFormat("% 12.2f", m_dValue);
    case kWord: {
      // Goes through memory instead of shifting, so the result follows the machine's byte order:
      // 0x12345678 on a little-endian machine gives "0x78563412".
      unsigned char bytes[4];
      memcpy(bytes, &m_dwValue, sizeof bytes);
      return hx::CFormat("0x%02x%02x%02x%02x", bytes[0], bytes[1], bytes[2], bytes[3]);
    }
    case kDateTime:
      return hx::CFormat("%02u/%02u/%02u %02u:%02u:%02u", static_cast<unsigned>(m_stValue.wMonth),
                         static_cast<unsigned>(m_stValue.wDay), static_cast<unsigned>(m_stValue.wYear),
                         static_cast<unsigned>(m_stValue.wHour), static_cast<unsigned>(m_stValue.wMinute),
                         static_cast<unsigned>(m_stValue.wSecond));
    case kBytes: {
      std::string text = "0x";
      const unsigned char* data = m_oBytes.GetData();
      for (int i = 0; data && i < m_oBytes.GetLength(); ++i) {
        text += VMByteArray::HexDigit(data[i] >> 4);
        text += VMByteArray::HexDigit(data[i] & 0x0F);
      }
      return text;
    }
    default: return std::string();
  }
}

// The two modes return different things: the room counts the terminator, the written length does
// not. A kind outside the enum gives 0 in both.
unsigned AppEnvField::ValueToText(char* buffer) const {
  if (m_iKind < kText || m_iKind > kBytes) return 0;
  std::string text = TextForm();
  if (!buffer) {
    // The room of each kind; never less than its text needs (a large real or an
    // out-of-range date field is longer than the kind's usual room).
    unsigned room = 0;
    switch (m_iKind) {
      case kText: room = static_cast<unsigned>(strlen(m_pszText ? m_pszText : "")) + 1; break;
      case kInteger: room = 16; break;
      case kBoolean: room = 10; break;
      case kReal: room = 20; break;
      case kWord: room = 20; break;
      case kDateTime: room = 25; break;
      case kBytes: room = 2u * static_cast<unsigned>(m_oBytes.GetLength()) + 10; break;
      default: break;
    }
    // Example: the real 1e20 prints as 25 characters, so 26 is returned instead of the usual 20.
    return std::max(room, static_cast<unsigned>(text.size()) + 1);
  }
  memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<unsigned>(text.size());
}

// With a buffer, *size is its capacity and is not updated. "hello" with a size of 4 leaves "hel"
// and a terminator, and the result is still true, so a cut is not reported.
bool AppEnvField::GetString(char* buffer, int* size) const {
  if (m_iKind != kText || !size) return false;
  const char* text = m_pszText ? m_pszText : "";
  size_t n = strlen(text);
  if (!buffer) {
    *size = static_cast<int>(n + 1);
    return true;
  }
  if (*size <= 0) return true;
  memset(buffer, 0, static_cast<size_t>(*size));
  size_t copy = std::min(n, static_cast<size_t>(*size - 1));
  memcpy(buffer, text, copy);
  return true;
}

// This getter and the ones below leave out untouched when they return false.
bool AppEnvField::GetLong(int32_t& out) const {
  if (m_iKind != kInteger) return false;
  out = m_lValue;
  return true;
}

bool AppEnvField::GetBool(bool& out) const {
  if (m_iKind != kBoolean) return false;
  out = m_bValue;
  return true;
}

bool AppEnvField::GetDouble(double& out) const {
  if (m_iKind != kReal) return false;
  out = m_dValue;
  return true;
}

bool AppEnvField::GetDword(uint32_t& out) const {
  if (m_iKind != kWord) return false;
  out = m_dwValue;
  return true;
}

bool AppEnvField::GetSystemTime(SYSTEMTIME& out) const {
  if (m_iKind != kDateTime) return false;
  out = m_stValue;
  return true;
}

bool AppEnvField::GetByteArray(VMByteArray& out) const {
  if (m_iKind != kBytes) return false;
  out = m_oBytes;
  return true;
}
