// The kernel-object built-ins: named semaphores, mutexes and events on the waitable
// layer, the single and multiple waits, and the one close routine that five names share.
//
// A handle result is written straight into the function cell as a KERNEL_HANDLE (a
// constant target does not stop it) and recorded with the machine, whose teardown closes
// what the script left open; a handle the script closes leaves that record. A name is cut
// to its first 34 characters, so a longer one meets the object made under the cut.
#include <cstdint>
#include <string>
#include <vector>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinCall.h"
#include "engine/VMVector.h"
#include "platform/Waitable.h"
#include "platform/Win32File.h"

namespace builtins::kernel {

namespace {

constexpr size_t kNameLimit = 34;
// A milliseconds argument of this value waits for ever.
constexpr int32_t kWaitForeverValue = 46346483;
constexpr uint32_t kInfinite = 0xFFFFFFFFu;
constexpr uint32_t kWaitTimeout = 258;
constexpr uint32_t kWaitFailed = 0xFFFFFFFFu;
constexpr int32_t kMultipleTimedOut = 9999;

std::string ObjectName(VMBuiltinCall& call, int k) { return std::string(call.Text(k)).substr(0, kNameLimit); }

uint32_t Milliseconds(int32_t value) {
  return value == kWaitForeverValue ? kInfinite : static_cast<uint32_t>(value);
}

int ReturnHandle(VMBuiltinCall& call, hx::Handle handle) {
  if (handle == hx::kInvalidHandleValue) handle = 0;
  if (handle) call.Machine().RecordHandle(handle);
  call.Result().MakeHandle(DT_KERNEL_HANDLE, handle);
  return call.Done();
}

// The handle of argument k after its type check.
hx::Handle HandleArg(VMBuiltinCall& call, int k) {
  call.CheckType(k, DT_KERNEL_HANDLE);
  return call.Arg(k).v.hHandle;
}

// A named object of a kind that takes only its name.
int OpenNamed(VMVirtualOpSys& m, int n, const char* builtin, hx::Handle (*open)(const char*)) {
  VMBuiltinCall call(m, n, builtin);
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  return ReturnHandle(call, open(ObjectName(call, 1).c_str()));
}

// An operation on one handle answering BYTE 1/0.
int OnHandle(VMVirtualOpSys& m, int n, const char* builtin, bool (*operation)(hx::Handle)) {
  VMBuiltinCall call(m, n, builtin);
  call.CheckCount(1);
  hx::Handle h = HandleArg(call, 1);
  return call.ReturnBool(h != 0 && operation(h));
}

}  // namespace

int CreateSemaphore(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "CreateSemaphore");
  call.CheckCount(3);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_INTEGER);
  call.CheckType(3, DT_INTEGER);
  std::string name = ObjectName(call, 1);
  return ReturnHandle(call, hx::CreateSemaphore(call.Arg(2).v.iValue, call.Arg(3).v.iValue, name.c_str()));
}

int OpenSemaphore(VMVirtualOpSys& m, int n) { return OpenNamed(m, n, "OpenSemaphore", hx::OpenSemaphore); }

int CloseSemaphore(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "CloseSemaphore");
  call.CheckCount(2);
  hx::Handle h = HandleArg(call, 1);
  call.CheckType(2, DT_INTEGER);
  int32_t previous = 0;
  return call.ReturnBool(h != 0 && hx::ReleaseSemaphore(h, call.Arg(2).v.iValue, &previous));
}

int CreateMutex(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "CreateMutex");
  call.CheckCount(2);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_INTEGER);
  std::string name = ObjectName(call, 1);
  return ReturnHandle(call, hx::CreateMutex(call.Arg(2).v.iValue != 0, name.c_str()));
}

int OpenMutex(VMVirtualOpSys& m, int n) { return OpenNamed(m, n, "OpenMutex", hx::OpenMutex); }

int ReleaseMutex(VMVirtualOpSys& m, int n) { return OnHandle(m, n, "ReleaseMutex", hx::ReleaseMutex); }

int CreateEvent(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "CreateEvent");
  call.CheckCount(3);
  call.CheckType(1, DT_STRING);
  call.CheckType(2, DT_INTEGER);
  call.CheckType(3, DT_INTEGER);
  std::string name = ObjectName(call, 1);
  return ReturnHandle(call, hx::CreateEvent(call.Arg(2).v.iValue != 0, call.Arg(3).v.iValue != 0, name.c_str()));
}

int OpenEvent(VMVirtualOpSys& m, int n) { return OpenNamed(m, n, "OpenEvent", hx::OpenEvent); }
int SetEvent(VMVirtualOpSys& m, int n) { return OnHandle(m, n, "SetEvent", hx::SetEvent); }
int ResetEvent(VMVirtualOpSys& m, int n) { return OnHandle(m, n, "ResetEvent", hx::ResetEvent); }
int PulseEvent(VMVirtualOpSys& m, int n) { return OnHandle(m, n, "PulseEvent", hx::PulseEvent); }

// AcquireMutex and WaitForSingleObject: one body, each under its own name.
int WaitSingle(VMVirtualOpSys& m, int n, const char* builtin) {
  VMBuiltinCall call(m, n, builtin);
  call.CheckCount(2);
  hx::Handle h = HandleArg(call, 1);
  call.CheckType(2, DT_INTEGER);
  int32_t result = 0;
  if (h != 0) {
    uint32_t answer = hx::WaitForSingleObject(h, Milliseconds(call.Arg(2).v.iValue));
    if (answer == 0) result = 2;
    else if (answer == hx::kWaitAbandoned0) result = 3;
    else if (answer == kWaitTimeout) result = 1;
  }
  return call.ReturnInteger(result);
}

int AcquireMutex(VMVirtualOpSys& m, int n) { return WaitSingle(m, n, "AcquireMutex"); }
int WaitForSingleObject(VMVirtualOpSys& m, int n) { return WaitSingle(m, n, "WaitForSingleObject"); }

int WaitForMultipleObjects(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "WaitForMultipleObjects");
  call.CheckCount(4);
  call.CheckType(1, DT_INTEGER);
  call.CheckType(2, DT_INTEGER);
  call.CheckType(3, DT_INTEGER);
  VMVector& vector = call.Object<VMVector>(4, DT_USERVECTOR);
  bool waitAll = call.Arg(1).v.iValue != 0;
  uint32_t milliseconds = Milliseconds(call.Arg(2).v.iValue);
  int32_t count = call.Arg(3).v.iValue;
  // A count the table cannot hold, or more than the vector has, gives 0 and waits on
  // nothing; so does count 0.
  if (count <= 0 || static_cast<uint32_t>(count) > hx::kMaximumWaitObjects ||
      static_cast<uint32_t>(count) > vector.GetCount()) {
    return call.ReturnInteger(0);
  }
  std::vector<hx::Handle> handles;
  for (int32_t i = 0; i < count; ++i) {
    VMValueCell element;
    vector.GetAtIndex(static_cast<uint32_t>(i), element);
    if (element.v_type != DT_KERNEL_HANDLE) return call.ReturnInteger(0);
    handles.push_back(element.v.hHandle);
  }
  uint32_t answer = hx::WaitForMultipleObjects(static_cast<uint32_t>(count), handles.data(), waitAll, milliseconds);
  int32_t result = 0;
  if (answer == kWaitFailed) result = 0;
  else if (answer < static_cast<uint32_t>(count)) result = static_cast<int32_t>(answer);
  else if (answer >= hx::kWaitAbandoned0 && answer < hx::kWaitAbandoned0 + static_cast<uint32_t>(count))
    result = -static_cast<int32_t>(answer - hx::kWaitAbandoned0);
  else if (answer == kWaitTimeout) result = kMultipleTimedOut;
  return call.ReturnInteger(result);
}

int CloseHandle(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "CloseHandle");
  call.CheckCount(1);
  const VMValueCell& value = call.Arg(1);
  bool closed = false;
  if (value.v_type == DT_KERNEL_HANDLE || value.v_type == DT_GENERIC_HANDLE || value.v_type == DT_NT_FILE_HANDLE) {
    hx::Handle h = value.v.hHandle;
    closed = h != 0 && hx::CloseAnyHandle(h);
    if (closed) m.ForgetHandle(h);
  }
  return call.ReturnBool(closed);
}

}  // namespace builtins::kernel
