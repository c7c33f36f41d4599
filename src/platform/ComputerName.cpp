/*
 * Asks the system for the host name on each call and compares given names with it. Both the short
 * and the full form count as this computer, and nothing is cached.
 */
#include "platform/ComputerName.h"

#include <strings.h>
#include <unistd.h>

#include <climits>

namespace hx {
namespace {

std::string FullHostName() {
  char buffer[HOST_NAME_MAX + 2] = {};
  // The last byte of the zeroed buffer is held back, so the name stays terminated even if it is
  // cut.
  if (gethostname(buffer, sizeof buffer - 1) != 0) return std::string();
  return buffer;
}

bool SameName(std::string_view a, std::string_view b) {
  // The views need not be zero-ended; equal sizes bound the comparison.
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace

std::string LocalComputerName() {
  std::string name = FullHostName();
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

bool IsLocalComputerName(std::string_view name) {
  while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.remove_prefix(1);
  if (name.empty() || name == "." || SameName(name, "localhost")) return true;
  std::string full = FullHostName();
  if (full.empty()) return false;
  return SameName(name, full) || SameName(name, LocalComputerName());
}

}  // namespace hx
