#pragma once
// A data source over a memory buffer. Every write leaves a zero byte after the data, so the
// buffer must hold capacity + 1 bytes. The source keeps the length of its data across Close and
// Open, so binary data with zero bytes survives a reopen.
#include "engine/VMString.h"
#include "net/socket/VMSocketDataSource.h"

class VMSocketBufferDataSource : public VMSocketDataSource {
 public:
  // A null buffer makes the source allocate and own capacity + 1 bytes holding an empty text;
  // a given buffer is used in place and never freed, its data being the text it holds until
  // the source writes into it.
  VMSocketBufferDataSource(char* buffer, int capacity, const char* name = nullptr);
  VMSocketBufferDataSource(const VMSocketBufferDataSource&) = delete;
  VMSocketBufferDataSource& operator=(const VMSocketBufferDataSource&) = delete;
  ~VMSocketBufferDataSource() override;

  std::unique_ptr<VMSocketDataSource> Clone() const override;
  int Open(int mode) override;
  int Close() override;
  int ReadLine(char* buffer, int size) override;
  int WriteLine(const char* text) override;
  int Read(void* buffer, int size) override;
  int Write(const void* data, int length) override;
  int64_t Seek(int64_t offset, int origin) override;

  const char* GetData() const { return m_pData; }
  int GetCapacity() const { return m_iCapacity; }
  int GetLength() const { return m_iLength; }
  const char* GetName() const { return m_sName.GetText(); }

 private:
  int TextLength() const;

  char* m_pData;
  int m_iCapacity;
  int m_iLength;
  int m_iPosition;
  bool m_bOwnsData;
  bool m_bLengthKnown;  // the length comes from the source's own writes, not from the text
  VMString m_sName;
};
