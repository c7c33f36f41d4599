#pragma once
// The error the SQLite 2 wrapper throws (by value) for a request it cannot answer: a
// field looked up by a name that is no column, or a row or column outside the result.
#include "engine/VMString.h"

class VMSqlLiteException {
 public:
  explicit VMSqlLiteException(const char* message) : m_sMessage(message ? message : "") {}
  const VMString& GetMessage() const { return m_sMessage; }

 private:
  VMString m_sMessage;
};
