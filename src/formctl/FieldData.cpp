/*
 * Converts a form field's value between text, double, integer and boolean on request. The kind
 * tells which member holds the source value; a getter stores its result in the member of its own
 * type but leaves the kind alone, so a later call converts from the source again. The exception is
 * a text that cannot be read as a number: it switches the kind to invalid, and no getter switches
 * it back.
 */
#include "formctl/FieldData.h"

#include <cmath>

#include "platform/Numbers.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The truncation of a 32-bit conversion: out-of-range values and NaN come back as the
// "integer indefinite" value instead of being undefined.
int32_t TruncateToInt32(double value) {
  // Both limits are exact in a double. The lower one lies a whole unit below INT32_MIN because the
  // cast drops the fraction: -2147483648.5 still becomes -2147483648.
  if (std::isnan(value) || value >= 2147483648.0 || value <= -2147483649.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

CXMLFormFieldData::CXMLFormFieldData(const char* text) : m_strText(text ? text : "") {}
CXMLFormFieldData::CXMLFormFieldData(const std::string& text) : m_strText(text) {}
CXMLFormFieldData::CXMLFormFieldData(double value) : m_dValue(value), m_eKind(XMLFORM_FIELD_DOUBLE) {}
CXMLFormFieldData::CXMLFormFieldData(int32_t value) : m_iValue(value), m_eKind(XMLFORM_FIELD_INTEGER) {}
CXMLFormFieldData::CXMLFormFieldData(bool value) : m_bValue(value), m_eKind(XMLFORM_FIELD_BOOLEAN) {}

bool CXMLFormFieldData::GetText(std::string& out) const {
  switch (m_eKind) {
    case XMLFORM_FIELD_TEXT:
      if (m_strText.empty()) return false;
      out = m_strText;
      return true;
    case XMLFORM_FIELD_DOUBLE:
      out = hx::CFormat("%.6f", m_dValue);
      return true;
    case XMLFORM_FIELD_INTEGER:
      out = hx::CFormat("%d", m_iValue);
      return true;
    case XMLFORM_FIELD_BOOLEAN:
      out.assign(1, m_bValue ? '1' : '0');
      return true;
    default:
      out.clear();
      return false;
  }
}

std::string CXMLFormFieldData::GetText() const {
  std::string out;
  GetText(out);
  return out;
}

double CXMLFormFieldData::GetDouble() {
  switch (m_eKind) {
    case XMLFORM_FIELD_TEXT: {
      bool point = false;
      for (char c : m_strText) {
        if (c == '.') {
          point = true;
        } else if (!IsDigit(c)) {
          // A sign or a blank counts as unreadable too, so "-5" makes the value invalid. The text
          // stays stored, but GetText no longer gives it out.
          m_eKind = XMLFORM_FIELD_INVALID;
          m_dValue = 0.0;
          return 0.0;
        }
      }
      m_dValue = m_strText.empty() ? 0.0 : hx::CStrtod(m_strText.c_str());
      // A text without a point is an amount in hundredths: "1250" gives 12.5, the same as "12.50".
      if (!point) m_dValue *= 0.01;
      return m_dValue;
    }
    case XMLFORM_FIELD_DOUBLE:
      return m_dValue;
    case XMLFORM_FIELD_INTEGER:
      m_dValue = m_iValue;
      return m_dValue;
    case XMLFORM_FIELD_BOOLEAN:
      m_dValue = m_bValue ? 1.0 : 0.0;
      return m_dValue;
    default:
      m_dValue = 0.0;
      return 0.0;
  }
}

int32_t CXMLFormFieldData::GetInteger() {
  switch (m_eKind) {
    case XMLFORM_FIELD_TEXT:
      for (char c : m_strText) {
        if (!IsDigit(c)) {
          m_eKind = XMLFORM_FIELD_INVALID;
          m_iValue = 0;
          return 0;
        }
      }
      m_iValue = hx::CAtoi(m_strText.c_str());
      return m_iValue;
    case XMLFORM_FIELD_DOUBLE:
      m_iValue = TruncateToInt32(m_dValue);
      return m_iValue;
    case XMLFORM_FIELD_INTEGER:
      return m_iValue;
    case XMLFORM_FIELD_BOOLEAN:
      m_iValue = m_bValue ? 1 : 0;
      return m_iValue;
    default:
      m_iValue = 0;
      return 0;
  }
}

bool CXMLFormFieldData::GetBool() {
  switch (m_eKind) {
    case XMLFORM_FIELD_TEXT:
      // The content does not matter here: the text "0" is true, while the integer 0 is false.
      m_bValue = !m_strText.empty();
      return m_bValue;
    case XMLFORM_FIELD_DOUBLE:
      m_bValue = m_dValue != 0.0;
      return m_bValue;
    case XMLFORM_FIELD_INTEGER:
      m_bValue = m_iValue != 0;
      return m_bValue;
    case XMLFORM_FIELD_BOOLEAN:
      return m_bValue;
    default:
      m_bValue = false;
      return false;
  }
}
