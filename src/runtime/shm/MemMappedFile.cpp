/*
 * Shares named memory between processes and keeps a chain of blocks in it. VMMemMappedFile creates
 * or opens the mapping and guards it with two named semaphores; VMDataTransferBlock maps it and
 * walks the blocks from the start, each header being followed by its elements and then by the next
 * header, until an id of 0 ends the chain. The walk moves m_pCurrent, a cursor its methods share,
 * so a lookup also changes where NextBlock continues and InitBlock writes. AllocBlock and
 * AppendElements hold the guards while they walk and write.
 */
#include "runtime/shm/MemMappedFile.h"

#include <algorithm>
#include <cstring>

#include "platform/Win32Error.h"

namespace {

// Reads byte by byte, lowest first, so neither alignment nor the machine's byte order matters: 10
// 27 00 00 in hex is 10000.
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A header holds a flag in byte 0, the signed id in byte 1, then the element size at 4, the
// element count at 8 and a tag at 12.
int8_t IdOf(const uint8_t* header) { return static_cast<int8_t>(header[1]); }
// Widened before multiplying, because the product of two 32-bit values can exceed 32 bits.
uint64_t BlockBytes(const uint8_t* header) { return static_cast<uint64_t>(Get32(header + 4)) * Get32(header + 8); }

}  // namespace

VMMemMappedFile::VMMemMappedFile(const char* name, bool create, uint32_t size) {
  size_t length = name ? std::strlen(name) : 0;
  // Returning here leaves m_sName empty, which the other methods take as the sign of an unusable
  // object.
  if (length == 0 || length > kMaxName || size == 0) {
    m_dwLastError = hx::ERROR_INVALID_PARAMETER;
    return;
  }
  m_sName = name;
  m_sReadSemName = m_sName + "SemForRead";
  m_sWriteSemName = m_sName + "SemForWrite";
  m_dwSizeLow = size;
  if (create) Create();
  else OpenMapping();
}

VMMemMappedFile::~VMMemMappedFile() {
  for (hx::Handle h : {m_hCreatedMapping, m_hOpenedMapping, m_hReadSem, m_hWriteSem})
    if (h) hx::CloseHandle(h);
}

bool VMMemMappedFile::Create() {
  m_dwLastError = 0;
  if (m_sName.empty()) {
    m_dwLastError = hx::ERROR_INVALID_PARAMETER;
    return false;
  }
  m_hCreatedMapping = hx::CreateFileMapping(m_dwSizeLow, m_sName.c_str());
  if (!m_hCreatedMapping) {
    m_dwLastError = hx::GetLastError();
    m_bCreatedNew = false;
    return m_dwLastError == 0;
  }
  // An existing mapping still yields a usable handle, so this counts as success; m_bCreatedNew
  // stays false to keep the derived class from resetting contents that others have stored.
  if (hx::GetLastError() == hx::ERROR_ALREADY_EXISTS) {
    m_dwLastError = 0;
    m_bCreatedNew = false;
  } else {
    m_bCreatedNew = true;
  }
  for (auto [handle, name] : {std::pair{&m_hReadSem, &m_sReadSemName}, std::pair{&m_hWriteSem, &m_sWriteSemName}}) {
    *handle = hx::CreateSemaphore(1, 2, name->c_str());
    uint32_t error = hx::GetLastError();
    m_dwLastError = *handle && error == hx::ERROR_ALREADY_EXISTS ? 0 : (*handle ? 0 : error);
  }
  return m_dwLastError == 0;
}

bool VMMemMappedFile::OpenMapping() {
  if (m_sName.empty()) {
    m_dwLastError = hx::ERROR_INVALID_PARAMETER;
    return false;
  }
  // Reopening drops the earlier handle first, so repeated calls do not pile up handles.
  if (m_hOpenedMapping) hx::CloseHandle(m_hOpenedMapping);
  m_hOpenedMapping = hx::OpenFileMapping(m_sName.c_str());
  if (!m_hOpenedMapping) {
    m_dwLastError = hx::GetLastError();
    return false;
  }
  return true;
}

void* VMMemMappedFile::MapOf(hx::Handle mapping, uint32_t offset, uint32_t length) {
  uint32_t at = std::min(offset, m_dwSizeLow);
  void* view = hx::MapViewOfFile(mapping, at, length);
  if (!view) m_dwLastError = hx::GetLastError();
  return view;
}

// The view belongs to the caller: neither a second call nor this class's destructor unmaps it. The
// handle stays open until the next open or the destructor.
void* VMMemMappedFile::MapView(uint32_t offset, uint32_t length) {
  if (!OpenMapping()) return nullptr;
  m_pView = MapOf(m_hOpenedMapping, offset, length);
  return m_pView;
}

bool VMMemMappedFile::AcquireGuards() {
  // Bit 0 of m_dwFlags marks the guards as held by this object. A nested call only raises the
  // depth; waiting again would fail on its own semaphores.
  if (m_dwFlags & 1) {
    ++m_iGuardDepth;
    return true;
  }
  if (m_sName.empty()) return false;
  if (!m_hReadSem) m_hReadSem = hx::OpenSemaphore(m_sReadSemName.c_str());
  if (!m_hWriteSem) m_hWriteSem = hx::OpenSemaphore(m_sWriteSemName.c_str());
  // A wait of 0 never blocks: guards that are busy make the call return false at once.
  uint32_t r = hx::WaitForSingleObject(m_hWriteSem, 0);
  if (r == hx::kWaitFailed) m_dwLastError = hx::GetLastError();
  if (r != hx::kWaitObject0 && r != hx::kWaitAbandoned0) return false;
  r = hx::WaitForSingleObject(m_hReadSem, 0);
  if (r != hx::kWaitObject0 && r != hx::kWaitAbandoned0) {
    if (r == hx::kWaitFailed) m_dwLastError = hx::GetLastError();
    // The write guard is given back when the read guard cannot be had, so a failed call leaves
    // neither taken.
    hx::ReleaseSemaphore(m_hWriteSem, 1, nullptr);
    return false;
  }
  m_dwFlags |= 1;
  m_iGuardDepth = 1;
  return true;
}

void VMMemMappedFile::ReleaseGuards() {
  if (!(m_dwFlags & 1)) return;
  // Only the outermost release frees the semaphores: after two acquires the first release lowers
  // the depth to 1 and stops here.
  if (--m_iGuardDepth > 0) return;
  hx::ReleaseSemaphore(m_hReadSem, 1, nullptr);
  hx::ReleaseSemaphore(m_hWriteSem, 1, nullptr);
  m_dwFlags &= ~1u;
}

int32_t VMMemMappedFile::GuardedOpenedAccess(uint32_t userValue, uint32_t length, uint32_t offset) {
  if (!OpenMapping() || !AcquireGuards()) return -1;
  void* view = MapOf(m_hOpenedMapping, offset, length);
  int32_t result = view ? OnOpenedView(view, userValue) : -1;
  // The view is valid only during the OnOpenedView call, which must not keep the pointer.
  if (view) hx::UnmapViewOfFile(view);
  hx::CloseHandle(m_hOpenedMapping);
  // Zeroed so that the destructor or the next OpenMapping does not close the same handle again.
  m_hOpenedMapping = 0;
  ReleaseGuards();
  return result;
}

// Works like the opened variant, but on the mapping this object created, whose handle stays open
// for later calls.
int32_t VMMemMappedFile::GuardedCreatedAccess(uint32_t userValue, uint32_t length, uint32_t offset) {
  if (!AcquireGuards()) return -1;
  void* view = m_hCreatedMapping ? MapOf(m_hCreatedMapping, offset, length) : nullptr;
  if (!m_hCreatedMapping) m_dwLastError = hx::ERROR_INVALID_HANDLE;
  int32_t result = view ? OnCreatedView(view, userValue, length) : -1;
  if (view) hx::UnmapViewOfFile(view);
  ReleaseGuards();
  return result;
}

void VMMemMappedFile::GetErrorText(char* buffer, size_t size) const {
  if (!buffer || size == 0) return;
  std::string text = m_dwLastError == 0 ? "No Error Text" : hx::FormatSystemMessage(m_dwLastError);
  // One byte is kept for the terminator, so a buffer of 5 receives "No E" when there is no error.
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// ---------------------------------------------------------------------------------------

VMDataTransferBlock::VMDataTransferBlock(const char* name, uint32_t size) : VMMemMappedFile(name, true, size) {
  if (m_sName.empty()) return;
  m_pBase = static_cast<uint8_t*>(MapView(0, 0));
  m_pCurrent = m_pBase;
  // Only a mapping made just now gets an empty first header; one that already existed keeps its
  // blocks.
  if (m_pBase && m_bCreatedNew && m_dwSizeLow >= kHeaderSize) InitBlock(0, 0, 0, 0);
  m_iLastResult = 0;
}

VMDataTransferBlock::~VMDataTransferBlock() {
  if (m_pBase) hx::UnmapViewOfFile(m_pBase);
}

bool VMDataTransferBlock::Inside(const uint8_t* header) const {
  return m_pBase && header >= m_pBase &&
         static_cast<uint64_t>(header - m_pBase) + kHeaderSize <= static_cast<uint64_t>(m_dwSizeLow);
}

// Steps over the header and its elements: 3 elements of 4 bytes put the next header kHeaderSize +
// 12 further on. Null means that no whole header fits there.
uint8_t* VMDataTransferBlock::Following(uint8_t* header) const {
  uint64_t next = static_cast<uint64_t>(header - m_pBase) + kHeaderSize + BlockBytes(header);
  if (next + kHeaderSize > m_dwSizeLow) return nullptr;
  return m_pBase + next;
}

void VMDataTransferBlock::ClearHeader(uint8_t* header) {
  header[0] = 0;
  header[1] = 0;
  Put32(header + 4, 0);
  Put32(header + 8, 0);
}

int32_t VMDataTransferBlock::Reset() {
  m_pCurrent = m_pBase;
  InitBlock(0, 0, 0, 0);
  return AllocBlock(0, 0, 0, 0);
}

// Writes at the cursor, so the caller must position it first. The flag becomes 1 only when id,
// element size and count are all nonzero.
int32_t VMDataTransferBlock::InitBlock(int8_t id, uint32_t elementSize, uint32_t count, uint32_t tag) {
  if (!m_pCurrent || !Inside(m_pCurrent)) return -3;
  m_pCurrent[0] = (id != 0 && elementSize != 0 && count != 0) ? 1 : 0;
  m_pCurrent[1] = static_cast<uint8_t>(id);
  Put32(m_pCurrent + 4, elementSize);
  Put32(m_pCurrent + 8, count);
  Put32(m_pCurrent + 12, tag);
  return 0;
}

// Returns the first block with this id, but also the end header with id 0 when none matches, so
// callers must check the id as well as null.
uint8_t* VMDataTransferBlock::FindFirstBlock(int8_t id) {
  m_pCurrent = Inside(m_pBase) ? m_pBase : nullptr;
  if (m_pCurrent && IdOf(m_pCurrent) != 0 && IdOf(m_pCurrent) != id) return NextBlock(id);
  return m_pCurrent;
}

uint8_t* VMDataTransferBlock::NextBlock(int8_t id) {
  // After the walk has run off the end, the next call starts again from the first block.
  if (!m_pCurrent) return FindFirstBlock(id);
  do {
    m_pCurrent = Following(m_pCurrent);
  } while (m_pCurrent && IdOf(m_pCurrent) != 0 && IdOf(m_pCurrent) != id);
  return m_pCurrent;
}

int32_t VMDataTransferBlock::AllocBlock(int8_t id, uint32_t elementSize, uint32_t count, uint32_t tag) {
  if (!AcquireGuards()) return -2;
  FindFirstBlock(id);
  while (m_pCurrent && IdOf(m_pCurrent) != 0) NextBlock(id);
  // Room is needed for two headers, the block's own and the end header behind it: 10 elements of 4
  // bytes take 40 bytes plus both.
  uint64_t need = 2ull * kHeaderSize + static_cast<uint64_t>(elementSize) * count;
  if (!m_pCurrent || static_cast<uint64_t>(m_pCurrent - m_pBase) + need > m_dwSizeLow) {
    ReleaseGuards();
    return -1;
  }
  // The flag stays 0 until AppendElements adds data.
  m_pCurrent[0] = 0;
  m_pCurrent[1] = static_cast<uint8_t>(id);
  Put32(m_pCurrent + 4, elementSize);
  Put32(m_pCurrent + 8, count);
  Put32(m_pCurrent + 12, tag);
  ClearHeader(m_pCurrent + kHeaderSize + static_cast<uint64_t>(elementSize) * count);
  ReleaseGuards();
  return 1;
}

int32_t VMDataTransferBlock::AppendElements(int8_t id, const void* source, uint32_t count) {
  if (!AcquireGuards()) return -2;
  uint8_t* block = FindFirstBlock(id);
  if (!block || IdOf(block) == 0) {
    ReleaseGuards();
    return -3;
  }
  // Appending to a block that others follow would overwrite them.
  uint8_t* after = Following(block);
  uint64_t end = static_cast<uint64_t>(block - m_pBase) + kHeaderSize + BlockBytes(block);
  uint64_t bytes = static_cast<uint64_t>(count) * Get32(block + 4);
  uint64_t newCount = static_cast<uint64_t>(Get32(block + 8)) + count;
  if (!after || IdOf(after) != 0 || end + bytes + kHeaderSize > m_dwSizeLow || newCount > 0xFFFFFFFFull) {
    ReleaseGuards();
    return -1;
  }
  // The new data overwrites the old end header. A first block with 3 elements of 4 bytes ends at
  // kHeaderSize + 12; 2 more add 8 bytes there, the count becomes 5, and a new end header is
  // written at kHeaderSize + 20.
  if (bytes) std::memcpy(m_pBase + end, source, static_cast<size_t>(bytes));
  Put32(block + 8, static_cast<uint32_t>(newCount));
  block[0] = 1;
  std::memset(m_pBase + end + bytes, 0, kHeaderSize);
  ReleaseGuards();
  return 0;
}

// The index runs on across blocks with the same id: with blocks of 3 and 5 elements, index 4 is
// element 1 of the second. The pointer leads into the mapped view and ends with this object.
uint8_t* VMDataTransferBlock::ElementAddress(int8_t id, uint32_t index) {
  uint64_t before = 0;
  for (uint8_t* block = FindFirstBlock(id); block && IdOf(block) != 0; block = NextBlock(id)) {
    uint64_t count = Get32(block + 8);
    if (index < before + count) return block + kHeaderSize + Get32(block + 4) * (index - before);
    before += count;
  }
  return nullptr;
}
