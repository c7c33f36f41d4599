#pragma once
// One value of a SQLite 2 row and its conversions. It points at the text the row set or
// the statement step produced and lives no longer than it; a NULL value (no text)
// converts as the empty text.
#include <cstdint>

#include "engine/VMDateTime.h"
#include "engine/VMString.h"

class VMSqlite2Field {
 public:
  explicit VMSqlite2Field(const char* text = nullptr) : m_pText(text) {}

  VMString AsString() const;
  // The text's value as atol reads it ("3.9" is 3), kept within 32 bits.
  int32_t AsLong() const;
  // The text's value as atof reads it, in the C locale.
  double AsDouble() const;
  bool AsBool() const { return AsLong() != 0; }
  VMDateTime AsDateTime() const;
  const char* GetText() const { return m_pText; }
  bool IsNull() const { return m_pText == nullptr; }

 private:
  const char* m_pText;
};
