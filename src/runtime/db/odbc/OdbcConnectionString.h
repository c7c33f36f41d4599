#pragma once
// The ODBC connection text that DBOpen opens: "DSN=%s;UID=%s;PWD=%s;DB=%s;".
//
// Values come from scripts, so none may add an attribute of its own (an attribute can
// make a driver load a library). A value that contains ';', '{', '}' or '=' or begins or
// ends with a blank is written in ODBC's braces form, {value} with every '}' doubled.
// Some drivers do not read the braces form and split at every ';' inside it; for them a
// ';' followed later by '=' would still read as a further attribute, so a value holding
// that is refused outright.
//
// The password is part of the text: callers never print, log or show it. ForDisplay
// gives a copy of a connection text with every password replaced.
#include "engine/VMString.h"

class OdbcConnectionString {
 public:
  // The value as it may stand in a connection text (braced when needed).
  static VMString QuoteValue(const char* value);
  // False for a value that a driver without the braces form could read as further
  // attributes: a ';' with a '=' somewhere after it.
  static bool IsAcceptedValue(const char* value);
  // Builds the text from the four values; false (and out empty) when a value is refused.
  static bool Build(const char* dsn, const char* user, const char* password, const char* database, VMString& out);
  // The text with the value of every PWD attribute (any letter case) replaced by "****".
  static VMString ForDisplay(const char* connect);
};
