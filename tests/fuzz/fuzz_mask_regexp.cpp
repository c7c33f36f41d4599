// Fuzzes the masked edit's regular-expression class: the input holds the pattern, the
// subject and a substitution template separated by zero bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "net/regex/CMaskRegExp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> texts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && texts.size() < 3) texts.emplace_back();
    else texts.back() += static_cast<char>(data[i]);
  }
  texts.resize(3);
  CMaskRegExp re;
  if (!re.Compile(texts[0].c_str())) return 0;
  int offset = re.Find(texts[1].c_str());
  if (offset < 0) return 0;
  if (static_cast<size_t>(offset) > texts[1].size()) abort();
  if (strncmp(re.GetFoundText(), texts[1].c_str() + offset, strlen(re.GetFoundText())) != 0) abort();
  std::unique_ptr<char[]> result = re.Substitute(texts[2].c_str());
  if (!result) abort();
  FastString part;
  for (int n = 0; n <= 10; ++n) re.GetSubstitutedPart(n, part);
  // Compiling again (and failing) leaves the object safe to use.
  re.Compile("(");
  if (re.Find(texts[1].c_str()) != -1) abort();
  return 0;
}
