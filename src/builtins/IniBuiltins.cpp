// The ini-file built-ins over the profile-file layer (platform/ProfileFile.h). Every one
// takes the file, the section and the key as its first three STRING arguments. A bare
// file name lives in the Windows folder stand-in, as the profile functions put it in the
// Windows folder; any other relative path is the engine's current directory's. Writes,
// deletes and IniGetSection first make the file's folders and the file itself
// (VMPathCreator::CreateFilePath) where the write goes.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinCall.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"
#include "platform/ProfileFile.h"
#include "runtime/os/VMPathCreator.h"

namespace builtins::ini {

namespace {

constexpr const char* kMissing = "0";
// The read buffer of the profile functions: longer values are cut to it.
constexpr size_t kReadLimit = 32766;

std::string IniPath(VMBuiltinCall& call) {
  std::string given = call.Text(1);
  if (!given.empty() && given.find('/') == std::string::npos && given.find('\\') == std::string::npos)
    return hx::JoinPath(hx::WindowsFolder(), given);
  // The path preparation takes absolute paths only.
  std::string resolved = call.Machine().ResolvePath(given);
  return hx::IsAbsolutePath(resolved) ? resolved : hx::JoinPath(call.Machine().GetCurrentDirectory(), resolved);
}

bool Prepare(const std::string& path) {
  VMPathCreator creator;
  return creator.CreateFilePath(path.c_str()) == 1;
}

// The three names, then extra arguments of the given types (0 for none).
std::string NamedArguments(VMBuiltinCall& call, int count, int32_t lastType) {
  call.CheckCount(count);
  for (int k = 1; k <= 3; ++k) call.CheckType(k, DT_STRING);
  if (count == 4) call.CheckType(4, lastType);
  return IniPath(call);
}

std::string ReadKey(VMBuiltinCall& call) {
  std::string path = NamedArguments(call, 3, 0);
  std::string value = hx::GetPrivateProfileString(call.Text(2), call.Text(3), kMissing, path);
  if (value.size() > kReadLimit) value.resize(kReadLimit);
  return value;
}

int WriteKey(VMBuiltinCall& call, const std::string& path, const char* value) {
  bool ok = Prepare(path) && hx::WritePrivateProfileString(call.Text(2), call.Text(3), value, path);
  return call.ReturnInteger(ok ? 1 : 0);
}

}  // namespace

// 50 significant digits around the decimal point, no digit before it below 1, trailing
// zeros dropped down to one: 12.5 -> "12.50", 0.25 -> ".250", -3 -> "-3.0".
std::string DoubleText(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (std::fabs(value) >= 1e50) return hx::CFormat("%.17g", value);
  std::string e = hx::CFormat("%.49e", value);
  std::string text;
  size_t at = 0;
  if (e[0] == '-') {
    text = "-";
    at = 1;
  }
  size_t mark = e.find('e');
  std::string digits;
  for (size_t i = at; i < mark; ++i) {
    if (e[i] != '.') digits += e[i];
  }
  int point = atoi(e.c_str() + mark + 1) + 1;  // digits before the point
  if (point >= 1) {
    text += digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
  } else {
    text += "." + std::string(static_cast<size_t>(-point), '0') + digits;
  }
  while (text.size() > 1 && text[text.size() - 1] == '0' && text[text.size() - 2] == '0') text.pop_back();
  return text;
}

int IniFileReadString(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "IniFileReadString");
  return call.ReturnText(ReadKey(call));
}

int IniFileReadInt(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "IniFileReadInt");
  std::string value = ReadKey(call);
  return call.ReturnInteger(hx::CAtoi(value.c_str()));
}

int IniFileReadDouble(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "IniFileReadDouble");
  std::string value = ReadKey(call);
  m.SetDouble(call.Result(), hx::CAtof(value.c_str()));
  return call.Done();
}

int IniFileReadBool(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "IniFileReadBool");
  std::string value = ReadKey(call);
  return call.ReturnBool(value == "TRUE" || value == "true" || value == "1");
}

int IniFileWriteString(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "IniFileWriteString");
  std::string path = NamedArguments(call, 4, DT_STRING);
  return WriteKey(call, path, call.Text(4));
}

int IniFileWriteInt(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "IniFileWriteInt");
  std::string path = NamedArguments(call, 4, DT_INTEGER);
  return WriteKey(call, path, hx::CFormat("%d", call.Arg(4).v.iValue).c_str());
}

int IniFileWriteDouble(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "IniFileWriteDouble");
  std::string path = NamedArguments(call, 4, DT_DOUBLE);
  return WriteKey(call, path, DoubleText(call.Arg(4).v.dValue).c_str());
}

int IniFileWriteBool(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "IniFileWriteBool");
  std::string path = NamedArguments(call, 4, DT_BYTE);
  return WriteKey(call, path, call.Arg(4).v.bValue ? "1" : "0");
}

int IniFileDeleteEntry(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "IniFileDeleteEntry");
  std::string path = NamedArguments(call, 3, 0);
  return WriteKey(call, path, nullptr);
}

int IniGetSection(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "IniGetSection");
  std::string path = NamedArguments(call, 3, 0);
  if (!Prepare(path)) return call.ReturnText("", 0);
  size_t count = 0;
  std::string section = hx::GetPrivateProfileSection(call.Text(2), path, &count);
  if (count > kReadLimit) count = kReadLimit;
  char separator = call.Text(3)[0];
  for (size_t i = 0; i < count; ++i) {
    if (section[i] == '\0') section[i] = separator;
  }
  return call.ReturnText(section.c_str(), strlen(section.c_str()));
}

}  // namespace builtins::ini
