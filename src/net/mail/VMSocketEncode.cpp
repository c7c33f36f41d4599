/*
 * Gives the message encoders their shared tools for reading a whole source, filling a sink,
 * checking names and evening out line ends. ReadAll opens and closes its source itself, while a
 * sink opened by OpenSink stays open for WriteAll and is closed by the caller. The functions keep
 * no state between calls.
 */
#include "net/mail/VMSocketEncode.h"

#include <cstring>

#include "net/socket/VMSocketDataSource.h"

VMSocketEncode::~VMSocketEncode() = default;

bool VMSocketEncode::ReadAll(VMSocketDataSource* source, std::string* bytes) {
  bytes->clear();
  if (source == nullptr || source->Open(VMSocketDataSource::kModeRead) != 0) return false;
  char block[4096];
  for (;;) {
    int n = source->Read(block, sizeof block);
    if (n <= 0) break;
    bytes->append(block, static_cast<size_t>(n));
  }
  source->Close();
  return true;
}

bool VMSocketEncode::OpenSink(VMSocketDataSource* sink, bool append) {
  return sink != nullptr &&
         sink->Open(append ? VMSocketDataSource::kModeAppend : VMSocketDataSource::kModeCreate) == 0;
}

bool VMSocketEncode::WriteAll(VMSocketDataSource* sink, const char* data, size_t length) {
  size_t done = 0;
  while (done < length) {
    // Pieces of at most 1 MiB keep the count within the int that Write takes, so 2.5 MiB goes out
    // in three writes.
    int piece = static_cast<int>(std::min<size_t>(length - done, 1 << 20));
    if (sink->Write(data + done, piece) != piece) return false;
    done += static_cast<size_t>(piece);
  }
  return true;
}

bool VMSocketEncode::HasControlCharacter(const char* name) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); p != nullptr && *p != 0; ++p) {
    if (*p < 0x20 || *p == 0x7F) return true;
  }
  return false;
}

std::string VMSocketEncode::BaseName(const char* path) {
  if (path == nullptr) return std::string();
  const char* slash = std::strrchr(path, '/');
  const char* backslash = std::strrchr(path, '\\');
  const char* last = slash > backslash ? slash : backslash;
  return last != nullptr ? last + 1 : path;
}

namespace hx::mail {
std::string WithCrLf(std::string bytes) {
  size_t lf = bytes.find('\n');
  // The first line feed decides for the whole text: "a\nb\r\n" becomes "a\r\nb\r\n", its second
  // line end left alone.
  if (lf == std::string::npos || (lf > 0 && bytes[lf - 1] == '\r')) return bytes;
  std::string converted;
  converted.reserve(bytes.size() + bytes.size() / 16);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) converted += '\r';
    converted += bytes[i];
  }
  return converted;
}
}  // namespace hx::mail
