/*
 * Calls language built-ins by name on a started machine and checks the result cell, the exception
 * text or the effect on shared state. Most tests look a routine up with Routine and run it through
 * Call, which returns the cell left in place of the function cell, or through CallThrows, which
 * returns the exception's description. The clock and the GUI host are process-wide, so a test that
 * replaces one puts it back. The lock tests share one monitor between copied cells, and their
 * extra threads start a facade of their own because a machine's stack belongs to the thread
 * driving it. The last test compares the registration tables without running anything.
 */
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "LangTestSupport.h"
#include "engine/VMByteArray.h"
#include "engine/VMDataMonitor.h"
#include "engine/VMDateTime.h"
#include "engine/host/HostServices.h"

namespace {

using namespace langtest;

// Names the suite. GoogleTest builds a new fixture object for each test, so named values and
// machine state do not carry over from one test to the next.
class Language : public BuiltinFixture {};

// Zero or two arguments give the default message instead of a count error. A single argument must
// be a STRING, and anything else is reported as a type error.
TEST_F(Language, ThrowNamesItsMessageOrTheDefault) {
  VMBoundRoutine thrower = Routine("Throw");
  EXPECT_EQ(CallThrows(thrower, {}), "User Script Threw Error. No Message Given");
  EXPECT_EQ(CallThrows(thrower, {Str("a"), Str("b")}), "User Script Threw Error. No Message Given");
  EXPECT_EQ(CallThrows(thrower, {Str("Disk full")}), "Disk full");
  // The type check prints before it throws. The capture must exist before the call so that the
  // printed line can be searched.
  StderrCapture err;
  EXPECT_EQ(CallThrows(thrower, {Int(3)}), "Function: Throw Bad Arguments.");
  EXPECT_NE(err.Take().find("Bad argument type"), std::string::npos);
}

// The bit number is taken modulo 32, and the result has the type of the first argument. A BYTE
// keeps just its low eight bits, so setting bit 9 has no visible effect.
TEST_F(Language, SetBitKeepsTheTypeOfItsValue) {
  struct Case {
    VMValueCell value;
    int bit;
    // Passed as a BYTE cell, because SetBit refuses an INTEGER here, as the last check of this
    // test shows.
    uint8_t on;
    int32_t type;
    uint32_t expected;
  };
  const Case cases[] = {
      {Int(0), 33, 1, DT_INTEGER, 2},             // 33 AND 31 = 1
      {Int(-1), 31, 0, DT_INTEGER, 0x7FFFFFFF},   // clearing the sign bit
      {Dword(0), 31, 1, DT_DWORD, 0x80000000u},
      {Byte(0), 9, 1, DT_BYTE, 0},                // bits 8 to 31 leave a byte unchanged
      {Byte(0x81), 7, 0, DT_BYTE, 0x01},
      {Byte(0), 3, 1, DT_BYTE, 0x08},
  };
  for (const Case& c : cases) {
    VMValueCell r = Call(Routine("SetBit"), {c.value, Int(c.bit), Byte(c.on)});
    EXPECT_EQ(r.v_type, c.type);
    // A BYTE result is read through its own member. INTEGER and DWORD are both compared as 32 raw
    // bits, so -1 with bit 31 cleared can be written as 0x7FFFFFFF.
    uint32_t got = c.type == DT_BYTE ? r.v.bValue : r.v.dwValue;
    EXPECT_EQ(got, c.expected) << "bit " << c.bit;
  }
  // A STRING gives no result: the function cell stays.
  VMValueCell r = Call(Routine("SetBit"), {Str("x"), Int(1), Byte(1)});
  // 777 is the INTEGER that Call pushes as the function cell, so finding it again means the
  // routine stored nothing.
  EXPECT_EQ(r.v_type, DT_INTEGER);
  EXPECT_EQ(r.v.iValue, 777);
  StderrCapture err;
  // Two arguments fail on the count. With three, the count is right and the INTEGER in the last
  // place fails on its type.
  EXPECT_EQ(CallThrows(Routine("SetBit"), {Int(0), Int(1)}), "Function: SetBit Invalid Parameter Count.");
  EXPECT_EQ(CallThrows(Routine("SetBit"), {Int(0), Int(1), Int(1)}), "Function: SetBit Bad Arguments.");
}

TEST_F(Language, ValueConstructors) {
  VMValueCell r = Call(Routine("Long"), {Int(-5)});
  EXPECT_EQ(r.v_type, DT_INTEGER);
  EXPECT_EQ(r.v.iValue, -5);
  // The 32 bits are kept and read as unsigned, so -1 becomes 0xFFFFFFFF.
  r = Call(Routine("DWORD"), {Int(-1)});
  EXPECT_EQ(r.v_type, DT_DWORD);
  EXPECT_EQ(r.v.dwValue, 0xFFFFFFFFu);
  // Parsing stops at the first character that cannot belong to the number: 2.5e1 is read as 25 and
  // the x is ignored without an error.
  r = Call(Routine("Double"), {Str("2.5e1x")});
  EXPECT_EQ(r.v_type, DT_DOUBLE);
  EXPECT_DOUBLE_EQ(r.v.dValue, 25.0);
  r = Call(Routine("Double"), {Int(3)});
  EXPECT_DOUBLE_EQ(r.v.dValue, 3.0);
  r = Call(Routine("Double"), {Dbl(-0.25)});
  EXPECT_DOUBLE_EQ(r.v.dValue, -0.25);
  // The low eight bits are kept: 0x1FF is 511, and 511 AND 0xFF is 0xFF. A clamp would give the
  // same value here.
  r = Call(Routine("Byte"), {Int(0x1FF)});
  EXPECT_EQ(r.v_type, DT_BYTE);
  EXPECT_EQ(r.v.bValue, 0xFF);
  r = Call(Routine("Handle"), {Int(7)});
  EXPECT_EQ(r.v_type, DT_GENERIC_HANDLE);
  EXPECT_EQ(r.v.hHandle, 7u);
  // NIL is a stored result here. Had the routine stored nothing, the INTEGER 777 from Call would
  // have come back.
  r = Call(Routine("NullValue"), {});
  EXPECT_EQ(r.v_type, DT_NIL);
  r = Call(Routine("Int64"), {});
  EXPECT_EQ(r.v_type, DT_INT64);
  EXPECT_EQ(r.v.llValue, 0);

  // String of an INTEGER: an empty text with room; of a STRING: a copy of its own.
  r = Call(Routine("String"), {Int(10)});
  ASSERT_EQ(r.v_type, DT_STRING);
  EXPECT_STREQ(r.GetStringText(), "");
  EXPECT_GE(r.GetStringCapacity(), 10);
  // Held in a variable so that the source text is still alive when the two string pointers are
  // compared. Otherwise a reused address could look like a shared string.
  VMValueCell source = Str("abc");
  r = Call(Routine("String"), {source});
  ASSERT_EQ(r.v_type, DT_STRING);
  EXPECT_STREQ(r.GetStringText(), "abc");
  EXPECT_NE(r.v.pString, source.v.pString);
}

TEST_F(Language, DateTimeConstructor) {
  // 30 February at 25 hours shows that the six numbers are stored as given, with no normalising to
  // a real date.
  VMValueCell r = Call(Routine("DateTime"), {Int(2024), Int(2), Int(30), Int(25), Int(0), Int(0)});
  ASSERT_EQ(r.v_type, DT_DATETIME);
  const SYSTEMTIME& st = r.v.stValue;  // no range check
  EXPECT_EQ(st.wYear, 2024);
  EXPECT_EQ(st.wMonth, 2);
  EXPECT_EQ(st.wDay, 30);
  EXPECT_EQ(st.wHour, 25);
  // The day of the week stays zero and is not worked out from the date.
  EXPECT_EQ(st.wDayOfWeek, 0);
  EXPECT_EQ(st.wMilliseconds, 0);

  SYSTEMTIME now{};
  now.wYear = 2030;
  now.wMonth = 1;
  now.wDay = 2;
  // The lambda holds its own copy of the time. The clock is static state outside the fixture, so
  // it is reset straight after the one call that needs it.
  VMDateTime::SetClock([now] { return now; });
  r = Call(Routine("DateTime"), {});
  VMDateTime::SetClock(nullptr);
  EXPECT_EQ(r.v.stValue.wYear, 2030);
  // A single DATETIME argument is copied whole. The memcmp also covers the day of the week and the
  // milliseconds, which the six-number form leaves at zero.
  VMValueCell copy = Call(Routine("DateTime"), {r});
  EXPECT_EQ(memcmp(&copy.v.stValue, &r.v.stValue, sizeof(SYSTEMTIME)), 0);

  StderrCapture err;
  EXPECT_EQ(CallThrows(Routine("DateTime"), {Int(1), Int(2)}), "Function: DateTime Invalid Parameter Count.");
  // The first five arguments are valid, so the error comes from the sixth, which shows that the
  // check reaches the last one.
  EXPECT_EQ(CallThrows(Routine("DateTime"), {Int(1), Int(2), Int(3), Int(4), Int(5), Str("6")}),
            "Function: DateTime Bad Arguments.");
}

// Stands in for a GUI host. It answers colour queries with a value that reveals the index asked
// for, accepts one message number, and records the last command sent along with a running count.
class FakeHost : public hx::HostServices {
 public:
  // Adding the index to 0x00010000 makes the answer differ from the headless table and shows which
  // index was requested: index 21 gives 0x00010015.
  uint32_t GetSysColor(int index) override { return 0x00010000u + static_cast<uint32_t>(index); }
  bool AcceptsHostCommand(int message) override { return message == 4711; }
  intptr_t SendHostCommand(void* window, int message, intptr_t wParam, intptr_t lParam, const char* text) override {
    ++m_iSent;
    m_pWindow = window;
    m_iMessage = message;
    m_iWParam = wParam;
    m_iLParam = lParam;
    // Kept apart from the text, because a null pointer and an empty text both leave m_sText empty.
    m_bText = text != nullptr;
    // The text is copied, so the checks do not depend on the caller's buffer after the call
    // returns.
    m_sText = text ? text : "";
    return 0;
  }
  int m_iSent = 0;
  void* m_pWindow = nullptr;
  int m_iMessage = 0;
  intptr_t m_iWParam = 0;
  intptr_t m_iLParam = 0;
  bool m_bText = false;
  std::string m_sText;
};

// Registers a fake host for its lifetime.
struct HostScope {
  // The host is borrowed, not owned, and must outlive this object. Declare the host first, so that
  // it is destroyed last.
  explicit HostScope(hx::HostServices* host) { hx::SetHost(host); }
  // Runs on an early return from a failed ASSERT too, so a later test does not meet a dangling
  // host. It resets to no host, not to the previous one, so scopes do not nest.
  ~HostScope() { hx::SetHost(nullptr); }
};

// Three numbers pack as red in the low byte, then green, then blue: 1, 2, 3 give 1 + 2 * 256 + 3 *
// 65536 = 0x030201. A component of 256 loses its ninth bit and becomes 0. Unknown names and a lone
// INTEGER give 0, not an exception.
TEST_F(Language, Colors) {
  struct Case {
    std::vector<VMValueCell> args;
    uint32_t expected;
  };
  VMValueCell color;
  color.MakeColor(0x123456);
  const Case cases[] = {
      {{}, 0x00FFFFFF},
      {{Int(255), Int(0), Int(0)}, 0x000000FF},
      {{Int(256), Int(0), Int(0)}, 0},
      {{Int(1), Int(2), Int(3)}, 0x00030201},
      {{color}, 0x123456},
      {{Str("COLOR_WINDOW")}, 0x00FFFFFF},     // the headless table
      {{Str("COLOR_HIGHLIGHT")}, 0x00D77800},  // 0, 120, 215
      {{Str("COLOR_BTNFACE")}, 0x00F0F0F0},
      {{Str("color_window")}, 0},              // names are exact
      {{Str("COLOR_NONE")}, 0},
      {{Int(5)}, 0},
  };
  // No host is registered during this loop, so the named colours come from the built-in table.
  for (const Case& c : cases) {
    VMValueCell r = Call(Routine("Color"), c.args);
    EXPECT_EQ(r.v_type, DT_COLOR);
    EXPECT_EQ(r.v.dwValue, c.expected);
  }
  // With a GUI host the colour is the host's.
  FakeHost host;
  HostScope scope(&host);
  // The expected numbers are the Windows system colour indexes, 21 for the dark 3D shadow and 1
  // for the desktop, added to the fake host's base.
  EXPECT_EQ(Call(Routine("Color"), {Str("COLOR_3DDKSHADOW")}).v.dwValue, 0x00010000u + 21);
  EXPECT_EQ(Call(Routine("Color"), {Str("COLOR_DESKTOP")}).v.dwValue, 0x00010000u + 1);
}

// Each routine is tried on a cell of its own type and on one of another type, and must answer with
// a BYTE of 1 or 0.
TEST_F(Language, TypeTests) {
  struct Case {
    const char* name;
    int32_t type;
  };
  // A new type test needs a row here. The name is the registered one, and the type is the one tag
  // for which it must answer 1.
  const Case cases[] = {
      {"IsNull", DT_NIL},           {"IsClass", DT_CLASS},
      {"IsNumber", DT_INTEGER},     {"IsString", DT_STRING},
      {"IsFile", DT_FILE},          {"IsKernelObject", DT_KERNEL_HANDLE},
      {"IsHandle", DT_GENERIC_HANDLE}, {"IsDateTime", DT_DATETIME},
      {"IsDWord", DT_DWORD},        {"IsNTHandle", DT_NT_FILE_HANDLE},
      {"IsFindHandle", DT_FILE_FIND_HANDLE}, {"IsQueue", DT_QUEUE},
      {"IsStack", DT_STACK},        {"IsDouble", DT_DOUBLE},
      {"IsHashTable", DT_HASHTABLE}, {"IsByteArray", DT_BYTEARRAY},
      {"IsVector", DT_USERVECTOR},  {"IsByte", DT_BYTE},
      {"IsDatabase", DT_DB_CONNECTION}, {"IsReportPage", DT_REPORT_PAGE},
      {"IsPageRegion", DT_PAGE_REGION}, {"IsPageTable", DT_PAGE_TABLE},
      {"IsColor", DT_COLOR},        {"IsRegExp", DT_REGEX},
      {"IsHtmlParser", DT_HTML_PARSER}, {"IsSqlLite2Database", DT_SQLITE2_DB},
      {"IsUnZipper", DT_UNZIPPER},  {"IsZipMaker", DT_ZIPMAKER},
      {"IsHttpClient", DT_HTTPCLIENT}, {"IsFtpClient", DT_FTPCLIENT},
      {"IsSqlLite2RowSet", DT_SQLITE2_ROWSET}, {"IsFileBuilder", DT_FILE_BUILDER},
      {"IsDelimitedFile", DT_DELIMITED_FILE}, {"IsExcelExporter", DT_EXCEL_EXPORTER},
      {"IsThreadPool", DT_THREAD_POOL}, {"IsThread", DT_THREAD},
      {"IsSqlLite3Database", DT_SQLITE3_DB}, {"IsSqlLite3RowSet", DT_SQLITE3_ROWSET},
      {"IsInt64", DT_INT64},
  };
  for (const Case& c : cases) {
    VMValueCell match;
    // A cell with the right tag and a zero handle is enough, because the routines decide by the
    // tag. No database, thread or parser has to be created.
    match.MakeHandle(c.type, 0);
    VMValueCell other;
    // INTEGER serves as the wrong type except for IsNumber, which expects it. That row uses DOUBLE
    // instead, and so also shows that IsNumber answers 0 for a DOUBLE.
    other.MakeHandle(c.type == DT_INTEGER ? DT_DOUBLE : DT_INTEGER, 0);
    VMValueCell yes = Call(Routine(c.name), {match});
    VMValueCell no = Call(Routine(c.name), {other});
    EXPECT_EQ(yes.v_type, DT_BYTE) << c.name;
    EXPECT_EQ(yes.v.bValue, 1) << c.name;
    EXPECT_EQ(no.v.bValue, 0) << c.name;
  }
  // The two flags are independent: a cell marked as const-cast does not count as constant.
  VMValueCell constant = Int(1);
  constant.m_bConstant = 1;
  VMValueCell cast = Int(1);
  cast.m_bConstCast = 1;
  EXPECT_EQ(Call(Routine("IsConstant"), {constant}).v.bValue, 1);
  EXPECT_EQ(Call(Routine("IsConstant"), {cast}).v.bValue, 0);
  EXPECT_EQ(Call(Routine("IsConstCast"), {cast}).v.bValue, 1);
  // The unregistered routines.
  EXPECT_EQ(Call(&builtins::language::TypeCode, {Str("s")}).v.iValue, DT_STRING);
  VMValueCell stream;
  stream.MakeHandle(DT_IO_STREAM, 0);
  EXPECT_EQ(Call(&builtins::language::IsIoStream, {stream}).v.bValue, 1);
  EXPECT_EQ(Call(&builtins::language::IsCalculator, {stream}).v.bValue, 0);
}

TEST_F(Language, TestArgumentTypeReportsWithoutThrowing) {
  // The helper is called directly, without a function cell or an argument count. Offset 0 is the
  // top of the stack, where this INTEGER lies.
  Machine().PushCell(Int(1));
  EXPECT_EQ(builtins::language::TestArgumentType(Machine(), 0, DT_INTEGER), 1);
  StderrCapture err;
  EXPECT_EQ(builtins::language::TestArgumentType(Machine(), 0, DT_STRING), 0);
  std::string text = err.Take();
  EXPECT_NE(text.find("Offset 0, Type INTEGER, Expected STRING"), std::string::npos) << text;
  // The check reads the cell without popping it, so the test removes it.
  Machine().PopValue();
}

TEST_F(Language, NamedValuesBothWays) {
  VMBoundRoutine set = Routine("SetAppEnvField");
  VMBoundRoutine get = Routine("GetAppEnvField");
  // The raw pointer is kept to compare addresses later: the array read back must be another object
  // with the same two bytes.
  auto* bytes = new VMByteArray("ab");
  VMValueCell array;
  array.AdoptObject(DT_BYTEARRAY, bytes);
  const std::vector<VMValueCell> values = {Int(-4), Str("text"), Date(2024, 3, 7, 14, 5, 9), Dword(0xABCD),
                                           Dbl(2.5), Byte(7), array};
  // The values go under one name in turn, so each store also replaces a value of a different type,
  // and the type read back must follow.
  for (const VMValueCell& value : values) {
    VMValueCell r = Call(set, {Str("v"), value});
    EXPECT_EQ(r.v.iValue, 777) << "no result";
    VMValueCell back = Call(get, {Str("v")});
    switch (value.v_type) {
      case DT_INTEGER: EXPECT_EQ(back.v.iValue, -4); break;
      case DT_STRING: EXPECT_STREQ(back.GetStringText(), "text"); break;
      case DT_DATETIME: EXPECT_EQ(memcmp(&back.v.stValue, &value.v.stValue, sizeof(SYSTEMTIME)), 0); break;
      case DT_DWORD: EXPECT_EQ(back.v.dwValue, 0xABCDu); break;
      case DT_DOUBLE: EXPECT_DOUBLE_EQ(back.v.dValue, 2.5); break;
      // A BYTE is stored as a truth value, so 7 comes back as 1, still with the type BYTE.
      case DT_BYTE: EXPECT_EQ(back.v.bValue, 1); break;  // a boolean
      case DT_BYTEARRAY: {
        ASSERT_EQ(back.v_type, DT_BYTEARRAY);
        auto* copy = static_cast<VMByteArray*>(back.v.pNative);
        EXPECT_NE(copy, bytes);
        ASSERT_EQ(copy->GetLength(), 2);
        EXPECT_EQ(memcmp(copy->GetData(), "ab", 2), 0);
        break;
      }
    }
    int32_t expectedType = value.v_type == DT_BYTE ? DT_BYTE : value.v_type;
    EXPECT_EQ(back.v_type, expectedType);
  }
  // NIL stores nothing: the old value stays. A missing name reads as NIL.
  Call(set, {Str("v"), Int(9)});
  // A default-constructed cell is NIL. The 9 stored just before must survive this call.
  Call(set, {Str("v"), VMValueCell()});
  EXPECT_EQ(Call(get, {Str("v")}).v.iValue, 9);
  EXPECT_EQ(Call(get, {Str("missing")}).v_type, DT_NIL);
  // A double field reads back as a DOUBLE.
  m_oFacade.SetValue("d", new AppEnvField(1.25));
  EXPECT_EQ(Call(get, {Str("d")}).v_type, DT_DOUBLE);
}

TEST_F(Language, SendCommandToAppPassesOnlyAcceptedMessages) {
  VMBoundRoutine send = Routine("SendCommandToApp");
  FakeHost host;
  HostScope scope(&host);
  // No host window: nothing is sent, the call returns normally with no result.
  Machine().m_hHostWindow = nullptr;
  EXPECT_EQ(Call(send, {Int(4711), Int(1), Int(2)}).v.iValue, 777);
  EXPECT_EQ(host.m_iSent, 0);

  // The address of a local serves as the window, since the fake host records the pointer and does
  // not look behind it.
  int window = 0;
  Machine().m_hHostWindow = &window;
  Call(send, {Int(4712), Int(1), Int(2)});
  EXPECT_EQ(host.m_iSent, 0) << "a message the host does not accept";

  Call(send, {Int(4711), Int(3), Int(12345)});
  // The fatal form stops here if nothing was sent, as the recorded fields below would then hold
  // their initial values.
  ASSERT_EQ(host.m_iSent, 1);
  EXPECT_EQ(host.m_pWindow, &window);
  EXPECT_EQ(host.m_iWParam, 3);
  EXPECT_EQ(host.m_iLParam, 12345);
  EXPECT_FALSE(host.m_bText) << "an INTEGER is a number, never a text's address";

  Call(send, {Int(4711), Int(0), Str("open")});
  EXPECT_TRUE(host.m_bText);
  EXPECT_EQ(host.m_sText, "open");
  // A text travels in its own parameter, and the numeric one is zero.
  EXPECT_EQ(host.m_iLParam, 0);

  // The fraction is cut off toward zero: -2.7 gives -2, where rounding down would give -3.
  Call(send, {Int(4711), Int(0), Dbl(-2.7)});
  EXPECT_EQ(host.m_iLParam, -2);
  // A BYTE is widened without a sign: 200 stays 200, where a signed byte would give -56.
  Call(send, {Int(4711), Int(0), Byte(200)});
  EXPECT_EQ(host.m_iLParam, 200);
  // The counter runs through the whole test, so the NIL case is compared with its value just
  // before the call.
  int sent = host.m_iSent;
  Call(send, {Int(4711), Int(0), VMValueCell()});
  EXPECT_EQ(host.m_iSent, sent) << "a NIL parameter sends nothing";
  // The window is a local of this test while the machine belongs to the fixture, so the pointer is
  // removed before the local goes away.
  Machine().m_hHostWindow = nullptr;

  // The headless host accepts nothing.
  hx::SetHost(nullptr);
  // Host still returns a usable object when none is registered, and that default refuses the
  // message the fake one accepts.
  EXPECT_FALSE(hx::Host().AcceptsHostCommand(4711));
}

TEST_F(Language, Tokenizer) {
  // The cell is copied into every call below, yet the position moves on. The copies therefore
  // share one tokenizer, whose state does not live in the cell.
  VMValueCell tokenizer = Call(Routine("Tokenizer"), {Str("a,b"), Str(",")});
  ASSERT_EQ(tokenizer.v_type, DT_TOKENIZER);
  EXPECT_EQ(Call(Routine("HasMoreTokens"), {tokenizer}).v.bValue, 1);
  EXPECT_STREQ(Call(Routine("GetNextToken"), {tokenizer}).GetStringText(), "a");
  EXPECT_STREQ(Call(Routine("GetNextToken"), {tokenizer}).GetStringText(), "b");
  EXPECT_EQ(Call(Routine("HasMoreTokens"), {tokenizer}).v.bValue, 0);
  // Past the end the result is an empty STRING, the same as for an empty token, so a script has to
  // ask HasMoreTokens to tell the end.
  VMValueCell past = Call(Routine("GetNextToken"), {tokenizer});
  ASSERT_EQ(past.v_type, DT_STRING);
  EXPECT_STREQ(past.GetStringText(), "") << "GetNextToken never fails";

  // The default delimiter is CR LF.
  VMValueCell lines = Call(Routine("Tokenizer"), {Str("one\r\ntwo\r\n")});
  EXPECT_STREQ(Call(Routine("GetNextToken"), {lines}).GetStringText(), "one");
  EXPECT_STREQ(Call(Routine("GetNextToken"), {lines}).GetStringText(), "two");

  StderrCapture err;
  // Zero and four arguments both lie outside the accepted counts. The two checks after these pass
  // a valid count and fail on a type.
  EXPECT_EQ(CallThrows(Routine("Tokenizer"), {}), "Function: Tokenizer Invalid Parameter Count.");
  EXPECT_EQ(CallThrows(Routine("Tokenizer"), {Str("a"), Str("b"), Str("c"), Str("d")}),
            "Function: Tokenizer Invalid Parameter Count.");
  EXPECT_EQ(CallThrows(Routine("Tokenizer"), {Str("a"), Int(1)}), "Function: Tokenizer Bad Arguments.");
  EXPECT_EQ(CallThrows(Routine("GetNextToken"), {Str("a")}), "Function: GetNextToken Bad Arguments.");
}

TEST_F(Language, ConstCastSetsTheFlagOfItsArgument) {
  StderrCapture err;
  // The second argument must be a BYTE. With one, the call succeeds and leaves no result, so the
  // 777 from Call stays.
  EXPECT_EQ(CallThrows(Routine("ConstCast"), {Int(1), Int(1)}), "Function: ConstCast Bad Arguments.");
  EXPECT_EQ(Call(Routine("ConstCast"), {Int(1), Byte(1)}).v.iValue, 777);
}

// A value with a monitor of its own, as Synchronize leaves it.
VMValueCell Synchronized(VMDataMonitor** monitor) {
  VMValueCell cell;
  cell.MakeInteger(1);
  *monitor = new VMDataMonitor();
  // The caller gets a borrowed pointer, valid while some cell still carries the monitor. With just
  // the returned cell carrying it, the reference count is 1.
  cell.SetMonitor(*monitor);
  cell.m_bSynchronized = 1;
  return cell;
}

TEST_F(Language, WriteLockIsReleasedOnlyByItsTaker) {
  VMDataMonitor* monitor = nullptr;
  VMValueCell x = Synchronized(&monitor);
  // Someone else (a store under the setters' lock) holds the write side: a release
  // without this thread's acquire leaves it held.
  monitor->EnterWrite();
  // The write side was taken on the monitor itself, not through AcquireWriteLock, so this thread
  // has no record of it and the release must do nothing.
  Call(Routine("ReleaseWriteLock"), {x});
  EXPECT_FALSE(monitor->IsFree());
  monitor->LeaveWrite();

  Call(Routine("AcquireWriteLock"), {x});
  EXPECT_FALSE(monitor->IsFree());
  EXPECT_EQ(builtins::language::HeldWriteLocks(), 1);
  // Acquires nest: after two of them the first release keeps the lock and the second frees it.
  Call(Routine("AcquireWriteLock"), {x});  // held already: no wait for itself
  Call(Routine("ReleaseWriteLock"), {x});
  EXPECT_FALSE(monitor->IsFree());
  Call(Routine("ReleaseWriteLock"), {x});
  EXPECT_TRUE(monitor->IsFree());
  EXPECT_EQ(builtins::language::HeldWriteLocks(), 0);
  Call(Routine("ReleaseWriteLock"), {x});  // one release too many changes nothing
  EXPECT_TRUE(monitor->IsFree());

  // Readers: the same rule; a writer's acquire while this thread reads takes nothing.
  Call(Routine("AcquireReadLock"), {x});
  EXPECT_EQ(monitor->GetReaderCount(), 1);
  // Waiting for the write side here would be waiting for this thread's own read lock, which would
  // not end. The call returns without the lock, and the held count stays at 0.
  Call(Routine("AcquireWriteLock"), {x});
  EXPECT_EQ(builtins::language::HeldWriteLocks(), 0);
  Call(Routine("ReleaseReadLock"), {x});
  // The second release has no matching acquire. It must not push the reader count below zero.
  Call(Routine("ReleaseReadLock"), {x});
  EXPECT_TRUE(monitor->IsFree());
  EXPECT_EQ(monitor->GetReaderCount(), 0);

  // A constant cell takes no lock; an unsynchronized one never blocks.
  VMValueCell constant = x;
  // The copy shares the monitor with x, so IsFree on that monitor shows whether the constant cell
  // took anything.
  constant.m_bConstant = 1;
  Call(Routine("AcquireWriteLock"), {constant});
  EXPECT_TRUE(monitor->IsFree());
  Call(Routine("AcquireReadLock"), {Int(3)});
  EXPECT_EQ(builtins::language::HeldReadLocks(), 0);
}

TEST_F(Language, SynchronizeOffGivesBackWhatThisThreadHolds) {
  VMDataMonitor* monitor = nullptr;
  VMValueCell x = Synchronized(&monitor);
  Call(Routine("AcquireWriteLock"), {x});
  EXPECT_FALSE(monitor->IsFree());
  // A BYTE of 0 switches synchronization off. Without giving the lock back first, other threads
  // using the monitor would wait on a write side that no longer has a user.
  Call(Routine("Synchronize"), {x, Byte(0)});
  EXPECT_TRUE(monitor->IsFree());
  EXPECT_EQ(builtins::language::HeldWriteLocks(), 0);
  // x still carries the monitor, which lives as long as a cell holds it.
  EXPECT_EQ(monitor->GetRefCount(), 1);
  StderrCapture err;
  EXPECT_EQ(CallThrows(Routine("Synchronize"), {x, Int(1)}), "Function: Synchronize Bad Arguments.");
}

TEST_F(Language, WriterExcludesReadersOfOtherThreads) {
  VMDataMonitor* monitor = nullptr;
  VMValueCell x = Synchronized(&monitor);
  Call(Routine("AcquireWriteLock"), {x});

  // Written by the reader thread and polled by this one while both run, so it has to be atomic.
  std::atomic<bool> reading{false};
  std::thread reader([&] {
    // The fixture's Call works on the fixture's machine, which this thread must not touch. Hence
    // the separate facade and the small call helper below.
    VMFacade facade;
    ASSERT_EQ(facade.GetCore().InitMachine(64, 256), 1);
    VMVirtualOpSys& m = facade.GetCore().GetMachine();
    VMValueCell mine = x;  // shares the monitor
    auto call = [&](const char* name) {
      // Takes the place of the function cell. The routine pops its argument and leaves this cell,
      // so one PopValue restores the stack.
      m.PushCell(VMValueCell());
      m.PushCell(mine);
      builtins::FindBoundRoutine(name)(m, 1);
      m.PopValue();
    };
    call("AcquireReadLock");
    reading = true;
    call("ReleaseReadLock");
  });
  // Gives the reader time to start and block. A slow start cannot make the check below fail,
  // because the flag is then still false.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(reading.load()) << "the reader waits for the writer";
  // Must come before the join, since the reader finishes only once the write side is free.
  Call(Routine("ReleaseWriteLock"), {x});
  reader.join();
  EXPECT_TRUE(reading.load());
  EXPECT_TRUE(monitor->IsFree());
}

TEST_F(Language, AMonitorOutlivesTheThreadsWaitingOnIt) {
  VMDataMonitor* monitor = nullptr;
  VMValueCell x = Synchronized(&monitor);
  Call(Routine("AcquireWriteLock"), {x});
  std::atomic<bool> done{false};
  // Copied before the thread starts, so the reader works with its own cell and x can be cleared
  // while it runs.
  VMValueCell theirs = x;  // the waiting engine's own cell shares the monitor
  std::thread reader([&] {
    VMFacade facade;
    ASSERT_EQ(facade.GetCore().InitMachine(64, 256), 1);
    VMVirtualOpSys& m = facade.GetCore().GetMachine();
    for (const char* name : {"AcquireReadLock", "ReleaseReadLock"}) {
      m.PushCell(VMValueCell());
      m.PushCell(theirs);
      builtins::FindBoundRoutine(name)(m, 1);
      m.PopValue();
    }
    // Drops the reader's share before reporting done. Whichever cell lets go last ends the
    // monitor's life.
    theirs.Clear();
    done = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // This engine lets go: its write side is given back and its cell drops the monitor,
  // which the waiting reader still holds.
  Call(Routine("Synchronize"), {x, Byte(0)});
  // After this the raw monitor pointer must not be used, as the reader may already have dropped
  // the last share. That is why the test ends by checking the flag and not IsFree.
  x.Clear();
  reader.join();
  EXPECT_TRUE(done.load());
}

TEST_F(Language, AThreadThatEndsGivesItsLocksBack) {
  VMDataMonitor* monitor = nullptr;
  VMValueCell x = Synchronized(&monitor);
  // The thread takes the write lock and returns without releasing it. Its cell is a copy of x, so
  // the monitor itself survives the thread.
  std::thread holder([&] {
    VMFacade facade;
    ASSERT_EQ(facade.GetCore().InitMachine(64, 256), 1);
    VMVirtualOpSys& m = facade.GetCore().GetMachine();
    m.PushCell(VMValueCell());
    m.PushCell(x);
    builtins::FindBoundRoutine("AcquireWriteLock")(m, 1);
    m.PopValue();
  });
  // The join covers both the destruction of the thread's facade and the end of the thread, so the
  // lock must be back by the time it returns.
  holder.join();
  EXPECT_TRUE(monitor->IsFree());
}

TEST_F(Language, RandomIntDrawsFromTheMachinesOwnGenerator) {
  // Seeds this machine's generator alone. The five draws below depend on being the first ones
  // after it.
  builtins::language::SeedRandom(Machine(), 1);
  // The standard library generator seeded with 1.
  const int32_t expected[] = {41, 18467, 6334, 26500, 19169};
  for (int32_t e : expected) {
    VMValueCell r = Call(Routine("RandomInt"), {});
    EXPECT_EQ(r.v_type, DT_INTEGER);
    EXPECT_EQ(r.v.iValue, e);
  }
  // Unseeded: seeded once from the clock, so calls in one second still differ.
  VMFacade other;
  ASSERT_EQ(other.GetCore().InitMachine(64, 256), 1);
  VMVirtualOpSys& m = other.GetCore().GetMachine();
  // Outside the range of results, so the first draw cannot count as a repeat.
  int32_t previous = -1;
  int repeats = 0;
  for (int i = 0; i < 20; ++i) {
    m.PushCell(VMValueCell());
    builtins::FindBoundRoutine("RandomInt")(m, 0);
    int32_t value = m.StackCell(0)->v.iValue;
    m.PopValue();
    EXPECT_GE(value, 0);
    EXPECT_LE(value, 32767);
    // Counts draws equal to the one just before: 20 draws make 19 such comparisons.
    repeats += value == previous ? 1 : 0;
    previous = value;
  }
  // A few equal neighbours may occur by chance. Seeding from a clock in seconds on every call
  // would repeat the same value nearly 19 times.
  EXPECT_LT(repeats, 3);
}

}  // namespace

namespace {

// Every name of the language, date, template, kernel-object, file, registry, find,
// ini-file, directory, environment and form families (and the network drives) is registered
// with its routine.
TEST(LanguageBindings, EveryNameIsRegisteredWithItsRoutine) {
  // A plain TEST, since the tables can be read without a machine.
  size_t count = 0;
  const VMBoundBuiltin* bound = builtins::GetBoundBuiltins(&count);
  // One term for each family, 285 in total. Adding or removing a built-in means changing the term
  // of its family.
  EXPECT_EQ(count, 122u + 19u + 20u + 6u + 6u + 10u + 18u + 5u + 2u + 25u + 9u + 4u + 39u);
  for (size_t i = 0; i < count; ++i) {
    const char* name = bound[i].m_pszName;
    int index = builtins::FindEntry(name);
    // Fatal, because a negative index must not reach the lookups below.
    ASSERT_GE(index, 0) << name << " is a registered name";
    ASSERT_NE(bound[i].m_pfnMember, nullptr) << name;
    EXPECT_TRUE(builtins::IsBound(index)) << name;
    EXPECT_TRUE(builtins::GetRegisteredRoutine(index) == bound[i].m_pfnMember) << name;
  }
  // DateToString and FileTimeToString share one routine.
  EXPECT_TRUE(builtins::FindBoundMember("DateToString") == builtins::FindBoundMember("FileTimeToString"));
  // The five collection clears share one routine too.
  for (const char* name : {"ByteArrayClear", "StackClear", "QueueClear", "MapClear"})
    EXPECT_TRUE(builtins::FindBoundMember("VectorClear") == builtins::FindBoundMember(name)) << name;
  // Looked up directly, because the fixture's Routine would report a null result as a failure.
  EXPECT_EQ(builtins::FindBoundRoutine("CalcSolve"), nullptr);
}

}  // namespace
