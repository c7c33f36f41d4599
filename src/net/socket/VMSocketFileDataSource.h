#pragma once
// A data source over a file on disk, with a read-ahead buffer for line reads.
#include <memory>

#include "engine/VMString.h"
#include "net/socket/VMSocketDataSource.h"
#include "net/socket/VMSocketFile.h"

class VMSocketFileDataSource : public VMSocketDataSource {
 public:
  // The path is copied (it may be null: such a source never opens). bufferSize is the size of
  // the line buffer; the socket and protocol classes use 4096.
  explicit VMSocketFileDataSource(const char* path, int bufferSize = 4096);
  ~VMSocketFileDataSource() override;

  std::unique_ptr<VMSocketDataSource> Clone() const override;
  int Open(int mode) override;
  int Close() override;
  int ReadLine(char* buffer, int size) override;
  int WriteLine(const char* text) override;
  int Read(void* buffer, int size) override;
  int Write(const void* data, int length) override;
  int64_t Seek(int64_t offset, int origin) override;

  const char* GetPath() const { return m_sPath.GetText(); }

 private:
  // Moves the file back over the bytes read ahead and not handed out, so that block reads,
  // writes and relative seeks continue from what the caller has seen.
  void DropReadAhead();

  VMSocketFile m_oFile;
  std::unique_ptr<char[]> m_pLineBuffer;
  int m_iBufferSize;
  int m_iBuffered;
  VMString m_sPath;
};
