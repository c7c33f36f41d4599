#include "engine/VMTranslation.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "engine/TarvelBytecode.h"
#include "engine/VMElementFastPath.h"

namespace {

using Op = TarvelBytecode::Opcode;

// The operators a fused integer step computes (shifts keep their own path).
bool FusedOperator(uint8_t op) {
  switch (op) {
    case Op::OP_ADD: case Op::OP_SUB: case Op::OP_MUL: case Op::OP_DIV: case Op::OP_REM:
    case Op::OP_BAND: case Op::OP_BOR: case Op::OP_XOR:
    case Op::OP_LT: case Op::OP_LE: case Op::OP_GT: case Op::OP_GE: case Op::OP_EQ: case Op::OP_NE:
      return true;
    default:
      return false;
  }
}

// The operators whose integer path the single instruction itself has (ADD, SUB, the
// arithmetic of the generic binary handler and LT).
bool StackOperator(uint8_t op) {
  switch (op) {
    case Op::OP_ADD: case Op::OP_SUB: case Op::OP_MUL: case Op::OP_DIV: case Op::OP_REM:
    case Op::OP_BAND: case Op::OP_BOR: case Op::OP_XOR: case Op::OP_LT:
      return true;
    default:
      return false;
  }
}

class Translator {
 public:
  Translator(const VMVectorBlock* function, const uint8_t* code, int32_t size)
      : m_poFunction(function), m_pbCode(code), m_iSize(size), m_vTarget(static_cast<size_t>(size) + 1, 0) {}

  void Decode() {
    int32_t pos = 0;
    while (pos < m_iSize) {
      int len = TarvelBytecode::InstructionLength(m_pbCode[pos]);
      if (pos + len > m_iSize) break;  // a cut instruction: the bytecode reports it
      m_vStarts.push_back(pos);
      uint8_t op = m_pbCode[pos];
      if (op == Op::OP_BR || op == Op::OP_BRT || op == Op::OP_BRF) {
        uint32_t target = Word16(pos + 1);
        if (target < static_cast<uint32_t>(m_iSize)) m_vTarget[target] = 1;
      }
      pos += len;
    }
    m_iDecodedEnd = pos;
  }

  void Translate(std::vector<VMTranslatedStep>& steps, size_t& calls, size_t& sends) {
    size_t n = m_vStarts.size();
    // Branch targets by offset, resolved to steps once every step is known.
    std::vector<std::pair<size_t, int32_t>> fixups;
    std::vector<int32_t> stepOf(static_cast<size_t>(m_iSize) + 1, -1);
    size_t i = 0;
    while (i < n) {
      VMTranslatedStep s{};
      int32_t start = m_vStarts[i];
      s.m_wOffset = static_cast<uint16_t>(start);
      // FUNCTION does nothing without a debugger: it goes with the step after it.
      if (Opcode(i) == Op::OP_FUNCTION && i + 1 < n && !IsTarget(i + 1)) ++i;
      size_t used = Match(i, s, calls, sends);
      if (used == 0) {
        s.m_iHandler = VMTranslation::kFallback;
        used = 1;
        // A run of instructions the steps do not cover is one step.
        while (i + used < n && !IsTarget(i + used) && Match(i + used, *Scratch(), calls, sends, true) == 0) ++used;
      }
      if (s.m_iHandler == VMTranslation::kBranch || s.m_bTail == VMTranslation::kTailBrf ||
          s.m_bTail == VMTranslation::kTailBrt || s.m_bTail == VMTranslation::kTailBr ||
          s.m_bTail == VMTranslation::kTailTsetBr)
        fixups.emplace_back(steps.size(), m_iBranchTarget);
      stepOf[static_cast<size_t>(start)] = static_cast<int32_t>(steps.size());
      steps.push_back(s);
      i += used;
    }
    // The end marker: the offset after the last whole instruction.
    VMTranslatedStep end{};
    end.m_iHandler = VMTranslation::kFallback;
    end.m_wOffset = static_cast<uint16_t>(m_iDecodedEnd);
    if (m_iDecodedEnd <= m_iSize) stepOf[static_cast<size_t>(m_iDecodedEnd)] = static_cast<int32_t>(steps.size());
    steps.push_back(end);
    for (auto& fix : fixups) {
      VMTranslatedStep& s = steps[fix.first];
      int32_t target = stepOf[static_cast<size_t>(fix.second)];
      if (target < 0 || fix.second >= m_iSize) {
        // A target that is no step start: the branch stays with the bytecode.
        s.m_iHandler = VMTranslation::kFallback;
        continue;
      }
      s.m_wTarget = static_cast<uint16_t>(target);
    }
    for (VMTranslatedStep& s : steps) FuseLoopStep(s, steps);
    for (VMTranslatedStep& s : steps) {
      FuseStoreLeft(s);
      if (s.m_iHandler == VMTranslation::kBranch && s.m_wTarget < steps.size() &&
          (steps[s.m_wTarget].m_iHandler == VMTranslation::kLoopLit ||
           steps[s.m_wTarget].m_iHandler == VMTranslation::kLoopTemp))
        s.m_iHandler = VMTranslation::kBranchLoop;
    }
    for (size_t k = 0; k + 1 < steps.size(); ++k) MarkSendLoopBack(k, steps);
    for (size_t k = 0; k + 1 < steps.size(); ++k) {
      if (steps[k].m_bTail != VMTranslation::kTailTsetLeft) continue;
      int32_t next = steps[k + 1].m_iHandler;
      if (next == VMTranslation::kBranchLoop)
        steps[k].m_bTail = VMTranslation::kTailTsetLeftLoop;
      else if (next == VMTranslation::kLoopLit || next == VMTranslation::kLoopTemp)
        steps[k].m_bTail = VMTranslation::kTailTsetLeftStep;
    }
  }

 private:
  // A counter step whose way back leads to a test of the same temporary becomes a loop
  // step: count, test and branch to the body (or out) at once.
  static void FuseLoopStep(VMTranslatedStep& s, const std::vector<VMTranslatedStep>& steps) {
    int32_t add = 0;
    uint8_t flags = 0;
    if (s.m_iHandler == VMTranslation::kCounter && s.m_bTail == VMTranslation::kTailBr) {
      add = s.m_iImmediate;
    } else if (s.m_iHandler == VMTranslation::kBinTempLit && s.m_bTail == VMTranslation::kTailTsetBr &&
               s.m_bB == s.m_bA && (s.m_bOp == Op::OP_ADD || s.m_bOp == Op::OP_SUB)) {
      // k - c wraps as k + (-c) does
      add = s.m_bOp == Op::OP_ADD ? s.m_iImmediate
                                   : static_cast<int32_t>(0u - static_cast<uint32_t>(s.m_iImmediate));
      flags = VMTranslation::kLoopStore;
    } else {
      return;
    }
    if (s.m_wTarget >= steps.size()) return;
    const VMTranslatedStep& test = steps[s.m_wTarget];
    bool compare = test.m_bOp >= Op::OP_LT && test.m_bOp <= Op::OP_GT && FusedOperator(test.m_bOp);
    if ((test.m_iHandler != VMTranslation::kBinTempLit && test.m_iHandler != VMTranslation::kBinTempTemp) ||
        test.m_bA != s.m_bA || !compare ||
        (test.m_bTail != VMTranslation::kTailBrf && test.m_bTail != VMTranslation::kTailBrt))
      return;
    if (test.m_bTail == VMTranslation::kTailBrt) flags |= VMTranslation::kLoopOnTrue;
    s.m_iHandler = test.m_iHandler == VMTranslation::kBinTempLit ? VMTranslation::kLoopLit : VMTranslation::kLoopTemp;
    s.m_bB = flags;
    s.m_bOp = test.m_bOp;
    s.m_bTail = VMTranslation::kTailNone;
    s.m_iImmediate = add;
  }

  // A send step that is a for loop's whole body, the BR after it into a loop step (`k++`
  // or `k = k + c`) whose `<` test branches back to the send when true:
  // the BR becomes a kSendLoopBack.
  static void MarkSendLoopBack(size_t k, std::vector<VMTranslatedStep>& steps) {
    int32_t kind = steps[k].m_iHandler;
    VMTranslatedStep& br = steps[k + 1];
    if ((kind != VMTranslation::kSendTempLit && kind != VMTranslation::kSendArgLit &&
         kind != VMTranslation::kSendTemp) ||
        br.m_iHandler != VMTranslation::kBranchLoop || br.m_wTarget >= steps.size())
      return;
    const VMTranslatedStep& loop = steps[br.m_wTarget];
    if (loop.m_bOp != Op::OP_LT || (loop.m_bB & ~VMTranslation::kLoopStore) != VMTranslation::kLoopOnTrue ||
        loop.m_wTarget >= steps.size() ||
        steps[loop.m_wTarget].m_wTarget != k)
      return;
    br.m_iHandler = VMTranslation::kSendLoopBack;
    br.m_bA = loop.m_iHandler == VMTranslation::kLoopTemp ? 1 : 0;
  }

  // A step on a left temporary that stores its result back into it (`s = s + x`): the
  // store needs no look at the temporary again.
  static void FuseStoreLeft(VMTranslatedStep& s) {
    switch (s.m_iHandler) {
      case VMTranslation::kBinTempLit:
      case VMTranslation::kBinTempTemp:
      case VMTranslation::kBinTempArg:
      case VMTranslation::kSumTempLit:
      case VMTranslation::kSumTempTemp:
        break;
      case VMTranslation::kBinMemberLit:
      case VMTranslation::kBinMemberTemp:
      case VMTranslation::kBinMemberArg:
        if (s.m_bTail == VMTranslation::kTailMset && s.m_wTarget == s.m_bA) s.m_bTail = VMTranslation::kTailMsetLeft;
        return;
      default:
        return;
    }
    if (s.m_bTail == VMTranslation::kTailTset && s.m_wTarget == s.m_bA) s.m_bTail = VMTranslation::kTailTsetLeft;
  }

  uint8_t Opcode(size_t i) const { return m_pbCode[m_vStarts[i]]; }
  uint8_t Byte(size_t i, int k) const { return m_pbCode[m_vStarts[i] + k]; }
  uint32_t Word16(int32_t at) const { return static_cast<uint32_t>(m_pbCode[at] | (m_pbCode[at + 1] << 8)); }
  int32_t Literal(size_t i) const { return TarvelBytecode::ReadInt32(m_pbCode + m_vStarts[i] + 1); }
  bool IsTarget(size_t i) const { return m_vTarget[static_cast<size_t>(m_vStarts[i])] != 0; }
  // Instructions i .. i+count-1 exist and none after the first is a branch target.
  bool Run(size_t i, size_t count) const {
    if (i + count > m_vStarts.size()) return false;
    for (size_t k = 1; k < count; ++k)
      if (IsTarget(i + k)) return false;
    return true;
  }
  const VMValueCell* LiteralCell(int32_t index) const {
    if (index < 0 || index >= m_poFunction->m_iSize) return nullptr;
    return &m_poFunction->Cells()[index];
  }
  // An INTEGER literal whose cell holds nothing but the value.
  bool IntegerLiteral(size_t i, int32_t* value) const {
    if (Opcode(i) != Op::OP_LIT) return false;
    const VMValueCell* c = LiteralCell(Literal(i));
    if (!c || c->v_type != DT_INTEGER) return false;
    *value = c->v.iValue;
    return true;
  }
  // A method's code: its name (literal 2) is "Class::method". Its receiver is its last
  // argument, which `return this` loads.
  bool Method() const {
    const VMValueCell* name = LiteralCell(2);
    if (!name || name->v_type != DT_STRING || !name->v.pString || !name->v.pString->m_pszText) return false;
    const char* text = name->v.pString->m_pszText;
    size_t length = strnlen(text, static_cast<size_t>(std::max(name->v.pString->m_iCapacity, 0)));
    return std::string_view(text, length).find("::") != std::string_view::npos;
  }
  VMTranslatedStep* Scratch() {
    m_oScratch = VMTranslatedStep{};
    return &m_oScratch;
  }

  // The tail after an operator at instruction i (a store, a branch, RETURN), if any.
  size_t MatchTail(size_t i, VMTranslatedStep& s, bool allowReturn) {
    if (!Run(i - 1, 2)) return 0;
    switch (Opcode(i)) {
      case Op::OP_TSET:
        s.m_bTail = VMTranslation::kTailTset;
        s.m_wTarget = Byte(i, 1);
        return 1;
      case Op::OP_MSET:
        s.m_bTail = VMTranslation::kTailMset;
        s.m_wTarget = Byte(i, 1);
        return 1;
      case Op::OP_BRF:
      case Op::OP_BRT: {
        uint32_t target = Word16(m_vStarts[i] + 1);
        if (target >= static_cast<uint32_t>(m_iSize) || !m_vTarget[target]) return 0;
        s.m_bTail = Opcode(i) == Op::OP_BRF ? VMTranslation::kTailBrf : VMTranslation::kTailBrt;
        m_iBranchTarget = static_cast<int32_t>(target);
        return 1;
      }
      case Op::OP_RETURN:
        if (!allowReturn) return 0;
        s.m_bTail = VMTranslation::kTailReturn;
        return 1;
      default:
        return 0;
    }
  }

  // Whether the first instruction to look at the top cell from instruction i on is a
  // TREF, which writes it over whole: i itself, or the target of a BR at i (a loop's way
  // back to its step and test; the collector a due way back runs still finds every
  // value the temporaries hold).
  bool LoadsTopNext(size_t i) const {
    if (i >= m_vStarts.size()) return false;
    if (Opcode(i) == Op::OP_TREF) return true;
    if (Opcode(i) != Op::OP_BR) return false;
    auto target = static_cast<int32_t>(Word16(m_vStarts[i] + 1));
    auto at = std::lower_bound(m_vStarts.begin(), m_vStarts.end(), target);
    return at != m_vStarts.end() && *at == target && m_pbCode[target] == Op::OP_TREF;
  }

  // An element read or write: VREF, VSET, the read of a temporary collection under a
  // temporary key (also as the right operand of ADD or SUB on a temporary), or the write
  // of a temporary, an INTEGER literal or a temporary and an operator with a literal into
  // it.
  size_t MatchElement(size_t i, VMTranslatedStep& s) {
    switch (Opcode(i)) {
      case Op::OP_VREF:
        s.m_iHandler = VMTranslation::kElementRead;
        return 1;
      case Op::OP_VSET:
        s.m_iHandler = VMTranslation::kElementWrite;
        return 1;
      case Op::OP_TREF: {
        if (Run(i, 7) && Opcode(i + 1) == Op::OP_PUSH && Opcode(i + 2) == Op::OP_TREF &&
            Opcode(i + 3) == Op::OP_PUSH && Opcode(i + 4) == Op::OP_TREF && Opcode(i + 5) == Op::OP_VREF &&
            (Opcode(i + 6) == Op::OP_ADD || Opcode(i + 6) == Op::OP_SUB)) {
          VMTranslatedStep e = s;
          e.m_iHandler = VMTranslation::kElementReadOp;
          e.m_iImmediate = Byte(i, 1);
          e.m_bA = Byte(i + 2, 1);
          e.m_bB = Byte(i + 4, 1);
          e.m_bOp = Opcode(i + 6);
          size_t tail = MatchTail(i + 7, e, false);
          s = e;
          return 7 + tail;
        }
        if (!Run(i, 4) || Opcode(i + 1) != Op::OP_PUSH || Opcode(i + 2) != Op::OP_TREF) return 0;
        // Nothing of s changes unless a step is found: the other matches start from it.
        VMTranslatedStep e = s;
        e.m_bA = Byte(i, 1);
        e.m_bB = Byte(i + 2, 1);
        size_t used = 0;
        int32_t value = 0;
        if (Opcode(i + 3) == Op::OP_VREF) {
          e.m_iHandler = VMTranslation::kElementReadTemp;
          used = 4;
        } else if (Opcode(i + 3) != Op::OP_PUSH || !Run(i, 6)) {
          return 0;
        } else if (Opcode(i + 4) == Op::OP_TREF && Opcode(i + 5) == Op::OP_VSET) {
          e.m_wTarget = Byte(i + 4, 1);
          used = 6;
        } else if (IntegerLiteral(i + 4, &value) && Opcode(i + 5) == Op::OP_VSET) {
          e.m_wTarget = VMTranslation::kNoSlot;
          e.m_iImmediate = value;
          used = 6;
        } else if (Run(i, 9) && Opcode(i + 4) == Op::OP_TREF && Opcode(i + 5) == Op::OP_PUSH &&
                   IntegerLiteral(i + 6, &value) && FusedOperator(Opcode(i + 7)) && Opcode(i + 8) == Op::OP_VSET) {
          e.m_wTarget = Byte(i + 4, 1);
          e.m_bOp = Opcode(i + 7);
          e.m_iImmediate = value;
          used = 9;
        } else {
          return 0;
        }
        if (used > 4) {
          e.m_iHandler = VMTranslation::kElementWriteTemp;
          // TREF next writes the whole top cell over (type, payload, flags, monitor)
          // before anything can look at it: the map VSET leaves there need not be made.
          e.m_bTail = LoadsTopNext(i + used) ? vmelement::kTopOverwritten : 0;
        }
        s = e;
        return used;
      }
      default:
        return 0;
    }
  }

  // `TREF r, PUSH, LIT s`, then SEND 1 or `PUSH, TREF|AREF x, PUSH, LIT k, op, SEND 2`:
  // s a type-locked text (a selector the LIT loads by reference), k an INTEGER literal.
  // The instructions the step covers, or 0.
  size_t MatchSendTemp(size_t i, VMTranslatedStep& s, size_t& sends, bool probe) {
    if (!Run(i, 4) || Opcode(i + 1) != Op::OP_PUSH || Opcode(i + 2) != Op::OP_LIT || sends >= 256) return 0;
    int32_t selector = Literal(i + 2);
    const VMValueCell* c = LiteralCell(selector);
    if (selector > 0xFF || !c || c->v_type != DT_STRING || !c->v.pString || !c->m_bTypeLock) return 0;
    int32_t value = 0;
    bool bare = Opcode(i + 3) == Op::OP_SEND && Byte(i + 3, 1) == 1;
    bool operand = !bare && Run(i, 9) && Opcode(i + 3) == Op::OP_PUSH &&
                   (Opcode(i + 4) == Op::OP_TREF || Opcode(i + 4) == Op::OP_AREF) && Opcode(i + 5) == Op::OP_PUSH &&
                   IntegerLiteral(i + 6, &value) && FusedOperator(Opcode(i + 7)) && Opcode(i + 8) == Op::OP_SEND &&
                   Byte(i + 8, 1) == 2;
    if (!bare && !operand) return 0;
    s.m_iHandler = bare                            ? VMTranslation::kSendTemp
                   : Opcode(i + 4) == Op::OP_TREF ? VMTranslation::kSendTempLit
                                                  : VMTranslation::kSendArgLit;
    if (operand) {
      s.m_bB = Byte(i + 4, 1);
      s.m_bOp = Opcode(i + 7);
      s.m_iImmediate = value;
    }
    s.m_bA = Byte(i, 1);
    s.m_wTarget = static_cast<uint16_t>(sends << 8 | static_cast<uint32_t>(selector));
    if (!probe) ++sends;
    return bare ? 4 : 9;
  }

  // LIT or REF of the literal (and the PUSH after it).
  size_t LiteralStep(size_t i, VMTranslatedStep& s, int32_t kind) {
    s.m_iHandler = kind;
    s.m_iImmediate = Literal(i);
    if (Run(i, 2) && Opcode(i + 1) == Op::OP_PUSH) {
      s.m_bTail = VMTranslation::kTailPush;
      return 2;
    }
    return 1;
  }

  // `LIT s, PUSH, TREF b, ADD` for a short text literal in its inline form (the form a
  // fresh copy of it takes and `+` then leaves for a new block), with the PUSH or the
  // store or branch after it: the literal's index, its length (m_bA) and b (m_bB).
  size_t MatchConcatenation(size_t i, const VMStringBlock& literal, VMTranslatedStep& s) {
    if (!Run(i, 4) || Opcode(i + 1) != Op::OP_PUSH || Opcode(i + 2) != Op::OP_TREF || Opcode(i + 3) != Op::OP_ADD)
      return 0;
    int32_t length = literal.m_pszText ? literal.GetTextLength() : -1;
    if (length < 0 || length > kLongestConcatenatedLiteral || literal.m_iCapacity != length + 1) return 0;
    s.m_iHandler = VMTranslation::kConcatLitTemp;
    s.m_iImmediate = Literal(i);
    s.m_bA = static_cast<uint8_t>(length);
    s.m_bB = Byte(i + 2, 1);
    if (Run(i, 5) && Opcode(i + 4) == Op::OP_PUSH) {
      s.m_bTail = VMTranslation::kTailPush;
      return 5;
    }
    return 4 + MatchTail(i + 4, s, true);
  }
  // Longer literals keep the single instructions (their results may outgrow the short
  // texts that `+` builds as new blocks).
  static constexpr int32_t kLongestConcatenatedLiteral = 100;

  // The step starting at instruction i: the number of instructions it covers (0: none).
  size_t Match(size_t i, VMTranslatedStep& s, size_t& calls, size_t& sends, bool probe = false) {
    if (size_t used = MatchElement(i, s)) return used;
    uint8_t op = Opcode(i);
    switch (op) {
      case Op::OP_TREF:
      case Op::OP_AREF:
      case Op::OP_MREF: {
        int left = op == Op::OP_TREF ? 0 : op == Op::OP_AREF ? 1 : 2;
        s.m_bA = Byte(i, 1);
        // `s = s + i % 7`: TREF, PUSH, TREF, PUSH, operand, arithmetic operator, ADD
        if (op == Op::OP_TREF && Run(i, 7) && Opcode(i + 1) == Op::OP_PUSH && Opcode(i + 2) == Op::OP_TREF &&
            Opcode(i + 3) == Op::OP_PUSH && FusedOperator(Opcode(i + 5)) && StackOperator(Opcode(i + 5)) &&
            Opcode(i + 5) != Op::OP_LT && Opcode(i + 6) == Op::OP_ADD) {
          int32_t value = 0;
          bool literal = IntegerLiteral(i + 4, &value);
          if (literal || Opcode(i + 4) == Op::OP_TREF) {
            s.m_iHandler = literal ? VMTranslation::kSumTempLit : VMTranslation::kSumTempTemp;
            s.m_bB = Byte(i + 2, 1);
            s.m_iImmediate = literal ? value : Byte(i + 4, 1);
            s.m_bOp = Opcode(i + 5);
            return 7 + MatchTail(i + 7, s, false);
          }
        }
        // o->m(x op k) with o a temporary: the receiver, the selector, the argument and
        // the send as one step.
        if (op == Op::OP_TREF)
          if (size_t used = MatchSendTemp(i, s, sends, probe)) return used;
        // load, PUSH, right operand, operator (and its tail)
        if (Run(i, 4) && Opcode(i + 1) == Op::OP_PUSH && FusedOperator(Opcode(i + 3))) {
          int32_t value = 0;
          int right = -1;
          if (IntegerLiteral(i + 2, &value)) {
            right = 0;
            s.m_iImmediate = value;
          } else if (Opcode(i + 2) == Op::OP_TREF) {
            right = 1;
            s.m_bB = Byte(i + 2, 1);
          } else if (Opcode(i + 2) == Op::OP_AREF) {
            right = 2;
            s.m_bB = Byte(i + 2, 1);
          }
          if (right >= 0) {
            s.m_iHandler = VMTranslation::kBinTempLit + left * 3 + right;
            s.m_bOp = Opcode(i + 3);
            size_t tail = MatchTail(i + 4, s, false);
            // `i = i + 1` at the end of a loop's body, and the way back.
            if (tail == 1 && s.m_bTail == VMTranslation::kTailTset && right == 0 && Run(i + 4, 2) &&
                Opcode(i + 5) == Op::OP_BR) {
              uint32_t target = Word16(m_vStarts[i + 5] + 1);
              if (target < static_cast<uint32_t>(m_iSize) && m_vTarget[target]) {
                s.m_bB = static_cast<uint8_t>(s.m_wTarget);
                s.m_bTail = VMTranslation::kTailTsetBr;
                m_iBranchTarget = static_cast<int32_t>(target);
                return 6;
              }
            }
            return 4 + tail;
          }
        }
        // k++ / ++k / k-- / --k as a statement
        if (op == Op::OP_TREF && Run(i, 3) && (Opcode(i + 1) == Op::OP_INC || Opcode(i + 1) == Op::OP_DEC) &&
            Opcode(i + 2) == Op::OP_TSET && Byte(i + 2, 1) == s.m_bA) {
          s.m_iHandler = VMTranslation::kCounter;
          bool up = Opcode(i + 1) == Op::OP_INC;
          s.m_iImmediate = up ? 1 : -1;
          size_t count = 3;
          if (Run(i, 4) && Opcode(i + 3) == (up ? Op::OP_DEC : Op::OP_INC)) {
            s.m_bB = 1;
            count = 4;
          }
          // A for loop's step goes back to its test.
          if (Run(i, count + 1) && Opcode(i + count) == Op::OP_BR) {
            uint32_t target = Word16(m_vStarts[i + count] + 1);
            if (target < static_cast<uint32_t>(m_iSize) && m_vTarget[target]) {
              s.m_bTail = VMTranslation::kTailBr;
              m_iBranchTarget = static_cast<int32_t>(target);
              return count + 1;
            }
          }
          return count;
        }
        s.m_iHandler = VMTranslation::kLoadTemp + left;
        if (Run(i, 2) && Opcode(i + 1) == Op::OP_PUSH) {
          s.m_bTail = VMTranslation::kTailPush;
          return 2;
        }
        if (Run(i, 2) && Opcode(i + 1) == Op::OP_RETURN) {
          s.m_bTail = VMTranslation::kTailReturn;
          if (op == Op::OP_AREF) s.m_iHandler = Method() ? VMTranslation::kReturnThis : VMTranslation::kReturnArg;
          if (op == Op::OP_MREF) s.m_iHandler = VMTranslation::kReturnMember;
          return 2;
        }
        return 1;
      }
      case Op::OP_PUSH:
        s.m_iHandler = VMTranslation::kPush;
        return 1;
      case Op::OP_LIT: {
        const VMValueCell* c = LiteralCell(Literal(i));
        if (!c || c->v_type == DT_VAR) return 0;
        // A text literal loads a copy of its own unless only read: the bytecode does that.
        if (c->v_type == DT_STRING && c->v.pString && !c->m_bTypeLock) {
          if (size_t used = MatchConcatenation(i, *c->v.pString, s)) return used;
          if (i + 1 >= m_vStarts.size()) return 0;
          uint8_t next = Opcode(i + 1);
          if (next != Op::OP_ADD && next != Op::OP_VREF && (next < Op::OP_LT || next > Op::OP_GT)) return 0;
        }
        return LiteralStep(i, s, VMTranslation::kLit);
      }
      case Op::OP_REF: {
        const VMValueCell* c = LiteralCell(Literal(i));
        if (!c || c->v_type != DT_VAR || !c->v.pVar) return 0;
        // f(x op k) with one argument: the function, its argument and the call as one step.
        int32_t value = 0;
        if (Run(i, 7) && Opcode(i + 1) == Op::OP_PUSH && (Opcode(i + 2) == Op::OP_TREF || Opcode(i + 2) == Op::OP_AREF) &&
            Opcode(i + 3) == Op::OP_PUSH && IntegerLiteral(i + 4, &value) && FusedOperator(Opcode(i + 5)) &&
            Opcode(i + 6) == Op::OP_CALL && Byte(i + 6, 1) == 1 && Literal(i) <= 0xFFFF && calls < 256) {
          s.m_iHandler = Opcode(i + 2) == Op::OP_TREF ? VMTranslation::kCallTempLit : VMTranslation::kCallArgLit;
          s.m_bA = Byte(i + 2, 1);
          s.m_bOp = Opcode(i + 5);
          s.m_iImmediate = value;
          s.m_wTarget = static_cast<uint16_t>(Literal(i));
          s.m_bB = static_cast<uint8_t>(calls);
          if (!probe) ++calls;
          return 7;
        }
        return LiteralStep(i, s, VMTranslation::kRef);
      }
      case Op::OP_BR: {
        uint32_t target = Word16(m_vStarts[i] + 1);
        if (target >= static_cast<uint32_t>(m_iSize) || !m_vTarget[target]) return 0;
        s.m_iHandler = VMTranslation::kBranch;
        m_iBranchTarget = static_cast<int32_t>(target);
        return 1;
      }
      case Op::OP_CALL:
      case Op::OP_SEND:
        s.m_iHandler = op == Op::OP_CALL ? VMTranslation::kCall : VMTranslation::kSend;
        s.m_bA = Byte(i, 1);
        if (!probe) s.m_iImmediate = static_cast<int32_t>(op == Op::OP_CALL ? calls++ : sends++);
        return 1;
      case Op::OP_RETURN:
        s.m_iHandler = VMTranslation::kReturn;
        return 1;
      default:
        if (StackOperator(op)) {
          s.m_iHandler = VMTranslation::kOpStack;
          s.m_bOp = op;
          return 1 + MatchTail(i + 1, s, true);
        }
        return 0;
    }
  }

  const VMVectorBlock* m_poFunction;
  const uint8_t* m_pbCode;
  int32_t m_iSize;
  int32_t m_iDecodedEnd = 0;
  std::vector<int32_t> m_vStarts;
  std::vector<uint8_t> m_vTarget;
  int32_t m_iBranchTarget = 0;
  VMTranslatedStep m_oScratch{};
};

// Whether the code keeps its stack pointer below its frame on every path, so that
// nothing it runs can write the frame's cells (the return offset, the caller's frame and
// the argument count). The walk follows the cells below the frame pointer before each
// instruction: only the entry's markers, PUSH and TSPACE may run with none; every other
// instruction the walk knows needs its operands below the frame and leaves at least one
// cell there; branches must meet with the same count. (An instruction that pops fewer
// cells than the walk counts, as an element access on no collection does, only leaves
// the stack pointer further below.) Anything else (an instruction
// whose count the walk does not know, code that runs off its end or a branch outside
// it) proves nothing.
bool KeepsItsFrame(const uint8_t* code, int32_t size) {
  std::vector<int32_t> depth(static_cast<size_t>(size), -1);
  std::vector<int32_t> work;
  auto reach = [&](int32_t at, int32_t d) {
    if (at < 0 || at >= size) return false;
    int32_t& known = depth[static_cast<size_t>(at)];
    if (known < 0) {
      known = d;
      work.push_back(at);
      return true;
    }
    return known == d;
  };
  if (!reach(0, 0)) return false;
  while (!work.empty()) {
    int32_t pos = work.back();
    work.pop_back();
    uint8_t op = code[pos];
    int len = TarvelBytecode::InstructionLength(op);
    if (pos + len > size) return false;
    int32_t d = depth[static_cast<size_t>(pos)];
    // The cells the instruction needs below the frame, and the count after it.
    int32_t need = 1, after = d;
    auto takes = [&](int32_t cells, int32_t change) {
      need = cells;
      after = d + change;
    };
    switch (op) {
      case Op::OP_FUNCTION: case Op::OP_LINE: case Op::OP_FILE: takes(0, 0); break;
      case Op::OP_PUSH: takes(0, 1); break;
      case Op::OP_TSPACE: takes(0, code[pos + 1]); break;
      case Op::OP_NIL: case Op::OP_LIT: case Op::OP_REF: case Op::OP_AREF: case Op::OP_TREF:
      case Op::OP_SET: case Op::OP_ASET: case Op::OP_TSET: case Op::OP_NOT: case Op::OP_NEG:
      case Op::OP_BNOT: case Op::OP_INC: case Op::OP_DEC: case Op::OP_BRT: case Op::OP_BRF:
      case Op::OP_BR: case Op::OP_RETURN: case Op::OP_MREF: case Op::OP_MSET: case Op::OP_NEW:
        break;
      case Op::OP_DUP2: takes(2, 2); break;
      // An element access on no collection pops less: the count is the most it pops.
      case Op::OP_VSET: takes(3, -2); break;
      case Op::OP_ADD: case Op::OP_SUB: case Op::OP_MUL: case Op::OP_DIV: case Op::OP_REM:
      case Op::OP_BAND: case Op::OP_BOR: case Op::OP_XOR: case Op::OP_SHL: case Op::OP_SHR:
      case Op::OP_LT: case Op::OP_LE: case Op::OP_EQ: case Op::OP_NE: case Op::OP_GE: case Op::OP_GT:
      case Op::OP_VREF:
        takes(2, -1);
        break;
      case Op::OP_CALL: case Op::OP_SEND: takes(code[pos + 1] + 1, -code[pos + 1]); break;
      default:
        return false;
    }
    if (d < need || (need > 0 && after < 1)) return false;
    if (op == Op::OP_RETURN) continue;
    if (op == Op::OP_BR || op == Op::OP_BRT || op == Op::OP_BRF) {
      int32_t target = code[pos + 1] | (code[pos + 2] << 8);
      if (!reach(target, after)) return false;
      if (op == Op::OP_BR) continue;
    }
    if (!reach(pos + len, after)) return false;
  }
  return true;
}

}  // namespace

VMTranslation* VMTranslation::Build(VMVectorBlock* function) {
  if (!function || function->m_iSize < 1) return nullptr;
  const VMValueCell& c = function->Cells()[0];
  if (c.v_type != DT_STRING || !c.v.pString || !c.v.pString->m_pszText) return nullptr;
  int32_t size = c.v.pString->m_iCapacity > 0 ? c.v.pString->m_iCapacity : 0;
  if (size > 0xFFFF) return nullptr;
  uint8_t* code = reinterpret_cast<uint8_t*>(c.v.pString->m_pszText);
  Translator translator(function, code, size);
  translator.Decode();
  std::vector<VMTranslatedStep> steps;
  size_t calls = 0, sends = 0;
  translator.Translate(steps, calls, sends);
  static_assert(sizeof(VMTranslation) % alignof(VMSendSite) == 0, "the steps follow the header");
  static_assert(sizeof(VMTranslatedStep) % alignof(VMSendSite) == 0, "the sites follow the steps");
  size_t stepRoom = steps.size();
  size_t bytes = sizeof(VMTranslation) + stepRoom * sizeof(VMTranslatedStep) + calls * sizeof(VMCallSite) +
                 sends * sizeof(VMSendSite);
  void* memory = ::operator new(bytes, std::nothrow);
  if (!memory) return nullptr;
  auto* t = new (memory) VMTranslation;
  t->m_poFunction = function;
  t->m_pbCode = code;
  t->m_poLiterals = function->Cells();
  t->m_iCodeSize = size;
  t->m_uSteps = static_cast<uint32_t>(stepRoom);
  t->m_uCalls = static_cast<uint32_t>(calls);
  t->m_uSends = static_cast<uint32_t>(sends);
  t->m_szBytes = bytes;
  t->m_poCallSites = reinterpret_cast<VMCallSite*>(t->Steps() + stepRoom);
  t->m_poSendSites = reinterpret_cast<VMSendSite*>(t->m_poCallSites + calls);
  std::copy(steps.begin(), steps.end(), t->Steps());
  bool entryPush = steps.size() > 1 && steps[0].m_iHandler == kPush && steps[0].m_wOffset == 0;
  t->m_iEntryCells = entryPush ? 1 : 0;
  t->m_poEntryStep = t->Steps() + t->m_iEntryCells;
  t->m_bKeepsFrame = KeepsItsFrame(code, size);
  for (size_t i = 0; i < calls; ++i) new (t->CallSites() + i) VMCallSite;
  for (size_t i = 0; i < sends; ++i) new (t->SendSites() + i) VMSendSite;
  function->AddRef();
  return t;
}

void VMTranslation::Free(VMTranslation* t) {
  if (!t) return;
  VMVectorBlock* function = t->m_poFunction;
  t->~VMTranslation();
  ::operator delete(t);
  if (function) function->Release();
}

VMTranslatedStep* VMTranslation::FindStep(int32_t offset, VMTranslatedStep** next) {
  VMTranslatedStep* begin = Steps();
  VMTranslatedStep* end = begin + m_uSteps;
  VMTranslatedStep* at = std::lower_bound(begin, end, offset, [](const VMTranslatedStep& s, int32_t off) {
    return static_cast<int32_t>(s.m_wOffset) < off;
  });
  if (at != end && at->m_wOffset == offset) {
    *next = at + 1 < end ? at + 1 : at;
    return at;
  }
  *next = at != end ? at : end - 1;
  return nullptr;
}

