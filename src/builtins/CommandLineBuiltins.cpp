// GetProperty (the engine's command line and its parsed options) and RunExtension (one
// call into an extension library through VMExtensionLoader).
//
// An extension sees the 32-byte value cell of its fifth argument. It may change the
// payload of a number or handle and a STRING's characters within its capacity, never a
// pointer, the type or the flags: those belong to counted, shared blocks. The built-in
// keeps a copy of the cell's bytes and puts them back, with an error text, when an
// extension changed any of them.
#include <cstdint>
#include <cstring>
#include <string>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinCall.h"
#include "engine/VMHeapBlock.h"
#include "engine/VMOutput.h"
#include "platform/Paths.h"
#include "runtime/extension/VMExtensionInterface.h"
#include "runtime/extension/VMExtensionLoader.h"

namespace builtins::commandline {

namespace {

// What an extension must leave as it was.
struct CellGuard {
  int32_t type;
  uint8_t flags[4];
  void* monitor;
  void* pointer;  // the block of a STRING
  char* text;     // its characters
  int32_t capacity;
};

CellGuard GuardOf(const VMValueCell& cell) {
  CellGuard g{};
  g.type = cell.v_type;
  g.flags[0] = cell.m_bConstCast;
  g.flags[1] = cell.m_bConstant;
  g.flags[2] = cell.m_bSynchronized;
  g.flags[3] = cell.m_bTypeLock;
  g.monitor = cell.m_poMonitor;
  if (cell.v_type == DT_STRING && cell.v.pString) {
    g.pointer = cell.v.pString;
    g.text = cell.v.pString->m_pszText;
    g.capacity = cell.v.pString->m_iCapacity;
  }
  return g;
}

bool SameGuard(const CellGuard& a, const CellGuard& b) {
  return a.type == b.type && memcmp(a.flags, b.flags, sizeof a.flags) == 0 && a.monitor == b.monitor &&
         a.pointer == b.pointer && a.text == b.text && a.capacity == b.capacity;
}

}  // namespace

int GetProperty(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "GetProperty");
  call.CheckCount(1);
  const VMValueCell& which = call.Arg(1);
  if (which.v_type == DT_INTEGER) {
    int32_t index = which.v.iValue;
    if (index >= 0 && index < m.GetArgc() && m.GetArgv() && m.GetArgv()[index]) return call.ReturnText(m.GetArgv()[index]);
  } else if (which.v_type == DT_STRING && which.GetStringText()) {
    const char* name = which.GetStringText();
    if (m.GetCmdLineOptions().HasOption(name)) return call.ReturnText(m.GetCmdLineOptions().GetOptionValue(name));
  }
  call.Result().MakeNil();
  return call.Done();
}

int RunExtension(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "RunExtension");
  call.CheckCount(5);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_INTEGER);
  call.CheckType(3, DT_INTEGER);
  call.CheckType(4, DT_INTEGER);
  // A name with a folder is the engine's; a bare name goes to the loader's own search
  // ('.' is never added to it).
  std::string library = call.Text(1);
  if (library.find('/') != std::string::npos && !hx::IsAbsolutePath(library))
    library = hx::JoinPath(m.GetCurrentDirectory(), library);
  VMValueCell& value = call.Arg(5);
  VMValueCell* passed = VMExtensionLoader::CellToPass(&value);
  unsigned char saved[sizeof(VMValueCell)];
  memcpy(saved, static_cast<void*>(&value), sizeof saved);
  CellGuard before = GuardOf(value);
  int32_t result = VMExtensionLoader::Run(library.c_str(), call.Arg(2).v.iValue, call.Arg(3).v.iValue,
                                          call.Arg(4).v.iValue, passed);
  if (passed) {
    if (!SameGuard(before, GuardOf(value))) {
      memcpy(static_cast<void*>(&value), saved, sizeof saved);
      // The block is shared: its own text pointer and capacity go back too.
      if (before.pointer) {
        value.v.pString->m_pszText = before.text;
        value.v.pString->m_iCapacity = before.capacity;
        value.v.pString->ForgetLength();
      }
      PrintError("RunExtension: %s changed the type, flags or a pointer of its value; the value is kept as it was",
                 call.Text(1));
    } else if (value.v_type == DT_STRING && value.v.pString) {
      // The characters may have changed: make sure the text ends within its capacity.
      VMStringBlock* s = value.v.pString;
      s->ForgetLength();
      // An inline block holds capacity bytes, an external one capacity + 1.
      size_t last = static_cast<size_t>(s->m_iCapacity) - (s->IsExternal() ? 0 : 1);
      if (s->m_iCapacity > 0 && memchr(s->m_pszText, 0, last + 1) == nullptr) s->m_pszText[last] = '\0';
    }
  }
  return call.ReturnInteger(result);
}

}  // namespace builtins::commandline
