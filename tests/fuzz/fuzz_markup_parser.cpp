// Fuzzes the markup parser: the input (up to its first zero byte) is parsed; a document
// that parses is saved, and the saved file must parse again. The first save may still join
// texts that the input kept apart (around a stray end tag); from the second save on the
// written bytes must stay the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "net/markup/VMParser.h"

namespace {

void Quiet(int, const char*, int, int, void*) {}

std::string TempPath(const char* tag) {
  std::string pattern = std::string("/tmp/hx-fuzz-") + tag + "-XXXXXX";
  int fd = mkstemp(pattern.data());
  if (fd >= 0) close(fd);
  return pattern;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string first = TempPath("markup-a");
  static const std::string second = TempPath("markup-b");
  std::string text(reinterpret_cast<const char*>(data), size);
  VMParser parser;
  parser.SetErrorHandler(&Quiet, nullptr);
  if (!parser.ParseBuffer(text.c_str()) || !parser.SaveFile(first.c_str())) return 0;
  std::string previous;
  for (int round = 0; round < 2; ++round) {
    VMParser again;
    again.SetErrorHandler(&Quiet, nullptr);
    const std::string& from = round == 0 ? first : second;
    const std::string& to = round == 0 ? second : first;
    if (!again.ParseFile(from.c_str())) abort();  // what the writer writes must read back
    if (!again.SaveFile(to.c_str())) abort();
    if (round == 1 && Read(to) != previous) abort();
    previous = Read(to);
  }
  return 0;
}
