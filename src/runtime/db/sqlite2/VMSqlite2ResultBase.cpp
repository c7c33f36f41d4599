/*
 * Keeps the database reference and the column lookup that row sets and statements share. Names are
 * lower-cased both when stored and when looked up, which makes the lookup ignore letter case. The
 * throwing helpers turn a failed lookup or range check into the wrapper's exception.
 */
#include "runtime/db/sqlite2/VMSqlite2ResultBase.h"

#include "engine/VMString.h"
#include "runtime/db/sqlite2/VMSqlLiteException.h"
#include "runtime/db/sqlite2/VMSqlite2Database.h"

VMSqlite2ResultBase::VMSqlite2ResultBase(VMSqlite2Database& db) : m_poDatabase(&db) { m_poDatabase->AddRef(); }

VMSqlite2ResultBase::~VMSqlite2ResultBase() { m_poDatabase->Release(); }

void VMSqlite2ResultBase::BuildColumnMap(const char* const* names, int32_t count) {
  // Cleared before the null check, so that names of an earlier result no longer resolve.
  m_oColumns.clear();
  if (!names) return;
  for (int32_t i = 0; i < count; ++i) {
    VMString name(names[i] ? names[i] : "");
    name.MakeLower();
    // Assignment overwrites: the columns "ID" and "id" leave one entry, "id", with index 1.
    m_oColumns[std::string(name.GetText(), static_cast<size_t>(name.GetLength()))] = i;
  }
}

int32_t VMSqlite2ResultBase::ColumnIndex(const char* name) const {
  VMString key(name ? name : "");
  key.MakeLower();
  auto it = m_oColumns.find(std::string(key.GetText(), static_cast<size_t>(key.GetLength())));
  return it == m_oColumns.end() ? -1 : it->second;
}

void VMSqlite2ResultBase::ThrowUnknownName(const char* name) {
  VMString text;
  text.Format("Unknown field name <%s>", name ? name : "");
  throw VMSqlLiteException(text);
}

void VMSqlite2ResultBase::ThrowBadColumn(int32_t column) {
  VMString text;
  text.Format("Invalid field index <%d>", column);
  throw VMSqlLiteException(text);
}

void VMSqlite2ResultBase::ThrowBadRow(int32_t row) {
  VMString text;
  text.Format("Invalid row index <%d>", row);
  throw VMSqlLiteException(text);
}
