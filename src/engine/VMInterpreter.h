#pragma once
// VMInterpreter: runs the bytecode of compiled Tarvel functions on a machine.
//
// A run (CallFunctionByName, ExecuteBytecode) empties the value stack, lays a base frame
// for the entry function and dispatches instructions until that function returns; the
// result is then the top cell (GetResult). Calls build frames on the value stack (see
// below), method sends look the selector up along the receiver's class chain, and the
// operators and element access store their results through the machine's value setters.
//
// Frame of a BYTECODE function called with n arguments, from the frame pointer fp up:
//   fp[0] INTEGER return offset, fp[1] INTEGER the caller's frame as its distance from
//   the stack top, fp[2] INTEGER n, fp[3] .. fp[2+n] the arguments (fp[3] the last one
//   pushed, argument number 0; for a method fp[2+n] is the receiver), fp[3+n] the called
//   function's cell; its temporaries lie below fp (temporary k is fp[-(k+1)]).
//
// Ownership: the cells from the stack pointer to the stack top are the live stack; every
// cell the interpreter pops is cleared, so the free cells below the stack pointer hold no
// reference.
//
// Speed: a function runs in a translated form (VMTranslation) made at its first call in a
// run: steps with decoded operands and resolved branches, frequent sequences fused into
// one step, integer paths guarded by type, call and send sites with the callee they saw
// last. A step that meets anything but its common case hands the covered instructions to
// the bytecode handlers below and the steps go on after them; at every point where
// anything outside the loop can look (a built-in, the slow send, an error, a collection,
// a nested run) the stack, the cells and the register record (pc a bytecode address) are
// what the single instructions leave. Runs with a debugger hook, and traced instructions,
// use the bytecode handlers alone. Translations live until the outermost run ends.
//
// The bytecode handlers themselves run a few frequent sequences as one step when their cells are
// plain integers (a load, PUSH, a LIT, a temporary or an argument and an operator with
// the branch or store after it; `k++` and `++k` on a temporary; a call's function
// number and accumulator; the PUSH or ADD after a return), leaving the stack, the cells and the
// program counter exactly as the single instructions would. Loop back-edges and calls
// of an outermost run are the safe points where the machine's cycle collector may run.
// With the trace on every instruction runs alone. Method look-ups are cached per run by
// (class, selector) beside the specified walk of the class chain.
//
// Run-time errors (a call of a non-procedure, a bad argument type, a subscript out of
// bounds, a missing method, too few arguments) are printed through the error output and
// the run goes on; errors after which going on would read or write outside the stack, a
// frame or an object end the run with their message: stack overflow, a bad opcode, a
// branch outside the function, member access on a receiver that is no object or past its
// members, and a frame or operand that does not fit the stack. HasRunError tells the host
// whether the last run printed any of them. Exceptions (VMException pointers) that
// built-ins and the setters throw leave the run; the engine core catches them.
//
// A built-in may run a script function while a run goes on (CallFunctionByName from
// inside): that run uses the free cells below the running one's, and afterwards the
// registers of the run around it are back; its result is then GetResult until the
// outermost run ends.
//
// Debugging: with a debugger hook attached, every FILE marker reports its line to the
// hook, waits on the hook's continue event and ends the run when the hook's stop flag is
// set; after such a stop this interpreter runs no further instruction (a new run needs a
// new engine). The function-number instruction and RETURN keep the hook's call stack.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/VMHeapBlocks.h"
#include "engine/VMInterpreterState.h"
#include "engine/VMScreenInfo.h"
#include "engine/VMValueCell.h"
#include "engine/VMVirtualChip.h"

class VMVirtualOpSys;
class VMCompiler;
class VMTranslation;
struct VMTranslatedStep;

class VMInterpreter : public VMScreenInfo, public VMInterpreterState {
 public:
  static constexpr const char* kSourceUnit = "Utilities/InterpreterCore/VMCoreInterpreter";

  VMInterpreter();
  VMInterpreter(const VMInterpreter&) = delete;
  VMInterpreter& operator=(const VMInterpreter&) = delete;
  ~VMInterpreter() override;

  // Cross-links set by the engine core. The machine's register record (its virtual chip)
  // is the one the interpreter runs on.
  void SetMachine(VMVirtualOpSys* machine) { m_poMachine = machine; }
  VMVirtualOpSys* GetMachine() const { return m_poMachine; }
  void SetCompiler(VMCompiler* compiler) { m_poCompiler = compiler; }
  VMCompiler* GetCompiler() const { return m_poCompiler; }
  void SetCore(void* core) { m_pvCore = core; }
  void* GetCore() const { return m_pvCore; }
  void SetContext(void* context) { m_pvContext = context; }
  void* GetContext() const { return m_pvContext; }
  void SetTextListener(void* listener) { m_pvTextListener = listener; }
  void* GetTextListener() const { return m_pvTextListener; }

  // Runs the global function or built-in of that name: 1 after running it, 0 when the
  // global dictionary has no such BYTECODE or CODE value.
  int CallFunctionByName(const char* name);
  // The dispatch loop over a function (a BYTECODE vector); returns 0.
  int ExecuteBytecode(VMVectorBlock* function);

  // The top cell after a run (the entry function's result), or null.
  const VMValueCell* GetResult() const;
  // Whether the last run printed a run-time error.
  bool HasRunError() const { return m_bRunError; }
  // 1 until a debugger stop; afterwards nothing runs any more.
  int32_t GetRunFlag() const { return m_iRunFlag; }

  // The decoder (the trace and function listings): see TarvelBytecode.
  int DecodeInstruction(const VMValueCell& function, int32_t offset);
  void DecodeFunction(const VMValueCell& function);

  // Stack helpers of the interpreter's interface. CheckType reports a bad argument type
  // when s(offset) has a type code from 0 to 49 other than type (false then); CheckStack
  // reports "Stack overflow" when fewer than n cells are free (false then). PushTyped
  // pushes a cell whose payload is the pointer for CLASS, INTEGER, BYTECODE, VAR and
  // IO_STREAM (NIL for type 0); PushInteger one holding value when type is INTEGER.
  bool CheckType(int offset, int32_t type);
  bool CheckStack(int n);
  bool PushTyped(void* pointer, int32_t type);
  bool PushInteger(int32_t value, int32_t type);

  // The method send of SEND n on the current stack (s(n) the receiver, s(n-1) the
  // selector). Returns false when it called nothing (the run goes on at the next
  // instruction); true when a built-in ran or, for a BYTECODE method, when the frame of
  // the method is laid and the registers point at its first instruction.
  bool SendMessageToObject(int n);

  bool StoreReplacesOnlyAlias(const VMValueCell& holder) const override;

  // Whether functions run in their translated form (on by default; off, every run uses the
  // bytecode handlers alone, as with a debugger hook).
  void SetTranslation(bool on) { m_bTranslate = on; }
  bool GetTranslation() const { return m_bTranslate; }
  // What translating has cost since the interpreter was made: functions translated, their
  // bytecode and the memory of their translations, in bytes.
  struct TranslationFigures {
    size_t m_szFunctions = 0;
    size_t m_szCodeBytes = 0;
    size_t m_szTranslatedBytes = 0;
  };
  const TranslationFigures& GetTranslationFigures() const { return m_oTranslationFigures; }

  // The operators on value cells (used by the dispatch loop; exposed for the element
  // built-ins). Binary ones store the result into left; the caller pops the right cell.
  void UnaryOperator(uint8_t opcode, VMValueCell& cell);
  void BinaryOperator(uint8_t opcode, VMValueCell& left, const VMValueCell& right);
  void Comparison(uint8_t opcode, VMValueCell& left, const VMValueCell& right);
  // VREF and VSET on the current stack: the number of cells to pop afterwards.
  int ElementRead();
  int ElementWrite();

 private:
  struct SendCacheEntry {
    const VMClassBlock* m_poClass = nullptr;
    const VMStringBlock* m_poSelector = nullptr;
    VMVarBlock* m_poMethod = nullptr;
    std::string m_sSelector;
  };
  static constexpr int kSendCacheSize = 256;

  friend class VMInterpreterRun;
  friend class VMInterpreterTopRun;
  friend class VMInterpreterNestedRun;

  // The dispatch loop of one run (nested: inside a run already going on).
  int Dispatch(VMVectorBlock* function, bool nested);
  void CallEntryBuiltin(const VMValueCell& function, bool nested);
  // The trace of one instruction (DecodeInstruction on the function's cell).
  void TraceInstruction(VMVectorBlock* function, int32_t offset);

  VMVirtualChip* Chip() const;
  // A run-time error that leaves the run going on.
  void RunError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void ReportBadType(int offset, int32_t expected);
  // The method entry for the selector along the class chain of cls (null when none),
  // reporting "Bad method" for every non-callable entry on the way.
  VMVarBlock* FindMethod(const VMClassBlock* cls, const char* selector, bool* reported);
  VMVarBlock* LookupMethod(const VMClassBlock* cls, const VMStringBlock* selectorBlock, const char* selector);
  // The cache's slot for a class and a selector string.
  static size_t SendCacheSlot(const VMClassBlock* cls, const VMStringBlock* selector) {
    uintptr_t key = (reinterpret_cast<uintptr_t>(cls) >> 4) * 31u ^ (reinterpret_cast<uintptr_t>(selector) >> 4);
    return (key ^ (key >> 9)) & (kSendCacheSize - 1);
  }
  // The method the cache holds for the class and the selector (its text compared too), or
  // null.
  VMVarBlock* CachedMethod(const VMClassBlock* cls, const VMStringBlock* selector) const {
    const SendCacheEntry& entry = m_aSendCache[SendCacheSlot(cls, selector)];
    if (entry.m_poClass != cls || entry.m_poSelector != selector || !entry.m_poMethod) return nullptr;
    if (!SameSelector(entry.m_sSelector, selector)) return nullptr;
    return entry.m_poMethod;
  }
  // Whether the selector block holds the kept text (cut at 255 characters, as the look-up
  // cut it): selectors are short, so a plain loop beats a call.
  static bool SameSelector(const std::string& kept, const VMStringBlock* selector) {
    const char* text = selector->m_pszText;
    if (!text) return false;
    size_t n = kept.size();
    int32_t limit = selector->m_iCapacity < 255 ? selector->m_iCapacity : 255;
    if (static_cast<int32_t>(n) > limit) return false;
    const char* data = kept.data();
    for (size_t i = 0; i < n; ++i)
      if (text[i] != data[i]) return false;
    return !(static_cast<int32_t>(n) < limit && text[n] != 0);
  }
  void ClearSendCache();
  // The translation of a function (made at the first request of a run), or null when it
  // has none.
  VMTranslation* TranslationFor(VMVectorBlock* function);
  // Drops every translation (and the references they hold to their functions).
  void ClearTranslations();
  // Releases what earlier runs left on the stack before an outermost run empties it.
  void ReleaseStackForRun(VMVirtualChip* chip);
  // Where a translated call returns to, one per stack cell (the callee frame's fp): the
  // caller's translation, step (whose offset is the return offset) and frame, and the
  // payloads of the other two frame cells as the call laid them (the caller's frame
  // distance, the argument count). A frame whose
  // cells still hold exactly these returns without RETURN's frame checks: the call
  // checked the frame's shape when it laid it. Every other way of laying a frame (a run's
  // base frame too) clears the point of its cell (no translation), so a point with a
  // translation always belongs to the frame at its cell. As large as a cell, so that the point of a frame is
  // at a fixed distance from its frame pointer.
  struct ReturnPoint {
    VMTranslation* m_poTranslation;
    VMTranslatedStep* m_poStep;
    VMValueCell* m_poCallerFrame;
    uint32_t m_uSavedFrame;
    uint32_t m_uArgs;
  };
  ReturnPoint* ReturnPoints(size_t cells);
  // Pops n cells (a call that made no call leaves its function cell as the value).
  void PopCells(int n);
  // Lays the frame of a BYTECODE call of fnCell (s(n)) with n arguments.
  bool EnterBytecode(VMValueCell* fnCell, int n);
  // Calls a built-in on s(n) .. s0 and clears the cells it popped.
  void CallBuiltin(VMBuiltinFunction function, int n);
  void AppendConcatenation(VMValueCell& left, const VMValueCell& right);
  // `literal + value` for a text literal in its inline form (capacity its length + 1) of
  // length characters and an INTEGER: the block that LIT's fresh copy and the append
  // would leave, made at once and not yet referenced; null when the heap has no room
  // without growing (the single instructions then do it, and fail where they fail).
  VMStringBlock* ConcatenateLiteral(const VMStringBlock& literal, int32_t length, int32_t value);
  // The cell the instruction at the saved program counter stores the top cell into (TSET,
  // SET, ASET, MSET), or null.
  VMValueCell* NextStoreTarget() const;
  // Collects cycles of garbage when the machine says one is due (registers saved).
  void CollectAtSafePoint();
  void Shift(uint8_t opcode, VMValueCell& left, const VMValueCell& right);
  // The name of the symbol goes to the current-name buffer (unless it holds it already).
  void RecordName(const VMVarBlock* var) {
    if (var != m_poNamed) RecordNameSlow(var);
  }
  void RecordNameSlow(const VMVarBlock* var);
  // The debugger hook at FILE (the line operand follows), at the function-number
  // instruction, and at RETURN.
  void OnFileMarker(int32_t fileId, int32_t line);
  void OnFunctionEntry(const VMVectorBlock* function, int32_t number);
  void OnFunctionReturn();

  VMVirtualOpSys* m_poMachine = nullptr;
  VMCompiler* m_poCompiler = nullptr;
  void* m_pvCore = nullptr;
  void* m_pvContext = nullptr;
  void* m_pvTextListener = nullptr;
  int32_t m_iRunFlag = 1;
  bool m_bRunError = false;
  // The run ended early (a fatal run-time error or a debugger stop).
  bool m_bEndRun = false;
  // The symbol whose name the current-name buffer holds (while this run put it there).
  const VMVarBlock* m_poNamed = nullptr;
  SendCacheEntry m_aSendCache[kSendCacheSize];
  // Counts the changes of the send cache (an entry written, the cache cleared): a send
  // site that checked its entry in this state of the cache need not look at its class,
  // selector and method again.
  uint64_t m_uSendCacheState = 1;
  bool m_bTranslate = true;
  std::unordered_map<const VMVectorBlock*, VMTranslation*> m_mTranslations;
  ReturnPoint* m_poReturnPoints = nullptr;  // calloc'd, m_szReturnPoints of them
  size_t m_szReturnPoints = 0;
  TranslationFigures m_oTranslationFigures;
  // Runs going on (a built-in may call back into the script while one runs).
  int32_t m_iRunDepth = 0;
  // An exception left a run: cells below the saved stack pointer may still hold
  // references, so the next outermost run releases the whole stack.
  bool m_bStackUnswept = false;
  // Code that may write frame cells has run since the outermost run began (a
  // function whose translation does not prove it keeps its frame, or any code run without
  // the translated form): until then a frame a translated call laid still holds what the
  // call wrote, and its RETURN need not look.
  bool m_bFramesTouched = true;
  // The result of the last run that ran inside another one (cleared when the outermost
  // run ends).
  VMValueCell m_oNestedResult;
  bool m_bNestedResult = false;
};
