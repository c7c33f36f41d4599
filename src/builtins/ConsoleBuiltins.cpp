// Echo and Sleep, registered with the string built-ins.
#include <time.h>

#include <cerrno>

#include "builtins/VMVirtualOpSys.h"

int VMVirtualOpSys::Echo(int n) {
  NameBuiltin("Echo");
  // Any count: each argument, first to last, as one message of the value printer.
  for (int k = 1; k <= n; ++k) PrintValue(nullptr, 0, Arg(n, k));
  ReturnInteger(n, n);
  return 0;
}

int VMVirtualOpSys::Sleep(int n) {
  NameBuiltin("Sleep");
  CheckArgumentCount(n, 1);
  const VMValueCell& argument = Arg(n, 1);
  // INTEGER or DWORD milliseconds; another type, or a negative INTEGER, gives no pause.
  uint64_t milliseconds = 0;
  if (argument.v_type == DT_INTEGER && argument.v.iValue > 0) milliseconds = static_cast<uint64_t>(argument.v.iValue);
  if (argument.v_type == DT_DWORD) milliseconds = argument.v.dwValue;
  if (milliseconds) {
    timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>((milliseconds % 1000) * 1000000)};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
  }
  ReturnInteger(n, 1);
  return 0;
}
