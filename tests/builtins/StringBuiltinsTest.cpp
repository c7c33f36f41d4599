// The string built-ins, called as the interpreter calls them.
#include <cmath>
#include <limits>
#include <regex>
#include <string>

#include "EngineCallSupport.h"
#include "engine/VMByteArray.h"
#include "engine/VMQueue.h"

namespace {

using namespace e2e;

// Built-ins are called by name through Call, CallInt and CallText, with arguments made by Text,
// Int and Dbl. Text leaves no spare room in its block, while TextWithRoom does, and that
// difference decides whether several built-ins change their argument or return a new string.
class StringBuiltins : public BuiltinTest {};

TEST_F(StringBuiltins, NumberConversions) {
  EXPECT_EQ(CallInt("StringLength", {Text("abc")}), 3);
  EXPECT_EQ(CallInt("StringLength", {Text("")}), 0);
  EXPECT_EQ(CallText("IntToString", {Int(0)}), "0");
  EXPECT_EQ(CallText("IntToString", {Int(-42)}), "-42");
  EXPECT_EQ(CallText("IntToString", {Int(INT32_MIN)}), "-2147483648");

  struct {
    const char* text;
    int32_t value;
  } ints[] = {{"42abc", 42}, {"  -7", -7}, {"+5", 5}, {"abc", 0}, {"", 0},
              // saturated at 32 bits
              {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN}, {"2147483648", INT32_MAX}};
  // Leading blanks and a sign are accepted, and reading stops at the first character that is not a
  // digit, so 42abc gives 42. Text without digits gives 0, which a caller cannot tell from a real
  // zero.
  for (const auto& c : ints) EXPECT_EQ(CallInt("StringToInt", {Text(c.text)}), c.value) << c.text;

  struct {
    const char* text;
    double value;
  } doubles[] = {{"2.5x", 2.5}, {"abc", 0.0}, {"1e3", 1000.0}, {" -0.25", -0.25}};
  for (const auto& c : doubles) {
    VMValueCell r = Call("StringToDouble", {Text(c.text)});
    ASSERT_EQ(r.v_type, DT_DOUBLE);
    // Exact comparison is sound here, because 2.5, 0, 1000 and -0.25 all have exact binary forms.
    EXPECT_EQ(r.v.dValue, c.value) << c.text;
  }
}

// The second argument limits the digits after the point, and the point stays even when none
// follow. A zero before the point is dropped, so 0.05 gives .050, but zero itself gives 0.0. Runs
// of trailing zeros are shortened: 2.5 with 4 digits would be 2.5000 and comes out as 2.50.
TEST_F(StringBuiltins, DoubleToStringCutsTheExactDigits) {
  struct {
    double x;
    int digits;
    const char* text;
  } cases[] = {
      {0.05, 3, ".050"},
      {-2.5, 0, "-2."},
      {2.5, 4, "2.50"},
      {1.0, 3, "1.0"},
      {0.5, 2, ".50"},
      {0.0, 2, "0.0"},
      {123.456, 2, "123.45"},  // cut, never rounded
      {0.1, 20, ".10000000000000000555"},  // beyond the 17 digits ecvt gives on this system
      {2.0 / 3.0, 30, ".666666666666666629659232512494"},
      {1e20, 1, "100000000000000000000.0"},
      {-0.001, 5, "-.0010"},  // pairs of trailing zeros lose one
      {2.5, -1, "2."},  // a negative count keeps no digit
      {5e-324, 3, ".0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CallText("DoubleToString", {Dbl(c.x), Int(c.digits)}), c.text) << c.x << " " << c.digits;
  }
  // Very large and very small numbers make long texts, never an overflow.
  std::string big = CallText("DoubleToString", {Dbl(1e300), Int(2)});
  // 1e300 has 301 digits before the point, and the point makes 302. The two requested decimals do
  // not appear, which is why the text ends in the point.
  EXPECT_EQ(big.size(), 302u);
  EXPECT_EQ(big.substr(0, 17), "10000000000000000");
  EXPECT_EQ(big.back(), '.');
  // The sum counts the sign and the point, the 299 zeros that lead 1e-300, and 50 more characters.
  // The result is 351 characters long, although 400 decimals were asked for.
  EXPECT_EQ(CallText("DoubleToString", {Dbl(-1e-300), Int(400)}).size(), 2 + 299 + 50u);
  EXPECT_EQ(CallText("DoubleToString", {Dbl(std::numeric_limits<double>::infinity()), Int(2)}), "inf");
}

TEST_F(StringBuiltins, SearchingAndComparing) {
  EXPECT_EQ(CallInt("IndexOf", {Text("hello"), Text("ll")}), 2);
  EXPECT_EQ(CallInt("IndexOf", {Text("hello"), Text("z")}), -1);
  // An empty search text is found at position 0, even though nothing is matched.
  EXPECT_EQ(CallInt("IndexOf", {Text("hello"), Text("")}), 0);
  EXPECT_EQ(CallInt("StringFindFirstDigitIndex", {Text("ab3c4")}), 2);
  EXPECT_EQ(CallInt("StringFindFirstDigitIndex", {Text("abc")}), -1);

  struct {
    const char* a;
    const char* b;
    int32_t result;
  } compares[] = {{"a", "b", -1}, {"b", "a", 1}, {"abc", "abc", 0}, {"a", "ab", -1}, {"ab", "a", 1},
                  {"", "", 0}, {"\xc3\xa9", "z", 1}};  // bytes compare unsigned
  // Results are exactly -1, 0 or 1, and a prefix sorts before the longer text. The last case
  // depends on the sign of bytes: 0xC3 is 195 and sorts after z at 122, while as a signed char it
  // would be -61 and sort before it.
  for (const auto& c : compares) EXPECT_EQ(CallInt("StringCompare", {Text(c.a), Text(c.b)}), c.result) << c.a << "/" << c.b;

  struct {
    const char* text;
    uint8_t numeric;
  } numeric[] = {{"", 1}, {"1.2.3", 1}, {"123", 1}, {"-1", 0}, {"1a", 0}};
  // A 1 means only that nothing but digits and points was found. The empty text and 1.2.3 both
  // pass although neither is a number, and a sign makes the answer 0.
  for (const auto& c : numeric) {
    VMValueCell r = Call("IsStringNumeric", {Text(c.text)});
    ASSERT_EQ(r.v_type, DT_BYTE);
    EXPECT_EQ(r.v.bValue, c.numeric) << c.text;
  }
}

TEST_F(StringBuiltins, CaseAndTrimChangeTheArgumentsOwnString) {
  VMValueCell s = Text("abC");
  VMValueCell alias = s;  // another value sharing the block
  VMValueCell r = Call("ToUpper", {s});
  // The result is the argument's own block, so every value sharing it sees the new case. Callers
  // that need the old text must take a StringCopy first.
  EXPECT_EQ(r.v.pString, s.v.pString);
  EXPECT_EQ(TextOf(alias), "ABC");
  Call("ToLower", {s});
  EXPECT_EQ(TextOf(alias), "abc");

  struct {
    const char* text;
    const char* mode;
    const char* result;
  } trims[] = {{" ab ", "b", "ab"},     {" ab ", "l", "ab "},   {" ab ", "r", " ab"},
               {"\tab\r\n", "r", "\tab"}, {"\tab", "l", "\tab"},  // only blanks lead
               {" ab ", "x", " ab "},   {" ab ", "", " ab "},   {"   ", "b", ""},
               {" ab ", "both", "ab"}};
  // The first letter of the mode decides, so both acts like b, and an unknown or empty mode leaves
  // the text alone. The two ends differ: the right side also drops carriage returns and line
  // feeds, while a leading tab stays.
  for (const auto& c : trims) {
    VMValueCell t = Text(c.text);
    VMValueCell result = Call("TrimString", {t, Text(c.mode)});
    EXPECT_EQ(result.v.pString, t.v.pString) << c.text;
    EXPECT_EQ(TextOf(t), c.result) << "'" << c.text << "' " << c.mode;
  }

  struct {
    const char* text;
    const char* result;
  } quotes[] = {{"say \"hi\" there", "hi"}, {"\"open", "open"}, {"none", "none"}, {"\"\"", ""}, {"a\"b\"c\"d", "b"}};
  // The text between the first quote and the next one is kept, so a"b"c"d becomes b. With a single
  // quote the rest of the text after it is kept, and with none the text stays whole.
  for (const auto& c : quotes) {
    VMValueCell t = Text(c.text);
    Call("TrimQuotes", {t});
    EXPECT_EQ(TextOf(t), c.result) << c.text;
  }
}

TEST_F(StringBuiltins, ConcatPutQuoteAndPadWorkInPlaceOnlyWithRoom) {
  // With room: the first argument's own block.
  VMValueCell a = TextWithRoom("ab", 10);
  VMValueCell r = Call("StringConcat", {a, Text("cd")});
  EXPECT_EQ(r.v.pString, a.v.pString);
  EXPECT_EQ(TextOf(a), "abcd");
  // Without: a new string of both capacities + 1, the argument unchanged.
  VMValueCell b = Text("ab");  // capacity 3
  r = Call("StringConcat", {b, Text("cd")});
  EXPECT_NE(r.v.pString, b.v.pString);
  EXPECT_EQ(TextOf(r), "abcd");
  EXPECT_EQ(TextOf(b), "ab");
  // Both arguments have capacity 3, so the new block gets 7, two more than abcd and its terminator
  // need.
  EXPECT_EQ(r.GetStringCapacity(), 3 + 3 + 1);
  // A string joined to itself.
  VMValueCell self = TextWithRoom("xy", 10);
  // Source and target are the same block here. A copy running up to the source's terminator would
  // overwrite that terminator with its first character and never find the end, so the length must
  // be fixed before writing starts.
  Call("StringConcat", {self, self});
  EXPECT_EQ(TextOf(self), "xyxy");

  VMValueCell q = TextWithRoom("ab", 4);
  Call("PutQuote", {q});
  EXPECT_EQ(TextOf(q), "ab\"");
  r = Call("PutQuote", {Text("ab")});
  EXPECT_EQ(TextOf(r), "ab\"");
  // The new block has the old capacity of 3 plus 2, one more than the three characters and the
  // terminator take.
  EXPECT_EQ(r.GetStringCapacity(), 3 + 2);

  // PadRight of ab by 2 gives ab and two blanks, in place or not.
  VMValueCell roomy = TextWithRoom("ab", 10);
  // The count is the number of blanks to add, not the width to reach: ab padded by 2 ends up 4
  // characters long.
  r = Call("PadRight", {roomy, Int(2)});
  EXPECT_EQ(r.v.pString, roomy.v.pString);
  EXPECT_EQ(TextOf(roomy), "ab  ");
  r = Call("PadRight", {Text("ab"), Int(2)});
  EXPECT_EQ(TextOf(r), "ab  ");
  // The new block holds 7, where the four characters and the terminator would need 5.
  EXPECT_EQ(r.GetStringCapacity(), 2 + 2 + 3);
  VMValueCell left = TextWithRoom("ab", 10);
  Call("PadLeft", {left, Int(3)});
  EXPECT_EQ(TextOf(left), "   ab");
  EXPECT_EQ(CallText("PadLeft", {Text("ab"), Int(1)}), " ab");
  // A negative count pads nothing.
  EXPECT_EQ(CallText("PadLeft", {Text("ab"), Int(-5)}), "ab");
  EXPECT_EQ(CallText("PadRight", {Text("ab"), Int(-5)}), "ab");
}

TEST_F(StringBuiltins, FillStringWritesSpanPlusOneCharacters) {
  // Made for 5 characters: positions 1, 2 and 3 receive x, y, x in the string itself.
  VMValueCell s = TextWithRoom("abcde", 5);
  VMValueCell r = Call("FillString", {s, Int(1), Int(2), Text("xy")});
  EXPECT_EQ(r.v.pString, s.v.pString);
  EXPECT_EQ(TextOf(s), "axyxe");
  // Without room: a new string of start + span + 1 characters; the target is unchanged.
  VMValueCell t = Text("abc");
  r = Call("FillString", {t, Int(2), Int(3), Text("xy")});
  EXPECT_NE(r.v.pString, t.v.pString);
  // Filling from position 2 with span 3 covers positions 2 to 5, which is four characters. The
  // two-letter fill repeats over them as x, y, x, y behind the kept ab.
  EXPECT_EQ(TextOf(r), "abxyxy");
  EXPECT_EQ(TextOf(t), "abc");
  // Positions behind the terminator are not part of the text.
  VMValueCell u = TextWithRoom("ab", 20);
  // The writes land at positions 5 and 6, while the terminator at position 2 stays in place, so
  // the text still reads ab.
  EXPECT_EQ(TextOf(Call("FillString", {u, Int(5), Int(1), Text("z")})), "ab");
  // An empty fill writes nothing; negative positions change nothing.
  EXPECT_EQ(TextOf(Call("FillString", {Text("abc"), Int(0), Int(1), Text("")})), "abc");
  EXPECT_EQ(TextOf(Call("FillString", {Text("abc"), Int(-1), Int(1), Text("z")})), "abc");
  EXPECT_EQ(TextOf(Call("FillString", {Text("abc"), Int(1), Int(-3), Text("z")})), "abc");
}

TEST_F(StringBuiltins, SubStringGetAtAndCopy) {
  struct {
    const char* text;
    int32_t start, count;
    const char* result;
  } subs[] = {{"abc", 1, 2, "bc"}, {"abc", 2, 2, "c"},  {"abc", 3, 1, ""},  {"abc", 0, 0, ""},
              {"abc", 7, 0, ""},   {"abc", 0, 3, "abc"}, {"abc", -1, 2, ""}, {"abc", 1, -5, ""},
              {"abc", INT32_MAX, 1, ""}};
  // A start outside the text, a negative start and a negative count all give an empty string
  // instead of an exception.
  for (const auto& c : subs)
    EXPECT_EQ(CallText("SubString", {Text(c.text), Int(c.start), Int(c.count)}), c.result)
        << c.text << " " << c.start << " " << c.count;
  EXPECT_EQ(Call("SubString", {Text("abcdef"), Int(1), Int(2)}).GetStringCapacity(), 3);
  // A count past the end takes the rest, and the room follows the clamped count: a huge
  // count asks for no huge block.
  struct {
    int32_t start, count;
    const char* result;
    int32_t capacity;
  } clamped[] = {{2, INT32_MAX, "cdef", 5}, {0, INT32_MAX, "abcdef", 7}, {6, INT32_MAX, "", 1},
                 {INT32_MAX, INT32_MAX, "", 1}, {4, 5, "ef", 3}};
  // The room is the clamped count plus 1: from start 2 four characters remain, giving 5, and from
  // start 4 two remain, giving 3. The limit has to come from the length minus the start, because 2
  // + INT32_MAX does not fit in 32 bits.
  for (const auto& c : clamped) {
    VMValueCell got = Call("SubString", {Text("abcdef"), Int(c.start), Int(c.count)});
    EXPECT_STREQ(got.GetStringText(), c.result) << c.start << " " << c.count;
    EXPECT_EQ(got.GetStringCapacity(), c.capacity) << c.start << " " << c.count;
  }

  EXPECT_EQ(CallText("StringGetAt", {Text("abc"), Int(1)}), "b");
  // Position 3 is where the terminator stands. Like a negative position, it gives an empty string.
  EXPECT_EQ(CallText("StringGetAt", {Text("abc"), Int(3)}), "");
  EXPECT_EQ(CallText("StringGetAt", {Text("abc"), Int(-1)}), "");

  VMValueCell original = Text("abc");
  VMValueCell copy = Call("StringCopy", {original});
  EXPECT_NE(copy.v.pString, original.v.pString);
  // Each copy gets one more than its source's capacity, so a copy of a copy keeps growing by one.
  EXPECT_EQ(copy.GetStringCapacity(), original.GetStringCapacity() + 1);
  // ToUpper changes its argument in place, which would show up in the copy if the two still shared
  // a block.
  Call("ToUpper", {original});
  EXPECT_EQ(TextOf(copy), "abc");
}

TEST_F(StringBuiltins, BoundedByAndReplacements) {
  EXPECT_EQ(CallText("StringBoundedBy", {Text("a[b]c"), Text("["), Text("]")}), "b");
  // Delimiters with nothing between them give an empty string, while a missing delimiter gives
  // nil, so callers have to check the type before using the text.
  EXPECT_EQ(CallText("StringBoundedBy", {Text("a[]c"), Text("["), Text("]")}), "");
  EXPECT_EQ(CallText("StringBoundedBy", {Text("<<x>>"), Text("<<"), Text(">>")}), "x");
  // Both delimiters are present, but the closing one stands only before the opening one, and that
  // counts as not found.
  EXPECT_EQ(Call("StringBoundedBy", {Text("]a["), Text("["), Text("]")}).v_type, DT_NIL);
  EXPECT_EQ(Call("StringBoundedBy", {Text("abc"), Text("x"), Text("c")}).v_type, DT_NIL);
  EXPECT_EQ(Call("StringBoundedBy", {Text("abc"), Text("a"), Text("y")}).v_type, DT_NIL);

  struct Case3 {
    const char* a;
    const char* b;
    const char* c;
    const char* result;
  };
  // Only the first occurrence is replaced: abab without its first ab is still ab. An empty search
  // text matches at the start, so the replacement is put in front.
  for (const Case3& c : {Case3{"hello world", "world", "there", "hello there"}, Case3{"abc", "z", "y", "abc"},
                         Case3{"abc", "", "X", "Xabc"}, Case3{"abab", "ab", "", "ab"}})
    EXPECT_EQ(CallText("StringSwapOutSubString", {Text(c.a), Text(c.b), Text(c.c)}), c.result) << c.a;

  struct {
    const char* text;
    int32_t position;
    const char* insert;
    const char* result;
  } replaces[] = {{"abcdef", 2, "XY", "abXYef"}, {"abc", 2, "XYZ", "abXYZ"}, {"abc", 3, "X", "abcX"},
                  {"abc", 5, "X", "abcX"},      {"abc", 0, "", "abc"},     {"abc", -3, "X", "Xbc"}};
  // The inserted text overwrites as many characters as it is long, and runs on past the end if
  // needed. Positions are clamped to the text: 5 in abc acts as 3 and appends, and -3 acts as 0.
  for (const auto& c : replaces)
    EXPECT_EQ(CallText("StringReplace", {Text(c.text), Int(c.position), Text(c.insert)}), c.result) << c.text;
  // In place with room: the text's own block.
  VMValueCell roomy = TextWithRoom("abcdef", 40);
  VMValueCell r = Call("StringReplace", {roomy, Int(1), Text("ZZ")});
  EXPECT_EQ(r.v.pString, roomy.v.pString);
  EXPECT_EQ(TextOf(roomy), "aZZdef");

  struct {
    const char* text;
    int32_t start, end;
    const char* insert;
    const char* result;
  } bounded[] = {{"abcdef", 1, 3, "XY", "aXYdef"}, {"abcdef", 2, 2, "-", "ab-cdef"}, {"abcdef", 0, 6, "", ""},
                 {"abcdef", 4, 1, "X", "abcdXef"},  // an end before the start replaces nothing
                 {"abc", 10, 20, "X", "abcX"},      {"abc", -5, -1, "X", "Xabc"}};
  // The start is replaced and the end is not: 1 to 3 in abcdef removes b and c. Equal bounds make
  // a plain insertion, an end before the start is treated as equal to the start, and both bounds
  // are clamped to the text.
  for (const auto& c : bounded)
    EXPECT_EQ(CallText("BoundedStringReplace", {Text(c.text), Int(c.start), Int(c.end), Text(c.insert)}), c.result)
        << c.text << " " << c.start << " " << c.end;
}

TEST_F(StringBuiltins, StringFormatPlaceholders) {
  EXPECT_EQ(CallText("StringFormat", {Text("%d%%"), Int(5)}), "5%");
  // A missing value empties the whole result, including the part that could have been filled.
  EXPECT_EQ(CallText("StringFormat", {Text("%s %s"), Text("a")}), "");  // more placeholders than values
  EXPECT_EQ(CallText("StringFormat", {}), "");
  EXPECT_EQ(CallText("StringFormat", {Text("plain")}), "plain");
  EXPECT_EQ(CallText("StringFormat", {Text("%x"), Int(1), Int(2)}), "1");  // extra values are ignored
  EXPECT_EQ(CallText("StringFormat", {Text("a%"), Int(7)}), "a7");          // a '%' at the end
  // The value's type chooses the rendering and the letter after the percent sign does not: %s
  // takes the integer 1 and %d the text two. Doubles get two decimals in a field of 10 characters.
  EXPECT_EQ(CallText("StringFormat", {Text("%s|%d|%f"), Int(1), Text("two"), Dbl(3.0)}), "1|two|      3.00");
  // A placeholder letter that is a UTF-8 character is consumed whole.
  EXPECT_EQ(CallText("StringFormat", {Text("<%\xc3\xa9>"), Int(3)}), "<3>");
  // The format's own text passes unchanged, format characters included.
  EXPECT_EQ(CallText("StringFormat", {Text("%s"), Text("%d %n %s")}), "%d %n %s");
}

TEST_F(StringBuiltins, StringFormatRendersEachType) {
  // The letter v has no meaning of its own, which keeps these checks on the value's type alone.
  auto format = [&](const VMValueCell& value) { return CallText("StringFormat", {Text("%v"), value}); };
  VMValueCell c;
  EXPECT_EQ(format(c), "nil");
  EXPECT_EQ(format(Int(-3)), "-3");
  c.MakeDword(0xFFFFFFFFu);
  // A DWORD is shown as a signed 32-bit number, so values from 0x80000000 up come out negative.
  EXPECT_EQ(format(c), "-1");
  c.MakeDword(7);
  EXPECT_EQ(format(c), "7");
  EXPECT_EQ(format(Text("text")), "text");
  EXPECT_EQ(format(Dbl(3.14159)), "      3.14");
  // The field of 10 is a minimum width. This text needs 11 characters and is neither cut nor
  // padded.
  EXPECT_EQ(format(Dbl(-1234567.891)), "-1234567.89");
  c.MakeByte(1);
  EXPECT_EQ(format(c), "true");
  c.MakeByte(0);
  EXPECT_EQ(format(c), "false");
  c.MakeColor(0x00332211u);
  // Red is in the lowest byte: 0x11 is 17, then 0x22 is 34 for green and 0x33 is 51 for blue.
  EXPECT_EQ(format(c), "RGB(17,34,51)");
  c.MakeInt64(-9000000000LL);
  EXPECT_EQ(format(c), "-9000000000");

  // DATETIME: the hour as stored; 12:00 to 12:59 shows PM.
  struct {
    uint16_t hour, minute;
    const char* text;
  } times[] = {{0, 5, "03/07/2024 00:05:09 AM"},
               {11, 59, "03/07/2024 11:59:09 AM"},
               {12, 30, "03/07/2024 12:30:09 PM"},
               {13, 0, "03/07/2024 13:00:09 PM"}};
  // The hour is not converted to a 12-hour clock, so 13:00 reads 13:00 PM and five past midnight
  // reads 00:05 AM.
  for (const auto& t : times) {
    SYSTEMTIME st{};
    st.wYear = 2024;
    st.wMonth = 3;
    st.wDay = 7;
    st.wHour = t.hour;
    st.wMinute = t.minute;
    st.wSecond = 9;
    c.MakeDateTime(st);
    EXPECT_EQ(format(c), t.text);
  }

  // Classes and their member symbols.
  VMValueCell nil;
  VMClassBlock* point = m_oMachine.NewClass("Point", nil);
  VMValueCell cls;
  cls.ShareBlock(DT_CLASS, point);
  EXPECT_EQ(format(cls), "#<Class-Point>");
  VMValueCell member;
  member.ShareBlock(DT_VAR, m_oMachine.NewEntry(point->m_oMembers, "x", 2));
  // An entry made in a class's member dictionary is shown with the class name in front, while the
  // global entry below shows its bare name.
  EXPECT_EQ(format(member), "Point::x");
  VMValueCell global;
  global.ShareBlock(DT_VAR, m_oMachine.FindOrAddSymbol(m_oMachine.GetGlobalDictionary(), "g", 3));
  EXPECT_EQ(format(global), "g");
  cls.Clear();

  // Collections with their counts; byte arrays as text.
  VMValueCell queue;
  queue.AdoptObject(DT_QUEUE, new VMQueue);
  // The address changes from run to run, so only its form is checked: at least eight lower-case
  // hex digits, with more allowed for 64-bit pointers.
  EXPECT_TRUE(std::regex_match(format(queue), std::regex("#<Queue-0x[0-9a-f]{8,}>-count:0")));
  VMValueCell bytes;
  bytes.AdoptObject(DT_BYTEARRAY, new VMByteArray("hello"));
  EXPECT_EQ(format(bytes), "hello");
  VMValueCell handle;
  handle.MakeHandle(DT_KERNEL_HANDLE, 0x1234);
  EXPECT_EQ(format(handle), "#<KernelHandle-0x00001234>");
  handle.MakeHandle(DT_NT_FILE_HANDLE, 0xab);
  EXPECT_EQ(format(handle), "#<Handle-0x000000ab>");
  // A type without a text of its own.
  VMValueCell odd;
  // Only the tag is set, with no regex object behind it. The message prints the tag's number, so
  // renumbering the types changes the expected text. The tag returns to nil below, before the cell
  // goes out of use.
  odd.v_type = DT_REGEX;
  EXPECT_EQ(format(odd), "Undefined type: 34");
  odd.v_type = DT_NIL;
}

TEST_F(StringBuiltins, LongInputNeverOverflows) {
  std::string big(20000, 'q');
  std::string out = CallText("StringFormat", {Text("[%s][%s]"), Text(big.c_str()), Text(big.c_str())});
  // The two inserted texts give 40000 characters, and the four brackets make 40004.
  EXPECT_EQ(out.size(), 2 * big.size() + 4);
  std::string longFormat(10000, '.');
  longFormat += "%d";
  // The 10000 dots stay and the two-character placeholder becomes one digit, which makes 10001.
  EXPECT_EQ(CallText("StringFormat", {Text(longFormat.c_str()), Int(9)}).size(), 10001u);
  EXPECT_EQ(CallText("PadLeft", {Text(big.c_str()), Int(5000)}).size(), big.size() + 5000);
  EXPECT_EQ(CallText("StringConcat", {Text(big.c_str()), Text(big.c_str())}).size(), 2 * big.size());
}

TEST_F(StringBuiltins, EchoPrintsEachArgumentAndCountsThem) {
  StderrCapture capture;
  EXPECT_EQ(CallInt("Echo", {Text("a"), Int(1), Dbl(2.5)}), 3);
  EXPECT_EQ(CallInt("Echo", {}), 0);
  // Output goes to the error stream, one bracketed line per argument, ending in a carriage return
  // and line feed. Texts are quoted, and a double keeps its 10-character field, hence the wide gap
  // before 2.50.
  EXPECT_EQ(capture.Take(), "[ \"a\" ]\r\n[ 1 ]\r\n[       2.50 ]\r\n");
}

TEST_F(StringBuiltins, SleepAcceptsAnyArgument) {
  EXPECT_EQ(CallInt("Sleep", {Text("soon")}), 1);
  // Read as an unsigned millisecond count, -1 is the Win32 value for an endless wait. Passed
  // through unchanged, it would hang the test here.
  EXPECT_EQ(CallInt("Sleep", {Int(-1)}), 1);
  EXPECT_EQ(CallInt("Sleep", {Int(1)}), 1);
  VMValueCell ms;
  ms.MakeDword(1);
  EXPECT_EQ(CallInt("Sleep", {ms}), 1);
}

TEST_F(StringBuiltins, CollectionConstructorsRecordTheirObjects) {
  struct {
    const char* name;
    int32_t type;
  } kinds[] = {{"Vector", DT_USERVECTOR}, {"Queue", DT_QUEUE}, {"Stack", DT_STACK}, {"Map", DT_HASHTABLE}};
  for (const auto& k : kinds) {
    // The count is taken anew for each constructor, so objects recorded earlier, including those
    // from previous rounds, do not disturb the comparison.
    int before = m_oMachine.GetObjectList().GetCount();
    VMValueCell r = Call(k.name, {});
    // The type is checked before pNative is read from the value. The script names and the type
    // tags differ in places: Vector yields DT_USERVECTOR and Map yields DT_HASHTABLE.
    ASSERT_EQ(r.v_type, k.type) << k.name;
    ASSERT_NE(r.v.pNative, nullptr);
    EXPECT_EQ(r.v.pNative->GetElementCount(), 0);
    EXPECT_EQ(m_oMachine.GetObjectList().GetCount(), before + 1) << k.name;
  }
}

}  // namespace
