// Fuzzes the Tarvel scanner and compiler: the input is a script. Each input is compiled
// on a fresh machine run; a parse error is the expected outcome for most inputs, and
// whatever the bytes are the compile must end in a result or a VMException, with the
// machine's value stack as it was.
//
// Inputs that mention "import" are skipped: an #import would open files of the fuzzing
// machine (a device or a pipe can block). The engine's output goes to a host sink that
// drops it, so libFuzzer's own reports stay readable.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/VMCompiler.h"
#include "engine/VMDebuggerHook.h"
#include "engine/VMException.h"
#include "engine/VMInterpreterState.h"
#include "engine/VMOutput.h"
#include "engine/VMVirtualMachine.h"

namespace {

class DroppingSink : public VMHostWindowSink {
 public:
  void OnEngineMessage(int, intptr_t, const char*) override {}
};

class QuietHook : public VMDebuggerHook {
 public:
  void OnLine(int32_t, const char*, int32_t) override {}
  void OnNotify() override {}
};

struct Engine {
  VMInterpreterState state;
  VMCompiler compiler;
  VMVirtualMachine machine;
  Engine() {
    static DroppingSink sink;
    RegisterHostWindowSink(&sink);
    machine.SetInterpreter(&state);
    machine.SetCompiler(&compiler);
    compiler.SetMachine(&machine);
    compiler.SetInterpreter(&state);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Engine engine;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (text.find("import") != std::string::npos) return 0;

  // A small code buffer now and then, so that the code-space limit is reached too.
  int codeBytes = size > 0 && data[0] % 8 == 0 ? 64 : VMCompiler::kCodeBufferSize;
  if (engine.machine.InitRuntime(256, codeBytes) != 1) __builtin_trap();
  engine.state.SetTraceFlag(0);
  QuietHook hook;  // a fresh one each time: its tables only grow
  engine.state.SetDebuggerHook(size > 1 && data[1] % 2 ? &hook : nullptr);
  engine.compiler.SetDecodeFlag(0);
  engine.compiler.SetShowLines(size > 2 && data[2] % 2);

  FILE* stream = fmemopen(text.empty() ? nullptr : text.data(), text.size(), "r");
  if (!stream) return 0;
  int depth = engine.machine.GetStackDepth();
  try {
    if (engine.compiler.CompileStream(stream) != 1) __builtin_trap();
  } catch (VMException* e) {
    if (!e->GetDescription().GetText()) __builtin_trap();
    delete e;
  }
  fclose(stream);
  engine.state.SetDebuggerHook(nullptr);
  if (engine.machine.GetStackDepth() != depth) __builtin_trap();
  return 0;
}
