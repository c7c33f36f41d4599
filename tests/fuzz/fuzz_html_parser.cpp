// Fuzzes the HTML parser: the input (up to its first zero byte) is parsed, the tree is
// walked through the element interface, written as HTML and the written file parsed again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "net/markup/VMHtmlParser.h"

namespace {

void Quiet(int, const char*, int, int, void*) {}

std::string TempPath() {
  std::string pattern = "/tmp/hx-fuzz-html-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd >= 0) close(fd);
  return pattern;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = TempPath();
  std::string text(reinterpret_cast<const char*>(data), size);
  VMHtmlParser parser;
  parser.SetErrorHandler(&Quiet, nullptr);
  parser.ParseBuffer(text.c_str());
  parser.GetRoot().FindElement("html\\body\\p", 0);
  if (parser.GetRoot().GetChildCount() > 0 && parser.SaveFile(path.c_str())) {
    VMHtmlParser again;
    again.SetErrorHandler(&Quiet, nullptr);
    again.ParseFile(path.c_str());
  }
  // A second document through the same parser starts from a clean state.
  parser.ParseBuffer("<p>x<b>y</b></p>");
  return 0;
}
