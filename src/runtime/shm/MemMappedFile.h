#pragma once
// Shared memory between processes: a named mapping of the page file guarded by two named
// semaphores (N + "SemForRead", N + "SemForWrite", each 1 of at most 2), and a chain of
// typed blocks laid into it.
//
// Chain layout (little-endian, from the start of the mapping): a 20-byte header
//   0 complete flag (1 byte), 1 block id (signed byte; 0 marks the free header that ends
//   the chain), 2..3 reserved, 4 element size, 8 element count, 12 tag, 16..19 reserved,
// followed by size x count bytes of elements; the next header follows them.
//
// Every block operation takes both guards without waiting, so a second user fails at once
// (-2) instead of blocking; guard acquires nest within one object and only the outermost
// release gives the semaphores back. Walks never step outside the mapping, whatever another
// process wrote into it; allocations and appends that would not fit together with the next
// header are refused (-1). Mappings and semaphores are owner-only (this user's namespace).
//
// Names are 1 to 20 characters; a bad name or a zero size leaves the object unusable with
// the last error 87. One object is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Waitable.h"

class VMMemMappedFile {
 public:
  static constexpr size_t kMaxName = 20;

  VMMemMappedFile(const char* name, bool create, uint32_t size);
  virtual ~VMMemMappedFile();
  VMMemMappedFile(const VMMemMappedFile&) = delete;
  VMMemMappedFile& operator=(const VMMemMappedFile&) = delete;

  virtual int32_t OnOpenedView(void* view, uint32_t userValue) = 0;
  virtual int32_t OnCreatedView(void* view, uint32_t userValue, uint32_t bytes) = 0;

  bool Create();
  bool OpenMapping();
  void* MapView(uint32_t offset, uint32_t length);
  bool AcquireGuards();
  void ReleaseGuards();
  int32_t GuardedOpenedAccess(uint32_t userValue, uint32_t length, uint32_t offset);
  int32_t GuardedCreatedAccess(uint32_t userValue, uint32_t length, uint32_t offset);
  void GetErrorText(char* buffer, size_t size) const;

  bool CreatedNew() const { return m_bCreatedNew; }
  uint32_t GetLastError() const { return m_dwLastError; }
  uint32_t GetSize() const { return m_dwSizeLow; }
  bool HoldsGuards() const { return (m_dwFlags & 1) != 0; }

 protected:
  // A view of the opened (or created) mapping, clamped to the size.
  void* MapOf(hx::Handle mapping, uint32_t offset, uint32_t length);

  hx::Handle m_hCreatedMapping = 0;
  hx::Handle m_hOpenedMapping = 0;
  bool m_bCreatedNew = false;
  uint32_t m_dwLastError = 0;
  std::string m_sName;
  std::string m_sReadSemName;
  std::string m_sWriteSemName;
  uint32_t m_dwSizeHigh = 0;
  uint32_t m_dwSizeLow = 0;
  void* m_pView = nullptr;
  hx::Handle m_hWriteSem = 0;
  hx::Handle m_hReadSem = 0;
  uint32_t m_dwFlags = 0;
  int m_iGuardDepth = 0;
};

class VMDataTransferBlock : public VMMemMappedFile {
 public:
  static constexpr uint32_t kHeaderSize = 20;

  VMDataTransferBlock(const char* name, uint32_t size);
  ~VMDataTransferBlock() override;

  int32_t OnOpenedView(void*, uint32_t) override { return 0; }
  int32_t OnCreatedView(void*, uint32_t, uint32_t) override { return 0; }

  int32_t Reset();
  int32_t InitBlock(int8_t id, uint32_t elementSize, uint32_t count, uint32_t tag);
  uint8_t* FindFirstBlock(int8_t id);
  uint8_t* NextBlock(int8_t id);
  int32_t AllocBlock(int8_t id, uint32_t elementSize, uint32_t count, uint32_t tag);
  int32_t AppendElements(int8_t id, const void* source, uint32_t count);
  uint8_t* ElementAddress(int8_t id, uint32_t index);
  uint8_t* GetElement(int8_t id, uint32_t index) { return ElementAddress(id, index); }

  uint8_t* GetBase() const { return m_pBase; }

 private:
  // The header after the one at header, or null when it would not lie inside the mapping.
  uint8_t* Following(uint8_t* header) const;
  bool Inside(const uint8_t* header) const;
  static void ClearHeader(uint8_t* header);

  uint8_t* m_pBase = nullptr;
  uint8_t* m_pCurrent = nullptr;
  int32_t m_iLastResult = 0;
};
