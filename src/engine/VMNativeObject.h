#pragma once
// The common base of every native object a script value can hold (collections, files,
// database connections, exporters, ...). Reference-counted: each value cell that holds the
// object owns one reference. Close() ends the object's use at once (FreeObject does this);
// holders that remain see a closed object whose operations fail cleanly.
#include <atomic>
#include <cstdint>

class VMNativeObject {
 public:
  explicit VMNativeObject(int32_t typeCode) : m_iTypeCode(typeCode) {}
  VMNativeObject(const VMNativeObject&) = delete;
  VMNativeObject& operator=(const VMNativeObject&) = delete;
  virtual ~VMNativeObject() = default;

  int32_t GetTypeCode() const { return m_iTypeCode; }

  void AddRef() { m_iRefs.fetch_add(1, std::memory_order_relaxed); }
  // Drops one reference; the last one deletes the object.
  void Release() {
    if (m_iRefs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  int32_t GetRefCount() const { return m_iRefs.load(std::memory_order_relaxed); }

  // Releases what the object holds (files flushed and closed, connections closed). Called
  // once; afterwards IsClosed() is true. Derived classes override OnClose.
  void Close() {
    bool expected = false;
    if (m_bClosed.compare_exchange_strong(expected, true)) OnClose();
  }
  bool IsClosed() const { return m_bClosed.load(std::memory_order_acquire); }

 protected:
  virtual void OnClose() {}

 private:
  int32_t m_iTypeCode;
  std::atomic<int32_t> m_iRefs{1};
  std::atomic<bool> m_bClosed{false};
};
