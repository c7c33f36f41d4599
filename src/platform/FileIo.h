#pragma once
// Whole reads and writes on descriptors: short transfers and interrupted calls go on.
#include <cstddef>
#include <string>

namespace hx {

// Writes size bytes. False when a write fails or writes nothing (errno tells why after a
// failure).
bool WriteAll(int fd, const void* data, size_t size);

// Appends what is left to read to out, up to the end of the file. False when a read fails
// (out then holds what came before).
bool ReadToEnd(int fd, std::string* out);

}  // namespace hx
