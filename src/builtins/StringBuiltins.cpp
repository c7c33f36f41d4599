// The string built-ins: conversions, searching, cutting, padding, trimming, replacing,
// comparing, and the value formatter StringFormat.
//
// Several of them work in place: they change the argument's own string block and return
// that block, so every value sharing the block sees the change. The room tests that
// choose between the block itself and a new one compare with the block's capacity (its
// length field). Every write stays inside the block: a text written in place is never
// longer than the capacity, and the storage behind it is zeroed, so the text always ends
// where it was written. Results too long for a fixed buffer grow instead.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "builtins/VMVirtualOpSys.h"
#include "engine/VMByteArray.h"
#include "engine/VMHeapBlocks.h"
#include "platform/Numbers.h"

namespace {

// A STRING argument as the built-ins read it.
struct TextArg {
  VMStringBlock* block = nullptr;
  const char* text = "";
  size_t length = 0;
  int64_t capacity = 0;  // the length field

  std::string_view View() const { return std::string_view(text, length); }
};

// forAppend: the length an append remembered is used when the text still ends there.
TextArg ReadText(const VMValueCell& cell, bool forAppend = false) {
  TextArg a;
  if (cell.v_type != DT_STRING || !cell.v.pString || !cell.v.pString->m_pszText) return a;
  a.block = cell.v.pString;
  a.text = a.block->m_pszText;
  a.length = static_cast<size_t>(forAppend ? a.block->GetAppendLength() : a.block->GetTextLength());
  a.capacity = a.block->m_iCapacity;
  return a;
}

// Writes text into the block's own storage (text.size() <= capacity) and zeroes the
// storage behind it. Every block holds capacity + 1 bytes at least.
void WriteInPlace(VMStringBlock* block, std::string_view text) {
  size_t storage = static_cast<size_t>(block->m_iCapacity) + 1;
  block->ForgetLength();
  memmove(block->m_pszText, text.data(), text.size());
  memset(block->m_pszText + text.size(), 0, storage - text.size());
}

char LowerC(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char UpperC(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// isspace in the C locale.
bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

unsigned long Address(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

// The text of a class block's name.
std::string ClassName(const VMClassBlock* c) {
  const char* name = c ? c->m_oName.GetStringText() : nullptr;
  return name ? name : "";
}

}  // namespace

void VMVirtualOpSys::ReturnInPlaceOrNew(int n, VMStringBlock* block, bool inPlace, const std::string& text,
                                        size_t newCapacity) {
  if (inPlace) {
    WriteInPlace(block, text);
    ReturnString(n, block);
  } else {
    ReturnString(n, NewText(text.data(), text.size(), newCapacity));
  }
}

// ---------------------------------------------------------------------------------------
// Conversions

int VMVirtualOpSys::StringLength(int n) {
  NameBuiltin("StringLength");
  CheckArgumentCount(n, 1);
  CheckArgumentTypes(0, DT_STRING);
  ReturnInteger(n, static_cast<int32_t>(ReadText(Arg(n, 1)).length));
  return 0;
}

int VMVirtualOpSys::IntToString(int n) {
  NameBuiltin("IntToString");
  CheckArgumentCount(n, 1);
  CheckArgumentTypes(0, DT_INTEGER);
  ReturnString(n, NewText(hx::CFormat("%d", Arg(n, 1).v.iValue)));
  return 0;
}

std::string VMVirtualOpSys::DoubleText(double x, int digits) {
  if (digits < 0) digits = 0;
  if (std::isnan(x)) return "nan";
  if (std::isinf(x)) return x < 0 ? "-inf" : "inf";
  // The 50 significant digits of the double's exact value, with the exponent.
  char buffer[80];
  hx::CSnprintf(buffer, sizeof buffer, "%.49e", x);
  const char* p = buffer;
  bool negative = false;
  if (*p == '-') {
    negative = true;
    ++p;
  }
  std::string mantissa;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') mantissa += *p;
  int exponent = *p == 'e' ? atoi(p + 1) : 0;
  int point = x == 0.0 ? 1 : exponent + 1;  // digits before the decimal point

  std::string text;
  if (negative) text += '-';
  std::string rest;
  if (point > 0) {
    size_t whole = static_cast<size_t>(point);
    if (whole <= mantissa.size()) {
      text.append(mantissa, 0, whole);
      rest = mantissa.substr(whole);
    } else {
      text += mantissa;
      text.append(whole - mantissa.size(), '0');
    }
    text += '.';
  } else {
    text += '.';
    // Only the zeros that can fall inside the kept digits matter.
    size_t zeros = static_cast<size_t>(-static_cast<int64_t>(point));
    if (zeros > static_cast<size_t>(digits)) zeros = static_cast<size_t>(digits);
    text.append(zeros, '0');
    rest = mantissa;
  }
  text += rest;
  // Cut right after digits characters behind the point.
  size_t dot = text.find('.');
  size_t keep = dot + 1 + static_cast<size_t>(digits);
  if (text.size() > keep) text.resize(keep);
  while (text.size() > 1 && text[text.size() - 1] == '0' && text[text.size() - 2] == '0') text.pop_back();
  return text;
}

int VMVirtualOpSys::DoubleToString(int n) {
  NameBuiltin("DoubleToString");
  CheckArgumentCount(n, 2);
  CheckArgumentTypes(1, DT_DOUBLE);
  CheckArgumentTypes(0, DT_INTEGER);
  ReturnString(n, NewText(DoubleText(Arg(n, 1).v.dValue, Arg(n, 2).v.iValue)));
  return 0;
}

int VMVirtualOpSys::StringToInt(int n) {
  NameBuiltin("StringToInt");
  CheckArgumentCount(n, 1);
  CheckArgumentTypes(0, DT_STRING);
  // The leading decimal number, saturated at the 32-bit range.
  std::string text(ReadText(Arg(n, 1)).View());
  long long value = strtoll(text.c_str(), nullptr, 10);
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  ReturnInteger(n, static_cast<int32_t>(value));
  return 0;
}

int VMVirtualOpSys::StringToDouble(int n) {
  NameBuiltin("StringToDouble");
  CheckArgumentCount(n, 1);
  CheckArgumentTypes(0, DT_STRING);
  std::string text(ReadText(Arg(n, 1)).View());
  SetDouble(ResultCell(n), hx::CStrtod(text.c_str(), nullptr));
  PopArguments(n);
  return 0;
}

// ---------------------------------------------------------------------------------------
// Searching and comparing

int VMVirtualOpSys::IndexOf(int n) {
  NameBuiltin("IndexOf");
  CheckArgumentCount(n, 2);
  CheckArgumentTypes(1, DT_STRING);
  CheckArgumentTypes(0, DT_STRING);
  size_t at = ReadText(Arg(n, 1)).View().find(ReadText(Arg(n, 2)).View());
  ReturnInteger(n, at == std::string_view::npos ? -1 : static_cast<int32_t>(at));
  return 0;
}

int VMVirtualOpSys::StringFindFirstDigitIndex(int n) {
  NameBuiltin("StringFindFirstDigitIndex");
  CheckArgumentCount(n, 1);
  CheckArgumentTypes(0, DT_STRING);
  size_t at = ReadText(Arg(n, 1)).View().find_first_of("0123456789");
  ReturnInteger(n, at == std::string_view::npos ? -1 : static_cast<int32_t>(at));
  return 0;
}

int VMVirtualOpSys::StringCompare(int n) {
  NameBuiltin("StringCompare");
  CheckArgumentCount(n, 2);
  CheckArgumentTypes(1, DT_STRING);
  CheckArgumentTypes(0, DT_STRING);
  TextArg a = ReadText(Arg(n, 1));
  TextArg b = ReadText(Arg(n, 2));
  // Unsigned bytes up to the first difference or the end of either text (its zero).
  int result = 0;
  for (size_t i = 0;; ++i) {
    unsigned ca = i < a.length ? static_cast<unsigned char>(a.text[i]) : 0;
    unsigned cb = i < b.length ? static_cast<unsigned char>(b.text[i]) : 0;
    if (ca != cb) {
      result = ca < cb ? -1 : 1;
      break;
    }
    if (ca == 0) break;
  }
  ReturnInteger(n, result);
  return 0;
}

int VMVirtualOpSys::IsStringNumeric(int n) {
  NameBuiltin("IsStringNumeric");
  CheckArgumentCount(n, 1);
  CheckArgumentTypes(0, DT_STRING);
  std::string_view text = ReadText(Arg(n, 1)).View();
  bool numeric = text.find_first_not_of("0123456789.") == std::string_view::npos;
  SetBool(ResultCell(n), numeric ? 1 : 0);
  PopArguments(n);
  return 0;
}

// ---------------------------------------------------------------------------------------
// In-place changes

int VMVirtualOpSys::ChangeCase(int n, const char* name, char (*change)(char)) {
  NameBuiltin(name);
  CheckArgumentCount(n, 1);
  CheckArgumentTypes(0, DT_STRING);
  TextArg a = ReadText(Arg(n, 1));
  if (!a.block) return ReturnString(n, NewText("", 0, 0)), 0;
  for (size_t i = 0; i < a.length; ++i) a.block->m_pszText[i] = change(a.block->m_pszText[i]);
  ReturnString(n, a.block);
  return 0;
}

int VMVirtualOpSys::ToLower(int n) { return ChangeCase(n, "ToLower", LowerC); }
int VMVirtualOpSys::ToUpper(int n) { return ChangeCase(n, "ToUpper", UpperC); }

int VMVirtualOpSys::TrimString(int n) {
  NameBuiltin("TrimString");
  CheckArgumentCount(n, 2);
  CheckArgumentTypes(1, DT_STRING);
  CheckArgumentTypes(0, DT_STRING);
  TextArg a = ReadText(Arg(n, 1));
  TextArg mode = ReadText(Arg(n, 2));
  char m = mode.length ? mode.text[0] : 0;
  if (!a.block) return ReturnString(n, NewText("", 0, 0)), 0;
  std::string_view text = a.View();
  if (m == 'l' || m == 'b') {
    size_t first = 0;
    while (first < text.size() && text[first] == ' ') ++first;
    text.remove_prefix(first);
  }
  if (m == 'r' || m == 'b') {
    size_t end = text.size();
    while (end > 0 && IsWhite(text[end - 1])) --end;
    text = text.substr(0, end);
  }
  if (m == 'l' || m == 'r' || m == 'b') WriteInPlace(a.block, std::string(text));
  ReturnString(n, a.block);
  return 0;
}

int VMVirtualOpSys::TrimQuotes(int n) {
  NameBuiltin("TrimQuotes");
  CheckArgumentCount(n, 1);
  CheckArgumentTypes(0, DT_STRING);
  TextArg a = ReadText(Arg(n, 1));
  if (!a.block) return ReturnString(n, NewText("", 0, 0)), 0;
  std::string_view text = a.View();
  size_t open = text.find('"');
  if (open != std::string_view::npos) {
    text.remove_prefix(open + 1);
    size_t close = text.find('"');
    if (close != std::string_view::npos) text = text.substr(0, close);
    WriteInPlace(a.block, std::string(text));
  }
  ReturnString(n, a.block);
  return 0;
}

int VMVirtualOpSys::StringConcat(int n) {
  NameBuiltin("StringConcat");
  CheckArgumentCount(n, 2);
  CheckArgumentTypes(1, DT_STRING);
  CheckArgumentTypes(0, DT_STRING);
  TextArg a = ReadText(Arg(n, 1), true);
  TextArg b = ReadText(Arg(n, 2));
  bool room = a.block && static_cast<int64_t>(a.length + b.length) < a.capacity;
  int64_t newCapacity = a.capacity + b.capacity + 1;
  // Without room the result is a new string; when the only other holder of the text is
  // the variable the result replaces at once (s = StringConcat(s, x)), the text's own
  // block grows instead, which no one can tell apart and which keeps the loop linear.
  bool grow = !room && a.block && newCapacity < INT32_MAX && GetInterpreter() &&
              GetInterpreter()->StoreReplacesOnlyAlias(Arg(n, 1));
  if (room || grow) {
    std::string moved;
    if (grow) {
      if (b.block == a.block) {
        moved.assign(b.View());
        b.text = moved.data();
      }
      GrowString(a.block, static_cast<int32_t>(newCapacity));
    }
    memmove(a.block->m_pszText + a.length, b.text, b.length);
    a.block->m_pszText[a.length + b.length] = 0;
    a.block->RememberLength(static_cast<int32_t>(a.length + b.length));
    ReturnString(n, a.block);
    return 0;
  }
  std::string text(a.View());
  text.append(b.View());
  VMStringBlock* made = NewText(text.data(), text.size(), static_cast<size_t>(newCapacity));
  made->RememberLength(static_cast<int32_t>(text.size()));
  ReturnString(n, made);
  return 0;
}

int VMVirtualOpSys::PutQuote(int n) {
  NameBuiltin("PutQuote");
  CheckArgumentCount(n, 1);
  CheckArgumentTypes(0, DT_STRING);
  TextArg a = ReadText(Arg(n, 1));
  std::string text(a.View());
  text += '"';
  ReturnInPlaceOrNew(n, a.block, a.block && static_cast<int64_t>(a.length + 1) < a.capacity, text,
                     static_cast<size_t>(a.capacity + 2));
  return 0;
}

namespace {

// PadLeft and PadRight: in place when length + pad + 2 is below the capacity, else a new
// string of length + pad + 3.
void Pad(const TextArg& a, int32_t pad, bool left, std::string& text, bool& inPlace) {
  size_t count = pad > 0 ? static_cast<size_t>(pad) : 0;
  text.reserve(a.length + count);
  if (left) text.append(count, ' ');
  text.append(a.View());
  if (!left) text.append(count, ' ');
  inPlace = a.block && static_cast<int64_t>(a.length + count + 2) < a.capacity;
}

}  // namespace

int VMVirtualOpSys::PadString(int n, const char* name, bool left) {
  NameBuiltin(name);
  CheckArgumentCount(n, 2);
  CheckArgumentTypes(1, DT_STRING);
  CheckArgumentTypes(0, DT_INTEGER);
  TextArg a = ReadText(Arg(n, 1));
  std::string text;
  bool inPlace = false;
  Pad(a, Arg(n, 2).v.iValue, left, text, inPlace);
  ReturnInPlaceOrNew(n, a.block, inPlace, text, text.size() + 3);
  return 0;
}

int VMVirtualOpSys::PadLeft(int n) { return PadString(n, "PadLeft", true); }
int VMVirtualOpSys::PadRight(int n) { return PadString(n, "PadRight", false); }

int VMVirtualOpSys::FillString(int n) {
  NameBuiltin("FillString");
  CheckArgumentCount(n, 4);
  CheckArgumentTypes(3, DT_STRING);
  CheckArgumentTypes(2, DT_INTEGER);
  CheckArgumentTypes(1, DT_INTEGER);
  CheckArgumentTypes(0, DT_STRING);
  TextArg target = ReadText(Arg(n, 1));
  int32_t start = Arg(n, 2).v.iValue;
  int32_t span = Arg(n, 3).v.iValue;
  TextArg fill = ReadText(Arg(n, 4));
  // Negative positions write nothing: the target comes back unchanged.
  if (start < 0 || span < 0) {
    ReturnString(n, target.block ? target.block : NewText("", 0, 0));
    return 0;
  }
  int64_t last = static_cast<int64_t>(start) + span;  // the last position written
  VMStringBlock* block = target.block;
  if (!block || last >= target.capacity) block = NewText(target.text, target.length, static_cast<size_t>(last + 1));
  if (fill.length) {
    // span + 1 characters, the fill text over and over; the storage holds capacity + 1
    // bytes and last < capacity, so the byte after the last one written is inside it.
    char* p = block->m_pszText;
    block->ForgetLength();
    for (int64_t i = 0; i <= span; ++i) p[start + i] = fill.text[static_cast<size_t>(i) % fill.length];
    if (static_cast<size_t>(start) <= target.length && static_cast<size_t>(last + 1) > target.length)
      p[last + 1] = 0;
  }
  ReturnString(n, block);
  return 0;
}

// ---------------------------------------------------------------------------------------
// New strings

int VMVirtualOpSys::SubString(int n) {
  NameBuiltin("SubString");
  CheckArgumentCount(n, 3);
  CheckArgumentTypes(2, DT_STRING);
  CheckArgumentTypes(1, DT_INTEGER);
  CheckArgumentTypes(0, DT_INTEGER);
  TextArg a = ReadText(Arg(n, 1));
  int32_t start = Arg(n, 2).v.iValue;
  int32_t count = Arg(n, 3).v.iValue;
  if (count <= 0 || start < 0) {
    ReturnString(n, NewText("", 0, 0));
    return 0;
  }
  size_t from = static_cast<size_t>(start);
  size_t take = 0;
  if (from + static_cast<size_t>(count) < a.length)
    take = static_cast<size_t>(count);
  else if (from < a.length)
    take = a.length - from;
  // A count past the end is clamped to what the text holds, storage included: a huge
  // count must not ask for gigabytes of room no character will use.
  size_t room = from + static_cast<size_t>(count) < a.length ? static_cast<size_t>(count) : take;
  ReturnString(n, NewText(a.text + (take ? from : 0), take, room + 1));
  return 0;
}

int VMVirtualOpSys::StringGetAt(int n) {
  NameBuiltin("StringGetAt");
  CheckArgumentCount(n, 2);
  CheckArgumentTypes(1, DT_STRING);
  // The index is read as a 32-bit integer whatever its type.
  TextArg a = ReadText(Arg(n, 1));
  uint32_t index = static_cast<uint32_t>(Arg(n, 2).v.iValue);
  if (index < a.length)
    ReturnString(n, NewText(a.text + index, 1, 1));
  else
    ReturnString(n, NewText("", 0, 0));
  return 0;
}

int VMVirtualOpSys::StringCopy(int n) {
  NameBuiltin("StringCopy");
  CheckArgumentCount(n, 1);
  CheckArgumentTypes(0, DT_STRING);
  TextArg a = ReadText(Arg(n, 1));
  ReturnString(n, NewText(a.text, a.length, static_cast<size_t>(a.capacity + 1)));
  return 0;
}

int VMVirtualOpSys::StringBoundedBy(int n) {
  NameBuiltin("StringBoundedBy");
  CheckArgumentCount(n, 3);
  CheckArgumentTypes(2, DT_STRING);
  CheckArgumentTypes(1, DT_STRING);
  CheckArgumentTypes(0, DT_STRING);
  std::string_view text = ReadText(Arg(n, 1)).View();
  std::string_view startMark = ReadText(Arg(n, 2)).View();
  std::string_view endMark = ReadText(Arg(n, 3)).View();
  size_t s = text.find(startMark);
  size_t e = text.find(endMark);
  if (s == std::string_view::npos || e == std::string_view::npos || e < s + startMark.size()) {
    ResultCell(n).MakeNil();
    PopArguments(n);
    return 0;
  }
  std::string_view between = text.substr(s + startMark.size(), e - (s + startMark.size()));
  ReturnString(n, NewText(between.data(), between.size(), between.size()));
  return 0;
}

int VMVirtualOpSys::StringSwapOutSubString(int n) {
  NameBuiltin("StringSwapOutSubString");
  CheckArgumentCount(n, 3);
  CheckArgumentTypes(2, DT_STRING);
  CheckArgumentTypes(1, DT_STRING);
  CheckArgumentTypes(0, DT_STRING);
  std::string_view text = ReadText(Arg(n, 1)).View();
  std::string_view old = ReadText(Arg(n, 2)).View();
  std::string_view replacement = ReadText(Arg(n, 3)).View();
  std::string result(text);
  size_t at = text.find(old);
  if (at != std::string_view::npos) result.replace(at, old.size(), replacement);
  ReturnString(n, NewText(result));
  return 0;
}

int VMVirtualOpSys::StringReplace(int n) {
  NameBuiltin("StringReplace");
  CheckArgumentCount(n, 3);
  CheckArgumentTypes(2, DT_STRING);
  CheckArgumentTypes(1, DT_INTEGER);
  CheckArgumentTypes(0, DT_STRING);
  TextArg a = ReadText(Arg(n, 1));
  int32_t position = Arg(n, 2).v.iValue;
  TextArg insert = ReadText(Arg(n, 3));
  size_t at = position > 0 ? static_cast<size_t>(position) : 0;
  std::string result;
  if (at >= a.length) {
    result.assign(a.View());
  } else {
    result.assign(a.text, at);
  }
  result.append(insert.View());
  if (at < a.length && at + insert.length < a.length) result.append(a.text + at + insert.length, a.length - at - insert.length);
  ReturnInPlaceOrNew(n, a.block,
                     a.block && a.capacity - static_cast<int64_t>(a.length) >= insert.capacity &&
                         static_cast<int64_t>(result.size()) <= a.capacity,
                     result, static_cast<size_t>(insert.capacity + a.capacity + 1));
  return 0;
}

int VMVirtualOpSys::BoundedStringReplace(int n) {
  NameBuiltin("BoundedStringReplace");
  CheckArgumentCount(n, 4);
  CheckArgumentTypes(3, DT_STRING);
  CheckArgumentTypes(2, DT_INTEGER);
  CheckArgumentTypes(1, DT_INTEGER);
  CheckArgumentTypes(0, DT_STRING);
  TextArg a = ReadText(Arg(n, 1));
  int64_t start = Arg(n, 2).v.iValue;
  int64_t end = Arg(n, 3).v.iValue;
  TextArg insert = ReadText(Arg(n, 4));
  // Positions are kept inside the text; an end before the start replaces nothing.
  int64_t length = static_cast<int64_t>(a.length);
  if (start < 0) start = 0;
  if (start > length) start = length;
  if (end < start) end = start;
  if (end > length) end = length;
  std::string result(a.text, static_cast<size_t>(start));
  result.append(insert.View());
  result.append(a.text + end, static_cast<size_t>(length - end));
  ReturnInPlaceOrNew(n, a.block,
                     a.block && a.capacity - length >= insert.capacity &&
                         static_cast<int64_t>(result.size()) <= a.capacity,
                     result, static_cast<size_t>((end - start) + insert.capacity + a.capacity + 1));
  return 0;
}

// ---------------------------------------------------------------------------------------
// StringFormat

void VMVirtualOpSys::AppendFormattedValue(std::string& out, const VMValueCell& cell) {
  const VMValuePayload& v = cell.v;
  switch (cell.v_type) {
    case DT_NIL: out += "nil"; return;
    case DT_INTEGER: out += hx::CFormat("%d", v.iValue); return;
    // A DWORD prints as the 32-bit value "%ld" reads on the system the scripts were
    // written for.
    case DT_DWORD: out += hx::CFormat("%d", static_cast<int32_t>(v.dwValue)); return;
    case DT_INT64: out += hx::CFormat("%lld", static_cast<long long>(v.llValue)); return;
    case DT_STRING: out += ReadText(cell).View(); return;
    case DT_DOUBLE: out += hx::CFormat("% 10.2f", v.dValue); return;
    case DT_BYTE: out += v.bValue ? "true" : "false"; return;
    case DT_DATETIME: {
      const SYSTEMTIME& st = v.stValue;
      // The hour as stored; 12:00 to 12:59 is afternoon.
      out += hx::CFormat("%02u/%02u/%04u %02u:%02u:%02u %s", static_cast<unsigned>(st.wMonth),
                         static_cast<unsigned>(st.wDay), static_cast<unsigned>(st.wYear),
                         static_cast<unsigned>(st.wHour), static_cast<unsigned>(st.wMinute),
                         static_cast<unsigned>(st.wSecond), st.wHour < 12 ? "AM" : "PM");
      return;
    }
    case DT_COLOR:
      out += hx::CFormat("RGB(%d,%d,%d)", static_cast<int>(v.dwValue & 0xFF), static_cast<int>((v.dwValue >> 8) & 0xFF),
                         static_cast<int>((v.dwValue >> 16) & 0xFF));
      return;
    case DT_CLASS: out += "#<Class-" + ClassName(v.pClass) + ">"; return;
    case DT_OBJECT: out += hx::CFormat("#<Object-%lx>", Address(v.pObject)); return;
    case DT_BYTECODE: out += hx::CFormat("#<Bytecode-%lx>", Address(v.pVector)); return;
    case DT_CODE: {
      uintptr_t entry = 0;
      memcpy(&entry, v.abBytes, sizeof entry);
      out += hx::CFormat("#<Code-%lx>", static_cast<unsigned long>(entry));
      return;
    }
    case DT_VAR: {
      const VMVarBlock* var = v.pVar;
      if (!var) return;
      const VMValueCell& owner = var->m_oOwner;
      if (owner.v_type == DT_DICTIONARY && owner.v.pDictionary && owner.v.pDictionary->m_oClass.v_type == DT_CLASS)
        out += ClassName(owner.v.pDictionary->m_oClass.v.pClass) + "::";
      const char* name = var->GetName();
      out += name ? name : "";
      return;
    }
    case DT_FILE: out += hx::CFormat("#<File-%lx>", Address(v.pFile)); return;
    case DT_IO_STREAM: out += hx::CFormat("#<Stream-%lx>", Address(v.pStream)); return;
    case DT_KERNEL_HANDLE: out += hx::CFormat("#<KernelHandle-0x%08lx>", static_cast<unsigned long>(v.hHandle)); return;
    case DT_GENERIC_HANDLE:
    case DT_NT_FILE_HANDLE:
    case DT_FILE_FIND_HANDLE: out += hx::CFormat("#<Handle-0x%08lx>", static_cast<unsigned long>(v.hHandle)); return;
    case DT_QUEUE:
    case DT_STACK:
    case DT_HASHTABLE: {
      const char* kind = cell.v_type == DT_QUEUE ? "Queue" : cell.v_type == DT_STACK ? "Stack" : "Map";
      int32_t count = v.pNative ? v.pNative->GetElementCount() : 0;
      out += hx::CFormat("#<%s-0x%08lx>-count:%d", kind, Address(v.pNative), count);
      return;
    }
    case DT_USERVECTOR: out += hx::CFormat("#<Vector-%lx>", Address(v.pNative)); return;
    case DT_CALCULATOR: out += hx::CFormat("#<Calculator-0x%08lx>", Address(v.pNative)); return;
    case DT_TOKENIZER: out += hx::CFormat("#<Tokenizer-0x%08lx>", Address(v.pNative)); return;
    case DT_DB_CONNECTION: out += hx::CFormat("#<Database-0x%08lx>", Address(v.pNative)); return;
    case DT_REPORT_PAGE: out += hx::CFormat("#<PageObject-0x%08lx>", Address(v.pNative)); return;
    case DT_PAGE_REGION: out += hx::CFormat("#<PageRegion-0x%08lx>", Address(v.pNative)); return;
    case DT_PAGE_TABLE: out += hx::CFormat("#<PageTable-0x%08lx>", Address(v.pNative)); return;
    case DT_THREAD_POOL: out += hx::CFormat("#<ThreadPool-0x%08lx>", Address(v.pNative)); return;
    case DT_THREAD: out += hx::CFormat("#<Thread-0x%08lx>", Address(v.pNative)); return;
    case DT_BYTEARRAY: {
      // The bytes as text, up to the first zero byte.
      const auto* array = dynamic_cast<const VMByteArray*>(v.pNative);
      if (!array || !array->GetData()) return;
      const char* data = reinterpret_cast<const char*>(array->GetData());
      out.append(data, strnlen(data, static_cast<size_t>(array->GetSize())));
      return;
    }
    default: out += hx::CFormat("Undefined type: %d", cell.v_type); return;
  }
}

int VMVirtualOpSys::StringFormat(int n) {
  NameBuiltin("StringFormat");
  if (n <= 0) {
    ReturnString(n, NewText("", 0, 0));
    return 0;
  }
  CheckArgumentTypes(n - 1, DT_STRING);
  std::string_view format = ReadText(Arg(n, 1)).View();
  std::string out;
  int next = 2;  // the next value: argument 2 up to argument n
  bool enough = true;
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // A placeholder: the character after '%' is consumed (all of it, when it is a UTF-8
    // sequence); the next value is rendered by its own type.
    ++i;
    if (i < format.size() && (static_cast<unsigned char>(format[i]) & 0xC0) == 0xC0)
      while (i + 1 < format.size() && (static_cast<unsigned char>(format[i + 1]) & 0xC0) == 0x80) ++i;
    if (next > n) {
      enough = false;
      break;
    }
    AppendFormattedValue(out, Arg(n, next++));
  }
  if (!enough) out.clear();
  ReturnString(n, NewText(out));
  return 0;
}
