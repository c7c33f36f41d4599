// Fuzzes the item-list regular-expression engine: the input up to its first line feed is
// the pattern (zero bytes included), the rest the subject. Compiled patterns are matched,
// copied and matched again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/regex/VMRegExWrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const char* split = static_cast<const char*>(memchr(text, '\n', size));
  size_t patternLength = split ? static_cast<size_t>(split - text) : size;
  VMString pattern;
  pattern.Append(text, static_cast<int>(patternLength));
  VMString subject;
  if (split) subject.Append(split + 1, static_cast<int>(size - patternLength - 1));

  VMRegExWrapper re;
  int position = 0;
  if (!re.SetPattern(pattern, &position)) {
    if (re.GetItemCount() != 0 || position < 0 || position > pattern.GetLength()) abort();
    return 0;
  }
  int count = re.Match(subject);
  if (count > 0 && count != re.GetMatchListSize()) abort();
  for (int i = 0; i < re.GetMatchListSize(); ++i) {
    const RegExMatch* m = re.GetMatch(i);
    if (m->start < 0 || m->start + m->length > subject.GetLength()) abort();
  }
  VMRegExCore copy(re);
  if (copy.Match(subject) != count) abort();
  return 0;
}
