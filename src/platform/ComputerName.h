#pragma once
// The name of this computer, and whether a name given by a caller means this computer.
#include <string>
#include <string_view>

namespace hx {

// The host name up to its first dot (empty when the system gives none).
std::string LocalComputerName();

// True for an empty name, ".", "localhost" and this computer's short or full host name,
// compared without regard to case; leading separators ("\\\\host") are ignored.
bool IsLocalComputerName(std::string_view name);

}  // namespace hx
