#pragma once
// AppEnvField: one named value that a host shares with its scripts (the host facade's
// named values; the GetAppEnvField/SetAppEnvField built-ins and the template sections
// read and write them). One of seven kinds, each with its own constructor:
//
//   0 text (its own copy)  1 integer (32-bit)  2 boolean  3 real  4 32-bit word
//   5 date and time         6 byte array (its own copy)
#include <cstdint>
#include <string>

#include "engine/VMByteArray.h"
#include "platform/WinTypes.h"

class AppEnvField {
 public:
  enum Kind : int32_t { kText = 0, kInteger = 1, kBoolean = 2, kReal = 3, kWord = 4, kDateTime = 5, kBytes = 6 };

  // The text must not be null (a null text is asserted and stored as "").
  explicit AppEnvField(const char* pchValue);
  explicit AppEnvField(int value);
  explicit AppEnvField(long value);  // kept to its 32-bit value
  explicit AppEnvField(bool value);
  explicit AppEnvField(double value);
  explicit AppEnvField(uint32_t value);  // the DWORD kind
  explicit AppEnvField(const SYSTEMTIME& value);
  explicit AppEnvField(const VMByteArray& value);
  AppEnvField(const AppEnvField&) = delete;
  AppEnvField& operator=(const AppEnvField&) = delete;
  ~AppEnvField();

  int32_t GetKind() const { return m_iKind; }
  // A new value of the same kind and contents (null for a kind outside 0 to 6).
  AppEnvField* Clone() const;

  // With no buffer: the room the text form needs, terminator included. With a buffer
  // (which must hold that much): writes the text form and returns its length.
  //   text: the text; integer "%d"; boolean "true"/"false"; real "% 12.2f"; word "0x"
  //   and its four bytes in memory order, lower-case; date "%02u/%02u/%02u %02u:%02u:%02u"
  //   (month, day, year, hour, minute, second); bytes "0x" and two upper-case digits per
  //   byte in use.
  unsigned ValueToText(char* buffer) const;

  // Kind 0 only. With a buffer: zero-fills size bytes and copies at most size - 1
  // characters; without: stores length + 1 in *size. False for every other kind.
  bool GetString(char* buffer, int* size) const;
  bool GetLong(int32_t& out) const;
  bool GetBool(bool& out) const;
  bool GetDouble(double& out) const;
  bool GetDword(uint32_t& out) const;
  bool GetSystemTime(SYSTEMTIME& out) const;
  bool GetByteArray(VMByteArray& out) const;
  // The text of a kind-0 value (null for other kinds).
  const char* GetText() const { return m_iKind == kText ? m_pszText : nullptr; }

 private:
  AppEnvField() = default;
  // The text form, and the capacity the kind asks for.
  std::string TextForm() const;

  char* m_pszText = nullptr;
  int32_t m_lValue = 0;
  bool m_bValue = false;
  double m_dValue = 0.0;
  SYSTEMTIME m_stValue{};
  VMByteArray m_oBytes;
  uint32_t m_dwValue = 0;
  int32_t m_iKind = kText;
};
