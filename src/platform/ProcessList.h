#pragma once
// The processes running on this computer, read from /proc.
#include <sys/types.h>

#include <string>
#include <vector>

namespace hx {

struct ProcessEntry {
  pid_t pid;
  std::string name;
};

// A process's name: the file name of its program (/proc/PID/exe), else of its first
// argument, else its command name; empty when the process is gone.
std::string ProcessNameOf(pid_t pid);

// Every process that can be seen, in the order of /proc. False when /proc cannot be read.
bool ListLocalProcesses(std::vector<ProcessEntry>* out);

}  // namespace hx
