#pragma once
// Helpers of the registration, string, misuse and facade tests: a machine with an
// interpreter (for the current-name buffer the misuse messages quote) on which built-ins
// are called by their registered names, as the interpreter calls them, and standard
// error captured through a pipe.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "BuiltinTestSupport.h"
#include "builtins/BuiltinTable.h"
#include "builtins/VMVirtualOpSys.h"
#include "engine/VMException.h"
#include "engine/VMHeapBlocks.h"
#include "engine/VMInterpreter.h"
#include "engine/VMOutput.h"

namespace e2e {

using builtintest::StderrCapture;

// Runs f and gives the VMException it threw (null when none).
template <typename F>
std::unique_ptr<VMException> CatchException(F f) {
  try {
    f();
  } catch (VMException* e) {
    return std::unique_ptr<VMException>(e);
  }
  return nullptr;
}

inline std::string Str(const VMString& s) { return s.GetText() ? s.GetText() : ""; }

// A machine whose built-ins are called on cells the test pushes.
class BuiltinTest : public ::testing::Test, public builtintest::CellMakers {
 protected:
  void SetUp() override {
    m_oMachine.SetInterpreter(&m_oInterpreter);
    m_oInterpreter.SetMachine(&m_oMachine);
    m_poPrevious = VMVirtualMachine::GetCurrentMachine();
    ASSERT_EQ(m_oMachine.InitRuntime(512, 0), 1);
  }
  void TearDown() override {
    while (m_oMachine.GetStackDepth() > 0) m_oMachine.PopValue();
    VMVirtualMachine::SetCurrentMachine(m_poPrevious);
  }

  // An inline string made for exactly the text (capacity length + 1).
  VMValueCell Text(const char* text) {
    VMValueCell c;
    c.MakeString(m_oMachine.NewStringFromText(text));
    return c;
  }
  // A string with separate storage of capacity characters holding text.
  VMValueCell TextWithRoom(const char* text, uint32_t capacity) {
    VMValueCell c;
    VMStringBlock* s = m_oMachine.NewString(capacity, true);
    memcpy(s->m_pszText, text, strlen(text));
    c.MakeString(s);
    return c;
  }
  static std::string TextOf(const VMValueCell& c) {
    const char* t = c.GetStringText();
    return t ? t : "";
  }

  // Calls the built-in registered under name with the arguments (first argument first),
  // as CALL n does. The result cell, or the exception (result NIL then); the stack must
  // hold only the result afterwards, or be as it was when the call threw.
  VMValueCell Call(const char* name, std::initializer_list<VMValueCell> args, std::unique_ptr<VMException>* error = nullptr) {
    VMVarBlock* entry = m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), name);
    EXPECT_NE(entry, nullptr) << name;
    if (!entry) return VMValueCell();
    EXPECT_EQ(entry->m_oValue.v_type, DT_CODE);
    int depth = m_oMachine.GetStackDepth();
    m_oMachine.PushCell(entry->m_oValue);
    for (const VMValueCell& a : args) m_oMachine.PushCell(a);
    int n = static_cast<int>(args.size());
    VMBuiltinFunction f = entry->m_oValue.v.pfnCode;
    std::unique_ptr<VMException> e = CatchException([&] { (m_oMachine.*f)(n); });
    VMValueCell result;
    if (e) {
      EXPECT_EQ(m_oMachine.GetStackDepth(), depth + 1 + n) << name << ": the stack is left as it was";
      if (error) *error = std::move(e);
    } else {
      EXPECT_EQ(m_oMachine.GetStackDepth(), depth + 1) << name << ": the arguments are popped";
      if (error) error->reset();
      result = *m_oMachine.StackCell(0);
    }
    while (m_oMachine.GetStackDepth() > depth) m_oMachine.PopValue();
    return result;
  }
  // The text of a STRING result.
  std::string CallText(const char* name, std::initializer_list<VMValueCell> args) {
    VMValueCell r = Call(name, args);
    EXPECT_EQ(r.v_type, DT_STRING) << name;
    return TextOf(r);
  }
  int32_t CallInt(const char* name, std::initializer_list<VMValueCell> args) {
    VMValueCell r = Call(name, args);
    EXPECT_EQ(r.v_type, DT_INTEGER) << name;
    return r.v.iValue;
  }

  VMInterpreter m_oInterpreter;
  VMVirtualOpSys m_oMachine;
  VMVirtualMachine* m_poPrevious = nullptr;
};

}  // namespace e2e
