// The machine's start-up writes no more than a run uses (a stack of zero-filled cells, heap
// segments cleared block by block), and its teardown still releases everything a cell of
// the stack refers to, wherever on the stack it lies, and flushes and closes the streams
// the heap holds.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "ValueTestSupport.h"
#include "engine/VMDataMonitor.h"
#include "engine/VMHeapBlocks.h"

namespace {

bool IsPlainNil(const VMValueCell& c) {
  static const VMValueCell nil;
  return memcmp(&c, &nil, sizeof c) == 0;
}

TEST(StartupTeardown, AFreshStackIsNilCellsAndARepeatedStartUpGivesOneAgain) {
  VMVirtualMachine machine;
  for (int cells : {1, 64, 4096}) {
    ASSERT_EQ(machine.InitRuntime(cells, 0), 1);
    VMVirtualChip* chip = machine.GetVirtualChip();
    ASSERT_EQ(chip->m_psStackTop - chip->m_psStackBase, cells);
    for (VMValueCell* c = chip->m_psStackBase; c != chip->m_psStackTop; ++c)
      ASSERT_TRUE(IsPlainNil(*c)) << "cell " << (c - chip->m_psStackBase) << " of " << cells;
    // Leave something behind for the next start-up to clear.
    machine.PushCell(VMValueCell());
    chip->m_psStackPointer->MakeInteger(5);
    chip->m_psStackPointer->m_bConstant = 1;
  }
}

// A value in every part of the stack: the live part, a free cell below the stack pointer
// that still refers to something (a run left off mid-way), the very first and last cells.
TEST(StartupTeardown, TeardownReleasesWhatAnyStackCellHolds) {
  const struct {
    const char* label;
    int cells;
    int offsetFromBase;  // -1: the live top of the stack
  } places[] = {{"the live top", 4096, -1},        {"the lowest cell", 4096, 0},
                {"a free cell mid-way", 4096, 101}, {"the cell below the top", 4096, 4094},
                {"a cell past the last four", 4099, 4097}};
  for (const auto& place : places) {
    SCOPED_TRACE(place.label);
    int deaths = 0;
    auto* monitor = new VMDataMonitor();
    {
      VMVirtualMachine machine;
      VMVirtualMachine* previous = VMVirtualMachine::SetCurrentMachine(&machine);
      ASSERT_EQ(machine.InitRuntime(place.cells, 0), 1);
      VMVirtualChip* chip = machine.GetVirtualChip();
      VMValueCell* cell;
      if (place.offsetFromBase < 0) {
        machine.PushCell(VMValueCell());
        cell = chip->m_psStackPointer;
      } else {
        cell = chip->m_psStackBase + place.offsetFromBase;
      }
      // A collection that the cell alone keeps, holding a text of the heap.
      auto* collection = new TestCollection(DT_QUEUE, &deaths);
      VMValueCell text;
      text.MakeString(machine.NewStringFromText("kept by the stack"));
      collection->Add(text);
      cell->AdoptObject(DT_QUEUE, collection);
      // The monitor a synchronized cell shares.
      monitor->AddRef();
      cell->m_poMonitor = monitor;
      cell->m_bSynchronized = 1;
      VMVirtualMachine::SetCurrentMachine(previous);
    }
    EXPECT_EQ(deaths, 1);
    // Only the test's own reference is left.
    EXPECT_EQ(monitor->GetRefCount(), 1);
    monitor->Release();
  }
}

// A deep stack of which a run reached a few pages only: the teardown passes over the pages
// never touched without reading them, and still releases every cell on the pages that were,
// at either end of a page, across a page boundary and at either end of the stack.
TEST(StartupTeardown, TeardownOfADeepStackReleasesEveryCellOnTheTouchedPages) {
  constexpr int kCells = 100000;  // 3.2 MB: far more pages than a run touches
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  int deaths = 0;
  int made = 0;
  auto* monitor = new VMDataMonitor();
  long faultsBefore = 0;
  {
    VMVirtualMachine machine;
    VMVirtualMachine* previous = VMVirtualMachine::SetCurrentMachine(&machine);
    ASSERT_EQ(machine.InitRuntime(kCells, 0), 1);
    VMVirtualChip* chip = machine.GetVirtualChip();
    VMValueCell* base = chip->m_psStackBase;
    const uintptr_t start = reinterpret_cast<uintptr_t>(base);
    // The first cell that starts on the page of the stack's byte offset `at`, and the last.
    auto firstOnPage = [&](size_t at) {
      uintptr_t pageStart = (start + at) / page * page;
      return static_cast<int>((std::max(pageStart, start) - start + sizeof(VMValueCell) - 1) / sizeof(VMValueCell));
    };
    auto lastOnPage = [&](size_t at) {
      uintptr_t pageEnd = ((start + at) / page + 1) * page;
      return static_cast<int>((pageEnd - start - 1) / sizeof(VMValueCell));
    };
    const size_t bytes = static_cast<size_t>(kCells) * sizeof(VMValueCell);
    const int places[] = {0,
                          kCells - 1,
                          firstOnPage(bytes / 3),
                          lastOnPage(bytes / 3),
                          lastOnPage(bytes / 2),  // may straddle into the next page
                          firstOnPage(bytes / 2 + page),
                          lastOnPage(bytes / 2 + page),  // two touched pages in a row
                          firstOnPage(bytes * 3 / 4) + 7};
    for (int index : places) {
      SCOPED_TRACE(index);
      ASSERT_GE(index, 0);
      ASSERT_LT(index, kCells);
      VMValueCell& cell = base[index];
      if (cell.v_type != DT_NIL) continue;  // two places on one cell
      auto* collection = new TestCollection(DT_QUEUE, &deaths);
      cell.AdoptObject(DT_QUEUE, collection);
      ++made;
      monitor->AddRef();
      cell.m_poMonitor = monitor;
      cell.m_bSynchronized = 1;
    }
    VMVirtualMachine::SetCurrentMachine(previous);
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    faultsBefore = usage.ru_minflt;
  }
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_EQ(deaths, made);
  EXPECT_EQ(monitor->GetRefCount(), 1);
  monitor->Release();
  // Reading the whole stack would map each of its 780 pages.
  EXPECT_LT(usage.ru_minflt - faultsBefore, 200);
}

TEST(StartupTeardown, TeardownFlushesAndClosesTheStreamsOfTheHeap) {
  char path[] = "/tmp/hx-teardown-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  FILE* file = fdopen(fd, "w");
  ASSERT_NE(file, nullptr);
  // Fully buffered: nothing reaches the file before the stream is flushed.
  setvbuf(file, nullptr, _IOFBF, 1 << 16);
  {
    VMVirtualMachine machine;
    VMVirtualMachine* previous = VMVirtualMachine::SetCurrentMachine(&machine);
    ASSERT_EQ(machine.InitRuntime(256, 0), 1);
    VMVarBlock* global = machine.FindOrAddSymbol(machine.GetGlobalDictionary(), "log", 3);
    global->m_oValue.ShareBlock(DT_IO_STREAM, machine.NewIoStream(&VMStreamRoutines::Standard(), file));
    VMValueCell text;
    text.MakeString(machine.NewStringFromText("written before the end"));
    machine.PrintToStream(global->m_oValue, false, text);
    VMVirtualMachine::SetCurrentMachine(previous);
  }
  FILE* in = fopen(path, "r");
  ASSERT_NE(in, nullptr);
  char buffer[64] = {};
  size_t n = fread(buffer, 1, sizeof buffer - 1, in);
  fclose(in);
  unlink(path);
  EXPECT_EQ(std::string(buffer, n), "written before the end");
}

TEST(StartupTeardown, BlocksComeZeroFilledFromFreshAndReusedMemory) {
  VMVirtualMachine machine;
  ASSERT_EQ(machine.InitRuntime(64, 0), 1);
  VMHeap& heap = machine.GetHeap();
  for (size_t bytes : {static_cast<size_t>(24), static_cast<size_t>(200), static_cast<size_t>(30000),
                       static_cast<size_t>(300000)}) {
    SCOPED_TRACE(bytes);
    for (int round = 0; round < 2; ++round) {
      // The first round takes fresh segment memory, the second what the first gave back.
      VMValueCell holder;
      VMHeapBlock* block = heap.AllocateBlock(DT_VECTOR, bytes);
      const auto* body = reinterpret_cast<const unsigned char*>(block) + sizeof(VMHeapBlock);
      size_t size = VMHeap::BlockSize(block) - sizeof(VMHeapBlock);
      for (size_t i = 0; i < size; ++i) ASSERT_EQ(body[i], 0) << "byte " << i << " of round " << round;
      auto* vec = static_cast<VMVectorBlock*>(block);
      memset(reinterpret_cast<unsigned char*>(block) + sizeof(VMHeapBlock), 0xA5, size);
      vec->m_iSize = 0;
      holder.ShareBlock(DT_VECTOR, block);
    }
  }
}

}  // namespace
