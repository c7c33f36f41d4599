#pragma once
// In-memory data sources for the mail tests.
#include <memory>
#include <string>

#include "net/socket/VMSocketBufferDataSource.h"

namespace nettest {

// A source that owns a copy of the bytes.
inline std::unique_ptr<VMSocketBufferDataSource> Source(const std::string& bytes) {
  auto source = std::make_unique<VMSocketBufferDataSource>(nullptr, static_cast<int>(bytes.size()));
  source->Open(VMSocketDataSource::kModeCreate);
  source->Write(bytes.data(), static_cast<int>(bytes.size()));
  source->Close();
  return source;
}

inline std::string Contents(const VMSocketBufferDataSource& sink) { return std::string(sink.GetData(), sink.GetLength()); }

}  // namespace nettest
