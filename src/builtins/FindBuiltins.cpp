// The find built-ins over platform/FindFile.h: FindOpen lists the directory (resolved
// against the engine's current directory) when it is called, and the First and Next
// forms hand out its entries in byte order after "." (consumed on opening) and "..".
// A found entry comes back as the directory text followed directly by its name, so the
// text should end with a separator; the joined path may be of any length.
#include <cstdint>
#include <string>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinCall.h"
#include "platform/FindFile.h"
#include "platform/Win32File.h"

namespace builtins::find {

namespace {

constexpr uint32_t kDirectoryMask = hx::kFileAttributeDirectory;
// Read-only, archive or normal: never a directory, whose word is 0x10 alone (or 0x12).
constexpr uint32_t kFileMask = 0xA1;

int NextEntry(VMVirtualOpSys& m, int n, const char* name, uint32_t mask, bool testInvalid) {
  VMBuiltinCall call(m, n, name);
  call.CheckCount(2);
  call.CheckType(1, DT_FILE_FIND_HANDLE);
  call.CheckType(2, DT_STRING);
  hx::Handle search = call.Arg(1).v.hHandle;
  std::string found;
  if ((testInvalid && search == hx::kInvalidHandleValue) || !hx::FindNextEntry(search, mask, &found))
    return call.ReturnText("", 0);
  return call.ReturnText(std::string(call.Text(2)) + found);
}

}  // namespace

int FindOpen(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "FindOpen");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  hx::Handle search = hx::FindOpenDirectory(m.ResolvePath(call.Text(1)));
  if (search != hx::kInvalidHandleValue) m.RecordHandle(search);
  call.Result().MakeHandle(DT_FILE_FIND_HANDLE, search);
  return call.Done();
}

int FindFirstDir(VMVirtualOpSys& m, int n) { return NextEntry(m, n, "FindFirstDir", kDirectoryMask, true); }
int FindNextDir(VMVirtualOpSys& m, int n) { return NextEntry(m, n, "FindNextDir", kDirectoryMask, false); }
int FindFirstFile(VMVirtualOpSys& m, int n) { return NextEntry(m, n, "FindFirstFile", kFileMask, true); }
int FindNextFile(VMVirtualOpSys& m, int n) { return NextEntry(m, n, "FindNextFile", kFileMask, false); }

int FindClose(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "FindClose");
  call.CheckCount(1);
  call.CheckType(1, DT_FILE_FIND_HANDLE);
  hx::Handle search = call.Arg(1).v.hHandle;
  bool closed = hx::FindCloseSearch(search);
  if (closed) m.ForgetHandle(search);
  return call.ReturnInteger(closed ? 1 : 0);
}

}  // namespace builtins::find
