/*
 * Holds a markup attribute whose value is absent, a text or an integer. The value kind says which
 * member counts, so the setters change it together with the value and the readers check it first.
 */
#include "net/markup/VMAttribute.h"

#include <cstdio>

VMAttribute::VMAttribute() : VMParserObject(nullptr, kAttribute, nullptr) { SetKind(kNoValue); }

VMAttribute::VMAttribute(const char* name, const char* value) : VMParserObject(nullptr, kAttribute, name) {
  SetKind(kNoValue);
  SetValue(value);
}

VMAttribute::VMAttribute(const char* name, int value) : VMParserObject(nullptr, kAttribute, name) {
  SetKind(kNoValue);
  SetValue(value);
}

const char* VMAttribute::GetValueText() const {
  if (GetValueKind() == kIntValue) {
    // The number is formatted into a buffer of the object, so a later call overwrites the text
    // returned earlier.
    snprintf(m_szNumber, sizeof m_szNumber, "%d", m_iValue);
    return m_szNumber;
  }
  return m_sValue.GetText();
}

int VMAttribute::SetValue(const char* text) {
  SetKind(kTextValue);
  return m_sValue.Assign(text);
}

int VMAttribute::SetValue(int value) {
  if (GetValueKind() == kTextValue) m_sValue.Assign(nullptr);
  SetKind(kIntValue);
  m_iValue = value;
  return 1;
}

int VMAttribute::ValueEquals(const char* text, int caseSensitive) const {
  // An integer value matches no text, not even its own digits.
  return GetValueKind() == kTextValue && text && m_sValue.Compare(text, caseSensitive);
}

int VMAttribute::CopyFrom(const VMAttribute& other) {
  if (&other == this) return 1;
  m_iType = other.m_iType;
  // On failure the type has already been copied, but the value is untouched.
  if (!SetText(other.GetText())) return 0;
  if (other.GetValueKind() == kTextValue) return SetValue(other.m_sValue.GetText());
  return SetValue(other.GetValueInt());
}
