#pragma once
// The integer operators of the interpreter, shared by the generic operator path and the
// dispatch loop's fast paths so that both compute exactly the same thing.
#include <cstdint>

#include "engine/TarvelBytecode.h"

// 32-bit signed arithmetic that wraps (and never traps: INT_MIN / -1); division and
// remainder by 0 give 0, and so does the remainder by -1.
inline int32_t SignedArithmetic(uint8_t op, int32_t l, int32_t r) {
  using Op = TarvelBytecode::Opcode;
  uint32_t ul = static_cast<uint32_t>(l), ur = static_cast<uint32_t>(r);
  switch (op) {
    case Op::OP_ADD: return static_cast<int32_t>(ul + ur);
    case Op::OP_SUB: return static_cast<int32_t>(ul - ur);
    case Op::OP_MUL: return static_cast<int32_t>(ul * ur);
    case Op::OP_DIV:
      if (r == 0) return 0;
      if (r == -1) return static_cast<int32_t>(0u - ul);
      return l / r;
    case Op::OP_REM:
      if (r == 0 || r == -1) return 0;
      return l % r;
    case Op::OP_BAND: return static_cast<int32_t>(ul & ur);
    case Op::OP_BOR: return static_cast<int32_t>(ul | ur);
    case Op::OP_XOR: return static_cast<int32_t>(ul ^ ur);
    default: return l;
  }
}
