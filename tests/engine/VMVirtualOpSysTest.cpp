#include <gtest/gtest.h>

#include "builtins/VMVirtualOpSys.h"

namespace {

// A machine with one built-in of its own, to see a CODE value call its routine.
class TestOpSys : public VMVirtualOpSys {
 public:
  int Twice(int argc) {
    m_iSeen = argc * 2;
    return 0;
  }
  int m_iSeen = 0;
};

TEST(VMVirtualOpSys, FieldsStartEmptyAndStartUpMakesItCurrent) {
  VMVirtualMachine* previous = VMVirtualMachine::SetCurrentMachine(nullptr);
  {
    TestOpSys machine;
    EXPECT_EQ(machine.m_hHostWindow, nullptr);
    EXPECT_EQ(machine.m_poPageParameters, nullptr);
    EXPECT_EQ(machine.m_poRunnable, nullptr);
    VMVirtualMachine& base = machine;
    ASSERT_EQ(base.InitRuntime(64, 0), 1);  // the start-up slot is RegisterBuiltins
    EXPECT_EQ(VMVirtualMachine::GetCurrentMachine(), &machine);

    VMBuiltinFunction twice = static_cast<VMBuiltinFunction>(&TestOpSys::Twice);
    machine.RegisterFunction("Twice", twice);
    VMVarBlock* entry = machine.FindSymbol(machine.GetGlobalDictionary(), "Twice");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetKind(), 5);
    ASSERT_EQ(entry->m_oValue.v_type, DT_CODE);
    (machine.*(entry->m_oValue.v.pfnCode))(21);
    EXPECT_EQ(machine.m_iSeen, 42);
    EXPECT_EQ(machine.FindSymbol(machine.GetGlobalDictionary(), "twice"), nullptr);
  }
  // A destroyed machine is no longer current.
  EXPECT_EQ(VMVirtualMachine::GetCurrentMachine(), nullptr);
  VMVirtualMachine::SetCurrentMachine(previous);
}

}  // namespace
