/*
 * Describes the instruction set in one table and uses it to measure, print and walk compiled
 * functions. A function is a vector cell whose slot 0 holds the code bytes as a string and whose
 * slot 2 holds its name; literal operands are indexes into the same vector. DecodeFunction steps
 * through the code with DecodeInstruction, which prints one instruction and also updates the
 * current name, line and file in the interpreter state. Reads of code and literals are checked
 * against their bounds.
 */
#include "engine/TarvelBytecode.h"

#include <cstdint>
#include <string>

#include "engine/VMFileTable.h"
#include "engine/VMHeapBlocks.h"
#include "engine/VMOutput.h"
#include "engine/VMVirtualMachine.h"
#include "platform/Numbers.h"

// The last column is the operand kind that KindLength and DecodeInstruction switch on, so a new
// kind needs a case in both. Rows may stand in any order, but the row with the null name must stay
// last because it ends the scan in RowIndex.
const TarvelBytecode::OpcodeRow TarvelBytecode::kOpcodeTable[] = {
    {0x01, "BRT", 2},     {0x02, "BRF", 2},      {0x03, "BR", 2},      {0x1B, "LIT", 3},     {0x1E, "REF", 3},
    {0x1F, "SET", 3},     {0x24, "AREF", 1},     {0x25, "ASET", 1},    {0x26, "TREF", 1},    {0x27, "TSET", 1},
    {0x22, "MREF", 1},    {0x23, "MSET", 1},     {0x20, "VREF", 0},    {0x21, "VSET", 0},    {0x1D, "CALL", 1},
    {0x1C, "RETURN", 0},  {0x29, "SEND", 1},     {0x28, "TSPACE", 1},  {0x04, "NIL", 0},     {0x05, "PUSH", 0},
    {0x06, "NOT", 0},     {0x07, "NEG", 0},      {0x08, "ADD", 0},     {0x09, "SUB", 0},     {0x0A, "MUL", 0},
    {0x0B, "DIV", 0},     {0x0C, "REM", 0},      {0x11, "SHL", 0},     {0x12, "SHR", 0},     {0x0D, "BAND", 0},
    {0x0E, "BOR", 0},     {0x10, "BNOT", 0},     {0x13, "LT", 0},      {0x14, "LE", 0},      {0x15, "EQ", 0},
    {0x16, "NE", 0},      {0x17, "GE", 0},       {0x18, "GT", 0},      {0x19, "INC", 0},     {0x1A, "DEC", 0},
    {0x2A, "DUP2", 0},    {0x2B, "NEW", 0},      {0x2D, "EREF", 4},    {0x2E, "ESET", 4},    {0x2F, "FRAME", 1},
    {0x30, "UNFRAME", 0}, {0x31, "LINE", 5},     {0x32, "FILE", 6},    {0x33, "BREAK", 0},   {0, nullptr, 0},
};

namespace {

// Opcode byte to its first row, built once from the table.
struct RowIndex {
  // Opcodes without a row, such as 0x0F, stay null, and FindRow passes that null on.
  const TarvelBytecode::OpcodeRow* rows[256] = {};
  RowIndex() {
    for (const TarvelBytecode::OpcodeRow* r = TarvelBytecode::kOpcodeTable; r->m_pszName; ++r) {
      if (r->m_iOpcode >= 0 && r->m_iOpcode < 256 && !rows[r->m_iOpcode]) rows[r->m_iOpcode] = r;
    }
  }
};
const RowIndex& Rows() {
  // Built on the first call; C++ makes this initialisation happen once even when threads race to
  // it.
  static const RowIndex index;
  return index;
}

// The parts of a function the decoder reads, with its code bounded by the capacity.
struct FunctionView {
  const VMVectorBlock* vector = nullptr;
  const uint8_t* code = nullptr;
  int32_t capacity = 0;
  std::string name;

  // A cell that is not a function leaves the view empty: capacity 0, no vector and no name. The
  // members can then still be used, since Byte gives 0 and Literal gives null.
  explicit FunctionView(const VMValueCell& cell) {
    if ((cell.v_type != DT_BYTECODE && cell.v_type != DT_VECTOR) || !cell.v.pVector) return;
    vector = cell.v.pVector;
    const VMValueCell* cells = vector->Cells();
    if (vector->m_iSize > 0 && cells[0].v_type == DT_STRING && cells[0].v.pString) {
      code = reinterpret_cast<const uint8_t*>(cells[0].v.pString->m_pszText);
      capacity = cells[0].v.pString->m_iCapacity;
      // Byte tests only the capacity before it reads, so a null code pointer must go with a
      // capacity of 0.
      if (!code) capacity = 0;
    }
    if (vector->m_iSize > 2) {
      const char* text = cells[2].GetStringText();
      if (text) {
        name.assign(text, static_cast<size_t>(cells[2].v.pString->GetTextLength()));
      }
    }
  }
  // A code byte; bytes past the code read as 0.
  uint8_t Byte(int64_t at) const { return at >= 0 && at < capacity ? code[at] : 0; }
  // Fetches each byte through Byte, so an operand cut off by the end of the code is filled up with
  // zeros.
  int32_t Int32(int64_t at) const {
    uint8_t b[4] = {Byte(at), Byte(at + 1), Byte(at + 2), Byte(at + 3)};
    return TarvelBytecode::ReadInt32(b);
  }
  const VMValueCell* Literal(int32_t index) const {
    if (!vector || index < 0 || index >= vector->m_iSize) return nullptr;
    return &vector->Cells()[index];
  }
};

// The text is passed as an argument, not as the format, so a percent sign in a function or file
// name is printed as it is.
void Print(const std::string& text) { PrintMessage("%s", text.c_str()); }

}  // namespace

const TarvelBytecode::OpcodeRow* TarvelBytecode::FindRow(int opcode) {
  if (opcode < 0 || opcode > 255) return nullptr;
  return Rows().rows[opcode];
}

// Lengths include the opcode byte: a literal is 1 + 4 = 5 bytes, a branch 1 + 2 = 3.
int TarvelBytecode::KindLength(int32_t kind) {
  switch (kind) {
    case KIND_COUNT: return 2;
    case KIND_BRANCH:
    case KIND_PAIR: return 3;
    case KIND_LITERAL:
    case KIND_LINE:
    case KIND_FILE: return 5;
    default: return 1;
  }
}

int TarvelBytecode::InstructionLength(int opcode) {
  if (const OpcodeRow* row = FindRow(opcode)) return KindLength(row->m_iKind);
  // OP_FUNCTION is given its length here because the lookup by row does not supply it.
  return opcode == OP_FUNCTION ? 5 : 1;
}

// Only a variable literal changes the current name; other literals and bad indexes leave the
// previous one in place.
void TarvelBytecode::RecordLiteralName(VMInterpreterState& state, const VMVectorBlock* function, int32_t index) {
  if (!function || index < 0 || index >= function->m_iSize) return;
  const VMValueCell& literal = function->Cells()[index];
  if (literal.v_type == DT_VAR && literal.v.pVar) state.SetCurrentName(literal.v.pVar->GetName());
}

// INT32_MAX is treated as unknown because adding one to it would overflow.
void TarvelBytecode::SetFunctionFileId(VMVectorBlock* function, int32_t fileId) {
  // Stored plus one, so that the zero of a fresh block reads as unknown.
  if (function) function->m_iReserved = fileId < 0 || fileId == INT32_MAX ? 0 : fileId + 1;
}

// Undoes the shift: a stored 1 is file 0, and a stored 0 gives -1.
int32_t TarvelBytecode::GetFunctionFileId(const VMVectorBlock* function) {
  return function && function->m_iReserved > 0 ? function->m_iReserved - 1 : -1;
}

// The result is the instruction's length only while tracing; with the trace flag at 0 it is 1 for
// every opcode and nothing is printed.
int TarvelBytecode::DecodeInstruction(VMInterpreterState& state, const VMValueCell& function, int32_t offset) {
  FunctionView f(function);
  int opcode = f.Byte(offset);
  const OpcodeRow* row = FindRow(opcode);
  // Comes before the trace test, so the current name is recorded even when tracing is off.
  if (row && row->m_iKind == KIND_LITERAL) RecordLiteralName(state, f.vector, f.Int32(int64_t{offset} + 1));
  if (state.m_iTraceFlag == 0) return 1;

  Print(hx::CFormat("%s %04x %02x ", f.name.c_str(), static_cast<unsigned>(offset), static_cast<unsigned>(opcode)));
  if (!row) return opcode == OP_FUNCTION ? 5 : 1;

  const char* name = row->m_pszName;
  unsigned b1 = f.Byte(int64_t{offset} + 1);
  unsigned b2 = f.Byte(int64_t{offset} + 2);
  int32_t v = f.Int32(int64_t{offset} + 1);
  switch (row->m_iKind) {
    case KIND_NONE:
      Print(hx::CFormat("    %s\n", name));
      return 1;
    case KIND_COUNT:
      Print(hx::CFormat("%02x   %s %02x\n", b1, name, b1));
      return 2;
    case KIND_BRANCH:
      // The operand is stored low byte first, so the bytes 34 12 are shown again as 1234. A pair,
      // below, keeps its stored order.
      Print(hx::CFormat("%02x %02x %s %02x%02x\n", b1, b2, name, b2, b1));
      return 3;
    case KIND_LITERAL:
      Print(hx::CFormat("      %s %d      ;", name, v));
      if (const VMValueCell* literal = f.Literal(v)) VMVirtualMachine::PrintValue(stdout, 0, *literal);
      return 5;
    case KIND_PAIR:
      Print(hx::CFormat("%02x %02x %s %02x %02x\n", b1, b2, name, b1, b2));
      return 3;
    case KIND_LINE:
      Print(hx::CFormat("%02x   %s % 10d\n", static_cast<unsigned>(v & 0xFF), name, v));
      // Line and file name are updated on this path only while tracing, since the early return
      // above skips them.
      state.m_iCurrentLine = v;
      return 5;
    case KIND_FILE: {
      std::string file;
      if (!VMFileTable::Lookup(v, file)) file = "unknown";
      Print(hx::CFormat("%02x   %s %s\n", static_cast<unsigned>(v & 0xFF), name, file.c_str()));
      state.SetCurrentFileName(file.c_str());
      return 5;
    }
    default:
      return 1;
  }
}

void TarvelBytecode::DecodeFunction(VMInterpreterState& state, const VMValueCell& function) {
  int32_t capacity = FunctionView(function).capacity;
  // Each step is at least 1, so the loop ends. The offset has 64 bits because adding a length near
  // the top of the 32-bit range would overflow.
  for (int64_t offset = 0; offset < capacity;) offset += DecodeInstruction(state, function, static_cast<int32_t>(offset));
}
