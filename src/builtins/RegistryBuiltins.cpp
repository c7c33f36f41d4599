// The registry built-ins over VMRegistry and the registry store of our own: a root named
// by its exact upper-case text, one wrapper per call, closed before the call returns.
// An unknown root gives the failure value before the store is touched. The store has no
// access rights, so every existing key opens with all access; nothing here writes a
// system file.
#include <cstdint>
#include <cstring>
#include <string>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinCall.h"
#include "runtime/os/VMRegistry.h"

namespace builtins::registry {

namespace {

constexpr int32_t kReadIntFailure = -1999999999;

// The root of its text, or 0.
hx::HKEY RootOf(const char* text) {
  static const struct {
    const char* name;
    hx::HKEY root;
  } kRoots[] = {{"HKLM", hx::HKEY_LOCAL_MACHINE},
                {"HCLS", hx::HKEY_CLASSES_ROOT},
                {"HUSR", hx::HKEY_USERS},
                {"HCUR", hx::HKEY_CURRENT_USER},
                {"HCFG", hx::HKEY_CURRENT_CONFIG}};
  for (const auto& r : kRoots) {
    if (strcmp(text, r.name) == 0) return r.root;
  }
  return 0;
}

// The wrapper connected to the root and opened at the key path; false when any step fails.
bool OpenKey(VMRegistry& reg, const char* rootText, const char* path, const char* computer = nullptr) {
  hx::HKEY root = RootOf(rootText);
  if (!root || !reg.Connect(root, computer)) return false;
  return reg.Open(path, hx::KEY_ALL_ACCESS);
}

// The arguments root, path, value name of the two readers: from 1 with three arguments,
// from 2 after the computer with four.
int FirstKeyArgument(VMBuiltinCall& call) {
  int n = call.Count();
  if (n != 3 && n != 4) call.CheckCount(3);
  for (int k = 1; k <= n; ++k) call.CheckType(k, DT_STRING);
  return n == 4 ? 2 : 1;
}

// The two writers: root, key path, value name, data of the given type.
int WriteValue(VMVirtualOpSys& m, int n, const char* name, int32_t dataType,
               bool (*write)(VMRegistry&, const char*, const VMValueCell&)) {
  VMBuiltinCall call(m, n, name);
  call.CheckCount(4);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_STRING);
  call.CheckType(3, DT_STRING);
  call.CheckType(4, dataType);
  VMRegistry reg;
  bool ok = false;
  if (OpenKey(reg, call.Text(1), call.Text(2))) {
    ok = write(reg, call.Text(3), call.Arg(4));
    reg.Flush();
  }
  reg.Close();
  return call.ReturnBool(ok);
}

}  // namespace

int RegVerifyPath(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "RegVerifyPath");
  call.CheckCount(2);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_STRING);
  VMRegistry reg;
  bool ok = OpenKey(reg, call.Text(1), call.Text(2));
  reg.Close();
  return call.ReturnBool(ok);
}

int RegCreatePath(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "RegCreatePath");
  call.CheckCount(2);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_STRING);
  hx::HKEY root = RootOf(call.Text(1));
  std::string path = call.Text(2);
  VMRegistry reg;
  bool ok = root != 0 && !path.empty() && reg.Connect(root, nullptr);
  std::string sofar;
  for (size_t start = 0; ok && start <= path.size();) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    ok = sofar.empty() ? reg.Create(part.c_str()) : reg.CreateBelowOpenKey(part.c_str());
    sofar += (sofar.empty() ? "" : "\\") + part;
    // Each key made is opened again by its whole path, as the next part goes below it.
    ok = ok && reg.Open(sofar.c_str(), hx::KEY_ALL_ACCESS);
    start = end + 1;
  }
  reg.Close();
  return call.ReturnBool(ok);
}

int RegWriteString(VMVirtualOpSys& m, int n) {
  return WriteValue(m, n, "RegWriteString", DT_STRING, [](VMRegistry& reg, const char* name, const VMValueCell& v) {
    const char* text = v.GetStringText();
    return reg.SetString(name, text ? text : "");
  });
}

int RegWriteInt(VMVirtualOpSys& m, int n) {
  return WriteValue(m, n, "RegWriteInt", DT_INTEGER, [](VMRegistry& reg, const char* name, const VMValueCell& v) {
    return reg.SetDWORD(name, static_cast<uint32_t>(v.v.iValue));
  });
}

int RegReadString(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "RegReadString");
  int k = FirstKeyArgument(call);
  VMRegistry reg;
  VMString value;
  bool ok = OpenKey(reg, call.Text(k), call.Text(k + 1), k == 2 ? call.Text(1) : nullptr) &&
            reg.GetString(call.Text(k + 2), value);
  reg.Close();
  const char* text = ok && value.GetText() ? value.GetText() : "";
  return call.ReturnText(text, strlen(text));
}

int RegReadInt(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "RegReadInt");
  int k = FirstKeyArgument(call);
  VMRegistry reg;
  uint32_t value = 0;
  bool ok = OpenKey(reg, call.Text(k), call.Text(k + 1), k == 2 ? call.Text(1) : nullptr) &&
            reg.GetDWORD(call.Text(k + 2), &value);
  reg.Close();
  return call.ReturnInteger(ok ? static_cast<int32_t>(value) : kReadIntFailure);
}

}  // namespace builtins::registry
