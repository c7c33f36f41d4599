#pragma once
// VMTranslation: the internal form the dispatch loop runs a BYTECODE function in.
//
// A function is translated once, at its first call in a run, into an array of steps:
// each step covers one bytecode instruction or a frequent sequence of them (a load, PUSH,
// an integer operand and an operator with the store or branch after it; `k++`; a load
// and RETURN; a call; a send), with its operands decoded and its branch target resolved
// to a step. Nothing of the stored bytecode changes: the code, its listings, the decoder
// and the trace stay as they are, and every step keeps the bytecode offset of its first
// instruction, so that the register record can always be given a bytecode address. A
// step whose checks fail (another type, a flag, a monitor, no room, an error) leaves the
// work to the bytecode handlers from that offset, which do exactly what the single
// instructions do; the loop takes the steps up again at the next step's offset.
//
// A translation holds a reference to its function for as long as it lives, so no other
// function can come to the same address while it is cached; the interpreter keeps its
// translations until the outermost run ends. Functions cannot change their code or their
// literals once compiled (no script reaches the cells of a BYTECODE vector), so a
// translation stays true for its whole life. One thread, the interpreter's.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/VMHeapBlocks.h"

class VMTranslation;

struct VMTranslatedStep {
  // Before the interpreter resolves the translation: the kind (StepKind). After: the
  // handler's distance from the dispatch loop's base label.
  int32_t m_iHandler;
  // Bytecode offset of the first instruction the step covers.
  uint16_t m_wOffset;
  uint8_t m_bA;  // the left slot (temporary, argument or member number), a count
  uint8_t m_bB;  // the right slot; for a counter 1 when the postfix DEC follows
  uint8_t m_bOp;    // the operator's opcode
  uint8_t m_bTail;  // what follows the operator (Tail)
  uint16_t m_wTarget;  // the branch target's step, or the tail's store slot
  int32_t m_iImmediate;  // an INTEGER literal's value, a literal index or a site number
};
static_assert(sizeof(VMTranslatedStep) == 16, "a step is 16 bytes");

// A call site's last callee and its translation.
struct VMCallSite {
  const VMVectorBlock* m_poFunction = nullptr;
  VMTranslation* m_poTranslation = nullptr;
};

// A send site's last look-up (and its method's translation): valid while the interpreter's send cache has not been
// cleared since (epoch), for the same class and the same selector block with the same
// text.
struct VMSendSite : VMCallSite {
  uint64_t m_uEpoch = 0;
  const VMClassBlock* m_poClass = nullptr;
  const VMStringBlock* m_poSelector = nullptr;
  VMVarBlock* m_poMethod = nullptr;
  std::string m_sSelector;
};

class VMTranslation {
 public:
  enum StepKind : uint8_t {
    kFallback = 0,  // the bytecode handlers run the covered instructions
    kPush,
    kLoadTemp,
    kLoadArg,
    kLoadMember,
    // load, PUSH, right operand, operator: left kind x right kind
    kBinTempLit,
    kBinTempTemp,
    kBinTempArg,
    kBinArgLit,
    kBinArgTemp,
    kBinArgArg,
    kBinMemberLit,
    kBinMemberTemp,
    kBinMemberArg,
    kOpStack,  // an operator on the two top cells
    kCounter,  // TREF k, INC, TSET k (and DEC)
    kLit,
    kRef,
    kBranch,
    kCall,
    kSend,
    kReturn,
    kKindCount
  };
  enum Tail : uint8_t { kTailNone = 0, kTailPush, kTailReturn, kTailTset, kTailMset, kTailBrf, kTailBrt, kTailBr, kTailCount };

  // The translation of a function, or null when its code cannot be translated (no code,
  // or longer than 16-bit offsets reach). The translation takes a reference to it.
  static VMTranslation* Build(VMVectorBlock* function);
  ~VMTranslation();
  VMTranslation(const VMTranslation&) = delete;
  VMTranslation& operator=(const VMTranslation&) = delete;

  const VMVectorBlock* GetFunction() const { return m_poFunction; }
  uint8_t* GetCode() const { return m_pbCode; }
  int32_t GetCodeSize() const { return m_iCodeSize; }
  VMTranslatedStep* Steps() { return m_vSteps.data(); }
  size_t StepCount() const { return m_vSteps.size(); }
  VMCallSite* CallSites() { return m_vCalls.data(); }
  VMSendSite* SendSites() { return m_vSends.data(); }
  // The step that starts at offset, or null; next is then the first step after it (the
  // last step is an end marker at the code's size).
  VMTranslatedStep* FindStep(int32_t offset, VMTranslatedStep** next);
  // The bytecode offset where a step's tail instruction (store, branch, RETURN, PUSH)
  // starts: it is the step's last instruction, and the next step starts after it.
  static int32_t TailOffset(const VMTranslatedStep* step) {
    static constexpr uint8_t kLength[kTailCount] = {0, 1, 1, 2, 2, 3, 3, 3};
    return step[1].m_wOffset - kLength[step->m_bTail];
  }
  // Memory the translation takes (steps, sites and the object itself).
  size_t Bytes() const;

  bool m_bResolved = false;

 private:
  VMTranslation() = default;

  VMVectorBlock* m_poFunction = nullptr;
  uint8_t* m_pbCode = nullptr;
  int32_t m_iCodeSize = 0;
  std::vector<VMTranslatedStep> m_vSteps;
  std::vector<VMCallSite> m_vCalls;
  std::vector<VMSendSite> m_vSends;
};
