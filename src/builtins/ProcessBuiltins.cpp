// The process built-ins over runtime/os/VMProcess.h. A child starts in the engine's
// current directory; a relative first word holding '/' (a program in a folder below that
// directory) is resolved against it, the child's folder chosen from the absolute path as
// for any absolute program, and the word replaced by that path quoted for the shell. A
// program that does not exist is the shell's failure: the start succeeds and the output
// holds the shell's 'not found' line.
//
// StartProcessGetHandle's handle lives in the waitable layer's table, is recorded with the
// machine and closed at its teardown; the child runs on and is reaped.
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinCall.h"
#include "engine/VMDebuggerHook.h"
#include "engine/VMOutput.h"
#include "engine/VMVector.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Win32File.h"
#include "runtime/os/VMPathCreator.h"
#include "runtime/os/VMProcess.h"

namespace builtins::processes {

namespace {

constexpr const char* kMatchLine = ">>>> ERROR STRING MATCH!!!! ";

std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') out += "'\\''";
    else out += c;
  }
  return out + "'";
}

bool NeedsResolving(const std::string& program) {
  return !program.empty() && program[0] != '/' && program.find('/') != std::string::npos;
}

std::string Absolute(VMVirtualOpSys& m, const std::string& path) { return hx::JoinPath(m.GetCurrentDirectory(), path); }

// The command line as it is run: a plain relative first word holding '/' made absolute.
std::string CommandLineOf(VMVirtualOpSys& m, const std::string& line) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return line;
  size_t end = line.find_first_of(" \t;&|<>()", start);
  if (end == std::string::npos) end = line.size();
  std::string raw = line.substr(start, end - start);
  // Only a word without quoting or expansions is rewritten; the rest of the line stays.
  if (raw.find_first_of("'\"\\$`") != std::string::npos || !NeedsResolving(raw)) return line;
  return line.substr(0, start) + ShellQuoted(Absolute(m, raw)) + line.substr(end);
}

// The debugger hook of the interpreter as the process runner's listener.
class HookListener : public VMProcessOutputHook {
 public:
  explicit HookListener(VMDebuggerHook* hook) : m_poHook(hook) {}
  void OnProcessOutput() override { m_poHook->OnNotify(); }

 private:
  VMDebuggerHook* m_poHook;
};

std::string Upper(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

int ProcStartNoWait(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ProcStartNoWait");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  std::string line = CommandLineOf(m, call.Text(1));
  return call.ReturnInteger(LaunchProcess(line.c_str(), m.GetCurrentDirectory()) ? 1 : 0);
}

int StartProcessGetHandle(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "StartProcessGetHandle");
  call.CheckCount(2);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_STRING);
  std::string program = call.Text(1);
  if (NeedsResolving(program)) program = Absolute(m, program);
  hx::ProcessHandle h = LaunchProcessGetHandle(program.c_str(), call.Text(2), m.GetCurrentDirectory());
  if (h) m.RecordHandle(h);
  call.Result().MakeHandle(DT_KERNEL_HANDLE, h);
  return call.Done();
}

int ProcStartErrorCheck(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ProcStartErrorCheck");
  call.CheckCount(2);
  call.CheckType(1, DT_STRING);
  VMVector& texts = call.Object<VMVector>(2, DT_USERVECTOR);
  std::vector<std::string> errors;
  for (uint32_t i = 0; i < texts.GetCount(); ++i) {
    VMValueCell element;
    texts.GetAtIndex(i, element);
    if (element.v_type == DT_STRING && element.GetStringText()) errors.push_back(element.GetStringText());
  }
  std::string line = CommandLineOf(m, call.Text(1));
  VMDebuggerHook* hook = m.GetInterpreter() ? m.GetInterpreter()->GetDebuggerHook() : nullptr;
  HookListener listener(hook);
  std::vector<std::string> chunks;
  RunProcessCaptureOutput(line.c_str(), chunks, hook ? &listener : nullptr, m.GetCurrentDirectory());
  // A text split across two chunks is found too: each chunk is searched together with
  // the tail of the one before, long enough to hold any error text but its last byte.
  size_t longest = 0;
  for (const std::string& e : errors) longest = std::max(longest, e.size());
  bool clean = true;
  std::string tail;
  for (const std::string& chunk : chunks) {
    PrintText(chunk.c_str());
    std::string upper = Upper(chunk);
    std::string window = tail + upper;
    for (const std::string& e : errors) {
      if (!clean || e.empty()) continue;
      size_t at = window.find(e);
      // A match wholly inside the earlier tail was already looked for there.
      if (at != std::string::npos && at + e.size() > tail.size()) {
        PrintText(kMatchLine);
        PrintText(e.c_str());
        clean = false;
      }
    }
    size_t keep = longest > 1 ? longest - 1 : 0;
    tail = window.size() > keep ? window.substr(window.size() - keep) : window;
  }
  return call.ReturnBool(clean);
}

int StartLoggedProcess(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "StartLoggedProcess");
  call.CheckCount(2);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_STRING);
  std::string line = CommandLineOf(m, call.Text(1));
  std::vector<std::string> chunks;
  int started = RunProcessCaptureOutput(line.c_str(), chunks, nullptr, m.GetCurrentDirectory());
  std::string log = m.ResolvePath(call.Text(2));
  if (!hx::IsAbsolutePath(log)) log = Absolute(m, log);
  VMPathCreator creator;
  creator.CreateFilePath(log.c_str());
  hx::Handle h = hx::CreateFile(log, hx::kGenericRead | hx::kGenericWrite, 0, hx::kCreateAlways);
  if (h != hx::kInvalidHandleValue) {
    for (const std::string& chunk : chunks) {
      size_t put = 0;
      if (!hx::WriteFile(h, chunk.data(), chunk.size(), &put) || put != chunk.size()) break;
    }
    hx::CloseFile(h);
  }
  return call.ReturnInteger(started ? 1 : 0);
}

int IsProcessRunning(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "IsProcessRunning");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  VMString status;
  return call.ReturnInteger(FindRunningProcess(".", call.Text(1), status) ? 1 : 0);
}

}  // namespace builtins::processes
