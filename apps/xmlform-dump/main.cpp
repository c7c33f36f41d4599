// xmlform-dump FILE: reads an XML form document as the forms runtime does, without a
// display, and prints its model (pages, controls, tab order, data types, validations,
// actions and scripts). Scripts are collected but not compiled. Exit 1 when the file
// cannot be read, 2 on usage.
#include <cstdio>
#include <memory>
#include <string>

#include "forms/model/XMLFormParser.h"
#include "platform/FileIo.h"

#include <fcntl.h>
#include <unistd.h>

namespace {
// An engine that compiles nothing: the dump shows what would be compiled.
class CNoEngine : public IFormScriptEngine {
 public:
  bool CompileText(const std::string&) override { return true; }
};
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: xmlform-dump FILE\n");
    return 2;
  }
  int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  std::string text;
  if (fd < 0 || !hx::ReadToEnd(fd, &text)) {
    std::perror(argv[1]);
    if (fd >= 0) ::close(fd);
    return 1;
  }
  ::close(fd);
  CXMLFormParser parser([] { return std::make_shared<CNoEngine>(); });
  std::fputs(hx::DumpFormModel(*parser.Parse(text)).c_str(), stdout);
  return 0;
}
