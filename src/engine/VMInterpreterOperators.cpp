// The interpreter's operators on value cells: unary, arithmetic, bitwise, shifts,
// comparisons, concatenation, and the element read and write of VREF and VSET.
//
// The left operand's type chooses the row; the right operand is converted: INTEGER as
// its signed value, DWORD as its 32 bits (unsigned for a DOUBLE left), BYTE 0 to 255, a
// DOUBLE truncated toward zero for an integer left. Results go into the left cell through
// the machine's value setters. Pairs without a row only pop the right operand;
// comparisons without a row give BYTE 0.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <typeinfo>

#include "builtins/VMVirtualOpSys.h"
#include "engine/TarvelBytecode.h"
#include "engine/VMByteArray.h"
#include "engine/VMHashTable.h"
#include "engine/VMInterpreter.h"
#include "engine/VMIntegerArithmetic.h"
#include "engine/VMOutput.h"
#include "engine/VMQueue.h"
#include "engine/VMVector.h"
#include "platform/Numbers.h"

namespace {

// The collection behind an object cell. An object of exactly that class (the usual case)
// is told by its type information alone, without the walk of dynamic_cast; anything
// else (a derived class) still goes through dynamic_cast.
template <class T>
T* CollectionOf(VMNativeObject* object) {
  if (object && typeid(*object) == typeid(T)) return static_cast<T*>(object);
  return dynamic_cast<T*>(object);
}

using Op = TarvelBytecode::Opcode;

bool IsNumeric(int32_t type) {
  return type == DT_INTEGER || type == DT_DWORD || type == DT_DOUBLE || type == DT_BYTE;
}

// A double truncated toward zero to 32 bits (out of range and NaN give 0x80000000, as
// the processor's conversion does).
uint32_t TruncatedBits(double d) {
  if (!(d > -9223372036854775808.0 && d < 9223372036854775808.0)) return 0x80000000u;
  return static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(d)));
}

// The right operand as 32 bits for an integer left operand.
uint32_t RightBits(const VMValueCell& r) {
  switch (r.v_type) {
    case DT_INTEGER:
    case DT_DWORD: return r.v.dwValue;
    case DT_BYTE: return r.v.bValue;
    case DT_DOUBLE: return TruncatedBits(r.v.dValue);
    default: return 0;
  }
}

double RightDouble(const VMValueCell& r) {
  switch (r.v_type) {
    case DT_INTEGER: return static_cast<double>(r.v.iValue);
    case DT_DWORD: return static_cast<double>(r.v.dwValue);
    case DT_BYTE: return static_cast<double>(r.v.bValue);
    case DT_DOUBLE: return r.v.dValue;
    default: return 0.0;
  }
}

int32_t AsSigned(uint32_t bits) { return static_cast<int32_t>(bits); }

// What an element read gives for a missing element.
const VMValueCell kNilCell;

uint32_t UnsignedArithmetic(uint8_t op, uint32_t l, uint32_t r) {
  switch (op) {
    case Op::OP_ADD: return l + r;
    case Op::OP_SUB: return l - r;
    case Op::OP_MUL: return l * r;
    case Op::OP_DIV: return r == 0 ? 0 : l / r;
    case Op::OP_REM: return r == 0 ? 0 : l % r;
    case Op::OP_BAND: return l & r;
    case Op::OP_BOR: return l | r;
    case Op::OP_XOR: return l ^ r;
    default: return l;
  }
}

bool IsBitwise(uint8_t op) { return op == Op::OP_BAND || op == Op::OP_BOR || op == Op::OP_XOR; }

// The text of a STRING cell, up to its terminator and never past its capacity.
struct Text {
  const char* data = "";
  int32_t length = 0;
};
Text TextOf(const VMValueCell& cell) {
  Text t;
  const VMStringBlock* s = cell.v_type == DT_STRING ? cell.v.pString : nullptr;
  if (s && s->m_pszText) {
    t.data = s->m_pszText;
    t.length = s->GetTextLength();
  }
  return t;
}

// The decimal text of a 32-bit value as "%d" writes it, built backwards at the end of
// buffer (no formatter: `+` of a text and an integer is a common key and label builder).
constexpr int kDecimalSize = 12;
Text DecimalText(char (&buffer)[kDecimalSize], int32_t value) {
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  uint32_t u = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  char* end = buffer + kDecimalSize;
  char* p = end;
  while (u >= 100) {
    const char* pair = kPairs + 2 * (u % 100);
    u /= 100;
    *--p = pair[1];
    *--p = pair[0];
  }
  if (u >= 10) {
    *--p = kPairs[2 * u + 1];
    *--p = kPairs[2 * u];
  } else {
    *--p = static_cast<char>('0' + u);
  }
  if (value < 0) *--p = '-';
  return Text{p, static_cast<int32_t>(end - p)};
}

// Copies n bytes of a short text (the usual operands of `+`) in a few whole-word moves
// that stay inside both texts; longer ones through memcpy.
void CopyText(char* to, const char* from, int32_t n) {
  uint64_t a, b;
  uint32_t c, d;
  if (n > 16) {
    memcpy(to, from, static_cast<size_t>(n));
  } else if (n >= 8) {
    memcpy(&a, from, 8);
    memcpy(&b, from + n - 8, 8);
    memcpy(to, &a, 8);
    memcpy(to + n - 8, &b, 8);
  } else if (n >= 4) {
    memcpy(&c, from, 4);
    memcpy(&d, from + n - 4, 4);
    memcpy(to, &c, 4);
    memcpy(to + n - 4, &d, 4);
  } else {
    for (int32_t i = 0; i < n; ++i) to[i] = from[i];
  }
}

// The length an append continues from: the remembered one, else a scan (short texts
// inline, longer ones through the block's own scan).
int32_t AppendLength(const VMStringBlock& s) {
  if (s.m_iCapacity <= 16 && s.m_iCapacity > 0) {
    int32_t n = 0;
    while (n < s.m_iCapacity && s.m_pszText[n]) ++n;
    return n;
  }
  return s.GetAppendLength();
}

// Byte comparison as strcmp: <0, 0 or >0.
int CompareTexts(const Text& a, const Text& b) {
  int32_t n = a.length < b.length ? a.length : b.length;
  int c = memcmp(a.data, b.data, static_cast<size_t>(n));
  if (c != 0) return c;
  return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
}

bool Relation(uint8_t op, int c) {
  switch (op) {
    case Op::OP_LT: return c < 0;
    case Op::OP_LE: return c <= 0;
    case Op::OP_EQ: return c == 0;
    case Op::OP_NE: return c != 0;
    case Op::OP_GE: return c >= 0;
    case Op::OP_GT: return c > 0;
    default: return false;
  }
}

template <typename T>
int Order(T a, T b) {
  return a < b ? -1 : b < a ? 1 : 0;
}

bool DoubleRelation(uint8_t op, double a, double b) {
  switch (op) {
    case Op::OP_LT: return a < b;
    case Op::OP_LE: return a <= b;
    case Op::OP_EQ: return a == b;
    case Op::OP_NE: return a != b;
    case Op::OP_GE: return a >= b;
    case Op::OP_GT: return a > b;
    default: return false;
  }
}

// The decimal text of a DOUBLE appended to a string: a minus sign when negative, the
// digits before the point, a point and the rest of the 50 significant digits of the
// value, without trailing zeros (at least one digit after the point).
std::string ConcatenationText(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d < 0 ? "-inf" : "inf";
  std::string e = hx::CFormat("%.49e", d);
  std::string out;
  size_t i = 0;
  if (e[i] == '-') {
    out.push_back('-');
    ++i;
  }
  std::string digits;
  for (; i < e.size() && e[i] != 'e'; ++i)
    if (e[i] >= '0' && e[i] <= '9') digits.push_back(e[i]);
  int exponent = i < e.size() ? atoi(e.c_str() + i + 1) : 0;
  std::string whole, fraction;
  if (exponent >= 0) {
    size_t wholeDigits = static_cast<size_t>(exponent) + 1;
    if (wholeDigits <= digits.size()) {
      whole = digits.substr(0, wholeDigits);
      fraction = digits.substr(wholeDigits);
    } else {
      whole = digits + std::string(wholeDigits - digits.size(), '0');
    }
  } else {
    whole = "0";
    fraction = std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  }
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (fraction.empty()) fraction = "0";
  out += whole;
  out += '.';
  out += fraction;
  return out;
}

// A native collection that FreeObject closed (through any copy of its value): element
// access on it is a run-time error, never a silent success.
bool IsFreed(const VMValueCell& collection) {
  return !collection.v.pNative || collection.v.pNative->IsClosed();
}
constexpr const char* kFreedElementAccess = "element access on a freed object";

// The largest capacity an append gives a short text as a new heap block of its own
// (beyond it the text grows in place, into a buffer with room for later appends).
constexpr int64_t kSmallAppendCapacity = 120;

}  // namespace

// ---------------------------------------------------------------------------------------
// Unary operators

void VMInterpreter::UnaryOperator(uint8_t opcode, VMValueCell& cell) {
  VMVirtualOpSys& m = *m_poMachine;
  switch (opcode) {
    case Op::OP_NOT:
      m.SetByte(cell, cell.IsTrue() ? 0 : 1);
      return;
    case Op::OP_NEG:
      switch (cell.v_type) {
        case DT_INTEGER: m.SetInteger(cell, AsSigned(0u - cell.v.dwValue)); return;
        case DT_DOUBLE: m.SetDouble(cell, -cell.v.dValue); return;
        case DT_BYTE: m.SetInteger(cell, -static_cast<int32_t>(cell.v.bValue)); return;
        default: return;
      }
    case Op::OP_BNOT:
      switch (cell.v_type) {
        case DT_INTEGER: m.SetInteger(cell, AsSigned(~cell.v.dwValue)); return;
        case DT_DWORD: m.SetDword(cell, ~cell.v.dwValue); return;
        case DT_BYTE: m.SetInteger(cell, AsSigned(~static_cast<uint32_t>(cell.v.bValue))); return;
        default: return;
      }
    case Op::OP_INC:
    case Op::OP_DEC: {
      int step = opcode == Op::OP_INC ? 1 : -1;
      switch (cell.v_type) {
        case DT_INTEGER: m.SetInteger(cell, AsSigned(cell.v.dwValue + static_cast<uint32_t>(step))); return;
        case DT_DWORD: m.SetDword(cell, cell.v.dwValue + static_cast<uint32_t>(step)); return;
        case DT_DOUBLE: m.SetDouble(cell, cell.v.dValue + step); return;
        case DT_BYTE: m.SetByte(cell, static_cast<uint8_t>(cell.v.bValue + step)); return;
        default: return;
      }
    }
    default:
      return;
  }
}

// ---------------------------------------------------------------------------------------
// Binary operators

void VMInterpreter::AppendConcatenation(VMValueCell& left, const VMValueCell& right) {
  char digits[kDecimalSize];
  std::string number;  // the text of a DOUBLE
  Text t;
  int64_t rightRoom = 0;
  switch (right.v_type) {
    case DT_STRING:
      t = TextOf(right);
      rightRoom = right.v.pString ? right.v.pString->m_iCapacity : 0;
      break;
    // Decimal as "%d" (a DWORD too, as its signed value) and "%u" write it, without the
    // formatter.
    case DT_INTEGER:
    case DT_DWORD:
      t = DecimalText(digits, right.v.iValue);
      rightRoom = t.length;
      break;
    case DT_BYTE:
      t = DecimalText(digits, right.v.bValue);
      rightRoom = t.length;
      break;
    case DT_DOUBLE:
      number = ConcatenationText(right.v.dValue);
      t.data = number.c_str();
      t.length = static_cast<int32_t>(number.size());
      rightRoom = t.length;
      break;
    default: return;
  }
  VMStringBlock* l = left.v.pString;
  Text lt;
  if (l && l->m_pszText) {
    lt.data = l->m_pszText;
    lt.length = AppendLength(*l);
  }
  int64_t capacity = l ? l->m_iCapacity : 0;
  bool room = l && l->m_pszText && capacity > int64_t{lt.length} + t.length;
  int64_t newCapacity = capacity + rightRoom + 1;
  if (newCapacity < int64_t{lt.length} + t.length) newCapacity = int64_t{lt.length} + t.length;
  if (newCapacity >= INT32_MAX) newCapacity = INT32_MAX;  // NewString refuses it
  // The left string may change in place only where no one else can see it: no other
  // cell holds it, or the only other one is about to be replaced by the result.
  bool alone = l && l->GetRefCount() == 1;
  bool unseen = alone || (l && StoreReplacesOnlyAlias(left));
  if (unseen && !room && alone && !l->IsExternal() && newCapacity <= kSmallAppendCapacity) {
    // A short text held by this cell alone (a fresh literal or an earlier result, as in
    // "k" + i) moves into a new block of the grown capacity: a heap block costs less than
    // the separate buffer that growing in place would allocate, and no one can tell the
    // block apart from the old one.
    VMStringBlock* s = m_poMachine->NewString(static_cast<uint32_t>(newCapacity - 1), false);
    CopyText(s->m_pszText, lt.data, lt.length);
    CopyText(s->m_pszText + lt.length, t.data, t.length);
    s->RememberLength(lt.length + t.length);
    s->AddRef();
    left.v.pString = s;
    l->Release();
    return;
  }
  if (unseen) {
    if (!room) {
      // The right text may live in the buffer that growing moves.
      if (right.v_type == DT_STRING && right.v.pString == l) {
        number.assign(t.data, static_cast<size_t>(t.length));
        t.data = number.c_str();
      }
      m_poMachine->GrowString(l, static_cast<int32_t>(newCapacity));
    }
    memmove(l->m_pszText + lt.length, t.data, static_cast<size_t>(t.length));
    l->m_pszText[lt.length + t.length] = 0;
    l->RememberLength(lt.length + t.length);
    return;
  }
  // Another holder sees the left string: the result is a string of its own, with the
  // capacity an append in place would have left.
  VMStringBlock* s = m_poMachine->NewString(static_cast<uint32_t>(room ? capacity : newCapacity), true);
  memcpy(s->m_pszText, lt.data, static_cast<size_t>(lt.length));
  memcpy(s->m_pszText + lt.length, t.data, static_cast<size_t>(t.length));
  s->RememberLength(lt.length + t.length);
  m_poMachine->SetString(left, s);
}

VMStringBlock* VMInterpreter::ConcatenateLiteral(const VMStringBlock& literal, int32_t length, int32_t value) {
  char digits[kDecimalSize];
  Text t = DecimalText(digits, value);
  // The fresh copy has the literal's capacity, length + 1, which never has room for a
  // digit: the append gives it capacity + digits + 1 in a new inline block, the
  // literal's text and the digits, as its first path above does.
  uint32_t newLength = static_cast<uint32_t>(length) + static_cast<uint32_t>(t.length) + 1;
  // The inline string NewString(newLength) makes, when the heap has it at hand.
  auto* s = static_cast<VMStringBlock*>(
      m_poMachine->GetHeap().TakeSmallBlock(DT_STRING, sizeof(VMStringBlock) + newLength + 2));
  if (!s) return nullptr;
  s->m_iCapacity = static_cast<int32_t>(newLength) + 1;
  s->m_pszText = s->InlineText();
  CopyText(s->m_pszText, literal.m_pszText, length);
  CopyText(s->m_pszText + length, t.data, t.length);
  s->RememberLength(length + t.length);
  return s;
}

void VMInterpreter::Shift(uint8_t opcode, VMValueCell& left, const VMValueCell& right) {
  VMVirtualOpSys& m = *m_poMachine;
  switch (left.v_type) {
    case DT_FILE:
      if (opcode == Op::OP_SHL) VMVirtualMachine::PrintValue(left.v.pFile, 0, right);
      return;
    case DT_IO_STREAM:
      if (opcode == Op::OP_SHL) m.PrintToStream(left, false, right);
      return;
    case DT_INTEGER:
    case DT_DWORD:
    case DT_BYTE:
      break;
    default:
      return;
  }
  if (right.v_type != left.v_type) {
    ReportBadType(0, left.v_type);
    return;
  }
  uint32_t count = RightBits(right) & 31u;
  switch (left.v_type) {
    case DT_INTEGER:
      m.SetInteger(left, opcode == Op::OP_SHL ? AsSigned(left.v.dwValue << count) : left.v.iValue >> count);
      return;
    case DT_DWORD:
      m.SetDword(left, opcode == Op::OP_SHL ? left.v.dwValue << count : left.v.dwValue >> count);
      return;
    default: {
      uint32_t b = left.v.bValue;
      m.SetInteger(left, AsSigned(opcode == Op::OP_SHL ? b << count : b >> count));
      return;
    }
  }
}

void VMInterpreter::BinaryOperator(uint8_t opcode, VMValueCell& left, const VMValueCell& right) {
  VMVirtualOpSys& m = *m_poMachine;
  if (opcode == Op::OP_SHL || opcode == Op::OP_SHR) return Shift(opcode, left, right);

  if (opcode == Op::OP_ADD) {
    if ((left.v_type == DT_QUEUE || left.v_type == DT_USERVECTOR || left.v_type == DT_BYTEARRAY) && IsFreed(left)) {
      RunError(kFreedElementAccess);
      return;
    }
    switch (left.v_type) {
      case DT_STRING:
        AppendConcatenation(left, right);
        return;
      case DT_QUEUE:
        if (auto* q = CollectionOf<VMQueue>(left.v.pNative)) q->EnQueue(right);
        return;
      case DT_USERVECTOR:
        if (auto* v = CollectionOf<VMVector>(left.v.pNative)) v->AddItem(right);
        return;
      case DT_BYTEARRAY:
        if (right.v_type != DT_BYTE) ReportBadType(0, DT_BYTE);
        if (auto* a = CollectionOf<VMByteArray>(left.v.pNative)) a->Add(right.v.abBytes[0]);
        return;
      default:
        break;
    }
  }
  if (!IsNumeric(left.v_type) || !IsNumeric(right.v_type)) return;

  switch (left.v_type) {
    case DT_INTEGER:
      m.SetInteger(left, SignedArithmetic(opcode, left.v.iValue, AsSigned(RightBits(right))));
      return;
    case DT_DWORD:
      m.SetDword(left, UnsignedArithmetic(opcode, left.v.dwValue, RightBits(right)));
      return;
    case DT_DOUBLE: {
      if (IsBitwise(opcode) || opcode == Op::OP_REM) return;
      double l = left.v.dValue, r = RightDouble(right), result = l;
      switch (opcode) {
        case Op::OP_ADD: result = l + r; break;
        case Op::OP_SUB: result = l - r; break;
        case Op::OP_MUL: result = l * r; break;
        case Op::OP_DIV: result = r == 0.0 ? 0.0 : l / r; break;
        default: return;
      }
      m.SetDouble(left, result);
      return;
    }
    default: {  // BYTE: the left byte with the right's low byte, as integers
      int32_t l = left.v.bValue;
      int32_t r = static_cast<int32_t>(RightBits(right) & 0xFFu);
      if ((opcode == Op::OP_DIV || opcode == Op::OP_REM) && r == 0) {
        m.SetByte(left, 0);
        return;
      }
      m.SetInteger(left, SignedArithmetic(opcode, l, r));
      return;
    }
  }
}

void VMInterpreter::Comparison(uint8_t opcode, VMValueCell& left, const VMValueCell& right) {
  bool result = false;
  if (left.v_type == DT_STRING) {
    if (opcode == Op::OP_EQ || opcode == Op::OP_NE) {
      bool equal = right.v_type == DT_STRING && CompareTexts(TextOf(left), TextOf(right)) == 0;
      result = opcode == Op::OP_EQ ? equal : !equal;
    } else if (right.v_type == DT_STRING) {
      result = Relation(opcode, CompareTexts(TextOf(left), TextOf(right)));
    }
  } else if (IsNumeric(left.v_type) && IsNumeric(right.v_type)) {
    switch (left.v_type) {
      case DT_INTEGER: result = Relation(opcode, Order(left.v.iValue, AsSigned(RightBits(right)))); break;
      case DT_DWORD: result = Relation(opcode, Order(left.v.dwValue, RightBits(right))); break;
      case DT_BYTE:
        result = Relation(opcode, Order<uint32_t>(left.v.bValue, RightBits(right) & 0xFFu));
        break;
      default: result = DoubleRelation(opcode, left.v.dValue, RightDouble(right)); break;
    }
  }
  m_poMachine->SetByte(left, result ? 1 : 0);
}

// ---------------------------------------------------------------------------------------
// Element access

int VMInterpreter::ElementRead() {
  VMVirtualChip* chip = Chip();
  VMValueCell& collection = chip->m_psStackPointer[1];
  VMValueCell& index = chip->m_psStackPointer[0];
  VMVirtualOpSys& m = *m_poMachine;
  switch (collection.v_type) {
    case DT_VECTOR: {
      if (index.v_type != DT_INTEGER) ReportBadType(0, DT_INTEGER);
      int32_t i = index.v.iValue;
      VMVectorBlock* v = collection.v.pVector;
      if (!v || i < 0 || i >= v->m_iSize) {
        RunError("subscript out of bounds: %d", i);
        collection.CopyValue(VMValueCell());
        return 1;
      }
      VMValueCell element(v->Cells()[i]);
      collection = element;
      return 1;
    }
    case DT_STRING: {
      if (index.v_type != DT_INTEGER) ReportBadType(0, DT_INTEGER);
      int32_t i = index.v.iValue;
      const VMStringBlock* s = collection.v.pString;
      if (!s || !s->m_pszText || i < 0 || i >= s->m_iCapacity) {
        RunError("subscript out of bounds: %d", i);
        collection.CopyValue(VMValueCell());
        return 1;
      }
      m.SetInteger(collection, static_cast<int32_t>(static_cast<signed char>(s->m_pszText[i])));
      return 1;
    }
    case DT_HASHTABLE: {
      if (IsFreed(collection)) {
        RunError(kFreedElementAccess);
        collection.CopyValue(VMValueCell());
        return 1;
      }
      auto* table = CollectionOf<VMHashTable>(collection.v.pNative);
      const VMValueCell* found = table ? table->Find(index) : nullptr;
      // CopyValue takes the element's reference before it lets go of the table.
      collection.CopyValue(found ? *found : kNilCell);
      return 1;
    }
    case DT_BYTEARRAY: {
      if (index.v_type != DT_INTEGER) ReportBadType(0, DT_INTEGER);
      if (IsFreed(collection)) {
        RunError(kFreedElementAccess);
        collection.CopyValue(VMValueCell());
        return 1;
      }
      auto* array = CollectionOf<VMByteArray>(collection.v.pNative);
      uint8_t b = array ? array->GetAt(index.v.iValue) : 0;
      m.SetByte(collection, b);
      return 1;
    }
    case DT_USERVECTOR: {
      if (index.v_type != DT_INTEGER) ReportBadType(0, DT_INTEGER);
      if (IsFreed(collection)) {
        RunError(kFreedElementAccess);
        collection.CopyValue(VMValueCell());
        return 1;
      }
      auto* vector = CollectionOf<VMVector>(collection.v.pNative);
      const VMValueCell* element = vector ? vector->ElementAt(static_cast<uint32_t>(index.v.iValue)) : nullptr;
      collection.CopyValue(element ? *element : kNilCell);
      return 1;
    }
    default:
      ReportBadType(1, DT_VECTOR);
      return 0;
  }
}

int VMInterpreter::ElementWrite() {
  VMVirtualChip* chip = Chip();
  VMValueCell& collection = chip->m_psStackPointer[2];
  VMValueCell& index = chip->m_psStackPointer[1];
  VMValueCell& value = chip->m_psStackPointer[0];
  VMVirtualOpSys& m = *m_poMachine;
  switch (collection.v_type) {
    case DT_VECTOR: {
      if (index.v_type != DT_INTEGER) ReportBadType(1, DT_INTEGER);
      int32_t i = index.v.iValue;
      VMVectorBlock* v = collection.v.pVector;
      if (!v || i < 0 || i >= v->m_iSize) {
        RunError("subscript out of bounds: %d", i);
        collection.CopyValue(VMValueCell());
        return 2;
      }
      VMValueCell stored(value);
      v->Cells()[i] = stored;
      collection = stored;
      return 2;
    }
    case DT_STRING: {
      // A key or value of another type is reported and the text left as it was: its
      // payload is no character (for a text value it is the block's address).
      bool typed = true;
      if (index.v_type != DT_INTEGER) ReportBadType(1, DT_INTEGER), typed = false;
      if (value.v_type != DT_INTEGER) ReportBadType(0, DT_INTEGER), typed = false;
      if (!typed) {
        collection.CopyValue(VMValueCell());
        return 2;
      }
      int32_t i = index.v.iValue;
      VMStringBlock* s = collection.v.pString;
      if (!s || !s->m_pszText || i < 0 || i >= s->m_iCapacity) {
        RunError("subscript out of bounds: %d", i);
        collection.CopyValue(VMValueCell());
        return 2;
      }
      s->m_pszText[i] = static_cast<char>(value.v.bValue);
      s->ForgetLength();
      m.SetInteger(collection, static_cast<int32_t>(static_cast<signed char>(s->m_pszText[i])));
      return 2;
    }
    case DT_HASHTABLE: {
      if (IsFreed(collection)) {
        RunError(kFreedElementAccess);
        collection.CopyValue(VMValueCell());
        return 2;
      }
      // Both cells are popped right after: a text only they hold is taken, not copied.
      if (auto* table = CollectionOf<VMHashTable>(collection.v.pNative)) table->AddExpiring(index, value);
      return 2;
    }
    case DT_BYTEARRAY: {
      if (index.v_type != DT_INTEGER) ReportBadType(1, DT_INTEGER);
      if (value.v_type != DT_BYTE) ReportBadType(0, DT_BYTE);
      if (IsFreed(collection)) {
        RunError(kFreedElementAccess);
        collection.CopyValue(VMValueCell());
        return 2;
      }
      if (auto* array = CollectionOf<VMByteArray>(collection.v.pNative)) array->SetAt(index.v.iValue, value.v.abBytes[0]);
      return 2;
    }
    case DT_USERVECTOR: {
      if (index.v_type != DT_INTEGER) ReportBadType(1, DT_INTEGER);
      if (IsFreed(collection)) {
        RunError(kFreedElementAccess);
        collection.CopyValue(VMValueCell());
        return 2;
      }
      if (auto* vector = CollectionOf<VMVector>(collection.v.pNative))
        vector->SetAtIndex(static_cast<uint32_t>(index.v.iValue), value);
      return 2;
    }
    default:
      ReportBadType(2, DT_VECTOR);
      return 0;
  }
}
