/*
 * Computes CRC-32 over memory or a file, at once or on a background thread. BufferChecksum and
 * FileChecksum choose: without a live sink the work is done before they return, otherwise Start
 * hands a Job to a new thread. ChecksumJob feeds chunks to Update, reports progress and stores the
 * result in the thread object before announcing completion. The job holds a handle to its own
 * thread object, so the caller may drop its handle at any time.
 */
#include "runtime/crypto/VMCrc32.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7;

// The byte table and the seven further tables that let the register take eight bytes per
// step (table k holds the effect of a byte followed by k zero bytes).
struct Tables {
  uint32_t t[8][256];
  Tables() {
    for (uint32_t i = 0; i < 256; ++i) {
      // Works in unreflected bit order and mirrors the result. Byte 128 mirrors to 1, reaches the
      // top bit after seven shifts, becomes 0x04C11DB7 on the eighth, and is stored as 0xEDB88320.
      uint32_t r = VMCrc32::Reflect(i, 8) << 24;
      for (int k = 0; k < 8; ++k) r = (r << 1) ^ ((r & 0x80000000u) ? kPolynomial : 0);
      t[0][i] = VMCrc32::Reflect(r, 32);
    }
    // Each table pushes the previous one through one more zero byte, so they must be built in
    // rising order of k.
    for (int k = 1; k < 8; ++k)
      for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
  }
};

const Tables& CrcTables() {
  static const Tables tables;
  return tables;
}

bool IsRegularFile(const char* path) {
  struct stat st;
  return path && *path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Reads up to n bytes, as many as the file still has; -1 on a read error.
ssize_t ReadChunk(int fd, uint8_t* buffer, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = read(fd, buffer + got, n - got);
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

bool Alive(const std::shared_ptr<VMCrc32Progress>& progress) { return progress && progress->IsAlive(); }

}  // namespace

// ---- thread ------------------------------------------------------------------------------

namespace {
// The thread object of the job running on this thread, if any.
thread_local const VMCrc32Thread* tCurrentJob = nullptr;
}  // namespace

VMCrc32Thread::~VMCrc32Thread() {
  if (!m_oThread.joinable()) return;
  // A thread cannot join itself. On any other thread the job has already let go of its handle, so
  // the join waits only for the thread's last steps.
  if (tCurrentJob == this)
    m_oThread.detach();  // the job itself held the last handle
  else
    m_oThread.join();
}

uint32_t VMCrc32Thread::Wait() {
  if (tCurrentJob == this) return m_uResult;  // asked from the job's own completion
  // Lets one of several waiting callers join; the others then find nothing to join and read the
  // stored result.
  std::lock_guard<std::mutex> lock(m_oMutex);
  if (m_oThread.joinable()) m_oThread.join();
  return m_uResult;
}

// ---- checksum ----------------------------------------------------------------------------

VMCrc32::VMCrc32() { CrcTables(); }

// Bits above the given width are dropped: Reflect(3, 4) is 12. The cap at 32 keeps the shifts
// within the word.
uint32_t VMCrc32::Reflect(uint32_t value, int bits) {
  if (bits <= 0) return 0;
  if (bits > 32) bits = 32;
  uint32_t result = 0;
  for (int i = 0; i < bits; ++i)
    if (value & (1u << i)) result |= 1u << (bits - 1 - i);
  return result;
}

const uint32_t* VMCrc32::GetTable() const { return CrcTables().t[0]; }

// Takes and returns the raw register, without the initial value or final complement, so a caller
// can chain chunks and must apply both itself.
void VMCrc32::Update(const void* data, size_t n, uint32_t& crc) {
  if (!data) return;
  const auto& t = CrcTables().t;
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t c = crc;
  while (n >= 8) {
    uint32_t lo, hi;
    memcpy(&lo, p, 4);
    memcpy(&hi, p + 4, 4);
    // The table lookups expect the first byte in the low bits, which a big-endian load does not
    // give.
    if constexpr (std::endian::native == std::endian::big) {
      lo = __builtin_bswap32(lo);
      hi = __builtin_bswap32(hi);
    }
    lo ^= c;
    // The first of the eight bytes has seven after it, hence table 7, and the last has none, hence
    // table 0. The old register reaches only the first four bytes, through lo.
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
        t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    p += 8;
    n -= 8;
  }
  while (n--) c = (c >> 8) ^ t[0][(c ^ *p++) & 0xFF];
  crc = c;
}

uint32_t VMCrc32::ChecksumJob(Job& job, bool* failed) {
  *failed = false;
  uint32_t crc = 0xFFFFFFFF;
  const auto& progress = job.poProgress;
  if (Alive(progress)) {
    progress->SetPosition(0);
    progress->SetRange(0, 100);
  }
  if (job.sPath.empty()) {
    const size_t length = job.abData.size();
    for (size_t offset = 0; offset < length; offset += kChunkSize) {
      Update(job.abData.data() + offset, std::min(kChunkSize, length - offset), crc);
      // Uses the chunk's start, so 204800 bytes report 0 and 50 here; the 100 comes at the end.
      if (Alive(progress)) progress->SetPosition(static_cast<int>(offset * 100 / length));
    }
  } else {
    // The path may name something else by now than when FileChecksum looked. O_NONBLOCK keeps a
    // pipe from stalling the open, and fstat then judges the opened descriptor itself.
    int fd = open(job.sPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      *failed = true;
    } else {
      posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
      const uint64_t size = static_cast<uint64_t>(st.st_size);
      std::vector<uint8_t> buffer(kChunkSize);
      uint64_t total = 0;
      for (;;) {
        ssize_t got = ReadChunk(fd, buffer.data(), kChunkSize);
        if (got < 0) {
          *failed = true;
          break;
        }
        if (got > 0) {
          Update(buffer.data(), static_cast<size_t>(got), crc);
          total += static_cast<uint64_t>(got);
          // The size serves only the percentage: reading goes on to the real end, so a growing
          // file is capped at 100 and a size of 0 is not divided by.
          if (Alive(progress))
            progress->SetPosition(size ? static_cast<int>(std::min<uint64_t>(100, total * 100 / size)) : 0);
        }
        if (static_cast<size_t>(got) < kChunkSize) break;
      }
    }
    if (fd >= 0) close(fd);
  }
  // A file that could not be opened gives ~0xFFFFFFFF = 0, the same as an empty one; only the
  // failed flag tells them apart.
  const uint32_t result = ~crc;
  if (job.poThread) {
    // Set before the completion, so a sink may already ask the thread for them.
    job.poThread->m_uResult = result;
    job.poThread->m_bFailed = *failed;
  }
  if (Alive(progress)) progress->SetPosition(100);
  if (Alive(progress)) progress->OnComplete(job.poThread, result, *failed);
  return result;
}

VMCrc32Result VMCrc32::Start(std::unique_ptr<Job> job) {
  VMCrc32Result result;
  try {
    VMCrc32ThreadHandle handle(new VMCrc32Thread());
    job->poThread = handle.get();
    std::lock_guard<std::mutex> lock(handle->m_oMutex);  // Wait cannot join before the thread is stored
    // The captured handle keeps the thread object alive for the raw poThread pointer in the job.
    // Dropping it last may run the destructor on this very thread, which tCurrentJob lets it
    // recognise.
    handle->m_oThread = std::thread([self = handle, owned = std::shared_ptr<Job>(std::move(job))]() mutable {
      tCurrentJob = self.get();
      bool failed = false;
      ChecksumJob(*owned, &failed);
      owned.reset();
      self.reset();
    });
    result.hThread = std::move(handle);
  } catch (...) {
    result = VMCrc32Result();
    result.bFailed = true;
  }
  return result;
}

VMCrc32Result VMCrc32::BufferChecksum(const void* data, size_t n, std::shared_ptr<VMCrc32Progress> progress) const {
  VMCrc32Result result;
  if (!data || n == 0) return result;
  // A sink whose window is already gone counts as none, so the caller gets the checksum directly
  // and no thread.
  if (!Alive(progress)) {
    uint32_t crc = 0xFFFFFFFF;
    Update(data, n, crc);
    result.uChecksum = ~crc;
    return result;
  }
  std::unique_ptr<Job> job;
  try {
    job = std::make_unique<Job>();
    job->abData.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + n);
  } catch (const std::bad_alloc&) {
    result.bFailed = true;
    return result;
  }
  job->poProgress = std::move(progress);
  return Start(std::move(job));
}

VMCrc32Result VMCrc32::FileChecksum(const char* path, std::shared_ptr<VMCrc32Progress> progress) const {
  VMCrc32Result result;
  if (!IsRegularFile(path)) {
    result.bFailed = true;
    return result;
  }
  auto job = std::make_unique<Job>();
  job->sPath = path;
  if (!Alive(progress)) {
    result.uChecksum = ChecksumJob(*job, &result.bFailed);
    return result;
  }
  job->poProgress = std::move(progress);
  return Start(std::move(job));
}
