#pragma once
// Helpers for calling built-ins directly: a facade whose machine is started, cells to
// push, a call that checks the stack discipline, and standard error captured.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BuiltinTestSupport.h"
#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinTable.h"
#include "engine/AppEnvField.h"
#include "engine/VMException.h"
#include "engine/VMFacade.h"

// The helpers of the language, date and template tests.
namespace langtest {

using builtintest::StderrCapture;

// A facade with named values of its own and a started machine.
class BuiltinFixture : public ::testing::Test, public builtintest::CellMakers {
 protected:
  void SetUp() override {
    m_oFacade.AttachValueMap(&m_oValues, true);
    ASSERT_EQ(m_oFacade.GetCore().InitMachine(256, 1024), 1);
  }

  VMVirtualOpSys& Machine() { return m_oFacade.GetCore().GetMachine(); }

  VMValueCell Str(const char* text) {
    VMValueCell c;
    c.MakeString(Machine().NewStringFromText(text));
    return c;
  }

  // Calls routine with the arguments over a function cell (an INTEGER 777, so that "no
  // result" shows), checks that exactly the result cell is left, and returns it.
  VMValueCell Call(VMBoundRoutine routine, const std::vector<VMValueCell>& args) {
    VMVirtualOpSys& m = Machine();
    int depth = m.GetStackDepth();
    m.PushCell(Int(777));
    for (const VMValueCell& a : args) m.PushCell(a);
    routine(m, static_cast<int>(args.size()));
    EXPECT_EQ(m.GetStackDepth(), depth + 1) << "the arguments are popped, the result stays";
    VMValueCell result = *m.StackCell(0);
    m.PopValue();
    return result;
  }
  // The same, for a call that must throw: the description, with the stack left as it was
  // at the check (then cleaned up here).
  std::string CallThrows(VMBoundRoutine routine, const std::vector<VMValueCell>& args) {
    VMVirtualOpSys& m = Machine();
    int depth = m.GetStackDepth();
    m.PushCell(Int(777));
    for (const VMValueCell& a : args) m.PushCell(a);
    std::string description;
    try {
      routine(m, static_cast<int>(args.size()));
      ADD_FAILURE() << "no exception";
    } catch (VMException* e) {
      description = e->GetDescription().GetText() ? e->GetDescription().GetText() : "";
      delete e;
    }
    EXPECT_EQ(m.GetStackDepth(), depth + 1 + static_cast<int>(args.size())) << "misuse pops nothing";
    while (m.GetStackDepth() > depth) m.PopValue();
    return description;
  }

  static VMBoundRoutine Routine(const char* name) {
    VMBoundRoutine r = builtins::FindBoundRoutine(name);
    EXPECT_NE(r, nullptr) << name;
    return r;
  }

  AppEnvFieldMap m_oValues;
  VMFacade m_oFacade;
};

}  // namespace langtest
