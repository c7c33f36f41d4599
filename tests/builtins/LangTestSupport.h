#pragma once
// Helpers for calling built-ins directly: a facade whose machine is started, cells to
// push, a call that checks the stack discipline, and standard error captured.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinTable.h"
#include "engine/AppEnvField.h"
#include "engine/VMException.h"
#include "engine/VMFacade.h"

// The helpers of the language, date and template tests.
namespace langtest {

// Sends standard error into a pipe for the helper's lifetime.
class StderrCapture {
 public:
  StderrCapture() {
    fflush(stderr);
    if (pipe2(m_pipe, O_CLOEXEC) != 0) return;
    fcntl(m_pipe[0], F_SETFL, O_NONBLOCK);
    fcntl(m_pipe[1], F_SETPIPE_SZ, 1 << 20);
    m_saved = dup(STDERR_FILENO);
    dup2(m_pipe[1], STDERR_FILENO);
  }
  ~StderrCapture() {
    Restore();
    if (m_pipe[0] >= 0) close(m_pipe[0]);
  }
  std::string Take() {
    fflush(stderr);
    std::string out;
    char buffer[8192];
    for (;;) {
      ssize_t n = read(m_pipe[0], buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
    }
    return out;
  }
  void Restore() {
    if (m_saved < 0) return;
    fflush(stderr);
    dup2(m_saved, STDERR_FILENO);
    close(m_saved);
    close(m_pipe[1]);
    m_saved = -1;
  }

 private:
  int m_pipe[2] = {-1, -1};
  int m_saved = -1;
};

// A facade with named values of its own and a started machine.
class BuiltinFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_oFacade.AttachValueMap(&m_oValues, true);
    ASSERT_EQ(m_oFacade.GetCore().InitMachine(256, 1024), 1);
  }

  VMVirtualOpSys& Machine() { return m_oFacade.GetCore().GetMachine(); }

  VMValueCell Int(int32_t v) {
    VMValueCell c;
    c.MakeInteger(v);
    return c;
  }
  VMValueCell Str(const char* text) {
    VMValueCell c;
    c.MakeString(Machine().NewStringFromText(text));
    return c;
  }
  VMValueCell Byte(uint8_t b) {
    VMValueCell c;
    c.MakeByte(b);
    return c;
  }
  VMValueCell Dword(uint32_t v) {
    VMValueCell c;
    c.MakeDword(v);
    return c;
  }
  VMValueCell Dbl(double d) {
    VMValueCell c;
    c.MakeDouble(d);
    return c;
  }
  VMValueCell Date(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    SYSTEMTIME st{};
    st.wYear = static_cast<uint16_t>(y);
    st.wMonth = static_cast<uint16_t>(mo);
    st.wDay = static_cast<uint16_t>(d);
    st.wHour = static_cast<uint16_t>(h);
    st.wMinute = static_cast<uint16_t>(mi);
    st.wSecond = static_cast<uint16_t>(s);
    st.wMilliseconds = static_cast<uint16_t>(ms);
    VMValueCell c;
    c.MakeDateTime(st);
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
