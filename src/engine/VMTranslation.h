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

// A send site's last look-up: the slot of the interpreter's send cache that held the
// method for the class and the selector block; the site is good while that slot still
// holds them (with the same text), and the method's function is the callee. The method
// entry is the one the slot held when the cache was last seen in state m_uCacheState.
struct VMSendSite : VMCallSite {
  const VMClassBlock* m_poClass = nullptr;
  const VMStringBlock* m_poSelector = nullptr;
  VMVarBlock* m_poMethod = nullptr;
  uint32_t m_uSlot = 0;
  uint64_t m_uCacheState = 0;
  // The selector's text as the entry keeps it, for a check in two loads: the bytes to
  // compare (the kept text and the end mark after it; 0 when more than 8 or none) at the
  // block's capacity then, and the values of the two 4-byte loads that cover them (for
  // fewer than 4 bytes: the first, middle and last byte).
  int32_t m_iTextCapacity = 0;
  uint32_t m_uTextWidth = 0;
  uint32_t m_uTextFirst = 0;
  uint32_t m_uTextLast = 0;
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
    // TREF a, PUSH, TREF b, PUSH, an operand, an arithmetic operator, ADD: a + (b op x)
    kSumTempLit,
    kSumTempTemp,
    kCounter,  // TREF k, INC or DEC, TSET k (and the other one); m_iImmediate +1 or -1
    kLit,
    kRef,
    kBranch,
    kCall,
    kSend,
    kReturn,
    // A loop's last step and its test in one: the counter step (`k++`, `k--`, or `k = k + c`
    // stored back) with the BR to the test, and the test `k op x` with its BRF/BRT, x an
    // INTEGER literal or a temporary. m_bA the counter, m_iImmediate what it adds,
    // m_wTarget the test's step (its operand and branch), m_bB the kLoop flags.
    kLoopLit,
    kLoopTemp,
    // Element access: VREF and VSET alone, and `TREF c, PUSH, TREF k, VREF` (the
    // collection and the key in temporaries m_bA and m_bB) as one read.
    kElementRead,
    kElementWrite,
    kElementReadTemp,
    // Added for the loops: a BR whose target is a loop step. It does the due check of the
    // way back itself and enters the loop step past its own.
    kBranchLoop,
    // `TREF c, PUSH, TREF k, PUSH`, a value, VSET: the value `TREF v` (m_wTarget v,
    // m_bOp 0), an INTEGER literal (m_wTarget kNoSlot, m_iImmediate its value) or
    // `TREF v, PUSH, literal, operator` (m_bOp the operator).
    kElementWriteTemp,
    // `TREF a, PUSH`, the read above, ADD or SUB (m_bOp), and the operator's tail:
    // a + c[k]; a's slot in m_iImmediate.
    kElementReadOp,
    // Calls with their argument (the call path's own kinds): REF f, PUSH, a temporary
    // (m_bA, kCallTempLit) or an argument (kCallArgLit), PUSH, an INTEGER literal
    // (m_iImmediate), an operator (m_bOp) and CALL 1; m_wTarget the REF's literal, m_bB
    // the call site.
    kCallTempLit,
    kCallArgLit,
    // AREF m_bA and RETURN (`return n`, `return this`), its tail kTailReturn.
    kReturnArg,
    // A send with its receiver, selector and one argument as one step:
    // `TREF r, PUSH, LIT s, PUSH`, a temporary (kSendTempLit) or an argument
    // (kSendArgLit) x, `PUSH, LIT k`, an operator and SEND 2, for `o->m(x op k)`. m_bA the
    // receiver's temporary r, m_bB x's slot, m_bOp the operator, m_iImmediate the INTEGER
    // literal k; m_wTarget the send site (high byte) and the selector's literal (low
    // byte), a type-locked text. kSendTemp: `TREF r, PUSH, LIT s, SEND 1` (`o->m()`).
    kSendTempLit,
    kSendArgLit,
    kSendTemp,
    // `LIT s, PUSH, TREF b, ADD` for a short text literal s and an INTEGER b
    // (`"k" + i`): the text made at once, without the literal's copy. m_iImmediate the
    // literal, m_bA its length, m_bB the temporary b; the tail is PUSH or MatchTail's.
    kConcatLitTemp,
    // AREF m_bA and RETURN in a method (its name "Class::method"), its tail
    // kTailReturn: `return this` when m_bA is the frame's last argument, the receiver.
    // kReturnMember: MREF m_bA and RETURN (`return n` in a method), its tail kTailReturn.
    kReturnThis,
    kReturnMember,
    // kSendLoopBack: the kBranchLoop after a send step that is a for loop's whole body, the
    // loop step (`k++` or `k = k + c`) with a `<` test that branches back to the send when
    // true; m_bA 1 when the test's bound is a temporary (kLoopTemp), else 0.
    kSendLoopBack,
    kKindCount
  };
  // kTailTsetBr: TSET (its slot in m_bB) and the loop's BR, after a fused step with a
  // literal on the right.
  enum Tail : uint8_t {
    kTailNone = 0,
    kTailPush,
    kTailReturn,
    kTailTset,
    kTailMset,
    kTailBrf,
    kTailBrt,
    kTailBr,
    kTailTsetBr,
    // TSET into the step's own left temporary, which the step has checked (`s = s + x`);
    // kTailTsetLeftLoop when the next step is a kBranchLoop (a for loop's body end),
    // kTailTsetLeftStep when it is a loop step (a while loop's). Resolved, a
    // kTailTsetLeftStep step's m_wTarget names the loop step's handler (its store slot
    // is m_bA).
    kTailTsetLeft,
    kTailTsetLeftLoop,
    kTailTsetLeftStep,
    // MSET into the member a kBinMember* step took as its left operand (`n = n + k` in a
    // method): the step has checked the receiver and the member, so the store writes only
    // the words a plain INTEGER's result changes.
    kTailMsetLeft,
    kTailCount
  };

  // The translation of a function, or null when its code cannot be translated (no code,
  // or longer than 16-bit offsets reach). The translation takes a reference to it. It is
  // one block: this header, the steps, the call sites and the send sites.
  static VMTranslation* Build(VMVectorBlock* function);
  // Frees the translation and drops its reference to the function.
  static void Free(VMTranslation* translation);
  VMTranslation(const VMTranslation&) = delete;
  VMTranslation& operator=(const VMTranslation&) = delete;

  const VMVectorBlock* GetFunction() const { return m_poFunction; }
  uint8_t* GetCode() const { return m_pbCode; }
  VMValueCell* Literals() const { return m_poLiterals; }
  int32_t GetCodeSize() const { return m_iCodeSize; }
  VMTranslatedStep* Steps() { return reinterpret_cast<VMTranslatedStep*>(this + 1); }
  size_t StepCount() const { return m_uSteps; }
  // The call and send sites after the steps (kept as pointers: a call or send finds its
  // site with one load).
  VMCallSite* CallSites() { return m_poCallSites; }
  VMSendSite* SendSites() { return m_poSendSites; }
  // The step that starts at offset, or null; next is then the first step after it (the
  // last step is an end marker at the code's size).
  VMTranslatedStep* FindStep(int32_t offset, VMTranslatedStep** next);
  // The bytecode offset where a step's tail instruction (store, branch, RETURN, PUSH)
  // starts: it is the step's last instruction, and the next step starts after it.
  static int32_t TailOffset(const VMTranslatedStep* step) {
    static constexpr uint8_t kLength[kTailCount] = {0, 1, 1, 2, 2, 3, 3, 3, 5, 2, 2, 2, 2};
    return step[1].m_wOffset - kLength[step->m_bTail];
  }
  // The flags of a loop step: the counter is stored as a whole cell (`k = k + c`, not
  // `k++`); the test branches when true (BRT, not BRF).
  static constexpr uint8_t kLoopStore = 1, kLoopOnTrue = 2;
  // The value of an element write step that is a literal.
  static constexpr uint16_t kNoSlot = 0xFFFF;

  // Memory the translation takes.
  size_t Bytes() const { return m_szBytes; }

  bool m_bResolved = false;
  // Where a translated call enters: the first step it runs (past the accumulator's PUSH
  // when that is the first step: the call lays the frame and runs it at once) and how many
  // cells below the frame the stack pointer then stands (1 or 0).
  VMTranslatedStep* m_poEntryStep = nullptr;
  intptr_t m_iEntryCells = 0;
  // The code keeps its stack pointer below its frame on every path (a walk of its
  // instructions proves it when built): nothing it runs writes the cells of its frame or
  // of a frame above it.
  bool m_bKeepsFrame = false;

 private:
  VMTranslation() = default;
  ~VMTranslation() = default;

  VMVectorBlock* m_poFunction = nullptr;
  uint8_t* m_pbCode = nullptr;
  VMValueCell* m_poLiterals = nullptr;
  int32_t m_iCodeSize = 0;
  uint32_t m_uSteps = 0;
  uint32_t m_uCalls = 0;
  uint32_t m_uSends = 0;
  VMCallSite* m_poCallSites = nullptr;
  VMSendSite* m_poSendSites = nullptr;
  size_t m_szBytes = 0;
};
