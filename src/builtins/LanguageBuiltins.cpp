// The language built-ins: Throw and SetBit, the bridge to the host (named values and host
// commands), the value constructors, the type tests, the tokenizer, constant casting,
// synchronized values with their locks, and RandomInt.
#include <cmath>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinCall.h"
#include "builtins/VMScriptTokenizer.h"
#include "engine/AppEnvField.h"
#include "engine/CAppContext.h"
#include "engine/VMByteArray.h"
#include "engine/VMDataMonitor.h"
#include "engine/VMDateTime.h"
#include "engine/VMException.h"
#include "engine/host/HostServices.h"

namespace builtins::language {

namespace {

// ---- the held locks of this thread --------------------------------------------------------
//
// A value cell cannot hold more than its 32 bytes, so what the lock built-ins took is
// remembered here, per thread, by monitor (cells that share a monitor lock together): a
// release leaves a side only when this thread's acquire took it, and a thread never waits
// for a side it already holds (the monitor is not re-entrant: it would wait for ever).
// Each record holds a reference to its monitor. Whatever a thread still holds when it
// ends is given back then.
struct HeldLock {
  // Nesting depth of this thread's write acquisitions. The monitor's write side is entered once,
  // at the step from 0 to 1, and left once, at the step back to 0.
  int writes = 0;
  // Unlike writes, each count here stands for one EnterRead on the monitor, so each needs its own
  // LeaveRead.
  int reads = 0;
};

// Table from monitor to counts, one instance per thread, so it needs no lock of its own. An entry
// owns exactly one reference to its monitor, taken when the entry is made and dropped when it is
// erased. Callers keep an entry just as long as one of its counts is above zero.
class HeldLocks {
 public:
  // Runs when the thread ends. Release comes after the sides are left, because it may give up the
  // last reference and the monitor must still exist for LeaveWrite and LeaveRead.
  ~HeldLocks() {
    for (auto& [monitor, held] : m_oHeld) {
      if (held.writes > 0) monitor->LeaveWrite();
      for (int i = 0; i < held.reads; ++i) monitor->LeaveRead();
      monitor->Release();
    }
  }
  // Null means this thread holds nothing of monitor. The pointer leads into the map and stays good
  // while other entries come and go, but not after DropIfFree erases this one.
  HeldLock* Find(VMDataMonitor* monitor) {
    auto it = m_oHeld.find(monitor);
    return it == m_oHeld.end() ? nullptr : &it->second;
  }
  // Finds or makes the entry. A new one starts with both counts at 0, so the caller must raise one
  // at once; otherwise the entry keeps a reference for a lock nobody holds.
  HeldLock& Add(VMDataMonitor* monitor) {
    auto [it, added] = m_oHeld.try_emplace(monitor);
    // The reference belongs to the entry, not to each acquisition: a second Add for the same
    // monitor takes none.
    if (added) monitor->AddRef();
    return it->second;
  }
  // To be called after a count has been lowered. It does nothing while either side is still held
  // or when there is no entry.
  void DropIfFree(VMDataMonitor* monitor) {
    auto it = m_oHeld.find(monitor);
    if (it == m_oHeld.end() || it->second.writes > 0 || it->second.reads > 0) return;
    // The entry goes before the reference does, so the table does not hold a key whose monitor may
    // already be destroyed.
    m_oHeld.erase(it);
    monitor->Release();
  }
  // Gives back everything this thread holds of monitor.
  void ReleaseAll(VMDataMonitor* monitor) {
    HeldLock* held = Find(monitor);
    if (!held) return;
    // With writes at 3 and reads at 0 this makes one LeaveWrite, since nested writes entered the
    // monitor once. With reads at 2 it makes two LeaveRead calls.
    if (held->writes > 0) monitor->LeaveWrite();
    for (int i = 0; i < held->reads; ++i) monitor->LeaveRead();
    // Both counts must be zero here, or DropIfFree would keep the entry and its reference.
    held->writes = held->reads = 0;
    DropIfFree(monitor);
  }
  // Counts monitors, not acquisitions: one monitor write-locked three times by this thread adds 1.
  int CountWrites() const {
    int n = 0;
    for (const auto& entry : m_oHeld) n += entry.second.writes > 0 ? 1 : 0;
    return n;
  }
  int CountReads() const {
    int n = 0;
    for (const auto& entry : m_oHeld) n += entry.second.reads > 0 ? 1 : 0;
    return n;
  }

 private:
  // The raw pointer keys stay valid because of the reference each entry holds, even if the cell
  // that supplied the monitor lets go of it.
  std::unordered_map<VMDataMonitor*, HeldLock> m_oHeld;
};

// The table is built at a thread's first use and destroyed at that thread's end, which is what
// triggers the give-back in ~HeldLocks.
HeldLocks& ThreadLocks() {
  thread_local HeldLocks locks;
  return locks;
}

// The monitor of a cell whose synchronized flag is set, else null. The lock built-ins take null as
// a plain value and do nothing, so calling them on an unsynchronized cell is harmless.
VMDataMonitor* SynchronizedMonitor(const VMValueCell& cell) {
  return cell.m_bSynchronized == 1 ? cell.m_poMonitor : nullptr;
}

// ---- RandomInt's generators, one per machine -----------------------------------------------

struct RandomState {
  uint32_t state = 0;
};

// Bound on the table at which RandomInt empties it before adding another machine.
constexpr size_t kMaxRandomStates = 4096;
// Guards both the table and the generator states in it; every use of RandomStates() needs it held.
std::mutex g_randomLock;
// The machine's address serves purely as a key and is not followed, so entries of machines that
// are gone do no harm.
std::unordered_map<const VMVirtualOpSys*, RandomState>& RandomStates() {
  static std::unordered_map<const VMVirtualOpSys*, RandomState> states;
  return states;
}

// ---- small helpers -------------------------------------------------------------------------

int32_t ClampToInt32(double d) {
  // NaN has to be dealt with first: it fails both range comparisons below and would reach the
  // cast, which is undefined for it.
  if (std::isnan(d)) return 0;
  double t = std::trunc(d);
  // The range is checked before the cast because converting an out-of-range double is undefined.
  // 3e9 gives INT32_MAX, and -2.9 is truncated to -2.
  if (t >= 2147483647.0) return INT32_MAX;
  if (t <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(t);
}

// Shared body of the generated type tests. It compares the type code exactly, with no conversion
// and no grouping of related types.
int TypeTest(VMVirtualOpSys& m, int n, const char* name, int32_t type) {
  VMBuiltinCall call(m, n, name);
  call.CheckCount(1);
  return call.ReturnBool(call.Arg(1).v_type == type);
}

// Makes a block with room for at least the text: a capacity below its length is raised to it, so
// the copy cannot overrun. Only the characters are copied, not the terminating zero. text must not
// be null.
VMStringBlock* NewStringOfText(VMVirtualOpSys& m, const char* text, size_t capacity) {
  size_t length = strlen(text);
  if (capacity < length) capacity = length;
  VMStringBlock* block = m.NewString(static_cast<uint32_t>(capacity), true);
  if (length) memcpy(block->m_pszText, text, length);
  return block;
}

struct ColorName {
  const char* name;
  int index;
};

// Names mapped to the Windows system colour indexes. Several names may share an index, as
// COLOR_3DFACE and COLOR_BTNFACE do with 15, but each name occurs once, so the order of the rows
// does not matter.
const ColorName kColorNames[] = {
    {"COLOR_3DDKSHADOW", 21},
    {"COLOR_3DFACE", 15},
    {"COLOR_BTNFACE", 15},
    {"COLOR_3DHILIGHT", 20},
    {"COLOR_3DHIGHLIGHT", 20},
    {"COLOR_BTNHILIGHT", 20},
    {"COLOR_BTNHIGHLIGHT", 20},
    {"COLOR_3DLIGHT", 22},
    {"COLOR_3DSHADOW", 16},
    {"COLOR_BTNSHADOW", 16},
    {"COLOR_ACTIVEBORDER", 10},
    {"COLOR_ACTIVECAPTION", 2},
    {"COLOR_APPWORKSPACE", 12},
    {"COLOR_BACKGROUND", 1},
    {"COLOR_DESKTOP", 1},
    {"COLOR_BTNTEXT", 18},
    {"COLOR_CAPTIONTEXT", 9},
    {"COLOR_GRADIENTACTIVECAPTION", 27},
    {"COLOR_GRADIENTINACTIVECAPTION", 28},
    {"COLOR_GRAYTEXT", 17},
    {"COLOR_HIGHLIGHT", 13},
    {"COLOR_HIGHLIGHTTEXT", 14},
    {"COLOR_HOTLIGHT", 26},
    {"COLOR_INACTIVEBORDER", 11},
    {"COLOR_INACTIVECAPTION", 3},
    {"COLOR_INACTIVECAPTIONTEXT", 19},
    {"COLOR_INFOBK", 24},
    {"COLOR_INFOTEXT", 23},
    {"COLOR_MENU", 4},
    {"COLOR_MENUHILIGHT", 29},
    {"COLOR_MENUBAR", 30},
    {"COLOR_MENUTEXT", 7},
    {"COLOR_SCROLLBAR", 0},
    {"COLOR_WINDOW", 5},
    {"COLOR_WINDOWFRAME", 6},
    {"COLOR_WINDOWTEXT", 8},
};

}  // namespace

// Exact, case-sensitive lookup; null or an unknown name gives -1. Since 0 is a real index
// (COLOR_SCROLLBAR), callers must test for >= 0 rather than for non-zero.
int SystemColorIndex(const char* name) {
  if (!name) return -1;
  for (const ColorName& entry : kColorNames)
    if (strcmp(entry.name, name) == 0) return entry.index;
  return -1;
}

// Both counts concern the calling thread alone; locks held by other threads are not visible here.
int HeldWriteLocks() { return ThreadLocks().CountWrites(); }
int HeldReadLocks() { return ThreadLocks().CountReads(); }

// ---- runtime ---------------------------------------------------------------------------------

int Throw(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "Throw");
  // Stays in place for any argument count other than 1.
  std::string description = "User Script Threw Error. No Message Given";
  if (n == 1) {
    call.CheckType(1, DT_STRING);
    description = call.Text(1);
  }
  const char* file = "";
  int line = 0;
  if (VMInterpreterState* interpreter = m.GetInterpreter()) {
    file = interpreter->GetCurrentFileName();
    line = interpreter->GetCurrentLine();
  }
  // Thrown by pointer, so whoever catches it must delete it, as GetNextToken does. Control does
  // not return to the caller.
  throw new VMException(file, line, description.c_str(), VMException::KIND_INFO);
}

// The changed value is the result; the argument itself is left as it was. Setting bit 1 of 8 gives
// 10, and clearing bit 3 of 10 gives 2.
int SetBit(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "SetBit");
  call.CheckCount(3);
  call.CheckType(2, DT_INTEGER);
  call.CheckType(3, DT_BYTE);
  const VMValueCell& value = call.Arg(1);
  // The bit number is taken modulo 32, which keeps the shift defined: 33 means bit 1 and -1 means
  // bit 31.
  const uint32_t mask = 1u << (static_cast<uint32_t>(call.Arg(2).v.iValue) & 31u);
  const bool on = call.Arg(3).v.bValue != 0;
  switch (value.v_type) {
    case DT_INTEGER: {
      // Worked out unsigned so that bit 31 is handled like the others: setting it on 0 gives
      // -2147483648.
      uint32_t bits = static_cast<uint32_t>(value.v.iValue);
      bits = on ? bits | mask : bits & ~mask;
      m.SetInteger(call.Result(), static_cast<int32_t>(bits));
      break;
    }
    case DT_DWORD: {
      uint32_t bits = value.v.dwValue;
      m.SetDword(call.Result(), on ? bits | mask : bits & ~mask);
      break;
    }
    case DT_BYTE: {
      // For bits 8 to 31 this mask becomes 0, and both branches then return the byte unchanged.
      uint8_t byteMask = static_cast<uint8_t>(mask & 0xFF);
      uint8_t bits = value.v.bValue;
      m.SetByte(call.Result(), static_cast<uint8_t>(on ? bits | byteMask : bits & ~byteMask));
      break;
    }
    default: break;  // no result
  }
  return call.Done();
}

int RandomInt(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "RandomInt");
  call.CheckCount(0);
  int32_t number;
  {
    // Held over the lookup and the step of the generator, so two threads cannot draw from the same
    // state at once or change the table under each other.
    std::lock_guard<std::mutex> lock(g_randomLock);
    // Machines that are gone leave their entries; the table is started afresh before it
    // grows large (a machine then seeds its generator once more).
    if (RandomStates().size() >= kMaxRandomStates && !RandomStates().count(&m)) RandomStates().clear();
    // An entry already present, including one made by SeedRandom, is used as it stands; a new one
    // is seeded from the clock.
    auto [it, added] = RandomStates().try_emplace(&m);
    if (added) it->second.state = static_cast<uint32_t>(time(nullptr));
    // The standard library's generator: 0 to 32767.
    it->second.state = it->second.state * 214013u + 2531011u;
    // Takes bits 16 to 30 of the new state. From state 1 the step gives 2745024, and shifting that
    // right by 16 gives 41. The multiplication wraps modulo 2^32 by design of unsigned arithmetic.
    number = static_cast<int32_t>((it->second.state >> 16) & 0x7FFF);
  }
  return call.ReturnInteger(number);
}

// Creates or restarts the machine's generator, giving a repeatable sequence: after seed 1 the next
// RandomInt answers 41.
void SeedRandom(VMVirtualOpSys& m, uint32_t seed) {
  std::lock_guard<std::mutex> lock(g_randomLock);
  RandomStates()[&m].state = seed;
}

// ---- application context ---------------------------------------------------------------------

int GetAppEnvField(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "GetAppEnvField");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  // A machine without an application context behaves as if the field did not exist: the script
  // gets nil.
  AppEnvField* field = m.m_poAppContext ? m.m_poAppContext->GetValue(call.Text(1)) : nullptr;
  VMValueCell& result = call.Result();
  if (!field) {
    result.MakeNil();
    return call.Done();
  }
  result.Clear(false);
  switch (field->GetKind()) {
    case AppEnvField::kText: {
      // Two passes: the call without a buffer tells how much room is needed, the second fills the
      // block, which has 2 characters to spare.
      unsigned room = field->ValueToText(nullptr);
      VMStringBlock* block = m.NewString(room + 2, true);
      field->ValueToText(block->m_pszText);
      m.SetString(result, block);
      break;
    }
    case AppEnvField::kInteger: {
      int32_t value = 0;
      field->GetLong(value);
      m.SetInteger(result, value);
      break;
    }
    case AppEnvField::kBoolean: {
      bool value = false;
      field->GetBool(value);
      m.SetBool(result, value ? 1 : 0);
      break;
    }
    case AppEnvField::kReal: {
      double value = 0.0;
      field->GetDouble(value);
      m.SetDouble(result, value);
      break;
    }
    case AppEnvField::kWord: {
      uint32_t value = 0;
      field->GetDword(value);
      m.SetDword(result, value);
      break;
    }
    case AppEnvField::kDateTime: {
      SYSTEMTIME st{};
      field->GetSystemTime(st);
      m.SetDateTime(result, st);
      break;
    }
    case AppEnvField::kBytes: {
      // The new array is handed over to the result cell, so nothing here deletes it.
      auto* bytes = new VMByteArray();
      field->GetByteArray(*bytes);
      result.AdoptObject(DT_BYTEARRAY, bytes);
      break;
    }
    default: result.MakeNil(); break;
  }
  return call.Done();
}

int SetAppEnvField(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "SetAppEnvField");
  call.CheckCount(2);
  call.CheckType(1, DT_STRING);
  const VMValueCell& value = call.Arg(2);
  AppEnvField* field = nullptr;
  switch (value.v_type) {
    // Each supported type picks its own AppEnvField constructor, and the argument types steer the
    // overload. Keep the casts and comparisons as they are, or a value may be stored as another
    // kind.
    case DT_INTEGER: field = new AppEnvField(static_cast<int>(value.v.iValue)); break;
    case DT_STRING: field = new AppEnvField(value.GetStringText() ? value.GetStringText() : ""); break;
    case DT_DATETIME: field = new AppEnvField(value.v.stValue); break;
    case DT_DWORD: field = new AppEnvField(value.v.dwValue); break;
    case DT_DOUBLE: field = new AppEnvField(value.v.dValue); break;
    // Stored as a boolean, so any non-zero byte becomes true and its number is lost.
    case DT_BYTE: field = new AppEnvField(value.v.bValue != 0); break;
    case DT_BYTEARRAY: {
      auto* bytes = static_cast<VMByteArray*>(value.v.pNative);
      // A cell without an array object stores nothing; field stays null.
      if (bytes) field = new AppEnvField(*bytes);
      break;
    }
    default: break;  // nothing is stored
  }
  // Ownership passes to the context only if SetValue accepts the field. If it refuses, or if there
  // is no context, the field is deleted here.
  if (field && !(m.m_poAppContext && m.m_poAppContext->SetValue(call.Text(1), field))) delete field;
  return call.Done();
}

int SendCommandToApp(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "SendCommandToApp");
  call.CheckCount(3);
  call.CheckType(1, DT_INTEGER);
  call.CheckType(2, DT_INTEGER);
  const int message = call.Arg(1).v.iValue;
  const intptr_t wParam = call.Arg(2).v.iValue;
  const VMValueCell& argument = call.Arg(3);
  intptr_t lParam = 0;
  const char* text = nullptr;
  bool send = true;
  switch (argument.v_type) {
    // INTEGER keeps its sign when widened while DWORD below does not: with a 64-bit intptr_t, -1
    // stays -1, but 0xFFFFFFFF becomes 4294967295.
    case DT_INTEGER: lParam = argument.v.iValue; break;
    case DT_DWORD: lParam = static_cast<intptr_t>(argument.v.dwValue); break;
    case DT_KERNEL_HANDLE:
    case DT_GENERIC_HANDLE:
    case DT_NT_FILE_HANDLE: lParam = static_cast<intptr_t>(argument.v.hHandle); break;
    // Text travels in its own parameter, with lParam left at 0. For the other types text stays
    // null, which tells the two cases apart.
    case DT_STRING: text = argument.GetStringText() ? argument.GetStringText() : ""; break;
    // Fractions are dropped and values beyond 32 bits are held at the limits; NaN is sent as 0.
    case DT_DOUBLE: lParam = ClampToInt32(argument.v.dValue); break;
    case DT_BYTE: lParam = argument.v.bValue; break;
    default: send = false; break;
  }
  // Only messages the host declares it accepts reach its window.
  if (send && m.m_hHostWindow && hx::Host().AcceptsHostCommand(message))
    hx::Host().SendHostCommand(m.m_hHostWindow, message, wParam, lParam, text);
  // The script is not told whether the command was sent, nor what the host answered.
  return call.Done();
}

// ---- type tests ------------------------------------------------------------------------------

#define HX_TYPE_TEST(name, type) \
  int name(VMVirtualOpSys& m, int n) { return TypeTest(m, n, #name, type); }

// The macro uses the same word for the function and for the name given to the call, so the two
// cannot drift apart. IsNumber is true for INTEGER alone; a DOUBLE, DWORD or BYTE has its own
// test.
HX_TYPE_TEST(IsNull, DT_NIL)
HX_TYPE_TEST(IsClass, DT_CLASS)
HX_TYPE_TEST(IsNumber, DT_INTEGER)
HX_TYPE_TEST(IsString, DT_STRING)
HX_TYPE_TEST(IsFile, DT_FILE)
HX_TYPE_TEST(IsKernelObject, DT_KERNEL_HANDLE)
HX_TYPE_TEST(IsHandle, DT_GENERIC_HANDLE)
HX_TYPE_TEST(IsDateTime, DT_DATETIME)
HX_TYPE_TEST(IsDWord, DT_DWORD)
HX_TYPE_TEST(IsNTHandle, DT_NT_FILE_HANDLE)
HX_TYPE_TEST(IsFindHandle, DT_FILE_FIND_HANDLE)
HX_TYPE_TEST(IsQueue, DT_QUEUE)
HX_TYPE_TEST(IsStack, DT_STACK)
HX_TYPE_TEST(IsDouble, DT_DOUBLE)
HX_TYPE_TEST(IsHashTable, DT_HASHTABLE)
HX_TYPE_TEST(IsByteArray, DT_BYTEARRAY)
HX_TYPE_TEST(IsVector, DT_USERVECTOR)
HX_TYPE_TEST(IsByte, DT_BYTE)
HX_TYPE_TEST(IsDatabase, DT_DB_CONNECTION)
HX_TYPE_TEST(IsReportPage, DT_REPORT_PAGE)
HX_TYPE_TEST(IsPageRegion, DT_PAGE_REGION)
HX_TYPE_TEST(IsPageTable, DT_PAGE_TABLE)
HX_TYPE_TEST(IsColor, DT_COLOR)
HX_TYPE_TEST(IsRegExp, DT_REGEX)
HX_TYPE_TEST(IsHtmlParser, DT_HTML_PARSER)
HX_TYPE_TEST(IsSqlLite2Database, DT_SQLITE2_DB)
HX_TYPE_TEST(IsUnZipper, DT_UNZIPPER)
HX_TYPE_TEST(IsZipMaker, DT_ZIPMAKER)
HX_TYPE_TEST(IsHttpClient, DT_HTTPCLIENT)
HX_TYPE_TEST(IsFtpClient, DT_FTPCLIENT)
HX_TYPE_TEST(IsSqlLite2RowSet, DT_SQLITE2_ROWSET)
HX_TYPE_TEST(IsFileBuilder, DT_FILE_BUILDER)
HX_TYPE_TEST(IsDelimitedFile, DT_DELIMITED_FILE)
HX_TYPE_TEST(IsExcelExporter, DT_EXCEL_EXPORTER)
HX_TYPE_TEST(IsThreadPool, DT_THREAD_POOL)
HX_TYPE_TEST(IsThread, DT_THREAD)
HX_TYPE_TEST(IsSqlLite3Database, DT_SQLITE3_DB)
HX_TYPE_TEST(IsSqlLite3RowSet, DT_SQLITE3_ROWSET)
HX_TYPE_TEST(IsInt64, DT_INT64)
HX_TYPE_TEST(IsIoStream, DT_IO_STREAM)
HX_TYPE_TEST(IsCalculator, DT_CALCULATOR)

#undef HX_TYPE_TEST

int IsConstant(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "IsConstant");
  call.CheckCount(1);
  // Reads the constant flag alone. A constant that went through ConstCast still answers true here;
  // IsConstCast reports the other flag.
  return call.ReturnBool(call.Arg(1).m_bConstant == 1);
}

int IsConstCast(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "IsConstCast");
  call.CheckCount(1);
  return call.ReturnBool(call.Arg(1).m_bConstCast == 1);
}

int TypeCode(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "TypeCode");
  call.CheckCount(1);
  return call.ReturnInteger(call.Arg(1).v_type);
}

// Answers 1 if the cell may be used as expected, else 0. A missing cell gives 0 without a report,
// and a real type that differs is reported. A type code outside 0 to kValueTypeCount - 1 passes.
int TestArgumentType(VMVirtualOpSys& m, int offset, int32_t expected) {
  const VMValueCell* cell = m.StackCell(offset);
  if (!cell) return 0;
  if (cell->v_type == expected || cell->v_type < 0 || cell->v_type >= kValueTypeCount) return 1;
  m.ReportBadArgumentType(offset, expected);
  return 0;
}

// ---- value constructors ----------------------------------------------------------------------

int NullValue(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "NullValue");
  call.CheckCount(0);
  call.Result().MakeNil();
  return call.Done();
}

int Int64(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "Int64");
  call.CheckCount(0);
  VMValueCell zero;
  zero.MakeInt64(0);
  m.SetValue(call.Result(), zero);
  return call.Done();
}

int Long(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "Long");
  call.CheckCount(1);
  call.CheckType(1, DT_INTEGER);
  // The type check lets nothing but an INTEGER through, so this hands back the same number.
  return call.ReturnInteger(call.Arg(1).v.iValue);
}

int DWORD(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "DWORD");
  call.CheckCount(1);
  // There is no type check or conversion: the argument's dwValue is read as it stands.
  m.SetDword(call.Result(), call.Arg(1).v.dwValue);
  return call.Done();
}

int Double(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "Double");
  call.CheckCount(1);
  const VMValueCell& value = call.Arg(1);
  double d = 0.0;
  switch (value.v_type) {
    case DT_DOUBLE: d = value.v.dValue; break;
    case DT_INTEGER: d = value.v.iValue; break;
    // Text goes through the same conversion as IniFileReadDouble; a string cell without text
    // counts as empty.
    case DT_STRING: d = hx::CAtof(value.GetStringText() ? value.GetStringText() : ""); break;
    default: break;  // any other type: 0
  }
  m.SetDouble(call.Result(), d);
  return call.Done();
}

int Byte(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "Byte");
  call.CheckCount(1);
  // Keeps the low 8 bits: 300 gives 44.
  m.SetByte(call.Result(), static_cast<uint8_t>(call.Arg(1).v.dwValue & 0xFF));
  return call.Done();
}

int Handle(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "Handle");
  call.CheckCount(1);
  const VMValueCell& value = call.Arg(1);
  // An INTEGER is read through dwValue so that it widens without its sign: -1 gives the handle
  // 0xFFFFFFFF, not one with all bits of a 64-bit value set.
  uintptr_t handle = value.v_type == DT_INTEGER ? static_cast<uintptr_t>(value.v.dwValue) : value.v.hHandle;
  VMValueCell cell;
  cell.MakeHandle(DT_GENERIC_HANDLE, handle);
  m.SetValue(call.Result(), cell);
  return call.Done();
}

int String(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "String");
  call.CheckCount(1);
  const VMValueCell& value = call.Arg(1);
  VMStringBlock* block = nullptr;
  if (value.v_type == DT_INTEGER) {
    // An INTEGER argument is a capacity, not a value to print: String(5) makes a string with room
    // for 5 characters, not "5". Zero and negative numbers give no room.
    int32_t room = value.v.iValue > 0 ? value.v.iValue : 0;
    block = m.NewString(static_cast<uint32_t>(room), true);
  } else if (value.v_type == DT_STRING) {
    const char* text = value.GetStringText() ? value.GetStringText() : "";
    // A copy in a block of its own, with room for one character more than the text.
    block = NewStringOfText(m, text, strlen(text) + 1);
  } else {
    block = m.NewString(0, true);  // any other type: an empty string
  }
  m.SetString(call.Result(), block);
  return call.Done();
}

int DateTime(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "DateTime");
  SYSTEMTIME st{};
  if (n == 0) {
    VMDateTime::GetCurrentTime().GetSystemTime(st);
  } else if (n == 1) {
    call.CheckType(1, DT_DATETIME);
    st = call.Arg(1).v.stValue;
  } else {
    call.CheckCount(6);  // 2 to 5 or more than 6: the count error
    for (int k = 1; k <= 6; ++k) call.CheckType(k, DT_INTEGER);
    // The parts are cut to 16 bits and not checked against the calendar: month 13 is stored as 13,
    // and year 65537 as 1.
    st.wYear = static_cast<uint16_t>(call.Arg(1).v.iValue);
    st.wMonth = static_cast<uint16_t>(call.Arg(2).v.iValue);
    st.wDay = static_cast<uint16_t>(call.Arg(3).v.iValue);
    st.wHour = static_cast<uint16_t>(call.Arg(4).v.iValue);
    st.wMinute = static_cast<uint16_t>(call.Arg(5).v.iValue);
    st.wSecond = static_cast<uint16_t>(call.Arg(6).v.iValue);
    // The weekday is set to 0 and not worked out from the date.
    st.wDayOfWeek = 0;
    st.wMilliseconds = 0;
  }
  return call.ReturnDateTime(st);
}

int Color(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "Color");
  // Also the answer for a single argument that is neither a COLOR nor a STRING.
  uint32_t rgb = 0;
  if (n == 0) {
    rgb = 0x00FFFFFF;
  } else if (n == 1) {
    const VMValueCell& value = call.Arg(1);
    if (value.v_type == DT_COLOR) {
      rgb = value.v.dwValue;
    } else if (value.v_type == DT_STRING) {
      int index = SystemColorIndex(value.GetStringText());
      // An unknown colour name gives 0, black, without an error.
      rgb = index >= 0 ? hx::Host().GetSysColor(index) : 0;
    }
  } else {
    call.CheckCount(3);  // 2 or more than 3: the count error
    for (int k = 1; k <= 3; ++k) call.CheckType(k, DT_INTEGER);
    // Red goes into the lowest byte, then green, then blue: Color(255, 128, 0) gives 0x000080FF.
    // Each part is masked to 8 bits, so 256 counts as 0.
    rgb = (static_cast<uint32_t>(call.Arg(1).v.iValue) & 255u) |
          ((static_cast<uint32_t>(call.Arg(2).v.iValue) & 255u) << 8) |
          ((static_cast<uint32_t>(call.Arg(3).v.iValue) & 255u) << 16);
  }
  VMValueCell cell;
  cell.MakeColor(rgb);
  m.SetValue(call.Result(), cell);
  return call.Done();
}

// ---- tokenizer -------------------------------------------------------------------------------

int Tokenizer(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "Tokenizer");
  // One to three arguments are allowed. At this point n is not 1, so asking for a count of 1 is a
  // way to raise the count error.
  if (n < 1 || n > 3) call.CheckCount(1);
  for (int k = 1; k <= n; ++k) call.CheckType(k, DT_STRING);
  VMString text(call.Text(1));
  // Without a second argument the delimiter text is carriage return and line feed.
  VMString delimiter(n >= 2 ? call.Text(2) : "\r\n");
  VMString quote(n >= 3 ? call.Text(3) : "");
  auto* tokenizer = new VMScriptTokenizer(text, delimiter, quote);
  call.Result().AdoptObject(DT_TOKENIZER, tokenizer);
  return call.Done();
}

int HasMoreTokens(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "HasMoreTokens");
  call.CheckCount(1);
  VMScriptTokenizer& tokenizer = call.Object<VMScriptTokenizer>(1, DT_TOKENIZER);
  return call.ReturnBool(tokenizer.HasMoreTokens());
}

int GetNextToken(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "GetNextToken");
  call.CheckCount(1);
  VMScriptTokenizer& tokenizer = call.Object<VMScriptTokenizer>(1, DT_TOKENIZER);
  std::string token;
  // A failure in the tokenizer does not reach the script, which gets an empty string. An empty
  // answer alone therefore does not tell a failure from an empty token; HasMoreTokens is the way
  // to find the end.
  try {
    VMString next = tokenizer.GetNextToken();
    // The length is passed along, so the copy does not stop at a zero inside the token. A null
    // text leaves the token empty.
    if (next.GetText()) token.assign(next.GetText(), static_cast<size_t>(next.GetLength()));
  } catch (VMException* e) {
    // The exception was thrown by pointer and stops here, so it has to be deleted here.
    delete e;
    token.clear();
  }
  return call.ReturnText(token);
}

// ---- constants and locks ---------------------------------------------------------------------

int ConstCast(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ConstCast");
  call.CheckCount(2);
  call.CheckType(2, DT_BYTE);
  // Marks the caller's own cell, not a copy, so the mark outlasts this call until ConstCast is
  // called with 0. IsConstCast reads it.
  call.Arg(1).m_bConstCast = call.Arg(2).v.bValue != 0 ? 1 : 0;
  return call.Done();
}

int Synchronize(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "Synchronize");
  call.CheckCount(2);
  call.CheckType(2, DT_BYTE);
  VMValueCell& cell = call.Arg(1);
  if (call.Arg(2).v.bValue != 0) {
    // A cell that already has a monitor keeps it (and the locks held on it).
    if (!cell.m_poMonitor) cell.SetMonitor(new VMDataMonitor());
    // Set after the monitor is in place, so a flag of 1 goes with a monitor.
    cell.m_bSynchronized = 1;
  } else {
    // Cleared first: from here on SynchronizedMonitor answers null for this cell and no new lock
    // is taken through it.
    cell.m_bSynchronized = 0;
    if (VMDataMonitor* monitor = cell.m_poMonitor) {
      // What this thread took of it is given back; the monitor goes with its last holder
      // (a thread waiting on it holds it too).
      ThreadLocks().ReleaseAll(monitor);
      // Must follow ReleaseAll. The cell's own reference keeps the monitor alive while this thread
      // leaves its sides and its held-lock entry drops the other reference.
      cell.SetMonitor(nullptr);
    }
  }
  return call.Done();
}

int AcquireReadLock(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "AcquireReadLock");
  call.CheckCount(1);
  if (VMDataMonitor* monitor = SynchronizedMonitor(call.Arg(1))) {
    HeldLocks& locks = ThreadLocks();
    HeldLock* held = locks.Find(monitor);
    // A reader while this thread writes would wait for itself.
    if (!held || held->writes == 0) {
      // May wait for a writer on another thread. The count goes up after it returns, so the table
      // does not claim a side that is still being waited for.
      monitor->EnterRead();
      ++locks.Add(monitor).reads;
    }
  }
  return call.Done();
}

int ReleaseReadLock(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ReleaseReadLock");
  call.CheckCount(1);
  if (VMDataMonitor* monitor = SynchronizedMonitor(call.Arg(1))) {
    HeldLocks& locks = ThreadLocks();
    HeldLock* held = locks.Find(monitor);
    // A release without a recorded acquire is ignored. That covers a read lock asked for while
    // this thread was writing: it was not counted, so its release leaves the write lock alone.
    if (held && held->reads > 0) {
      --held->reads;
      monitor->LeaveRead();
      // Comes last, as it may erase the entry that held points to and give up a reference to the
      // monitor.
      locks.DropIfFree(monitor);
    }
  }
  return call.Done();
}

int AcquireWriteLock(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "AcquireWriteLock");
  call.CheckCount(1);
  VMValueCell& cell = call.Arg(1);
  // A cell that cannot be assigned to takes no write lock. ReleaseWriteLock makes no such test, so
  // a lock taken earlier can still be given back if the cell has since stopped being assignable.
  if (cell.IsAssignable()) {
    if (VMDataMonitor* monitor = SynchronizedMonitor(cell)) {
      HeldLocks& locks = ThreadLocks();
      HeldLock* held = locks.Find(monitor);
      if (held && held->writes > 0) {
        ++held->writes;  // this thread holds it already: counted, not waited for
      } else if (!held || held->reads == 0) {
        // Reached when this thread holds neither side, so any wait here is for other threads.
        monitor->EnterWrite();
        locks.Add(monitor).writes = 1;
      }
      // A writer while this thread reads would wait for itself: nothing is taken.
    }
  }
  return call.Done();
}

int ReleaseWriteLock(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "ReleaseWriteLock");
  call.CheckCount(1);
  if (VMDataMonitor* monitor = SynchronizedMonitor(call.Arg(1))) {
    HeldLocks& locks = ThreadLocks();
    HeldLock* held = locks.Find(monitor);
    // The count is lowered only if there is one, and the monitor is left at the outermost release:
    // after two acquires the first release goes from 2 to 1 and keeps the lock, the second reaches
    // 0 and frees it.
    if (held && held->writes > 0 && --held->writes == 0) {
      monitor->LeaveWrite();
      locks.DropIfFree(monitor);
    }
  }
  return call.Done();
}

}  // namespace builtins::language
