// The directory, network-drive and environment built-ins.
//
// The current directory here is the engine's own (VMVirtualMachine::GetCurrentDirectory):
// SetDirectory checks that the folder can be entered and keeps it absolute; nothing calls
// chdir, so other engines and windows never see it move. Every relative path goes
// through the engine's ResolvePath.
//
// Renames never replace an existing target (hx::MoveEntryNoReplace), as the C runtime's
// rename on Windows refuses one. RemoveTree never follows a link and answers 0 only when
// everything went. The environment built-ins write the process and our registry store,
// never a system file; a network password never reaches a log or a message.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinCall.h"
#include "platform/LongPaths.h"
#include "platform/Paths.h"
#include "platform/Win32Error.h"
#include "platform/Win32File.h"
#include "runtime/os/VMCompareDirs.h"
#include "runtime/os/VMDirScanner.h"
#include "runtime/os/VMDirTreeCopier.h"
#include "runtime/os/VMEnvironmentVariables.h"
#include "runtime/os/VMNetworkDrive.h"
#include "runtime/os/VMPathCreator.h"

namespace builtins::directories {

namespace {

constexpr size_t kWholeCopyLimit = 999999;
constexpr size_t kCopyChunk = 64000;

// An absolute form of a path argument (the runtime objects take absolute paths).
std::string AbsoluteArg(VMBuiltinCall& call, int k) {
  std::string resolved = call.Machine().ResolvePath(call.Text(k));
  return hx::IsAbsolutePath(resolved) ? resolved : hx::JoinPath(call.Machine().GetCurrentDirectory(), resolved);
}

// The folder an engine can stand in: a directory it may enter.
bool CanEnter(const std::string& path) {
  struct stat st;
  return hx::PathStat(path, &st) == 0 && S_ISDIR(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// "a/./b/../c" as "a/c", for a path that is absolute.
std::string Normalized(const std::string& path) {
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(at, slash - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = slash + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

void CheckTwoTexts(VMBuiltinCall& call) {
  call.CheckCount(2);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_STRING);
}

int TreeCopy(VMVirtualOpSys& m, int n, const char* name, bool move) {
  VMBuiltinCall call(m, n, name);
  call.CheckCount(3);
  for (int k = 1; k <= 3; ++k) call.CheckType(k, DT_STRING);
  std::string backup = *call.Text(3) ? AbsoluteArg(call, 3) : std::string();
  VMDirTreeCopier copier;
  copier.Run(AbsoluteArg(call, 1).c_str(), AbsoluteArg(call, 2).c_str(), m.GetCurrentDirectory().c_str(),
             backup.c_str(), move);
  return call.ReturnInteger(copier.GetStatus());
}

// The text of an environment call's string result.
int ReturnVMString(VMBuiltinCall& call, const VMString& value) {
  const char* text = value.GetText() ? value.GetText() : "";
  return call.ReturnText(text, strlen(text));
}

}  // namespace

int CreateDirectory(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "CreateDirectory");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  VMPathCreator creator;
  return call.ReturnInteger(creator.CreateDirectoryPath(AbsoluteArg(call, 1).c_str()) == 1 ? 1 : 0);
}

int SetDirectory(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "SetDirectory");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  std::string path = Normalized(AbsoluteArg(call, 1));
  bool ok = CanEnter(path);
  if (ok) m.SetCurrentDirectory(path);
  return call.ReturnInteger(ok ? 1 : 0);
}

int GetDirectory(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "GetDirectory");
  call.CheckCount(0);
  return call.ReturnText(m.GetCurrentDirectory());
}

int PathExists(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "PathExists");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  return call.ReturnInteger(CanEnter(AbsoluteArg(call, 1)) ? 1 : 0);
}

int CompareDirs(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "CompareDirs");
  CheckTwoTexts(call);
  VMCompareDirs compare;
  return call.ReturnInteger(compare.CompareTreeSizes(AbsoluteArg(call, 2).c_str(), AbsoluteArg(call, 1).c_str()) ? 1 : 0);
}

int CopyFile(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "CopyFile");
  CheckTwoTexts(call);
  const uint32_t both = hx::kGenericRead | hx::kGenericWrite;
  hx::Handle source = hx::CreateFile(AbsoluteArg(call, 1), both, 0, hx::kOpenExisting);
  uint64_t size = 0;
  if (source == hx::kInvalidHandleValue) return call.ReturnInteger(0);
  if (!hx::GetFileSize(source, &size) || size == 0) {
    hx::CloseFile(source);
    return call.ReturnInteger(0);
  }
  // The source is open unshared, so its own path as target (same device and inode)
  // fails the sharing check before anything is truncated.
  std::string targetPath = AbsoluteArg(call, 2);
  hx::Handle target = hx::CreateFile(targetPath, both, 0, hx::kCreateAlways);
  if (target == hx::kInvalidHandleValue) {
    hx::CloseFile(source);
    return call.ReturnInteger(0);
  }
  size_t block = size <= kWholeCopyLimit ? static_cast<size_t>(size) : kCopyChunk;
  std::vector<char> buffer(block);
  uint64_t copied = 0;
  bool ok = true;
  while (ok && copied < size) {
    size_t got = 0, put = 0;
    ok = hx::ReadFile(source, buffer.data(), buffer.size(), &got) && got > 0 &&
         hx::WriteFile(target, buffer.data(), got, &put) && put == got;
    copied += put;
  }
  hx::CloseFile(source);
  hx::CloseFile(target);
  if (!ok) hx::PathUnlink(targetPath);
  return call.ReturnInteger(ok ? 1 : 0);
}

int CopyTree(VMVirtualOpSys& m, int n) { return TreeCopy(m, n, "CopyTree", false); }
int MoveTree(VMVirtualOpSys& m, int n) { return TreeCopy(m, n, "MoveTree", true); }

int RemoveDirectory(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "RemoveDirectory");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  return call.ReturnInteger(hx::PathRmdir(AbsoluteArg(call, 1)) == 0 ? 1 : 0);
}

int RemoveTree(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "RemoveTree");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  VMDirScanner scanner(AbsoluteArg(call, 1).c_str(), "*.*", true);
  uint32_t status = scanner.GetErrorCode();
  if (status == 0) {
    // Files (links among them, never followed) first, then the folders deepest first;
    // the first failure is the answer, so a half-removed tree never reports success.
    for (const std::string& file : scanner.GetFiles()) {
      if (hx::PathUnlink(file) != 0 && status == 0) status = hx::Win32ErrorFromErrno(errno);
    }
    std::vector<std::string> folders = scanner.GetDirectories();
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& folder : folders) {
      if (hx::PathRmdir(folder) != 0 && status == 0) status = hx::Win32ErrorFromErrno(errno);
    }
  }
  m.SetDword(call.Result(), status);
  return call.Done();
}

int RenameDirectory(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "RenameDirectory");
  CheckTwoTexts(call);
  return call.ReturnInteger(hx::MoveEntryNoReplace(AbsoluteArg(call, 1), AbsoluteArg(call, 2)) ? 1 : 0);
}

int ConnectNetDrive(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ConnectNetDrive");
  call.CheckCount(3);
  for (int k = 1; k <= 3; ++k) call.CheckType(k, DT_STRING);
  const char* user = *call.Text(2) ? call.Text(2) : nullptr;
  const char* password = *call.Text(3) ? call.Text(3) : nullptr;
  VMNetworkDrive drive(false);
  if (!drive.Connect(call.Text(1), user, password)) return call.ReturnText("Error", 5);
  const char* local = drive.GetLocalName();
  return call.ReturnText(local, strlen(local));
}

int LogOffNetDrive(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "LogOffNetDrive");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  VMNetworkDrive drive(false);
  if (*call.Text(1)) drive.Disconnect(call.Text(1)[0]);
  return call.ReturnInteger(0);
}

int GetEnvironmentVar(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "GetEnvironmentFile");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  VMEnvironmentVariables environment;
  VMString value;
  environment.GetVariable(call.Text(1), value);
  return ReturnVMString(call, value);
}

int SetEnvironmentVar(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "SetEnvironmentVar");
  CheckTwoTexts(call);
  VMEnvironmentVariables environment;
  return call.ReturnInteger(environment.SetVariable(call.Text(1), call.Text(2), true, true) == 1 ? 1 : 0);
}

int AppendEnvironmentVar(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "AppendEnvironmentVar");
  CheckTwoTexts(call);
  VMEnvironmentVariables environment;
  environment.Refresh();
  VMString value;
  environment.GetVariable(call.Text(1), value);
  std::string appended = std::string(value.GetText() ? value.GetText() : "") + call.Text(2);
  environment.SetVariable(call.Text(1), appended.c_str(), true, true);
  VMString now;
  environment.GetVariable(call.Text(1), now);
  return ReturnVMString(call, now);
}

int DelEnvironmentVar(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "DelEnvironmentVar");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  VMEnvironmentVariables environment;
  return call.ReturnInteger(environment.DeleteVariable(call.Text(1), true));
}

}  // namespace builtins::directories
