#pragma once
// One typed value of a form (the cells of report-list rows) and the row record the report
// list reads: plain or typed cells by column, and per-cell colours. Qt-free: the runtime
// (src/forms) builds rows from record texts and hands them to the list, which owns them.
// Numbers are written and read in the C locale.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "gdi/Color.h"
#include "platform/WinTypes.h"

enum XmlVariantKind : int32_t {
  XMLVARIANT_TEXT = 0,
  XMLVARIANT_REAL = 1,
  XMLVARIANT_INTEGER = 2,
  XMLVARIANT_BOOLEAN = 3,
  XMLVARIANT_DATETIME = 4,
  XMLVARIANT_EMPTY = 5,
};

class CXMLVariantData {
 public:
  CXMLVariantData() : m_eKind(XMLVARIANT_EMPTY) {}
  explicit CXMLVariantData(const char* text) : m_strText(text ? text : "") {}
  explicit CXMLVariantData(const std::string& text) : m_strText(text) {}
  explicit CXMLVariantData(char c) : m_strText(c ? std::string(1, c) : std::string()) {}
  explicit CXMLVariantData(double value) : m_dValue(value), m_eKind(XMLVARIANT_REAL) {}
  explicit CXMLVariantData(int32_t value) : m_iValue(value), m_eKind(XMLVARIANT_INTEGER) {}
  explicit CXMLVariantData(bool value) : m_bValue(value), m_eKind(XMLVARIANT_BOOLEAN) {}
  explicit CXMLVariantData(const SYSTEMTIME& value) : m_stValue(value), m_eKind(XMLVARIANT_DATETIME) {}

  XmlVariantKind GetKind() const { return m_eKind; }
  // The value as text ("%.6f" for reals, "%02u/%02u/%02u %02u:%02u:%02u" for date-times);
  // false, out unchanged, for the empty kind.
  bool GetText(std::string& out) const;
  bool GetDouble(double& out) const;
  bool GetInteger(int32_t& out) const;
  bool GetBoolean(bool& out) const;
  bool GetDateTime(SYSTEMTIME& out) const;

 private:
  std::string m_strText;
  double m_dValue = 0.0;
  int32_t m_iValue = 0;
  bool m_bValue = false;
  SYSTEMTIME m_stValue{};
  XmlVariantKind m_eKind = XMLVARIANT_TEXT;
};

// One row of a report list.
class CXMLFormRowDataInfo {
 public:
  using ColorPair = std::pair<COLORREF, COLORREF>;  // text, background

  CXMLFormRowDataInfo() = default;
  // Rows are owned through base pointers by the list: the destructor is virtual.
  virtual ~CXMLFormRowDataInfo() = default;

  // The pair stored for the column, else black on white.
  virtual ColorPair GetCellColors(int32_t column) const;
  // The text the list shows for the column: the typed cell's text or the plain cell, by
  // the typed-cells flag; empty for a column the row lacks.
  std::string GetCellText(int32_t column) const;

  std::map<int32_t, std::string> m_mapCells;
  std::map<int32_t, std::unique_ptr<CXMLVariantData>> m_mapTypedCells;
  std::map<int32_t, ColorPair> m_mapCellColors;
  int32_t m_iRowValue = -1;
  bool m_bTypedCells = false;
};
