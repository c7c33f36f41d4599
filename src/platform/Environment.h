#pragma once
// The process environment under one process-wide lock. The C library's setenv beside a
// getenv on another thread is undefined behaviour, so every reader and writer of this
// system goes through these calls, and children get a copy taken under the same lock.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hx {

// The value of a variable; false when it is not set (an empty value is a value).
bool GetEnvironmentValue(std::string_view name, std::string* value);

// Sets a variable (value null: removes it; removing one that is not set succeeds).
// ERROR_INVALID_PARAMETER for an empty name or one holding '='.
uint32_t SetEnvironmentValue(std::string_view name, const char* value);

// Every entry, "NAME=value", in the order the process holds them.
std::vector<std::string> EnvironmentSnapshot();

}  // namespace hx
