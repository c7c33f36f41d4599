#pragma once
// A data source over a growing in-memory text: for messages encoded or read whole before they
// are written or sent. Clone copies the bytes.
#include <string>

#include "net/socket/VMSocketDataSource.h"

class VMSocketStringSource : public VMSocketDataSource {
 public:
  VMSocketStringSource() = default;
  explicit VMSocketStringSource(std::string bytes) : m_sBytes(std::move(bytes)) {}

  std::unique_ptr<VMSocketDataSource> Clone() const override;
  int Open(int mode) override;
  int Close() override;
  int ReadLine(char* buffer, int size) override;
  int WriteLine(const char* text) override;
  int Read(void* buffer, int size) override;
  int Write(const void* data, int length) override;
  int64_t Seek(int64_t offset, int origin) override;

  const std::string& Bytes() const { return m_sBytes; }

 private:
  std::string m_sBytes;
  size_t m_uPosition = 0;
};
