// Fuzzes the two readers of card data: the card reader's text (tracks 1 and 2) and the
// record text, each followed by writing the record out and reading it back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "formctl/SwipeData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CSwipeFields fields;
  ParseSwipe(text, fields);
  const std::string record = SwipeRecordOf(fields);
  CSwipeFields again;
  ReadSwipeRecord(record, again);
  ReadSwipeRecord(text, fields);
  ParseSwipe(SwipeRecordOf(fields), again);
  return 0;
}
