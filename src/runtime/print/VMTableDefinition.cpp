/*
 * Holds a table's fields and owns the VMPrintTable laid out from them, which is deleted when
 * another replaces it, on closing or on destruction.
 */
#include "runtime/print/VMTableDefinition.h"

#include "runtime/print/VMPrintTable.h"

VMTableDefinition::VMTableDefinition() : VMNativeObject(kTypeCode) {}

VMTableDefinition::~VMTableDefinition() { delete m_poPrintTable; }

void VMTableDefinition::OnClose() {
  // Going through the setter also clears the pointer, so the destructor does not delete the table
  // again.
  SetPrintTable(nullptr);
  for (VMTableColumn& column : m_oLayout.aColumns) column = VMTableColumn{};
  m_oLayout.iColumnCount = 0;
}

void VMTableDefinition::ApplyScriptDefaults() {
  m_oLayout.bAutoSize = 0;
  m_oLayout.bHasBorder = 1;
  m_oLayout.uHeaderFill = 0;
  m_oLayout.bUsesInches = 1;
  m_oLayout.iLineSize = 1;
  m_oLayout.iPointSize = 10;
}

bool VMTableDefinition::SetColumnCount(int count) {
  if (count < 0 || count > kMaxColumns) return false;
  m_oLayout.iColumnCount = count;
  return true;
}

bool VMTableDefinition::AddColumn(int index, double width, const char* title, uint32_t fill) {
  // The index is checked against the array and not against iColumnCount, so columns may be filled
  // in before the count is set.
  if (index < 0 || index >= kMaxColumns) return false;
  VMTableColumn& column = m_oLayout.aColumns[index];
  column.dWidth = width;
  column.sTitle = title ? title : "";
  column.uFill = fill;
  return true;
}

void VMTableDefinition::SetPrintTable(VMPrintTable* table) {
  if (table == m_poPrintTable) return;
  delete m_poPrintTable;
  m_poPrintTable = table;
}
