/*
 * Converts one result text on demand, with a missing text read as empty or 0.
 */
#include "runtime/db/sqlite2/VMSqlite2Field.h"

#include <cstdint>
#include <cstdlib>

#include "platform/Numbers.h"

VMString VMSqlite2Field::AsString() const { return VMString(m_pText ? m_pText : ""); }

int32_t VMSqlite2Field::AsLong() const {
  if (!m_pText) return 0;
  long long value = strtoll(m_pText, nullptr, 10);
  // Clamping avoids a wrapped result: "3000000000" gives 2147483647. strtoll itself stops at the
  // 64-bit limits.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

double VMSqlite2Field::AsDouble() const { return m_pText ? hx::CAtof(m_pText) : 0.0; }

VMDateTime VMSqlite2Field::AsDateTime() const {
  VMDateTime date;
  date.SetFromString(m_pText ? m_pText : "");
  return date;
}
