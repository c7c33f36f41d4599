#pragma once
// Runs a python3 script (Debian's) over an input file and gives what it prints: the mail tests
// check our encoders against Python's email package and sharutils through it.
#include <cstdio>
#include <string>

#include "socket/TempDir.h"

namespace nettest {

// Runs the script with the path as its argument; what it prints.
inline std::string RunPythonOn(const std::string& script, const std::string& path, int* status = nullptr) {
  TempDir dir;
  WriteFile(dir.File("script.py"), script);
  std::string command = "/usr/bin/python3 " + dir.File("script.py") + " " + path + " 2>&1";
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char block[4096];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, pipe)) > 0) output.append(block, n);
  int rc = ::pclose(pipe);
  if (status != nullptr) *status = rc;
  return output;
}

// Runs the script over a file holding the input.
inline std::string RunPython(const std::string& script, const std::string& input, int* status = nullptr) {
  TempDir dir;
  WriteFile(dir.File("input"), input);
  return RunPythonOn(script, dir.File("input"), status);
}

}  // namespace nettest
