// The machine's value setters and cell locks: what each stores, the refusal of constant
// cells, and the write lock of synchronized cells.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "InterpreterTestSupport.h"
#include "ValueTestSupport.h"

namespace {

class SettersTest : public MachineTest {};

TEST_F(SettersTest, EachSetterStoresItsTypeAndKeepsFlagsAndMonitor) {
  SYSTEMTIME st{};
  st.wYear = 2001;
  st.wMonth = 2;
  st.wDay = 3;
  // Nothing refers to this block until the SetString case stores it. In that pass plain and synced
  // share it, and it is freed when both go out of scope, so no other case may use it.
  VMStringBlock* text = m_oMachine.NewStringFromText("t");
  // The values are picked to show a wrong width or sign: 0xFFFFFFFE does not fit a signed 32-bit
  // integer, and 200 does not fit a signed byte. SetBool has no type of its own and yields a BYTE.
  const struct {
    const char* name;
    std::function<void(VMValueCell&)> set;
    int32_t type;
    std::function<bool(const VMValueCell&)> holds;
  } cases[] = {
      {"StoreInteger", [&](VMValueCell& c) { m_oMachine.StoreInteger(c, -5); }, DT_INTEGER,
       [](const VMValueCell& c) { return c.v.iValue == -5; }},
      {"SetInteger", [&](VMValueCell& c) { m_oMachine.SetInteger(c, 7); }, DT_INTEGER,
       [](const VMValueCell& c) { return c.v.iValue == 7; }},
      {"SetString", [&](VMValueCell& c) { m_oMachine.SetString(c, text); }, DT_STRING,
       [&](const VMValueCell& c) { return c.v.pString == text; }},
      {"SetFile", [&](VMValueCell& c) { m_oMachine.SetFile(c, stdout); }, DT_FILE,
       [](const VMValueCell& c) { return c.v.pFile == stdout; }},
      {"SetDateTime", [&](VMValueCell& c) { m_oMachine.SetDateTime(c, st); }, DT_DATETIME,
       [&](const VMValueCell& c) { return memcmp(&c.v.stValue, &st, sizeof st) == 0; }},
      {"SetDword", [&](VMValueCell& c) { m_oMachine.SetDword(c, 0xFFFFFFFEu); }, DT_DWORD,
       [](const VMValueCell& c) { return c.v.dwValue == 0xFFFFFFFEu; }},
      {"SetDouble", [&](VMValueCell& c) { m_oMachine.SetDouble(c, 2.5); }, DT_DOUBLE,
       [](const VMValueCell& c) { return c.v.dValue == 2.5; }},
      {"SetByte", [&](VMValueCell& c) { m_oMachine.SetByte(c, 200); }, DT_BYTE,
       [](const VMValueCell& c) { return c.v.bValue == 200; }},
      {"SetBool", [&](VMValueCell& c) { m_oMachine.SetBool(c, 1); }, DT_BYTE,
       [](const VMValueCell& c) { return c.v.bValue == 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A plain cell, and a synchronized one with a monitor.
    VMValueCell plain = Text("old");
    // Counted while "old" is live. The setters allocate nothing themselves, so the count must fall
    // by exactly one.
    size_t live = m_oMachine.GetHeap().GetLiveBlockCount();
    c.set(plain);
    EXPECT_EQ(plain.v_type, c.type);
    EXPECT_TRUE(c.holds(plain));
    // The old text went back to the heap.
    EXPECT_EQ(m_oMachine.GetHeap().GetLiveBlockCount(), live - 1);

    VMValueCell synced;
    synced.m_bSynchronized = 1;
    synced.SetMonitor(new VMDataMonitor);
    VMDataMonitor* monitor = synced.m_poMonitor;
    c.set(synced);
    EXPECT_EQ(synced.v_type, c.type);
    EXPECT_TRUE(c.holds(synced));
    EXPECT_EQ(synced.m_poMonitor, monitor);
    EXPECT_EQ(synced.m_bSynchronized, 1);
    // The setter has to give back the write lock before it returns; a lock left behind would block
    // the next store to this cell.
    EXPECT_TRUE(monitor->IsFree());
  }
}

TEST_F(SettersTest, ConstantCellsRefuseEverySetter) {
  // The exception text names the current function from the machine's state, not the setter that
  // was called, so one expected description fits the whole table.
  m_oState.SetCurrentName("SetBoolTest");
  // SetHandle is listed although the cell is an INTEGER: the constant check comes before the
  // handle type check, so it throws here, whereas a plain INTEGER cell is ignored quietly.
  std::function<void(VMValueCell&)> setters[] = {
      [&](VMValueCell& c) { m_oMachine.SetInteger(c, 1); },
      [&](VMValueCell& c) { m_oMachine.SetBool(c, 1); },
      [&](VMValueCell& c) { m_oMachine.SetDouble(c, 1.0); },
      [&](VMValueCell& c) { m_oMachine.SetString(c, m_oMachine.NewStringFromText("x")); },
      [&](VMValueCell& c) { m_oMachine.SetHandle(c, 9); },
      [&](VMValueCell& c) { m_oMachine.SetValue(c, VMValueCell()); },
  };
  // The first pass sets m_bConstant and the second m_bConstCast, so either flag alone must make
  // each of the six setters throw.
  for (int flag = 0; flag < 2; ++flag) {
    for (auto& set : setters) {
      VMValueCell cell;
      cell.MakeInteger(77);
      (flag ? cell.m_bConstCast : cell.m_bConstant) = 1;
      // Makes the cell lockable, so that a lock taken before the refusal would show in the final
      // IsFree check.
      cell.m_bSynchronized = 1;
      cell.SetMonitor(new VMDataMonitor);
      std::unique_ptr<VMException> e = CatchException([&] { set(cell); });
      // Must be an ASSERT, because the lines below dereference the exception.
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(DescriptionOf(*e), "Function: SetBoolTest Attempt to Assign Value to Constant.");
      EXPECT_EQ(e->GetLine(), 820);
      EXPECT_EQ(LocationOf(*e), "VMCoreVirtualMachine");
      EXPECT_EQ(cell.v_type, DT_INTEGER);
      EXPECT_EQ(cell.v.iValue, 77);
      EXPECT_TRUE(cell.m_poMonitor->IsFree());  // no lock was taken
    }
  }
}

// A cell of another type is left untouched and no exception is thrown. The handle cells start at
// 1, so a store that did nothing would be noticed, and they keep their particular handle type.
TEST_F(SettersTest, SetHandleStoresOnlyIntoHandleCells) {
  VMValueCell integer;
  integer.MakeInteger(5);
  m_oMachine.SetHandle(integer, 0x1234);
  EXPECT_EQ(integer.v_type, DT_INTEGER);
  EXPECT_EQ(integer.v.iValue, 5);
  for (int32_t type : {DT_KERNEL_HANDLE, DT_GENERIC_HANDLE, DT_NT_FILE_HANDLE, DT_FILE_FIND_HANDLE}) {
    VMValueCell h;
    h.MakeHandle(type, 1);
    m_oMachine.SetHandle(h, 0x1234);
    EXPECT_EQ(h.v_type, type);
    EXPECT_EQ(h.v.hHandle, 0x1234u);
  }
}

TEST_F(SettersTest, CellLocks) {
  VMValueCell cell;
  cell.m_bSynchronized = 1;
  cell.SetMonitor(new VMDataMonitor);
  VMDataMonitor* monitor = cell.m_poMonitor;
  // Readers do not exclude each other, so the same cell can be read-locked twice, and every lock
  // needs its own unlock. The second argument of UnlockCell tells the kinds apart: 0 releases a
  // reader, 1 the writer.
  m_oMachine.ReadLockCell(cell);
  m_oMachine.ReadLockCell(cell);
  EXPECT_EQ(monitor->GetReaderCount(), 2);
  m_oMachine.UnlockCell(cell, 0);
  m_oMachine.UnlockCell(cell, 0);
  EXPECT_TRUE(monitor->IsFree());
  EXPECT_TRUE(m_oMachine.WriteLockCell(cell));
  EXPECT_FALSE(monitor->IsFree());
  m_oMachine.UnlockCell(cell, 1);
  EXPECT_TRUE(monitor->IsFree());

  // A constant cell answers false and takes no lock.
  cell.m_bConstant = 1;
  // False means there is nothing to unlock, so a caller must not follow it with UnlockCell.
  EXPECT_FALSE(m_oMachine.WriteLockCell(cell));
  EXPECT_TRUE(monitor->IsFree());
  // A cell without the synchronized flag locks nothing.
  VMValueCell plain;
  // True means the store may go ahead, not that a lock is held. The matching unlock is accepted
  // all the same, so callers can pair the two calls without looking at the flag.
  EXPECT_TRUE(m_oMachine.WriteLockCell(plain));
  m_oMachine.UnlockCell(plain, 1);
}

TEST_F(SettersTest, AStoreWaitsForAReaderOfTheCell) {
  VMValueCell cell;
  cell.MakeInteger(1);
  cell.m_bSynchronized = 1;
  cell.SetMonitor(new VMDataMonitor);
  // Taken before the writer thread exists, so the store can't slip in ahead of the reader.
  m_oMachine.ReadLockCell(cell);
  std::atomic<bool> stored{false};
  std::thread writer([&] {
    m_oMachine.SetInteger(cell, 2);
    stored = true;
  });
  // Gives the writer time to reach the lock. If the thread starts late, stored is still false and
  // the check passes, so a slow machine causes no false failure.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(stored.load());  // held back by the read lock
  // Must come before the join: the writer waits for this reader, and joining first would hang the
  // test.
  m_oMachine.UnlockCell(cell, 0);
  writer.join();
  EXPECT_TRUE(stored.load());
  EXPECT_EQ(cell.v.iValue, 2);
}

}  // namespace
