/*
 * Joins four caller values into one connection text and masks the passwords in such a text. Build
 * passes every value through IsAcceptedValue before it joins their QuoteValue forms, so a refusal
 * leaves the output empty. ForDisplay walks a text attribute by attribute and follows the same
 * brace rules that QuoteValue writes.
 */
#include "runtime/db/odbc/OdbcConnectionString.h"

#include <strings.h>

#include <cstring>
#include <string>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool NeedsBraces(const char* value) {
  size_t n = strlen(value);
  // Returning here keeps value[n - 1] below from reading in front of an empty text.
  if (n == 0) return false;
  if (IsBlank(value[0]) || IsBlank(value[n - 1])) return true;
  return strpbrk(value, ";{}=") != nullptr;
}

}  // namespace

VMString OdbcConnectionString::QuoteValue(const char* value) {
  if (!value) value = "";
  if (!NeedsBraces(value)) return VMString(value);
  VMString out("{");
  for (const char* p = value; *p; ++p) {
    out += *p;
    // The value a}b becomes {a}}b}, which keeps its own brace apart from the closing one.
    if (*p == '}') out += '}';
  }
  out += '}';
  return out;
}

bool OdbcConnectionString::IsAcceptedValue(const char* value) {
  if (!value) return true;
  const char* semicolon = strchr(value, ';');
  // The search for '=' starts at the first ';', so a=b;c passes while a;b=c is refused.
  return !semicolon || !strchr(semicolon, '=');
}

bool OdbcConnectionString::Build(const char* dsn, const char* user, const char* password, const char* database,
                                 VMString& out) {
  out.Empty();
  const char* values[] = {dsn, user, password, database};
  for (const char* value : values)
    if (!IsAcceptedValue(value)) return false;
  VMString text;
  text += "DSN=";
  text += QuoteValue(dsn);
  text += ";UID=";
  text += QuoteValue(user);
  text += ";PWD=";
  text += QuoteValue(password);
  text += ";DB=";
  text += QuoteValue(database);
  text += ";";
  out = text;
  return true;
}

VMString OdbcConnectionString::ForDisplay(const char* connect) {
  VMString out;
  if (!connect) return out;
  const char* p = connect;
  while (*p) {
    // One attribute: its key up to '=', then its value, braced or up to the next ';'.
    const char* keyStart = p;
    while (*p && *p != '=' && *p != ';') ++p;
    std::string key(keyStart, static_cast<size_t>(p - keyStart));
    out.Append(keyStart, static_cast<int>(p - keyStart));
    if (*p != '=') {
      if (*p == ';') out += *p++;
      continue;
    }
    out += *p++;  // '='
    const char* valueStart = p;
    if (*p == '{') {
      ++p;
      while (*p) {
        if (*p == '}') {
          if (p[1] == '}') {
            // A doubled brace belongs to the value, so {a}};b} is skipped as one value although it
            // holds a ';'.
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        ++p;
      }
    }
    while (*p && *p != ';') ++p;
    // Blanks around the key are dropped for the comparison only; out already holds the key as
    // written.
    size_t keyBegin = key.find_first_not_of(" \t");
    std::string trimmed = keyBegin == std::string::npos ? std::string() : key.substr(keyBegin);
    while (!trimmed.empty() && IsBlank(trimmed.back())) trimmed.pop_back();
    if (strcasecmp(trimmed.c_str(), "PWD") == 0 || strcasecmp(trimmed.c_str(), "PASSWORD") == 0)
      out += "****";
    else
      out.Append(valueStart, static_cast<int>(p - valueStart));
    if (*p == ';') out += *p++;
  }
  return out;
}
