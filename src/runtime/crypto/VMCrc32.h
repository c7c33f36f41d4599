#pragma once
// CRC-32 of ISO 3309 / IEEE 802.3 (the checksum of zip and PNG: reflected, polynomial
// 0x04C11DB7, initial value 0xFFFFFFFF, final complement) over a buffer or a file.
//
// Given a live progress sink, the computation runs on a thread of its own: the sink gets
// the range 0 to 100, a position after each chunk (ending at 100) and, when the job is
// done, the completion with the checksum and whether the data could be read in full. The
// environment's sink posts the progress bar's messages (kCrc32SetPositionMessage, ...) to
// its window; tests use a callback. Without a sink the checksum is computed at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The window messages a progress-bar sink stands for.
constexpr int kCrc32SetRangeMessage = 1030;     // to the progress bar: wParam 0, lParam 100
constexpr int kCrc32SetPositionMessage = 1026;  // to the progress bar: wParam percentage
constexpr int kCrc32DoneMessage = 43985;        // to its parent: thread handle, checksum

class VMCrc32Thread;

// Where a background checksum reports. Called on the job's thread: an implementation that
// drives a window hands each call on to the window's thread without waiting for it.
class VMCrc32Progress {
 public:
  virtual ~VMCrc32Progress() = default;
  // Whether the progress window still exists; once it is gone nothing more is reported
  // (the computation goes on).
  virtual bool IsAlive() const = 0;
  virtual void SetRange(int low, int high) = 0;
  virtual void SetPosition(int percent) = 0;
  // The job is done: failed is true when the file could not be opened or a read failed,
  // so checksum is not the checksum of the whole file.
  virtual void OnComplete(VMCrc32Thread* thread, uint32_t checksum, bool failed) = 0;
};

// The thread of a background checksum. Like a thread handle, dropping it neither stops
// nor waits for the job: the job keeps what it needs and ends on its own.
class VMCrc32Thread {
 public:
  ~VMCrc32Thread();
  VMCrc32Thread(const VMCrc32Thread&) = delete;
  VMCrc32Thread& operator=(const VMCrc32Thread&) = delete;

  // Waits for the job; its checksum (the thread's exit code).
  uint32_t Wait();
  // After Wait: whether the job failed to read its data in full.
  bool Failed() const { return m_bFailed; }

 private:
  friend class VMCrc32;
  VMCrc32Thread() = default;

  std::mutex m_oMutex;
  std::thread m_oThread;
  uint32_t m_uResult = 0;
  bool m_bFailed = false;
};
using VMCrc32ThreadHandle = std::shared_ptr<VMCrc32Thread>;

// What a checksum call gives: the checksum when computed at once, or the thread of the
// background job (its checksum comes with the completion and from Wait).
struct VMCrc32Result {
  uint32_t uChecksum = 0;
  // The data could not be read in full (missing or unreadable file, failed read, thread
  // not started): uChecksum is then not a checksum of the data.
  bool bFailed = false;
  VMCrc32ThreadHandle hThread;
};

class VMCrc32 {
 public:
  static constexpr size_t kChunkSize = 102400;

  // Builds the table (once per process; every object shares it).
  VMCrc32();

  // The low `bits` bits of value in reverse order (0 when bits <= 0).
  static uint32_t Reflect(uint32_t value, int bits);
  // Runs the register over n bytes: crc = (crc >> 8) ^ table[(crc ^ byte) & 0xFF] per byte.
  static void Update(const void* data, size_t n, uint32_t& crc);
  // The 256 entries of the byte table.
  const uint32_t* GetTable() const;

  // Null data or n = 0 give 0. Without a live sink: the checksum at once. With one: a job
  // holding its own copy of the bytes runs on a new thread (the caller may change its
  // buffer at once).
  VMCrc32Result BufferChecksum(const void* data, size_t n, std::shared_ptr<VMCrc32Progress> progress = {}) const;
  // A path that does not name an existing regular file gives 0, failed, and no thread.
  // Otherwise the file is read in chunks of kChunkSize bytes, on the caller's thread
  // without a live sink, else on a new thread.
  VMCrc32Result FileChecksum(const char* path, std::shared_ptr<VMCrc32Progress> progress = {}) const;

 private:
  struct Job {
    std::string sPath;             // empty for a buffer job
    std::vector<uint8_t> abData;   // the buffer job's copy
    std::shared_ptr<VMCrc32Progress> poProgress;
    VMCrc32Thread* poThread = nullptr;  // null when run on the caller's thread
  };
  static uint32_t ChecksumJob(Job& job, bool* failed);
  static VMCrc32Result Start(std::unique_ptr<Job> job);
};
