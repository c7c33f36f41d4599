/*
 * Exercises a chain of blocks in named shared memory through one object, a second object on the
 * same name, a helper process and a Python script that reads the raw file. Each block is a 20-byte
 * header followed by its elements, and a header with id 0 ends the chain. Allocation takes the
 * guards, so a holder makes other users fail until it lets go. Tests use fresh names so that they
 * do not meet each other's memory.
 */
#include "runtime/shm/MemMappedFile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>

#include "../../platform/KernelNamespace.h"
#include "platform/Process.h"
#include "platform/Win32Error.h"

namespace {

// The process id keeps parallel runs apart and the counter keeps the tests of one run apart. The
// id is reduced to five digits because names of 21 characters are refused.
std::string Name() {
  static std::atomic<int> n{0};
  return "blk" + std::to_string(getpid() % 100000) + "_" + std::to_string(n++);
}

// Runs a program and gives its standard output.
std::string RunProgram(const std::vector<std::string>& argv) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  hx::SpawnRequest r;
  r.argv = argv;
  r.stdoutFd = fds[1];
  pid_t pid = hx::SpawnProcess(r);
  // The parent's copy of the write end must be closed, or the read loop would never see the end of
  // the output.
  close(fds[1]);
  std::string out;
  char buffer[512];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status;
  // Waits only after the output is drained; a child blocked on a full pipe would otherwise never
  // exit.
  waitpid(pid, &status, 0);
  return out;
}

TEST(DataTransferBlock, ASecondProcessJoinsAndLeavesTheChain) {
  std::string name = Name();
  VMDataTransferBlock block(name.c_str(), 4096);
  ASSERT_TRUE(block.CreatedNew());
  char text[64];
  block.GetErrorText(text, sizeof text);
  EXPECT_STREQ(text, "No Error Text");
  ASSERT_EQ(block.AllocBlock(5, 4, 0, 11), 1);
  EXPECT_EQ(RunProgram({HX_SHM_HELPER, name, "4096", "join"}), "created=0 first=5\n");
  EXPECT_EQ(block.GetBase()[1], 5);  // left as it was
  // A fresh name: that process makes it.
  EXPECT_EQ(RunProgram({HX_SHM_HELPER, Name(), "4096", "join"}), "created=1 first=0\n");
}

TEST(DataTransferBlock, BlocksElementsAndTheirAddresses) {
  std::string name = Name();
  VMDataTransferBlock block(name.c_str(), 4096);
  ASSERT_EQ(block.AllocBlock(5, 4, 0, 1), 1);
  uint32_t first[3] = {10, 11, 12};
  ASSERT_EQ(block.AppendElements(5, first, 3), 0);
  ASSERT_EQ(block.AllocBlock(5, 4, 4, 2), 1);  // a second block of id 5, four elements
  // The first block takes its 20-byte header plus the 12 bytes appended to it, so the second
  // starts at offset 32.
  uint8_t* second = block.GetBase() + 20 + 12;
  EXPECT_EQ(second[1], 5);
  struct Case {
    uint32_t index;
    const uint8_t* expected;
  };
  const uint8_t* base = block.GetBase();
  // Indexes run on across blocks of the same id: 0 to 2 lie in the first, 3 to 6 in the second.
  // Index 6 is the second block's fourth element, at 20 + 3 x 4 = 32, and 7 is past the end.
  for (Case c : {Case{0, base + 20}, Case{2, base + 28}, Case{3, second + 20}, Case{4, second + 24},
                 Case{6, second + 32}, Case{7, nullptr}}) {
    EXPECT_EQ(block.ElementAddress(5, c.index), c.expected) << c.index;
  }
  uint32_t value = 0;
  std::memcpy(&value, block.GetElement(5, 2), 4);
  EXPECT_EQ(value, 12u);
  EXPECT_EQ(block.ElementAddress(6, 0), nullptr);
  // The first block of 5 is followed by another: appending would overwrite it.
  EXPECT_EQ(block.AppendElements(5, first, 1), -1);
  EXPECT_EQ(block.AppendElements(6, first, 1), -3);
  EXPECT_EQ(base[0], 1);  // complete after the append
  // Allocated but not yet filled by an append, so its first byte, the complete flag, is still 0.
  EXPECT_EQ(second[0], 0);
}

TEST(DataTransferBlock, WhatDoesNotFitIsRefused) {
  std::string name = Name();
  VMDataTransferBlock block(name.c_str(), 100);
  // 20 + 40 + 20 fits exactly in 100 bytes with 20 to spare for nothing more.
  EXPECT_EQ(block.AllocBlock(1, 4, 16, 0), -1);  // 20 + 64 + 20 > 100
  // In 32 bits this product wraps to 1, and 20 + 1 + 20 would seem to fit.
  EXPECT_EQ(block.AllocBlock(1, 0xFFFFFFFF, 0xFFFFFFFF, 0), -1);  // no 32-bit wrap
  ASSERT_EQ(block.AllocBlock(1, 4, 0, 0), 1);
  uint32_t many[16] = {};
  // 20 + 64 + 20 = 104 is over the limit, since room for the closing header is always kept.
  EXPECT_EQ(block.AppendElements(1, many, 16), -1);
  EXPECT_EQ(block.AppendElements(1, many, 15), 0);  // 20 + 60 + 20 = 100
  EXPECT_EQ(block.AppendElements(1, many, 1), -1);
  // A header claiming more than the mapping holds ends every walk inside it.
  uint8_t* base = block.GetBase();
  // Bytes 8 to 11 hold the element count, low byte first, so the count goes from 15 to 0xFFFFFF.
  base[8] = 0xFF;
  base[9] = 0xFF;
  base[10] = 0xFF;
  EXPECT_EQ(block.ElementAddress(1, 70000), base + 20 + 4 * 70000ull);  // inside the block's own claim
  EXPECT_EQ(block.AllocBlock(2, 1, 1, 0), -1);
  EXPECT_EQ(block.Reset(), 1);
  EXPECT_EQ(block.ElementAddress(1, 0), nullptr);
}

// The guards belong to an object, not to the process: a second object here is refused with -2 just
// like another process. They nest, so two acquires need two releases before others get in.
TEST(DataTransferBlock, HeldGuardsMakeOthersFailAtOnceAndNest) {
  std::string name = Name();
  VMDataTransferBlock mine(name.c_str(), 4096);
  VMDataTransferBlock other(name.c_str(), 4096);
  EXPECT_FALSE(other.CreatedNew());
  ASSERT_TRUE(mine.AcquireGuards());
  ASSERT_TRUE(mine.AcquireGuards());
  EXPECT_EQ(other.AllocBlock(3, 1, 1, 0), -2);
  EXPECT_EQ(RunProgram({HX_SHM_HELPER, name, "4096", "alloc"}), "-2\n");
  EXPECT_EQ(mine.AllocBlock(3, 1, 1, 0), 1);  // nested inside the held guards
  mine.ReleaseGuards();
  EXPECT_TRUE(mine.HoldsGuards());
  EXPECT_EQ(other.AllocBlock(4, 1, 1, 0), -2);
  mine.ReleaseGuards();
  EXPECT_FALSE(mine.HoldsGuards());
  EXPECT_EQ(other.AllocBlock(4, 1, 1, 0), 1);
  EXPECT_EQ(RunProgram({HX_SHM_HELPER, name, "4096", "alloc"}), "1\n");
}

// Its hooks leave a trace in the memory and in the return value, so a test can tell that the right
// one ran on the right view.
class Probe : public VMMemMappedFile {
 public:
  using VMMemMappedFile::VMMemMappedFile;
  int32_t OnOpenedView(void* view, uint32_t user) override { return static_cast<int32_t>(user) + *static_cast<char*>(view); }
  int32_t OnCreatedView(void* view, uint32_t user, uint32_t bytes) override {
    std::memset(view, 'A', bytes);
    return static_cast<int32_t>(user);
  }
};

TEST(MemMappedFile, GuardedViewsBadArgumentsAndAlignment) {
  std::string name = Name();
  Probe creator(name.c_str(), true, 8192);
  EXPECT_EQ(creator.GuardedCreatedAccess(3, 16, 4096), 3);
  Probe opener(name.c_str(), false, 8192);
  // Reads back the first 'A' the creator wrote at the same offset, plus the user value 1.
  EXPECT_EQ(opener.GuardedOpenedAccess(1, 16, 4096), 1 + 'A');
  // Offset 100 is not on a mapping boundary, as 4096 was above.
  EXPECT_EQ(opener.GuardedOpenedAccess(1, 16, 100), -1);
  EXPECT_EQ(opener.GetLastError(), hx::ERROR_MAPPED_ALIGNMENT);
  char text[128];
  // A buffer of 12 holds 11 characters and the terminator.
  opener.GetErrorText(text, 12);
  EXPECT_EQ(std::strlen(text), 11u);

  for (const char* bad : {"", "123456789012345678901"}) {
    // A failed constructor leaves an object that can still be called: mapping gives null and the
    // guards are refused.
    Probe p(bad, true, 10);
    EXPECT_EQ(p.GetLastError(), hx::ERROR_INVALID_PARAMETER) << bad;
    EXPECT_EQ(p.MapView(0, 0), nullptr);
    EXPECT_FALSE(p.AcquireGuards());
  }
  Probe none(nullptr, true, 10);
  EXPECT_EQ(none.GetLastError(), hx::ERROR_INVALID_PARAMETER);
  Probe empty(Name().c_str(), true, 0);
  EXPECT_EQ(empty.GetLastError(), hx::ERROR_INVALID_PARAMETER);
  Probe missing(Name().c_str(), false, 10);
  EXPECT_EQ(missing.GetLastError(), hx::ERROR_FILE_NOT_FOUND);
}

TEST(DataTransferBlock, PythonWalksTheChainFromTheFile) {
  std::string name = Name();
  VMDataTransferBlock block(name.c_str(), 4096);
  uint16_t a[2] = {1, 2};
  ASSERT_EQ(block.AllocBlock(7, 2, 0, 70), 1);
  ASSERT_EQ(block.AppendElements(7, a, 2), 0);
  // The id is a signed byte, and no append follows, so this block is listed with its complete flag
  // at 0.
  ASSERT_EQ(block.AllocBlock(-3, 8, 1, 33), 1);
  std::string file = "/dev/shm/" + hx::KernelObjectFileName(name.c_str());
  // The format is 20 bytes without alignment: flag, signed id, two skipped bytes, size, count,
  // tag, four skipped bytes. The walk goes from 0 to 20 + 2 x 2 = 24, then to 24 + 20 + 8 = 52,
  // where the zero header stops it.
  std::string script =
      "import mmap, struct, sys\n"
      "f = open(sys.argv[1], 'r+b')\n"
      "m = mmap.mmap(f.fileno(), 4096, offset=" + std::to_string(hx::kMappingDataOffset) + ")\n"
      "at = 0\n"
      "while True:\n"
      "    done, bid, size, count, tag = struct.unpack('<BbxxIII4x', m[at:at + 20])\n"
      "    print(done, bid, size, count, tag)\n"
      "    if bid == 0: break\n"
      "    at += 20 + size * count\n";
  EXPECT_EQ(RunProgram({"/usr/bin/python3", "-c", script, file}), "1 7 2 2 70\n0 -3 8 1 33\n0 0 0 0 0\n");
}

}  // namespace
