/*
 * Checks the opcode table and its lookups, then decodes hand-assembled functions and compares the
 * listing byte for byte. The fixture packs code, name and literals into one vector, and
 * DecodeFunction walks its code bytes. With the trace flag at 1 each step is printed and the
 * current line and file are recorded in the interpreter state; names are recorded with the flag at
 * 0 too. So each test sets the flag before it decodes, and reads the state afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ValueTestSupport.h"
#include "engine/TarvelBytecode.h"
#include "engine/VMFileTable.h"
#include "platform/Numbers.h"

namespace {

TEST(TarvelBytecode, OpcodeTable) {
  // A null name ends the table, so the loop leaves rows at the index of that closing row, whose
  // opcode and kind must both be zero.
  int rows = 0;
  while (TarvelBytecode::kOpcodeTable[rows].m_pszName) ++rows;
  EXPECT_EQ(rows, 49);
  EXPECT_EQ(TarvelBytecode::kOpcodeTable[rows].m_iOpcode, 0);
  EXPECT_EQ(TarvelBytecode::kOpcodeTable[rows].m_iKind, 0);
  // A row's index is not its opcode: row 3 holds 0x1B and row 12 holds 0x20. Inserting or moving a
  // row shifts the ones behind it and fails here.
  const struct {
    int row;
    int opcode;
    const char* name;
    int kind;
  } expected[] = {{0, 0x01, "BRT", 2},   {3, 0x1B, "LIT", 3},     {6, 0x24, "AREF", 1}, {12, 0x20, "VREF", 0},
                  {15, 0x1C, "RETURN", 0}, {27, 0x11, "SHL", 0},  {29, 0x0D, "BAND", 0}, {42, 0x2D, "EREF", 4},
                  {46, 0x31, "LINE", 5}, {47, 0x32, "FILE", 6},   {48, 0x33, "BREAK", 0}};
  for (const auto& e : expected) {
    const auto& row = TarvelBytecode::kOpcodeTable[e.row];
    EXPECT_EQ(row.m_iOpcode, e.opcode) << e.row;
    EXPECT_STREQ(row.m_pszName, e.name) << e.row;
    EXPECT_EQ(row.m_iKind, e.kind) << e.row;
  }
  EXPECT_EQ(TarvelBytecode::FindRow(0x0F), nullptr);
  EXPECT_EQ(TarvelBytecode::FindRow(0x2C), nullptr);
  EXPECT_EQ(TarvelBytecode::FindRow(0x34), nullptr);
  // Lengths include the opcode byte, so 0x1B with its four-byte operand is 5. 0x34 has no row yet
  // still counts 5, while 0x0F, 0x00 and 0xFF count 1, which keeps a walk moving forward.
  const struct {
    int opcode;
    int length;
  } lengths[] = {{0x05, 1}, {0x1D, 2}, {0x01, 3}, {0x1B, 5}, {0x2E, 3}, {0x31, 5}, {0x32, 5}, {0x34, 5}, {0x0F, 1},
                 {0x00, 1}, {0xFF, 1}};
  for (const auto& l : lengths) EXPECT_EQ(TarvelBytecode::InstructionLength(l.opcode), l.length) << l.opcode;

  // Operands are stored low byte first, so 0x34, 0x12 reads as 0x1234. FetchWord also advances the
  // caller's pointer past both bytes.
  const uint8_t word[] = {0x34, 0x12};
  const uint8_t* pc = word;
  EXPECT_EQ(TarvelBytecode::FetchWord(pc), 0x1234);
  EXPECT_EQ(pc, word + 2);
}

class BytecodeListing : public MachineTest {
 protected:
  // A function vector: code, NIL class, name, then the literals.
  VMValueCell Function(const char* name, const std::vector<uint8_t>& code, std::vector<VMValueCell> literals,
                       bool inlineCode = false) {
    VMVectorBlock* vec = m_oMachine.NewVector(3 + static_cast<int32_t>(literals.size()));
    // The size is passed explicitly and the bytes go in with memcpy because code contains zero
    // bytes, which would end a C string early.
    VMStringBlock* text = m_oMachine.NewString(static_cast<uint32_t>(code.size()), !inlineCode);
    memcpy(text->m_pszText, code.data(), code.size());
    vec->Cells()[0].MakeString(text);
    vec->Cells()[1] = m_oMachine.GetNilClass();
    vec->Cells()[2].MakeString(m_oMachine.NewStringFromText(name));
    // Literal operands in the code are cell indexes of this vector, so they start at 3:
    // literals[0] is operand 3 and literals[1] is operand 4.
    for (size_t i = 0; i < literals.size(); ++i) vec->Cells()[3 + i] = literals[i];
    VMValueCell cell;
    cell.ShareBlock(DT_BYTECODE, vec);
    return cell;
  }
  VMValueCell Symbol(const char* name) {
    VMValueCell var;
    var.ShareBlock(DT_VAR, m_oMachine.FindOrAddSymbol(m_oMachine.GetGlobalDictionary(), name, 3));
    return var;
  }
};

TEST_F(BytecodeListing, HandAssembledFunctionListsByteExact) {
  // The id is only known at run time, so its two low bytes are spliced into the code below. The
  // upper two operand bytes are written as 0, so the id has to fit in 16 bits.
  int32_t file = VMFileTable::Register("/tmp/listing.orvin");
  uint8_t f0 = static_cast<uint8_t>(file), f1 = static_cast<uint8_t>(file >> 8);
  VMValueCell answer;
  answer.MakeInteger(42);
  std::vector<uint8_t> code = {
      0x34, 0x01, 0x00, 0x00, 0x00,  // 0000 function number 1
      0x28, 0x02,                    // 0005 TSPACE 2
      0x05,                          // 0007 PUSH
      0x32, f0, f1, 0x00, 0x00,      // 0008 FILE
      0x31, 0x07, 0x00, 0x00, 0x00,  // 000d LINE 7
      0x1B, 0x04, 0x00, 0x00, 0x00,  // 0012 LIT 4
      0x1E, 0x03, 0x00, 0x00, 0x00,  // 0017 REF 3
      0x1F, 0x03, 0x00, 0x00, 0x00,  // 001c SET 3
      0x03, 0x10, 0x00,              // 0021 BR 0010
      0x2D, 0x01, 0x02,              // 0024 EREF 1 2
      0x24, 0x00,                    // 0027 AREF 0
      0x0F,                          // 0029 exclusive or (no row)
      0x2C,                          // 002a no meaning
      0x1C,                          // 002b RETURN
  };
  // The symbol x lands in cell 3 and 42 in cell 4, matching REF 3, SET 3 and LIT 4. The percent
  // sign in the name must come out unchanged, which fails if the name is ever used as a format
  // string.
  VMValueCell function = Function("f%d", code, {Symbol("x"), answer});
  m_oState.m_iTraceFlag = 1;
  CapturedOutput out;
  TarvelBytecode::DecodeFunction(m_oState, function);
  // Every instruction prints its offset and opcode. Only those with a table row add operand text,
  // so 0x34, 0x0F and 0x2C stop after the first bracket. FILE shows just the low byte of its id,
  // hence the formatted f0.
  std::string expected =
      "[ f%d 0000 34  ]\r\n"
      "[ f%d 0005 28  ]\r\n[ 02   TSPACE 02\n ]\r\n"
      "[ f%d 0007 05  ]\r\n[     PUSH\n ]\r\n"
      "[ f%d 0008 32  ]\r\n[ " +
      hx::CFormat("%02x", f0) +
      "   FILE /tmp/listing.orvin\n ]\r\n"
      "[ f%d 000d 31  ]\r\n[ 07   LINE          7\n ]\r\n"
      "[ f%d 0012 1b  ]\r\n[       LIT 4      ; ]\r\n[ 42 ]\r\n"
      "[ f%d 0017 1e  ]\r\n[       REF 3      ; ]\r\n[ x ]\r\n"
      "[ f%d 001c 1f  ]\r\n[       SET 3      ; ]\r\n[ x ]\r\n"
      "[ f%d 0021 03  ]\r\n[ 10 00 BR 0010\n ]\r\n"
      "[ f%d 0024 2d  ]\r\n[ 01 02 EREF 01 02\n ]\r\n"
      "[ f%d 0027 24  ]\r\n[ 00   AREF 00\n ]\r\n"
      "[ f%d 0029 0f  ]\r\n"
      "[ f%d 002a 2c  ]\r\n"
      "[ f%d 002b 1c  ]\r\n[     RETURN\n ]\r\n";
  EXPECT_EQ(out.Take(), expected);
  EXPECT_STREQ(m_oState.GetCurrentName(), "x");
  EXPECT_EQ(m_oState.GetCurrentLine(), 7);
  EXPECT_STREQ(m_oState.GetCurrentFileName(), "/tmp/listing.orvin");
}

TEST_F(BytecodeListing, EmptyFunctionWithInlineCodeEndsOnItsTerminator) {
  // Function number 1, PUSH, NIL, RETURN in an inline string: its capacity counts the
  // terminator, which the listing shows as a byte without a row.
  VMValueCell function = Function("g", {0x34, 0x01, 0x00, 0x00, 0x00, 0x05, 0x04, 0x1C}, {}, true);
  m_oState.m_iTraceFlag = 1;
  CapturedOutput out;
  TarvelBytecode::DecodeFunction(m_oState, function);
  // The eight code bytes fill offsets 0000 to 0007, so the entry at 0008 is the terminator. The
  // listing of the previous test, whose string is not inline, has no such extra entry.
  EXPECT_EQ(out.Take(),
            "[ g 0000 34  ]\r\n"
            "[ g 0005 05  ]\r\n[     PUSH\n ]\r\n"
            "[ g 0006 04  ]\r\n[     NIL\n ]\r\n"
            "[ g 0007 1c  ]\r\n[     RETURN\n ]\r\n"
            "[ g 0008 00  ]\r\n");
}

TEST_F(BytecodeListing, WithoutTraceOnlyTheNameIsRecorded) {
  VMValueCell literal;
  literal.MakeInteger(1);
  VMValueCell function =
      Function("h", {0x1E, 0x03, 0, 0, 0, 0x1B, 0x04, 0, 0, 0, 0x31, 0x09, 0, 0, 0, 0x1B, 0x40, 0, 0, 0}, {Symbol("total"), literal});
  m_oState.m_iTraceFlag = 0;
  CapturedOutput out;
  EXPECT_EQ(TarvelBytecode::DecodeInstruction(m_oState, function, 0), 1);
  EXPECT_STREQ(m_oState.GetCurrentName(), "total");
  // A marker value shows that a literal of another type leaves the recorded name alone instead of
  // clearing it.
  m_oState.SetCurrentName("kept");
  EXPECT_EQ(TarvelBytecode::DecodeInstruction(m_oState, function, 5), 1);  // not a VAR literal
  EXPECT_STREQ(m_oState.GetCurrentName(), "kept");
  EXPECT_EQ(TarvelBytecode::DecodeInstruction(m_oState, function, 10), 1);
  EXPECT_EQ(m_oState.GetCurrentLine(), 0);  // lines are recorded only while tracing
  // A literal index outside the vector reads nothing.
  EXPECT_EQ(TarvelBytecode::DecodeInstruction(m_oState, function, 15), 1);
  TarvelBytecode::DecodeFunction(m_oState, function);  // one byte a step, no output
  EXPECT_EQ(out.Take(), "");

  // The interpreter's own path records the same name.
  TarvelBytecode::RecordLiteralName(m_oState, function.v.pVector, 3);
  EXPECT_STREQ(m_oState.GetCurrentName(), "total");
}

TEST_F(BytecodeListing, OperandsPastTheCodeAndUnknownFiles) {
  m_oState.m_iTraceFlag = 1;
  // FILE with an id nobody registered, then a LIT cut off by the end of the code.
  VMValueCell function = Function("k", {0x32, 0xFF, 0xFF, 0xFF, 0x7F, 0x1B, 0x09}, {});
  CapturedOutput out;
  TarvelBytecode::DecodeFunction(m_oState, function);
  // LIT has one of its four operand bytes left, 09, and the listing shows index 9. The vector has
  // only cells 0 to 2, so no literal bracket follows.
  EXPECT_EQ(out.Take(),
            "[ k 0000 32  ]\r\n[ ff   FILE unknown\n ]\r\n"
            "[ k 0005 1b  ]\r\n[       LIT 9      ; ]\r\n");
  EXPECT_STREQ(m_oState.GetCurrentFileName(), "unknown");
}

}  // namespace
