/*
 * Holds the array returned by sqlite3_get_table and reads it as a grid with a current row. The
 * first m_iColumnCount entries are the column names and the rows follow in order, so a cell is
 * found by arithmetic alone. Access by name turns the name into an index through NameIndex, then
 * takes the same path as access by index. The object owns the array: TakeOver moves it between
 * objects and Finalize frees it. Returned names and values point into that array and are lost when
 * it is freed.
 */
#include "runtime/db/sqlite3/VMSqlite3xTable.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>

#include "platform/Numbers.h"
#include "runtime/db/sqlite3/VMSqlite3xException.h"

namespace {
constexpr int32_t kError = VMSqlite3xException::kWrapperError;
}

VMSqlite3xTable::VMSqlite3xTable() : VMNativeObject(kTypeCode) {}

VMSqlite3xTable::VMSqlite3xTable(char** results, int32_t rows, int32_t columns)
    : VMNativeObject(kTypeCode), m_iColumnCount(columns), m_iRowCount(rows), m_ppResults(results) {}

VMSqlite3xTable::VMSqlite3xTable(VMSqlite3xTable& other) : VMNativeObject(kTypeCode) { TakeOver(other); }

VMSqlite3xTable::VMSqlite3xTable(VMSqlite3xTable&& other) noexcept : VMNativeObject(kTypeCode) { TakeOver(other); }

VMSqlite3xTable& VMSqlite3xTable::operator=(VMSqlite3xTable& other) {
  if (this != &other) {
    Finalize();
    TakeOver(other);
  }
  return *this;
}

// Inside the body other is an lvalue, so this picks the overload above and does not call itself.
VMSqlite3xTable& VMSqlite3xTable::operator=(VMSqlite3xTable&& other) noexcept { return *this = other; }

VMSqlite3xTable::~VMSqlite3xTable() { Finalize(); }

// Overwrites this object's pointer without freeing it, so the object must be new or finalized
// first. Clearing the source's pointer keeps the array from being freed twice.
void VMSqlite3xTable::TakeOver(VMSqlite3xTable& other) {
  m_ppResults = other.m_ppResults;
  m_iColumnCount = other.m_iColumnCount;
  m_iRowCount = other.m_iRowCount;
  m_iCurrentRow = other.m_iCurrentRow;
  other.m_ppResults = nullptr;
  other.m_iColumnCount = other.m_iRowCount = other.m_iCurrentRow = 0;
}

// May be called repeatedly. The counts keep their values, but CheckResults refuses every read once
// the pointer is null.
void VMSqlite3xTable::Finalize() {
  if (m_ppResults) sqlite3_free_table(m_ppResults);
  m_ppResults = nullptr;
}

void VMSqlite3xTable::CheckResults() const {
  if (!m_ppResults) throw VMSqlite3xException(kError, "Null Results pointer");
}

int32_t VMSqlite3xTable::GetFieldCount() const {
  CheckResults();
  return m_iColumnCount;
}

int32_t VMSqlite3xTable::GetRowCount() const {
  CheckResults();
  return m_iRowCount;
}

int32_t VMSqlite3xTable::GetCurrentRow() const {
  CheckResults();
  return m_iCurrentRow;
}

const char* VMSqlite3xTable::GetFieldValue(int32_t column) const {
  CheckResults();
  if (column < 0 || column >= m_iColumnCount) throw VMSqlite3xException(kError, "Invalid field index requested");
  // A table without rows has no current row to read from.
  if (m_iCurrentRow < 0 || m_iCurrentRow >= m_iRowCount)
    throw VMSqlite3xException(kError, "Invalid row index requested");
  // The + 1 skips the names: with 3 columns, row 1 and column 2 give 3 * 2 + 2 = 8. Widening first
  // keeps the product from overflowing 32 bits.
  int64_t position = static_cast<int64_t>(m_iColumnCount) * (m_iCurrentRow + 1) + column;
  return m_ppResults[position];
}

int32_t VMSqlite3xTable::NameIndex(const char* name) const {
  CheckResults();
  if (name) {
    for (int32_t i = 0; i < m_iColumnCount; ++i)
      if (m_ppResults[i] && strcmp(name, m_ppResults[i]) == 0) return i;
  }
  throw VMSqlite3xException(kError, "Invalid field name requested");
}

const char* VMSqlite3xTable::GetFieldValue(const char* name) const { return GetFieldValue(NameIndex(name)); }

int32_t VMSqlite3xTable::GetIntField(int32_t column, int32_t nullValue) const {
  const char* value = GetFieldValue(column);
  // Text without a leading number, such as "abc", gives 0; nullValue stands in only for a null.
  return value ? atoi(value) : nullValue;
}

int32_t VMSqlite3xTable::GetIntField(const char* name, int32_t nullValue) const {
  return GetIntField(NameIndex(name), nullValue);
}

double VMSqlite3xTable::GetFloatField(int32_t column, double nullValue) const {
  const char* value = GetFieldValue(column);
  return value ? hx::CAtof(value) : nullValue;
}

double VMSqlite3xTable::GetFloatField(const char* name, double nullValue) const {
  return GetFloatField(NameIndex(name), nullValue);
}

const char* VMSqlite3xTable::GetStringField(int32_t column, const char* nullValue) const {
  const char* value = GetFieldValue(column);
  return value ? value : nullValue;
}

const char* VMSqlite3xTable::GetStringField(const char* name, const char* nullValue) const {
  return GetStringField(NameIndex(name), nullValue);
}

bool VMSqlite3xTable::FieldIsNull(int32_t column) const { return GetFieldValue(column) == nullptr; }

bool VMSqlite3xTable::FieldIsNull(const char* name) const { return FieldIsNull(NameIndex(name)); }

// Needs no current row, so it does not depend on the table having rows.
const char* VMSqlite3xTable::GetFieldName(int32_t column) const {
  CheckResults();
  if (column < 0 || column >= m_iColumnCount) throw VMSqlite3xException(kError, "Invalid field index requested");
  return m_ppResults[column];
}

void VMSqlite3xTable::SetRow(int32_t row) {
  CheckResults();
  // With no rows even row 0 is refused. A refused row leaves the current one unchanged.
  if (row < 0 || row >= m_iRowCount) throw VMSqlite3xException(kError, "Invalid row index requested");
  m_iCurrentRow = row;
}
