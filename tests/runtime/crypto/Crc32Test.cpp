/*
 * Compares VMCrc32 with zlib, both for checksums computed on the caller's thread and for those
 * handed to a background thread. Work accepted with a live progress sink returns a handle in
 * hThread; the checksum then arrives through Wait and again through OnComplete, while the sink
 * records each report as text. Several tests compare that list with an exact sequence, so the
 * number and order of reports are fixed here too. Since OnComplete runs on the job's thread, tests
 * call WaitDone before they look for the completion entry.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "CryptoTestUtil.h"
#include "runtime/crypto/VMCrc32.h"

namespace {

// An empty vector may hand over a null pointer; zlib then returns 0, which is also the CRC of no
// bytes.
uint32_t ZlibCrc(const std::vector<uint8_t>& data) {
  return static_cast<uint32_t>(crc32(0L, data.data(), static_cast<uInt>(data.size())));
}

// Records what a progress window would receive, in order.
class RecordingProgress : public VMCrc32Progress {
 public:
  // alive for this many further reports (-1: always)
  explicit RecordingProgress(int reportsWhileAlive = -1) : m_iRemaining(reportsWhileAlive) {}

  // A count of -1 never changes, because Note lowers only positive values; a count that reaches 0
  // stays there, and the sink then counts as closed.
  bool IsAlive() const override { return m_iRemaining != 0; }
  void SetRange(int low, int high) override {
    Note("range " + std::to_string(low) + "-" + std::to_string(high));
  }
  void SetPosition(int percent) override { Note(std::to_string(percent)); }
  void OnComplete(VMCrc32Thread* thread, uint32_t checksum, bool failed) override {
    uint32_t waited = thread ? thread->Wait() : 0;  // the job's own thread: does not block
    std::lock_guard<std::mutex> lock(m_oMutex);
    m_uWaited = waited;
    // Appended directly rather than through Note, so completion does not use up one of the counted
    // reports.
    m_asEvents.push_back(failed ? "done failed" : "done");
    m_poThread = thread;
    m_uChecksum = checksum;
    m_bDone = true;
    m_oDone.notify_all();
  }

  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_asEvents;
  }
  bool WaitDone() {
    std::unique_lock<std::mutex> lock(m_oMutex);
    // The predicate makes this return at once if completion came first, and the time limit turns a
    // lost callback into a test failure instead of a hang.
    return m_oDone.wait_for(lock, std::chrono::seconds(30), [this] { return m_bDone; });
  }
  VMCrc32Thread* Thread() {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_poThread;
  }
  uint32_t Checksum() {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_uChecksum;
  }
  uint32_t Waited() {
    std::lock_guard<std::mutex> lock(m_oMutex);
    return m_uWaited;
  }

 private:
  void Note(const std::string& event) {
    std::lock_guard<std::mutex> lock(m_oMutex);
    m_asEvents.push_back(event);
    if (m_iRemaining > 0) --m_iRemaining;
  }

  // Atomic because IsAlive reads it without the mutex that Note holds while lowering it.
  std::atomic<int> m_iRemaining;
  std::mutex m_oMutex;
  std::condition_variable m_oDone;
  std::vector<std::string> m_asEvents;
  VMCrc32Thread* m_poThread = nullptr;
  uint32_t m_uChecksum = 0;
  uint32_t m_uWaited = 0;
  bool m_bDone = false;
};

using Events = std::vector<std::string>;

}  // namespace

TEST(Crc32Test, CheckValueAndTable) {
  VMCrc32 crc;
  auto r = crc.BufferChecksum("123456789", 9);
  EXPECT_EQ(r.uChecksum, 0xCBF43926u);
  EXPECT_FALSE(r.bFailed);
  EXPECT_EQ(r.hThread, nullptr);

  const z_crc_t* zlibTable = get_crc_table();
  for (int i = 0; i < 256; ++i) ASSERT_EQ(crc.GetTable()[i], zlibTable[i]) << i;

  EXPECT_EQ(VMCrc32::Reflect(0x1, 8), 0x80u);
  EXPECT_EQ(VMCrc32::Reflect(0xF0, 4), 0x0u);  // only the low bits count
  EXPECT_EQ(VMCrc32::Reflect(0x3, 3), 0x6u);
  EXPECT_EQ(VMCrc32::Reflect(0x12345678, 32), 0x1E6A2C48u);
  EXPECT_EQ(VMCrc32::Reflect(0xFFFF, 0), 0u);
  EXPECT_EQ(VMCrc32::Reflect(0xFFFF, -3), 0u);

  EXPECT_EQ(crc.BufferChecksum(nullptr, 9).uChecksum, 0u);
  EXPECT_EQ(crc.BufferChecksum("x", 0).uChecksum, 0u);
}

TEST(Crc32Test, AgreesWithZlibOnRandomBuffersAndSplits) {
  std::mt19937_64 rng(3309);
  VMCrc32 crc;
  for (int trial = 0; trial < 300; ++trial) {
    size_t n = 1 + rng() % (trial < 250 ? 300 : 300000);
    auto data = crypto_test::RandomBytes(rng, n);
    ASSERT_EQ(crc.BufferChecksum(data.data(), n).uChecksum, ZlibCrc(data)) << n;
    // The register may be carried over pieces at any offsets.
    size_t cut = rng() % (n + 1);
    // Update neither sets the starting value nor inverts the result, so the caller starts with all
    // ones and complements at the end. The cut may be 0 or n, which leaves one piece empty.
    uint32_t reg = 0xFFFFFFFF;
    VMCrc32::Update(data.data(), cut, reg);
    VMCrc32::Update(data.data() + cut, n - cut, reg);
    ASSERT_EQ(~reg, ZlibCrc(data)) << n << " cut at " << cut;
  }
}

TEST(Crc32Test, BackgroundBufferReportsEachChunkThenCompletes) {
  std::mt19937_64 rng(1);
  auto data = crypto_test::RandomBytes(rng, 250000);
  const uint32_t expected = ZlibCrc(data);
  auto progress = std::make_shared<RecordingProgress>();
  VMCrc32 crc;
  auto r = crc.BufferChecksum(data.data(), data.size(), progress);
  ASSERT_NE(r.hThread, nullptr);
  std::fill(data.begin(), data.end(), 0);  // the job has its own copy
  EXPECT_EQ(r.hThread->Wait(), expected);
  // Nothing here relies on OnComplete having run by the time Wait returns, so the list is read
  // only after this second wait.
  ASSERT_TRUE(progress->WaitDone());
  // After the opening 0 and the range come the shares done before each of three chunks, 0, 40 and
  // 81, rounded down, and then 100 at the end.
  EXPECT_EQ(progress->Events(), (Events{"0", "range 0-100", "0", "40", "81", "100", "done"}));
  EXPECT_EQ(progress->Thread(), r.hThread.get());
  EXPECT_EQ(progress->Checksum(), expected);
  EXPECT_EQ(progress->Waited(), expected);
  EXPECT_FALSE(r.hThread->Failed());
}

TEST(Crc32Test, FilesOnTheCallersThreadAndInTheBackground) {
  std::mt19937_64 rng(2);
  crypto_test::TempDir dir;
  VMCrc32 crc;
  // The sizes lie on both sides of a chunk boundary, where a read loop could lose or repeat a
  // byte. Size 0 shows that an empty file is a success with checksum 0, which only bFailed tells
  // apart from a file that could not be read.
  for (size_t n : {size_t{0}, size_t{1}, VMCrc32::kChunkSize - 1, VMCrc32::kChunkSize, VMCrc32::kChunkSize + 1,
                   size_t{350000}}) {
    SCOPED_TRACE(n);
    auto data = crypto_test::RandomBytes(rng, n);
    std::string path = dir.Write("f" + std::to_string(n), data);
    auto direct = crc.FileChecksum(path.c_str());
    EXPECT_EQ(direct.uChecksum, ZlibCrc(data));
    EXPECT_FALSE(direct.bFailed);
    EXPECT_EQ(direct.hThread, nullptr);

    auto progress = std::make_shared<RecordingProgress>();
    auto background = crc.FileChecksum(path.c_str(), progress);
    ASSERT_NE(background.hThread, nullptr);
    EXPECT_EQ(background.hThread->Wait(), ZlibCrc(data));
    ASSERT_TRUE(progress->WaitDone());
    EXPECT_EQ(progress->Events().back(), "done");
  }

  // Exactly one chunk: the second read returns nothing and reports nothing.
  auto chunk = crypto_test::RandomBytes(rng, VMCrc32::kChunkSize);
  std::string path = dir.Write("chunk", chunk);
  auto progress = std::make_shared<RecordingProgress>();
  auto r = crc.FileChecksum(path.c_str(), progress);
  ASSERT_NE(r.hThread, nullptr);
  r.hThread->Wait();
  ASSERT_TRUE(progress->WaitDone());
  EXPECT_EQ(progress->Events(), (Events{"0", "range 0-100", "100", "100", "done"}));

  // 250000 bytes in three reads.
  auto big = crypto_test::RandomBytes(rng, 250000);
  path = dir.Write("big", big);
  progress = std::make_shared<RecordingProgress>();
  r = crc.FileChecksum(path.c_str(), progress);
  ASSERT_NE(r.hThread, nullptr);
  EXPECT_EQ(r.hThread->Wait(), ZlibCrc(big));
  ASSERT_TRUE(progress->WaitDone());
  // File jobs report after each read, so unlike the buffer job there is no second 0, and the 100
  // of the last read is followed by the closing 100.
  EXPECT_EQ(progress->Events(), (Events{"0", "range 0-100", "40", "81", "100", "100", "done"}));
}

TEST(Crc32Test, FilesThatCannotBeReadAreReportedAsFailures) {
  crypto_test::TempDir dir;
  VMCrc32 crc;
  struct Case {
    std::string path;
    const char* what;
  };
  const Case refused[] = {{dir.Path(), "a directory"}, {dir.Path() + "/missing", "a missing file"}, {"", "an empty path"},
                          {"/dev/null", "a device"}};
  for (const Case& c : refused) {
    auto progress = std::make_shared<RecordingProgress>();
    // Refusal comes before any thread or report exists, so a caller that passes a sink must still
    // check bFailed in the returned result; OnComplete is not called for these paths.
    auto r = crc.FileChecksum(c.path.c_str(), progress);
    EXPECT_EQ(r.uChecksum, 0u) << c.what;
    EXPECT_TRUE(r.bFailed) << c.what;
    EXPECT_EQ(r.hThread, nullptr) << c.what;  // no thread started
    EXPECT_TRUE(progress->Events().empty()) << c.what;
  }
  EXPECT_TRUE(crc.FileChecksum(nullptr).bFailed);

  // A regular file whose reads fail: the memory image of this process at address 0.
  auto direct = crc.FileChecksum("/proc/self/mem");
  EXPECT_TRUE(direct.bFailed);
  EXPECT_EQ(direct.uChecksum, 0u);  // nothing was read: the complement of the initial value
  auto progress = std::make_shared<RecordingProgress>();
  auto r = crc.FileChecksum("/proc/self/mem", progress);
  ASSERT_NE(r.hThread, nullptr);
  r.hThread->Wait();
  // The file opens, so the returned result carries a handle and the failure shows only once the
  // thread has tried to read.
  EXPECT_TRUE(r.hThread->Failed());
  ASSERT_TRUE(progress->WaitDone());
  EXPECT_EQ(progress->Events(), (Events{"0", "range 0-100", "100", "done failed"}));
}

TEST(Crc32Test, AClosedWindowStopsTheReportsButNotTheWork) {
  std::mt19937_64 rng(3);
  auto data = crypto_test::RandomBytes(rng, 5 * VMCrc32::kChunkSize);
  auto progress = std::make_shared<RecordingProgress>(3);  // gone after three reports
  VMCrc32 crc;
  auto r = crc.BufferChecksum(data.data(), data.size(), progress);
  ASSERT_NE(r.hThread, nullptr);
  EXPECT_EQ(r.hThread->Wait(), ZlibCrc(data));
  // The second 0 uses up the count, so IsAlive is false for the remaining chunks, and the list
  // gets no completion entry either.
  EXPECT_EQ(progress->Events(), (Events{"0", "range 0-100", "0"}));

  // A sink that is already gone: computed at once on the caller's thread.
  auto gone = std::make_shared<RecordingProgress>(0);
  auto at_once = crc.BufferChecksum(data.data(), data.size(), gone);
  EXPECT_EQ(at_once.hThread, nullptr);
  EXPECT_EQ(at_once.uChecksum, ZlibCrc(data));
  EXPECT_TRUE(gone->Events().empty());
}

TEST(Crc32Test, ADroppedHandleLeavesTheJobRunning) {
  std::mt19937_64 rng(4);
  auto data = crypto_test::RandomBytes(rng, 3 * VMCrc32::kChunkSize);
  auto progress = std::make_shared<RecordingProgress>();
  {
    // Leaving this block destroys the calculator and the handle, perhaps in the middle of the job,
    // so the job cannot depend on either; the sink is then the only way to get the result.
    VMCrc32 crc;
    auto r = crc.BufferChecksum(data.data(), data.size(), progress);
    ASSERT_NE(r.hThread, nullptr);
  }
  ASSERT_TRUE(progress->WaitDone());
  EXPECT_EQ(progress->Events().back(), "done");
  EXPECT_EQ(progress->Checksum(), ZlibCrc(data));
}
