#pragma once
// One attribute of an element: a name with a text or an integer value.
#include <cstdint>

#include "net/markup/VMParserObject.h"

class VMAttribute : public VMParserObject {
 public:
  // Value kinds, kept in the extra word.
  static constexpr int kNoValue = -1;
  static constexpr int kTextValue = 0;
  static constexpr int kIntValue = 1;

  VMAttribute();
  VMAttribute(const char* name, const char* value);
  VMAttribute(const char* name, int value);

  int GetValueKind() const { return static_cast<int32_t>(m_uExtra); }
  // An integer value is written "%d" into this attribute's own buffer, valid until the
  // value changes; a text value is its text, the empty text when there is none.
  const char* GetValueText() const;
  int GetValueInt() const { return GetValueKind() == kTextValue ? 0 : m_iValue; }
  int SetValue(const char* text);
  int SetValue(int value);
  int ValueEquals(const char* text, int caseSensitive) const;
  int CopyFrom(const VMAttribute& other);

 private:
  void SetKind(int kind) { m_uExtra = static_cast<uint32_t>(kind); }

  VMParserString m_sValue;
  int32_t m_iValue = 0;
  mutable char m_szNumber[12] = {0};
};
