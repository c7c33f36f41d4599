#pragma once
// The typed value of one form field: a text with a kind, and the conversions between the
// kinds. A numeric conversion of a text it cannot read turns the kind into invalid; that
// is how validation learns a value is unusable (nothing is reported). Plain value type,
// no Qt, no shared state.
//
// Numbers are read and written in the C locale whatever the user's locale.
#include <cstdint>
#include <string>

enum XmlFormFieldKind : int32_t {
  XMLFORM_FIELD_TEXT = 0,
  XMLFORM_FIELD_DOUBLE = 1,
  XMLFORM_FIELD_INTEGER = 2,
  XMLFORM_FIELD_BOOLEAN = 3,
  XMLFORM_FIELD_INVALID = 4,
};

class CXMLFormFieldData {
 public:
  explicit CXMLFormFieldData(const char* text);  // null: the empty text
  explicit CXMLFormFieldData(const std::string& text);
  explicit CXMLFormFieldData(double value);
  explicit CXMLFormFieldData(int32_t value);
  explicit CXMLFormFieldData(bool value);

  XmlFormFieldKind GetKind() const { return m_eKind; }

  // The value as text into out: a non-empty text as it is (an empty one leaves out alone
  // and answers false), a double with "%.6f", an integer in decimal, a boolean "1"/"0";
  // an invalid value empties out and answers false.
  bool GetText(std::string& out) const;
  // The same as a result: empty for an empty text and for an invalid value, so a caller
  // can never carry an earlier value's text over.
  std::string GetText() const;

  // Text: digits and "." only (else invalid, 0); read as hundredths without a ".".
  double GetDouble();
  // Text: digits only (else invalid, 0); past 32 bits saturates. A double outside the
  // 32-bit range (NaN too) gives INT32_MIN, as the processor's conversion does.
  int32_t GetInteger();
  // Text: true when not empty.
  bool GetBool();

 private:
  std::string m_strText;
  double m_dValue = 0.0;
  int32_t m_iValue = 0;
  bool m_bValue = false;
  XmlFormFieldKind m_eKind = XMLFORM_FIELD_TEXT;
};
