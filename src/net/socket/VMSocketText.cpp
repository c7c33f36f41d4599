/*
 * Splits and trims C strings in place or into caller buffers. GetToken relies on FindField to
 * locate a field without copying, and GetTokenNumber parses what GetToken copied. CountTokens does
 * its own scan and knows no quotes, so its count can exceed the fields GetToken finds with a quote
 * character.
 */
#include "net/socket/VMSocketText.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsDelimiter(char c, const char* delimiters) {
  // strchr also finds the terminator of the delimiter list, so '\0' is ruled out first; otherwise
  // the scans would run past the end of the text.
  return c != '\0' && delimiters != nullptr && std::strchr(delimiters, c) != nullptr;
}

// Finds field number index; start and length receive its place. False when there is none.
bool FindField(const char* text, const char* delimiters, int index, char quote, const char** start,
               size_t* length) {
  if (text == nullptr || index < 0) return false;
  const char* p = text;
  for (int field = 0;; ++field) {
    while (IsDelimiter(*p, delimiters)) ++p;
    if (*p == '\0') return false;
    const char* begin = p;
    bool quoted = false;
    while (*p != '\0') {
      // With blank as delimiter and '"' as quote, field 1 of a "b c" d is "b c" with its quotes.
      // An unclosed quote runs to the end of the text.
      if (quote != '\0' && *p == quote) {
        quoted = !quoted;
      } else if (!quoted && IsDelimiter(*p, delimiters)) {
        break;
      }
      ++p;
    }
    if (field == index) {
      *start = begin;
      *length = static_cast<size_t>(p - begin);
      return true;
    }
  }
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

void StripLineEnd(char* text) {
  if (text == nullptr) return;
  size_t n = std::strlen(text);
  // The length is measured once, so "OK\r\n" loses both characters, and a lone "\n" skips the
  // second test.
  if (n >= 1 && IsLineBreak(text[n - 1])) text[n - 1] = '\0';
  if (n >= 2 && IsLineBreak(text[n - 2])) text[n - 2] = '\0';
}

int EndsWithLineBreak(const char* text) {
  if (text == nullptr || *text == '\0') return 0;
  return IsLineBreak(text[std::strlen(text) - 1]) ? 1 : 0;
}

int GetToken(const char* text, const char* delimiters, int index, char* field, int size, char quote) {
  if (field == nullptr || size <= 0) return 0;
  field[0] = '\0';
  const char* start = nullptr;
  size_t length = 0;
  // Strictly shorter, because the terminator needs the last place; a field that does not fit is
  // dropped, not cut.
  if (FindField(text, delimiters, index, quote, &start, &length) && length < static_cast<size_t>(size)) {
    std::memcpy(field, start, length);
    field[length] = '\0';
  }
  return 0;
}

long GetTokenNumber(const char* text, const char* delimiters, int index, long* value) {
  char field[60];
  GetToken(text, delimiters, index, field, sizeof field);
  // Parsing stops at the first character that is no digit, so "12kB" gives 12.
  long number = field[0] != '\0' ? std::strtol(field, nullptr, 10) : 0;
  if (value != nullptr) *value = number;
  return number;
}

int CountTokens(const char* text, const char* delimiters) {
  if (text == nullptr) return 0;
  int count = 0;
  bool inField = false;
  for (const char* p = text; *p != '\0'; ++p) {
    bool delimiter = IsDelimiter(*p, delimiters);
    // Only the step from delimiter to field counts, so ",a,,b" gives 2.
    if (!delimiter && !inField) ++count;
    inField = !delimiter;
  }
  return count;
}

void TrimSpaces(char* text) {
  if (text == nullptr) return;
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
  size_t lead = 0;
  while (lead < n && text[lead] == ' ') ++lead;
  // The extra byte carries the terminator along: "  ab " has n = 4 after the first loop and lead =
  // 2, so 3 bytes move.
  if (lead > 0) std::memmove(text, text + lead, n - lead + 1);
}
