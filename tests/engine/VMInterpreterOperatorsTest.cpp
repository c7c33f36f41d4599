// The operators at bytecode level: each case runs LIT left; PUSH; LIT right; OP; RETURN
// (or LIT value; OP; RETURN) through the interpreter and checks the result cell.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "InterpreterTestSupport.h"
#include "engine/VMByteArray.h"
#include "engine/VMHashTable.h"
#include "platform/Numbers.h"

namespace {

using Op = TarvelBytecode::Opcode;

// A value of the table: a literal cell made on the test's machine.
struct Value {
  enum Kind { kNil, kInteger, kDword, kDouble, kByte, kString, kClass } kind;
  double number = 0;
  const char* text = "";
};
Value N() { return {Value::kNil}; }
Value I(int64_t v) { return {Value::kInteger, static_cast<double>(v)}; }
Value W(uint32_t v) { return {Value::kDword, static_cast<double>(v)}; }
Value D(double v) { return {Value::kDouble, v}; }
Value B(int v) { return {Value::kByte, static_cast<double>(v)}; }
Value S(const char* t) { return {Value::kString, 0, t}; }
Value C() { return {Value::kClass}; }

class OperatorTest : public EngineTest {
 protected:
  VMValueCell Make(const Value& v) {
    VMValueCell c;
    switch (v.kind) {
      case Value::kNil: break;
      case Value::kInteger: c.MakeInteger(static_cast<int32_t>(static_cast<int64_t>(v.number))); break;
      case Value::kDword: c.MakeDword(static_cast<uint32_t>(v.number)); break;
      case Value::kDouble: c.MakeDouble(v.number); break;
      case Value::kByte: c.MakeByte(static_cast<uint8_t>(v.number)); break;
      case Value::kString: c.MakeString(m_oMachine.NewStringFromText(v.text)); break;
      case Value::kClass: c.ShareBlock(DT_CLASS, m_oMachine.NewClass("K", VMValueCell())); break;
    }
    return c;
  }
  static std::string Describe(const VMValueCell& c) {
    switch (c.v_type) {
      case DT_NIL: return "NIL";
      case DT_INTEGER: return "INTEGER " + std::to_string(c.v.iValue);
      case DT_DWORD: return "DWORD " + std::to_string(c.v.dwValue);
      case DT_DOUBLE: return "DOUBLE " + hx::CFormat("%.17g", c.v.dValue);
      case DT_BYTE: return "BYTE " + std::to_string(c.v.bValue);
      case DT_STRING: return std::string("STRING '") + (c.GetStringText() ? c.GetStringText() : "") + "'";
      default: return TypeName(c.v_type);
    }
  }
  std::string Binary(const Value& left, uint8_t op, const Value& right) {
    return BinaryCells(Make(left), op, Make(right));
  }
  std::string BinaryCells(const VMValueCell& left, uint8_t op, const VMValueCell& right) {
    Assembler a;
    a.Lit(left).Op(Op::OP_PUSH).Lit(right).Op(op).Op(Op::OP_RETURN);
    Define("T", a);
    std::string error = Run("T");
    return error.empty() ? Describe(Result()) : "exception: " + error;
  }
  std::string Unary(uint8_t op, const Value& value) {
    Assembler a;
    a.Lit(Make(value)).Op(op).Op(Op::OP_RETURN);
    Define("T", a);
    std::string error = Run("T");
    return error.empty() ? Describe(Result()) : "exception: " + error;
  }
};

const char* OpName(uint8_t op) {
  if (op == Op::OP_XOR) return "XOR";
  const TarvelBytecode::OpcodeRow* row = TarvelBytecode::FindRow(op);
  return row ? row->m_pszName : "?";
}

TEST_F(OperatorTest, ArithmeticAndBitwiseRows) {
  const struct {
    Value left;
    uint8_t op;
    Value right;
    const char* expected;
  } rows[] = {
      // INTEGER left: signed 32-bit, the right converted.
      {I(7), Op::OP_DIV, I(2), "INTEGER 3"},
      {I(-7), Op::OP_DIV, I(2), "INTEGER -3"},
      {I(-7), Op::OP_REM, I(2), "INTEGER -1"},
      {I(7), Op::OP_REM, I(0), "INTEGER 0"},
      {I(7), Op::OP_DIV, I(0), "INTEGER 0"},
      {I(INT_MIN), Op::OP_DIV, I(-1), "INTEGER -2147483648"},
      {I(INT_MIN), Op::OP_REM, I(-1), "INTEGER 0"},
      {I(INT_MAX), Op::OP_ADD, I(1), "INTEGER -2147483648"},
      {I(65536), Op::OP_MUL, I(65536), "INTEGER 0"},
      {I(5), Op::OP_ADD, D(2.9), "INTEGER 7"},
      {I(5), Op::OP_ADD, D(-2.9), "INTEGER 3"},
      {I(5), Op::OP_SUB, B(255), "INTEGER -250"},
      {I(1), Op::OP_ADD, W(0xFFFFFFFFu), "INTEGER 0"},
      {I(-1), Op::OP_DIV, W(2), "INTEGER 0"},
      {I(6), Op::OP_XOR, I(3), "INTEGER 5"},
      {I(6), Op::OP_BAND, B(3), "INTEGER 2"},
      {I(6), Op::OP_BOR, D(1.7), "INTEGER 7"},
      // DWORD left: unsigned.
      {W(0xFFFFFFFFu), Op::OP_ADD, I(1), "DWORD 0"},
      {W(0xFFFFFFFFu), Op::OP_DIV, I(2), "DWORD 2147483647"},
      {W(0xFFFFFFFFu), Op::OP_REM, I(-2), "DWORD 1"},
      {W(7), Op::OP_REM, W(0), "DWORD 0"},
      {W(0xF0), Op::OP_BOR, I(0x0F), "DWORD 255"},
      {W(10), Op::OP_SUB, B(11), "DWORD 4294967295"},
      // DOUBLE left: the right as a double; no remainder or bits.
      {D(2.9), Op::OP_ADD, I(5), "DOUBLE 7.9000000000000004"},
      {D(1.5), Op::OP_ADD, W(0xFFFFFFFFu), "DOUBLE 4294967296.5"},
      {D(1.0), Op::OP_DIV, I(0), "DOUBLE 0"},
      {D(1.0), Op::OP_DIV, D(0.0), "DOUBLE 0"},
      {D(-1.0), Op::OP_DIV, B(4), "DOUBLE -0.25"},
      {D(2.5), Op::OP_MUL, D(2.0), "DOUBLE 5"},
      {D(2.5), Op::OP_REM, I(2), "DOUBLE 2.5"},
      {D(2.5), Op::OP_BAND, I(1), "DOUBLE 2.5"},
      {D(2.5), Op::OP_XOR, I(1), "DOUBLE 2.5"},
      // BYTE left: the byte and the right's low byte as integers, no wrapping.
      {B(255), Op::OP_ADD, B(1), "INTEGER 256"},
      {B(200), Op::OP_ADD, B(100), "INTEGER 300"},
      {B(3), Op::OP_ADD, I(258), "INTEGER 5"},
      {B(10), Op::OP_SUB, B(20), "INTEGER -10"},
      {B(10), Op::OP_MUL, D(3.9), "INTEGER 30"},
      {B(10), Op::OP_DIV, I(0), "BYTE 0"},
      {B(10), Op::OP_REM, B(0), "BYTE 0"},
      {B(10), Op::OP_DIV, I(256), "BYTE 0"},
      {B(10), Op::OP_DIV, I(3), "INTEGER 3"},
      {B(0x0F), Op::OP_BAND, I(0x1FF), "INTEGER 15"},
      {B(0xF0), Op::OP_BOR, B(0x0F), "INTEGER 255"},
      // Pairs without a row only pop: the left stays.
      {S("ab"), Op::OP_SUB, S("a"), "STRING 'ab'"},
      {S("ab"), Op::OP_MUL, I(2), "STRING 'ab'"},
      {N(), Op::OP_ADD, I(1), "NIL"},
      {C(), Op::OP_ADD, I(1), "CLASS"},
      {I(1), Op::OP_ADD, S("x"), "INTEGER 1"},
      {I(1), Op::OP_SUB, N(), "INTEGER 1"},
      {D(1.5), Op::OP_ADD, S("x"), "DOUBLE 1.5"},
      {B(1), Op::OP_BOR, N(), "BYTE 1"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(Binary(r.left, r.op, r.right), r.expected) << OpName(r.op);
  }
  EXPECT_EQ(Output(), "");
  EXPECT_FALSE(m_oInterpreter.HasRunError());
}

TEST_F(OperatorTest, Shifts) {
  const struct {
    Value left;
    uint8_t op;
    Value right;
    const char* expected;
    bool reported;
  } rows[] = {
      {I(1), Op::OP_SHL, I(4), "INTEGER 16", false},
      {I(-16), Op::OP_SHR, I(2), "INTEGER -4", false},  // arithmetic for INTEGER
      {I(1), Op::OP_SHL, I(33), "INTEGER 2", false},    // the count is taken modulo 32
      {W(0x80000000u), Op::OP_SHR, W(31), "DWORD 1", false},
      {W(1), Op::OP_SHL, W(31), "DWORD 2147483648", false},
      {B(0x81), Op::OP_SHL, B(1), "INTEGER 258", false},
      {B(0x81), Op::OP_SHR, B(7), "INTEGER 1", false},
      {I(1), Op::OP_SHL, W(4), "INTEGER 1", true},  // the right must have the left's type
      {W(1), Op::OP_SHR, I(1), "DWORD 1", true},
      {D(8.0), Op::OP_SHL, D(1.0), "DOUBLE 8", false},
      {S("s"), Op::OP_SHR, I(1), "STRING 's'", false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(Binary(r.left, r.op, r.right), r.expected) << OpName(r.op);
    std::string out = Output();
    EXPECT_EQ(out.find("Bad argument type") != std::string::npos, r.reported) << out;
  }
}

TEST_F(OperatorTest, ShiftIntoStreams) {
  FILE* file = tmpfile();
  ASSERT_NE(file, nullptr);
  VMValueCell stream;
  stream.ShareBlock(DT_IO_STREAM, m_oMachine.NewIoStream(&VMStreamRoutines::Standard(), file));
  EXPECT_EQ(BinaryCells(stream, Op::OP_SHL, Text("to the stream")), "IO_STREAM");
  EXPECT_EQ(BinaryCells(stream, Op::OP_SHL, Int(42)), "IO_STREAM");
  fflush(file);
  rewind(file);
  char buffer[64] = {};
  ASSERT_NE(fgets(buffer, sizeof buffer, file), nullptr);
  EXPECT_STREQ(buffer, "to the stream42");
  // The stream block closes the file when it goes.

  VMValueCell f;
  f.MakeFile(stdout);
  EXPECT_EQ(BinaryCells(f, Op::OP_SHL, Text("x")), "FILE");
  EXPECT_EQ(Output(), "[ \"x\" ]\r\n");  // the print form as a message line
}

TEST_F(OperatorTest, Comparisons) {
  const struct {
    Value left;
    uint8_t op;
    Value right;
    int expected;
  } rows[] = {
      {W(0xFFFFFFFFu), Op::OP_GT, I(1), 1},  // unsigned
      {I(-1), Op::OP_GT, W(1), 0},           // signed
      {I(-1), Op::OP_LT, W(0xFFFFFFFFu), 0},  // the DWORD as a signed 32-bit number: -1 < -1
      {I(3), Op::OP_LT, D(3.9), 0},          // the double truncated
      {I(3), Op::OP_LE, D(3.9), 1},
      {I(2), Op::OP_GE, B(2), 1},
      {I(2), Op::OP_NE, I(2), 0},
      {D(3.5), Op::OP_GT, I(3), 1},
      {D(-1.0), Op::OP_LT, W(0xFFFFFFFFu), 1},
      {D(2.0), Op::OP_EQ, B(2), 1},
      {B(1), Op::OP_EQ, I(257), 1},  // the right's low byte
      {B(200), Op::OP_GT, I(-1), 0},  // 200 against 255
      {W(5), Op::OP_EQ, D(5.7), 1},
      // Strings: EQ and NE for any right operand, the relations between two strings.
      {S("ab"), Op::OP_EQ, S("ab"), 1},
      {S("ab"), Op::OP_EQ, S("aB"), 0},
      {S("ab"), Op::OP_EQ, I(0), 0},
      {S("ab"), Op::OP_NE, I(0), 1},
      {S("ab"), Op::OP_NE, N(), 1},
      {S("ab"), Op::OP_NE, S("ab"), 0},
      {S("ab"), Op::OP_LT, S("b"), 1},
      {S("ab"), Op::OP_GT, S("a"), 1},
      {S("b"), Op::OP_LE, S("ab"), 0},
      {S("ab"), Op::OP_GE, S("ab"), 1},
      {S(""), Op::OP_LT, S("a"), 1},
      {S("\xc3\xa9"), Op::OP_GT, S("z"), 1},  // bytes compare unsigned, as strcmp
      {S("ab"), Op::OP_LT, I(5), 0},
      // Pairs without a row give BYTE 0.
      {N(), Op::OP_EQ, N(), 0},
      {N(), Op::OP_NE, I(1), 0},
      {I(1), Op::OP_EQ, S("1"), 0},
      {I(1), Op::OP_NE, N(), 0},
      {C(), Op::OP_EQ, C(), 0},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(Binary(r.left, r.op, r.right), "BYTE " + std::to_string(r.expected)) << OpName(r.op);
  }
}

TEST_F(OperatorTest, AnUnlistedComparisonIsNoLeftover) {
  // 1 < 2 first (BYTE 1), then NIL < NIL in the same run: BYTE 0, not the earlier result.
  Assembler a;
  a.Lit(Int(1)).Op(Op::OP_PUSH).Lit(Int(2)).Op(Op::OP_LT);
  a.Op(Op::OP_NIL).Op(Op::OP_PUSH).Op(Op::OP_NIL).Op(Op::OP_LT).Op(Op::OP_RETURN);
  Define("T", a);
  EXPECT_EQ(Run("T"), "");
  EXPECT_EQ(Describe(Result()), "BYTE 0");
}

TEST_F(OperatorTest, UnaryRows) {
  const struct {
    uint8_t op;
    Value value;
    const char* expected;
  } rows[] = {
      {Op::OP_NOT, I(0), "BYTE 1"},
      {Op::OP_NOT, I(5), "BYTE 0"},
      {Op::OP_NOT, D(0.0), "BYTE 1"},
      {Op::OP_NOT, N(), "BYTE 1"},
      {Op::OP_NOT, S(""), "BYTE 0"},  // every string is true
      {Op::OP_NEG, I(5), "INTEGER -5"},
      {Op::OP_NEG, I(INT_MIN), "INTEGER -2147483648"},
      {Op::OP_NEG, W(5), "DWORD 5"},
      {Op::OP_NEG, D(2.5), "DOUBLE -2.5"},
      {Op::OP_NEG, B(5), "INTEGER -5"},
      {Op::OP_NEG, S("x"), "STRING 'x'"},
      {Op::OP_BNOT, I(0), "INTEGER -1"},
      {Op::OP_BNOT, W(0), "DWORD 4294967295"},
      {Op::OP_BNOT, B(1), "INTEGER -2"},
      {Op::OP_BNOT, D(1.5), "DOUBLE 1.5"},
      {Op::OP_INC, I(INT_MAX), "INTEGER -2147483648"},
      {Op::OP_INC, W(0xFFFFFFFFu), "DWORD 0"},
      {Op::OP_INC, D(1.5), "DOUBLE 2.5"},
      {Op::OP_INC, B(255), "BYTE 0"},
      {Op::OP_DEC, B(0), "BYTE 255"},
      {Op::OP_DEC, I(0), "INTEGER -1"},
      {Op::OP_DEC, W(0), "DWORD 4294967295"},
      {Op::OP_INC, S("x"), "STRING 'x'"},
      {Op::OP_DEC, N(), "NIL"},
  };
  for (const auto& r : rows) EXPECT_EQ(Unary(r.op, r.value), r.expected) << OpName(r.op);
}

TEST_F(OperatorTest, EveryPairWithoutARowOnlyPopsOrGivesByteZero) {
  // Left operands of no numeric or string row, and numeric lefts with a right operand of
  // no numeric kind, against every operator.
  const Value numerics[] = {I(3), W(3), D(3.0), B(3)};
  const uint8_t arithmetic[] = {Op::OP_ADD, Op::OP_SUB, Op::OP_MUL, Op::OP_DIV, Op::OP_REM,
                                Op::OP_BAND, Op::OP_BOR, Op::OP_XOR, Op::OP_SHL, Op::OP_SHR};
  const uint8_t comparisons[] = {Op::OP_LT, Op::OP_LE, Op::OP_EQ, Op::OP_NE, Op::OP_GE, Op::OP_GT};
  for (const Value& left : {N(), C()}) {
    for (const Value& right : {N(), S("x"), I(1), D(1.0)}) {
      std::string unchanged = Describe(Make(left));
      for (uint8_t op : arithmetic) EXPECT_EQ(Binary(left, op, right), unchanged) << OpName(op);
      for (uint8_t op : comparisons) EXPECT_EQ(Binary(left, op, right), "BYTE 0") << OpName(op);
    }
  }
  for (const Value& left : numerics) {
    for (const Value& right : {N(), S("x"), C()}) {
      std::string unchanged = Describe(Make(left));
      for (uint8_t op : arithmetic) {
        std::string got = Binary(left, op, right);
        if (op == Op::OP_SHL || op == Op::OP_SHR) Output();  // reported: another type
        EXPECT_EQ(got, unchanged) << OpName(op);
      }
      for (uint8_t op : comparisons) EXPECT_EQ(Binary(left, op, right), "BYTE 0") << OpName(op);
    }
  }
  EXPECT_EQ(Output(), "");
}

TEST_F(OperatorTest, ConstantResultCellsRefuseTheStore) {
  // A built-in's result flagged constant is the left operand: the store throws, and the
  // message names the symbol called last.
  Assembler a;
  a.Op4(Op::OP_REF, a.AddLiteral(Var("Constant"))).Op1(Op::OP_CALL, 0);
  a.Op(Op::OP_PUSH).Lit(Int(1)).Op(Op::OP_ADD).Op(Op::OP_RETURN);
  Define("T", a);
  EXPECT_EQ(Run("T"), "Function: Constant Attempt to Assign Value to Constant.");
  // The comparisons and unary operators store through the same setters.
  Assembler b;
  b.Op4(Op::OP_REF, b.AddLiteral(Var("Constant"))).Op1(Op::OP_CALL, 0).Op(Op::OP_NOT).Op(Op::OP_RETURN);
  Define("T", b);
  EXPECT_EQ(Run("T"), "Function: Constant Attempt to Assign Value to Constant.");
}

TEST_F(OperatorTest, StringConcatenation) {
  const struct {
    Value right;
    const char* expected;
  } rows[] = {
      {S("cd"), "STRING 'abcd'"},
      {I(-5), "STRING 'ab-5'"},
      {I(INT_MIN), "STRING 'ab-2147483648'"},
      {I(INT_MAX), "STRING 'ab2147483647'"},
      {B(0), "STRING 'ab0'"},
      {W(0xFFFFFFFFu), "STRING 'ab-1'"},
      {B(200), "STRING 'ab200'"},
      {D(2.5), "STRING 'ab2.5'"},
      {D(-0.25), "STRING 'ab-0.25'"},
      {D(3.0), "STRING 'ab3.0'"},
      {D(1e20), "STRING 'ab100000000000000000000.0'"},
      {D(0.1), "STRING 'ab0.1000000000000000055511151231257827021181583404541'"},
      {N(), "STRING 'ab'"},
  };
  for (const auto& r : rows) EXPECT_EQ(Binary(S("ab"), Op::OP_ADD, r.right), r.expected);

  // Two two-character strings: a new string of capacity 3 + 3 + 1; the left's string is
  // unchanged. One more character goes in place (capacity 7 exceeds 4 + 1).
  VMValueCell left = Text("ab");
  Assembler a;
  a.Lit(left).Op(Op::OP_PUSH).Lit(Text("cd")).Op(Op::OP_ADD).Op(Op::OP_PUSH).Lit(Text("e")).Op(Op::OP_ADD);
  a.Op(Op::OP_RETURN);
  Define("T", a);
  ASSERT_EQ(Run("T"), "");
  EXPECT_STREQ(Result().GetStringText(), "abcde");
  EXPECT_EQ(Result().GetStringCapacity(), 7);
  EXPECT_STREQ(left.GetStringText(), "ab");

  // A literal is never changed by `+`: its evaluation is a string of its own with the
  // literal's capacity, which the append fills in place while it has room.
  VMValueCell roomy;
  roomy.MakeString(m_oMachine.NewString(10, true));
  memcpy(roomy.v.pString->m_pszText, "xy", 2);
  EXPECT_EQ(BinaryCells(roomy, Op::OP_ADD, Text("z")), "STRING 'xyz'");
  EXPECT_NE(Result().v.pString, roomy.v.pString);
  EXPECT_EQ(Result().GetStringCapacity(), 10);
  EXPECT_STREQ(roomy.GetStringText(), "xy");
  // Exactly full: capacity 10 holds at most 9 characters in place.
  EXPECT_EQ(BinaryCells(roomy, Op::OP_ADD, Text("1234567")), "STRING 'xy1234567'");
  EXPECT_EQ(Result().GetStringCapacity(), 10);
  EXPECT_EQ(BinaryCells(roomy, Op::OP_ADD, Text("12345678")), "STRING 'xy12345678'");
  EXPECT_EQ(Result().GetStringCapacity(), 10 + 9 + 1);
  EXPECT_STREQ(roomy.GetStringText(), "xy");
}

TEST_F(OperatorTest, AddingToCollections) {
  auto* queue = new VMQueue;
  auto* vector = new VMVector;
  auto* bytes = new VMByteArray;
  VMValueCell q, v, b;
  q.AdoptObject(DT_QUEUE, queue);
  v.AdoptObject(DT_USERVECTOR, vector);
  b.AdoptObject(DT_BYTEARRAY, bytes);
  EXPECT_EQ(BinaryCells(q, Op::OP_ADD, Int(5)), "QUEUE");
  EXPECT_EQ(queue->GetCount(), 1);
  VMValueCell text = Text("t");
  EXPECT_EQ(BinaryCells(v, Op::OP_ADD, text), "USERVECTOR");
  ASSERT_EQ(vector->GetCount(), 1u);
  EXPECT_NE(vector->ElementAt(0)->v.pString, text.v.pString);  // a copy of its own
  VMValueCell byte;
  byte.MakeByte('A');
  EXPECT_EQ(BinaryCells(b, Op::OP_ADD, byte), "BYTEARRRAY");
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(BinaryCells(b, Op::OP_ADD, Int('B')), "BYTEARRRAY");  // reported, then appended
  EXPECT_NE(Output().find("Bad argument type"), std::string::npos);
  ASSERT_EQ(bytes->GetLength(), 2);
  EXPECT_EQ(bytes->GetAt(0), 'A');
  EXPECT_EQ(bytes->GetAt(1), 'B');
}

// ---------------------------------------------------------------------------------------
// Element access

class ElementTest : public OperatorTest {
 protected:
  std::string Read(const VMValueCell& collection, const VMValueCell& index) {
    Assembler a;
    a.Lit(collection).Op(Op::OP_PUSH).Lit(index).Op(Op::OP_VREF).Op(Op::OP_RETURN);
    Define("T", a);
    std::string error = Run("T");
    return error.empty() ? Describe(Result()) : "exception: " + error;
  }
  std::string Write(const VMValueCell& collection, const VMValueCell& index, const VMValueCell& value) {
    Assembler a;
    a.Lit(collection).Op(Op::OP_PUSH).Lit(index).Op(Op::OP_PUSH).Lit(value).Op(Op::OP_VSET).Op(Op::OP_RETURN);
    Define("T", a);
    std::string error = Run("T");
    return error.empty() ? Describe(Result()) : "exception: " + error;
  }
  VMValueCell Object(int32_t type, VMNativeObject* o) {
    VMValueCell c;
    c.AdoptObject(type, o);
    return c;
  }
};

// A map of a class derived from the engine's, and an object of another class under a
// collection's type code: the first works as a map, the second reads NIL and keeps nothing.
class DerivedMap : public VMHashTable {};
class NotAMap : public VMNativeObject {
 public:
  NotAMap() : VMNativeObject(DT_HASHTABLE) {}
};

TEST_F(ElementTest, CollectionsOfOtherClassesUnderACollectionType) {
  auto* derived = new DerivedMap;
  VMValueCell d = Object(DT_HASHTABLE, derived);
  EXPECT_EQ(Write(d, Text("k"), Int(7)), "HASHTABLE");
  EXPECT_EQ(derived->GetCount(), 1);
  EXPECT_EQ(Read(d, Text("k")), "INTEGER 7");
  VMValueCell other = Object(DT_HASHTABLE, new NotAMap);
  EXPECT_EQ(Write(other, Text("k"), Int(7)), "HASHTABLE");
  EXPECT_EQ(Read(other, Text("k")), "NIL");
  VMValueCell q = Object(DT_QUEUE, new NotAMap);
  EXPECT_EQ(BinaryCells(q, Op::OP_ADD, Int(5)), "QUEUE");
  EXPECT_EQ(Output(), "");
}

TEST_F(ElementTest, Strings) {
  VMValueCell s = Text("ab");
  EXPECT_EQ(Read(s, Int(0)), "INTEGER 97");
  EXPECT_EQ(Read(s, Int(2)), "INTEGER 0");  // the terminator lies inside the capacity
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(Read(s, Int(3)), "NIL");
  EXPECT_EQ(Output(), "Error:[ subscript out of bounds: 3 ]\r\n");
  EXPECT_TRUE(m_oInterpreter.HasRunError());
  EXPECT_EQ(Read(s, Int(-1)), "NIL");
  EXPECT_EQ(Output(), "Error:[ subscript out of bounds: -1 ]\r\n");
  EXPECT_EQ(Read(Text("\xff"), Int(0)), "INTEGER -1");  // a signed byte

  // A write goes to the evaluation's own copy: the literal keeps its text.
  EXPECT_EQ(Write(s, Int(1), Int('Z' + 256)), "INTEGER 90");
  EXPECT_STREQ(s.GetStringText(), "ab");
  EXPECT_EQ(Write(s, Int(2), Int('!')), "INTEGER 33");  // the terminator's place
  EXPECT_EQ(s.GetStringCapacity(), 3);
  EXPECT_EQ(std::string(s.GetStringText(), 3), std::string("ab\0", 3));
  EXPECT_EQ(Write(s, Int(3), Int('?')), "NIL");
  EXPECT_EQ(Output(), "Error:[ subscript out of bounds: 3 ]\r\n");
  // An index of another type is reported and its payload used.
  VMValueCell dword;
  dword.MakeDword(1);
  EXPECT_EQ(Read(s, dword), "INTEGER 98");
  EXPECT_NE(Output().find("Expected INTEGER"), std::string::npos);
}

// A string a variable holds is written in place through an element, seen by every cell
// that shares it; the terminator's place is writable.
TEST_F(ElementTest, StringsHeldByAVariableChangeInPlace) {
  VMValueCell s = Text("ab");
  VMVarBlock* g = m_oMachine.FindOrAddSymbol(m_oMachine.GetGlobalDictionary(), "g", 3);
  g->m_oValue = s;
  for (const auto& [index, value, text] : {std::tuple{1, 'Z', "aZ"}, std::tuple{2, '!', "aZ!"}}) {
    Assembler a;
    a.Op4(Op::OP_REF, a.AddLiteral(Var("g"))).Op(Op::OP_PUSH).Lit(Int(index)).Op(Op::OP_PUSH).Lit(Int(value));
    a.Op(Op::OP_VSET).Op(Op::OP_RETURN);
    Define("T", a);
    ASSERT_EQ(Run("T"), "");
    EXPECT_EQ(std::string(s.GetStringText(), 3), std::string(text, 3).c_str() + std::string(3 - strlen(text), '\0'));
  }
  EXPECT_EQ(s.GetStringCapacity(), 3);
  g->m_oValue.Clear();
}

TEST_F(ElementTest, HeapVectors) {
  VMValueCell v;
  v.ShareBlock(DT_VECTOR, m_oMachine.NewVector(2));
  v.v.pVector->Cells()[1] = Text("second");
  EXPECT_EQ(Read(v, Int(1)), "STRING 'second'");
  EXPECT_EQ(Read(v, Int(0)), "NIL");
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(Read(v, Int(2)), "NIL");
  EXPECT_EQ(Output(), "Error:[ subscript out of bounds: 2 ]\r\n");
  EXPECT_EQ(Write(v, Int(0), Int(7)), "INTEGER 7");
  EXPECT_EQ(v.v.pVector->Cells()[0].v.iValue, 7);
  EXPECT_EQ(Write(v, Int(-1), Int(7)), "NIL");
  EXPECT_EQ(Output(), "Error:[ subscript out of bounds: -1 ]\r\n");
}

TEST_F(ElementTest, MapsAddAndReadTheFirstEntry) {
  auto* table = new VMHashTable;
  VMValueCell m = Object(DT_HASHTABLE, table);
  EXPECT_EQ(Read(m, Text("missing")), "NIL");
  EXPECT_EQ(Write(m, Text("k"), Int(1)), "HASHTABLE");
  EXPECT_EQ(Write(m, Text("k"), Int(2)), "HASHTABLE");
  EXPECT_EQ(table->GetCount(), 2);  // never replaced
  EXPECT_EQ(Read(m, Text("k")), "INTEGER 1");
  EXPECT_EQ(Output(), "");
  // A refused key type ends the run with the table's error.
  VMValueCell nil;
  EXPECT_EQ(Write(m, nil, Int(3)), "exception: Illegal Type Attempted for Collection Key");
  EXPECT_EQ(table->GetCount(), 2);
}

TEST_F(ElementTest, UserVectorsInsertAndAppend) {
  auto* vector = new VMVector;
  VMValueCell v = Object(DT_USERVECTOR, vector);
  EXPECT_EQ(Write(v, Int(0), Int(10)), "USERVECTOR");
  EXPECT_EQ(Write(v, Int(1), Int(30)), "USERVECTOR");  // one element, index 1: appended
  EXPECT_EQ(Write(v, Int(1), Int(20)), "USERVECTOR");  // inserted
  EXPECT_EQ(Write(v, Int(9), Int(40)), "USERVECTOR");  // past the end: appended
  EXPECT_EQ(Write(v, Int(-1), Int(50)), "USERVECTOR");  // negative: a large index
  ASSERT_EQ(vector->GetCount(), 5u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(vector->ElementAt(i)->v.iValue, static_cast<int32_t>(10 * (i + 1)));
  EXPECT_EQ(Read(v, Int(2)), "INTEGER 30");
  EXPECT_EQ(Read(v, Int(5)), "NIL");  // out of range without an error
  EXPECT_EQ(Read(v, Int(-1)), "NIL");
  EXPECT_EQ(Output(), "");
  EXPECT_FALSE(m_oInterpreter.HasRunError());
}

TEST_F(ElementTest, ByteArrays) {
  auto* bytes = new VMByteArray("hi");
  VMValueCell b = Object(DT_BYTEARRAY, bytes);
  EXPECT_EQ(Read(b, Int(1)), "BYTE 105");
  EXPECT_EQ(Read(b, Int(5)), "BYTE 0");
  VMValueCell byte;
  byte.MakeByte('o');
  EXPECT_EQ(Write(b, Int(1), byte), "BYTEARRRAY");
  EXPECT_EQ(bytes->GetAt(1), 'o');
  EXPECT_EQ(Output(), "");
  EXPECT_EQ(Write(b, Int(0), Int('x')), "BYTEARRRAY");  // reported: the value must be a BYTE
  EXPECT_NE(Output().find("Expected BYTE"), std::string::npos);
  EXPECT_EQ(bytes->GetAt(0), 'x');
}

TEST_F(ElementTest, OtherTypesAreReportedAndLeaveTheStack) {
  // VREF on an INTEGER: reported with offset 1, nothing popped, so the top is the index.
  EXPECT_EQ(Read(Int(5), Int(0)), "INTEGER 0");
  std::string out = Output();
  EXPECT_NE(out.find("Offset 1, Type INTEGER, Expected VECTOR"), std::string::npos) << out;
  EXPECT_NE(out.find("Bad argument type"), std::string::npos);
  EXPECT_EQ(Write(Int(5), Int(0), Text("v")), "STRING 'v'");
  out = Output();
  EXPECT_NE(out.find("Offset 2, Type INTEGER, Expected VECTOR"), std::string::npos) << out;
  EXPECT_TRUE(m_oInterpreter.HasRunError());
}

}  // namespace
