/*
 * Converts one typed form value to text, number, flag or date-time, and picks the text and colours
 * of a row's cell. Each getter switches on m_eKind, which alone tells which value member counts,
 * and returns false when that kind has no such form. Row lookups use find, so asking for a missing
 * column adds nothing to the maps.
 */
#include "formctl/XMLVariantData.h"

#include "platform/Numbers.h"

namespace {
// An empty text passes. A sign or a space fails, so "-5" is refused as a number.
bool AllOf(const std::string& text, bool allowPoint) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (allowPoint && c == '.'))) return false;
  return true;
}
}  // namespace

bool CXMLVariantData::GetText(std::string& out) const {
  switch (m_eKind) {
    case XMLVARIANT_TEXT: out = m_strText; return true;
    case XMLVARIANT_REAL: out = hx::CFormat("%.6f", m_dValue); return true;
    case XMLVARIANT_INTEGER: out = hx::CFormat("%d", m_iValue); return true;
    case XMLVARIANT_BOOLEAN: out.assign(1, m_bValue ? '1' : '0'); return true;
    case XMLVARIANT_DATETIME:
      // The 02 is a least width, so a four-digit year prints whole: 03/07/2024 09:05:00.
      out = hx::CFormat("%02u/%02u/%02u %02u:%02u:%02u", m_stValue.wMonth, m_stValue.wDay, m_stValue.wYear,
                        m_stValue.wHour, m_stValue.wMinute, m_stValue.wSecond);
      return true;
    default: return false;
  }
}

bool CXMLVariantData::GetDouble(double& out) const {
  switch (m_eKind) {
    case XMLVARIANT_TEXT:
      if (!AllOf(m_strText, true)) return false;
      out = m_strText.empty() ? 0.0 : hx::CStrtod(m_strText.c_str());
      return true;
    case XMLVARIANT_REAL: out = m_dValue; return true;
    case XMLVARIANT_INTEGER: out = m_iValue; return true;
    case XMLVARIANT_BOOLEAN: out = m_bValue ? 1.0 : 0.0; return true;
    case XMLVARIANT_DATETIME:
    // These kinds set out to 0.0 although they fail; a refused text leaves it unchanged.
    case XMLVARIANT_EMPTY: out = 0.0; return false;
    default: return false;
  }
}

bool CXMLVariantData::GetInteger(int32_t& out) const {
  switch (m_eKind) {
    case XMLVARIANT_TEXT:
      if (!AllOf(m_strText, false)) return false;
      out = hx::CAtoi(m_strText.c_str());
      return true;
    // In range the cast cuts toward zero: 2.9 gives 2, -2.9 gives -2.
    case XMLVARIANT_REAL:
      // Out of 32-bit range (or NaN) the processor's "integer indefinite", not undefined.
      out = (m_dValue != m_dValue || m_dValue >= 2147483648.0 || m_dValue <= -2147483649.0) ? INT32_MIN
                                                                                          : int32_t(m_dValue);
      return true;
    case XMLVARIANT_INTEGER: out = m_iValue; return true;
    case XMLVARIANT_BOOLEAN: out = m_bValue ? 1 : 0; return true;
    default: return false;
  }
}

bool CXMLVariantData::GetBoolean(bool& out) const {
  switch (m_eKind) {
    // Only the empty text is false; "0" counts as true.
    case XMLVARIANT_TEXT: out = !m_strText.empty(); return true;
    case XMLVARIANT_REAL: out = m_dValue != 0.0; return true;
    case XMLVARIANT_INTEGER: out = m_iValue != 0; return true;
    case XMLVARIANT_BOOLEAN: out = m_bValue; return true;
    default: return false;
  }
}

bool CXMLVariantData::GetDateTime(SYSTEMTIME& out) const {
  if (m_eKind != XMLVARIANT_DATETIME) return false;
  out = m_stValue;
  return true;
}

CXMLFormRowDataInfo::ColorPair CXMLFormRowDataInfo::GetCellColors(int32_t column) const {
  auto it = m_mapCellColors.find(column);
  return it != m_mapCellColors.end() ? it->second : ColorPair(RGB(0, 0, 0), RGB(255, 255, 255));
}

std::string CXMLFormRowDataInfo::GetCellText(int32_t column) const {
  std::string text;
  if (m_bTypedCells) {
    auto it = m_mapTypedCells.find(column);
    // A typed row never falls back on its plain cells; a null cell or one of the empty kind shows
    // as empty text.
    if (it != m_mapTypedCells.end() && it->second) it->second->GetText(text);
  } else if (auto it = m_mapCells.find(column); it != m_mapCells.end()) {
    text = it->second;
  }
  return text;
}
