#pragma once
// The in-memory bytecode of Tarvel functions: opcodes, operand kinds, the opcode table,
// and the decoder that prints the trace and function listings.
//
// An instruction is one opcode byte and its operand; multi-byte operands are
// little-endian. The code of a function is the STRING in cell 0 of its BYTECODE vector
// (cell 1 the class cell, 2 the name, 3 onward the literals); branch targets are offsets
// from the start of that code.
#include <cstdint>

#include "engine/VMInterpreterState.h"
#include "engine/VMValueCell.h"

struct VMVectorBlock;

class TarvelBytecode {
 public:
  enum Opcode : uint8_t {
    OP_BRT = 0x01,
    OP_BRF = 0x02,
    OP_BR = 0x03,
    OP_NIL = 0x04,
    OP_PUSH = 0x05,
    OP_NOT = 0x06,
    OP_NEG = 0x07,
    OP_ADD = 0x08,
    OP_SUB = 0x09,
    OP_MUL = 0x0A,
    OP_DIV = 0x0B,
    OP_REM = 0x0C,
    OP_BAND = 0x0D,
    OP_BOR = 0x0E,
    OP_XOR = 0x0F,  // no table row
    OP_BNOT = 0x10,
    OP_SHL = 0x11,
    OP_SHR = 0x12,
    OP_LT = 0x13,
    OP_LE = 0x14,
    OP_EQ = 0x15,
    OP_NE = 0x16,
    OP_GE = 0x17,
    OP_GT = 0x18,
    OP_INC = 0x19,
    OP_DEC = 0x1A,
    OP_LIT = 0x1B,
    OP_RETURN = 0x1C,
    OP_CALL = 0x1D,
    OP_REF = 0x1E,
    OP_SET = 0x1F,
    OP_VREF = 0x20,
    OP_VSET = 0x21,
    OP_MREF = 0x22,
    OP_MSET = 0x23,
    OP_AREF = 0x24,
    OP_ASET = 0x25,
    OP_TREF = 0x26,
    OP_TSET = 0x27,
    OP_TSPACE = 0x28,
    OP_SEND = 0x29,
    OP_DUP2 = 0x2A,
    OP_NEW = 0x2B,
    OP_EREF = 0x2D,
    OP_ESET = 0x2E,
    OP_FRAME = 0x2F,
    OP_UNFRAME = 0x30,
    OP_LINE = 0x31,
    OP_FILE = 0x32,
    OP_BREAK = 0x33,
    OP_FUNCTION = 0x34,  // no table row: the function's number, 4 bytes
  };

  enum OperandKind : int32_t {
    KIND_NONE = 0,     // no operand
    KIND_COUNT = 1,    // 1 unsigned byte
    KIND_BRANCH = 2,   // 16-bit offset from the start of the code
    KIND_LITERAL = 3,  // 32-bit index of a cell of the function's vector
    KIND_PAIR = 4,     // two unsigned bytes
    KIND_LINE = 5,     // 32-bit source line
    KIND_FILE = 6,     // 32-bit file id
  };

  struct OpcodeRow {
    int32_t m_iOpcode;
    const char* m_pszName;
    int32_t m_iKind;
  };

  // The engine's opcode table, in its fixed order, ended by a row of zeros.
  static const OpcodeRow kOpcodeTable[];

  // The first row whose opcode matches, or null.
  static const OpcodeRow* FindRow(int opcode);
  // Instruction length by the row's operand kind; 1 without a row, 5 for OP_FUNCTION.
  static int InstructionLength(int opcode);
  static int KindLength(int32_t kind);

  // Decodes the instruction at offset of the function's code and returns its length. It
  // first records, for a kind-3 opcode whose literal is a VAR, the symbol's name in the
  // current-name buffer; without the trace flag it then returns 1. With the trace flag it
  // prints the instruction's lines (and records the current line and file name).
  static int DecodeInstruction(VMInterpreterState& state, const VMValueCell& function, int32_t offset);
  // Decodes from offset 0 while the offset is below the capacity of the code string.
  static void DecodeFunction(VMInterpreterState& state, const VMValueCell& function);

  // What the interpreter does on a kind-3 instruction when it does not call the decoder:
  // the name of a VAR literal goes to the current-name buffer.
  static void RecordLiteralName(VMInterpreterState& state, const VMVectorBlock* function, int32_t index);

  // The file id of a compiled function's source (the id its FILE markers carry), which
  // the interpreter pairs with the function-number instruction for the debugger's call
  // stack. It is kept in the spare word of the function's vector block; -1 when unknown
  // (a vector the compiler did not make, or a stream compiled without a file name).
  static void SetFunctionFileId(VMVectorBlock* function, int32_t fileId);
  static int32_t GetFunctionFileId(const VMVectorBlock* function);

  // The 16-bit operand at pc (low byte first); pc moves on by 2.
  static uint16_t FetchWord(const uint8_t*& pc) {
    uint16_t w = static_cast<uint16_t>(pc[0] | (pc[1] << 8));
    pc += 2;
    return w;
  }
  static int32_t ReadInt32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
  }
};
