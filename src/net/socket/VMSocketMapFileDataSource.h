#pragma once
// A data source over a memory-mapped file, by default a temporary file ("Map" prefix in the
// temporary folder) that is deleted with the source. The mapping grows as data is written;
// a closed mapped file holds exactly its data.
#include <cstdint>

#include "engine/VMString.h"
#include "net/socket/VMSocketDataSource.h"

class VMSocketMapFileDataSource : public VMSocketDataSource {
 public:
  // The initial size comes as two 32-bit halves. With a path the file is that path and is kept;
  // with a null path a temporary file is created now and deleted on destruction.
  VMSocketMapFileDataSource(uint32_t sizeHigh, uint32_t sizeLow, const char* name, const char* path);
  VMSocketMapFileDataSource(const VMSocketMapFileDataSource&) = delete;
  VMSocketMapFileDataSource& operator=(const VMSocketMapFileDataSource&) = delete;
  ~VMSocketMapFileDataSource() override;

  std::unique_ptr<VMSocketDataSource> Clone() const override;
  int Open(int mode) override;
  int Close() override;
  int ReadLine(char* buffer, int size) override;
  int WriteLine(const char* text) override;
  int Read(void* buffer, int size) override;
  int Write(const void* data, int length) override;
  int64_t Seek(int64_t offset, int origin) override;

  const char* GetPath() const { return m_sPath.GetText(); }
  const char* GetName() const { return m_sName.GetText(); }
  uint64_t GetDataEnd() const { return m_uDataEnd; }
  bool IsMapped() const { return m_pView != nullptr; }

 private:
  // Remaps with room for at least count more bytes, keeping position and data end.
  bool Grow(int count);

  VMString m_sPath;
  VMString m_sName;
  int m_iFile;
  char* m_pView;
  uint64_t m_uMappingSize;
  uint64_t m_uPosition;
  uint64_t m_uDataEnd;
  uint64_t m_uGrowStep;
  int m_iOpenMode;
  bool m_bDeleteOnDestroy;
};
