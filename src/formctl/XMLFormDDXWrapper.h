#pragma once
// Reads the current value of a form control as a CXMLFormFieldData, chosen by the
// control's kind and the data type its form declares. Borrows the form window (the widget
// whose children are the controls); the caller owns every value returned. A control
// without a value (or a window that vanished) gives none. GUI thread only.
//
// Not read yet: the tab control gives no value.
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

#include "formctl/FieldData.h"
#include "formctl/FormRecords.h"

class CXMLFormMultiColumnSortList;

class CXMLFormDDXWrapper {
 public:
  explicit CXMLFormDDXWrapper(QWidget& form) : m_form(form) {}
  virtual ~CXMLFormDDXWrapper() = default;

  std::unique_ptr<CXMLFormFieldData> ReadControlValue(int32_t id, int32_t kind, const XmlFormDataTypeEntry* type);
  // Any control description with m_iId and m_iKind.
  template <class Desc>
  std::unique_ptr<CXMLFormFieldData> ReadControlValue(const Desc& desc, const XmlFormDataTypeEntry* type) {
    return ReadControlValue(desc.m_iId, desc.m_iKind, type);
  }

  // A report list as "#ROWS=r#COLS=c#", each cell ended by 0x1F, each row by 0x1E, then "#";
  // rows as shown (page and display order), a missing column an empty cell.
  static std::string ReportTable(const CXMLFormMultiColumnSortList& list);

 private:
  std::unique_ptr<CXMLFormFieldData> ReadReportList(QWidget* window, int32_t type);
  std::unique_ptr<CXMLFormFieldData> ReadCombo(QWidget* window, int32_t type);
  QWidget& m_form;
};
