/*
 * Splits a card reader's text or a stored record into the fields of a CSwipeFields, and joins them
 * back into a record. ParseSwipe handles track 1 before track 2, so a number from track 2 replaces
 * that of track 1. The fields are set through Replace, which overwrites the old bytes first, and
 * the named working copies are zeroed before they go out of scope.
 */
#include "formctl/SwipeData.h"

#include <algorithm>

namespace {

// text[from, up to and including the first stop at or after from), or to the end.
std::string UpToAndIncluding(const std::string& text, size_t from, char stop) {
  // substr throws when from is beyond the end; this also covers a delimiter that is the text's
  // last character.
  if (from >= text.size()) return std::string();
  size_t at = text.find(stop, from);
  return text.substr(from, at == std::string::npos ? std::string::npos : at + 1 - from);
}

// text[from, before the first stop at or after from), or to the end.
std::string UpToBefore(const std::string& text, size_t from, char stop) {
  if (from >= text.size()) return std::string();
  size_t at = text.find(stop, from);
  return text.substr(from, at == std::string::npos ? std::string::npos : at - from);
}

std::string Piece(const std::string& text, size_t from, size_t count) {
  return from < text.size() ? text.substr(from, count) : std::string();
}

}  // namespace

// The value must not be the field itself, since its bytes are zeroed before they are copied.
void CSwipeFields::Replace(std::string& field, const std::string& value) {
  std::fill(field.begin(), field.end(), '\0');
  field.assign(value);
}

void CSwipeFields::Clear() {
  for (std::string* field : {&m_strExpiry, &m_strNumber, &m_strTrack2, &m_strTrack1}) {
    // The bytes are zeroed before clear(), which only sets the length to 0 and would leave them in
    // the buffer.
    std::fill(field->begin(), field->end(), '\0');
    field->clear();
  }
}

bool ParseSwipe(const std::string& text, CSwipeFields& fields) {
  const bool track1 = text.size() >= 2 && text[0] == '%' && (text[1] == 'B' || text[1] == 'b');
  const size_t semicolon = text.find(';');
  if (!track1 && semicolon == std::string::npos) return false;
  if (track1) {
    // "na" marks a track the swipe did not have, so a value from an earlier swipe does not remain
    // there.
    if (text.find(';', 1) == std::string::npos) CSwipeFields::Replace(fields.m_strTrack2, "na");
    std::string t1 = UpToAndIncluding(text, 1, '?');
    CSwipeFields::Replace(fields.m_strTrack1, t1);
    // For "%B123^NAME^2512?" t1 is "B123^NAME^2512?"; starting at 1 skips the "B" and gives "123".
    std::string number = UpToBefore(t1, 1, '^');
    CSwipeFields::Replace(fields.m_strNumber, number);
    std::fill(t1.begin(), t1.end(), '\0');
    std::fill(number.begin(), number.end(), '\0');
  }
  if (semicolon == std::string::npos) return true;
  if (semicolon == 0) CSwipeFields::Replace(fields.m_strTrack1, "na");
  std::string t2 = UpToAndIncluding(text, semicolon + 1, '?');
  CSwipeFields::Replace(fields.m_strTrack2, t2);
  std::string number = UpToBefore(t2, 0, '=');
  CSwipeFields::Replace(fields.m_strNumber, number);
  // Turns YYMM into MMYY: after "=2512", the two characters at eq + 3 give "12" and those at eq +
  // 1 give "25", so "1225". Without "=" the expiry keeps its value.
  if (size_t eq = t2.find('='); eq != std::string::npos)
    CSwipeFields::Replace(fields.m_strExpiry, Piece(t2, eq + 3, 2) + Piece(t2, eq + 1, 2));
  std::fill(t2.begin(), t2.end(), '\0');
  std::fill(number.begin(), number.end(), '\0');
  return true;
}

void ReadSwipeRecord(const std::string& record, CSwipeFields& fields) {
  const struct {
    const char* key;
    std::string* field;
  } keys[] = {{"CARDNUMBER:", &fields.m_strNumber},
              {"DATE:", &fields.m_strExpiry},
              {"TRACK1:", &fields.m_strTrack1},
              {"TRACK2:", &fields.m_strTrack2}};
  for (const auto& k : keys) {
    // Each key is searched for from the record's start, which is why their order does not matter;
    // the first occurrence counts.
    size_t at = record.find(k.key);
    std::string value =
        at == std::string::npos ? std::string() : UpToBefore(record, at + std::char_traits<char>::length(k.key), ';');
    CSwipeFields::Replace(*k.field, value);
    std::fill(value.begin(), value.end(), '\0');
  }
}

// ReadSwipeRecord gets the same fields back as long as no value contains a ";", which would end it
// early.
std::string SwipeRecordOf(const CSwipeFields& fields) {
  return "CARDNUMBER:" + fields.m_strNumber + ";DATE:" + fields.m_strExpiry + ";TRACK1:" + fields.m_strTrack1 +
         ";TRACK2:" + fields.m_strTrack2 + ";";
}
