#pragma once
// The card data of the swipe edit, read from a card reader's text or from a record text,
// as pure functions (no Qt) so both readers are fuzzed and checked with tables.
//
// Card data is a secret: nothing here logs, and the fields are wiped (overwritten before
// they are replaced or freed) by the holder, CSwipeFields.
#include <string>

class CSwipeFields {
 public:
  CSwipeFields() = default;
  CSwipeFields(const CSwipeFields&) = delete;
  CSwipeFields& operator=(const CSwipeFields&) = delete;
  ~CSwipeFields() { Clear(); }

  std::string m_strExpiry;  // MMYY
  std::string m_strNumber;
  std::string m_strTrack2;  // without ";", with its "?", or "na"
  std::string m_strTrack1;  // without "%", with its "?", or "na"

  // Overwrites a field's bytes, then gives it the new value.
  static void Replace(std::string& field, const std::string& value);
  void Clear();
};

// The reader's text: track 1 ("%B...^NAME^YYMM...?") and/or track 2 (";NUMBER=YYMM...?").
// Sets the fields the tracks give (track 2's number wins) and answers true; a text with
// neither "%B" at its start nor a ";" changes nothing and answers false. Never reads past
// the text: a missing "?", "^" or "=" ends its field at the end.
bool ParseSwipe(const std::string& text, CSwipeFields& fields);

// "CARDNUMBER:...;DATE:...;TRACK1:...;TRACK2:...;" in any order; each value runs to the
// next ";" (or the end) and is kept whole; a missing key empties its field.
void ReadSwipeRecord(const std::string& record, CSwipeFields& fields);
// The record of the fields, in the order above.
std::string SwipeRecordOf(const CSwipeFields& fields);
