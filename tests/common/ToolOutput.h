#pragma once
// Runs a command line of the tests' outside tools (pdfinfo, pdftotext, pdftoppm) and gives
// its standard output; its error output is dropped.
#include <cstdio>
#include <string>

namespace hxtest {

inline std::string ToolOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

}  // namespace hxtest
