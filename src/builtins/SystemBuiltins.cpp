// The system built-ins over the one system-actions layer (platform/SystemActions.h).
//
// ShellExecute opens the document with the desktop's program; when that fails it reads
// the document's class and its open command from the registry store, cuts the command
// at a quoted or bare %1, splits what is left into words by the Windows rules and adds
// the document's path as one more argument, never parsed: a path with blanks, quotes or
// switches cannot change the command. RebootHost and ShellExecute answer 1 in every
// case; ExitWindows and Beep the backend's success.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinCall.h"
#include "platform/Paths.h"
#include "platform/SystemActions.h"
#include "runtime/os/VMRegistry.h"

namespace builtins::system {

namespace {

// The default value of a key below HKEY_CLASSES_ROOT, or false.
bool ClassesText(const std::string& key, std::string* value) {
  VMRegistry reg;
  VMString text;
  bool ok = reg.Connect(hx::HKEY_CLASSES_ROOT, nullptr) && reg.Open(key.c_str(), hx::KEY_READ) &&
            reg.GetString("", text) && text.GetText() && *text.GetText();
  reg.Close();
  if (ok) *value = text.GetText();
  return ok;
}

}  // namespace

int RebootHost(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "RebootHost");
  call.CheckCount(2);
  call.CheckType(1, DT_INTEGER);
  call.CheckType(2, DT_STRING);
  int32_t seconds = call.Arg(1).v.iValue;
  hx::Actions().Reboot(seconds < 0 ? 0u : static_cast<uint32_t>(seconds), call.Text(2));
  return call.ReturnBool(true);
}

int ExitWindows(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ExitWindows");
  call.CheckCount(0);
  return call.ReturnInteger(hx::Actions().LogOff() ? 1 : 0);
}

int Beep(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "Beep");
  call.CheckCount(2);
  call.CheckType(1, DT_INTEGER);
  call.CheckType(2, DT_INTEGER);
  int32_t duration = call.Arg(1).v.iValue;
  int32_t frequency = call.Arg(2).v.iValue;
  frequency = std::clamp<int32_t>(frequency, 37, 32767);
  bool ok = hx::Actions().Beep(static_cast<uint32_t>(frequency), duration < 0 ? 0u : static_cast<uint32_t>(duration));
  return call.ReturnInteger(ok ? 1 : 0);
}

int ShellExecute(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ShellExecute");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  std::string document = call.Text(1);
  std::string path = m.ResolvePath(document);
  if (hx::Actions().OpenDocument(path) == 0) return call.ReturnBool(true);
  std::string extension = hx::ExtensionOf(document);
  std::string className, command;
  if (!extension.empty() && extension[0] != '.') extension = "." + extension;
  if (extension.empty() || !ClassesText(extension, &className) ||
      !ClassesText(className + "\\shell\\open\\command", &command))
    return call.ReturnBool(true);
  size_t quoted = command.find("\"%1\"");
  size_t bare = command.find("%1");
  if (quoted != std::string::npos) command.resize(quoted);
  else if (bare != std::string::npos) command.resize(bare);
  std::vector<std::string> argv = hx::SplitWindowsCommandLine(command);
  if (!argv.empty()) {
    argv.push_back(hx::PathArgument(path));
    hx::Actions().Run(argv);
  }
  return call.ReturnBool(true);
}

}  // namespace builtins::system
