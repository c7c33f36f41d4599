#pragma once
// VMCompiler: the one-pass Tarvel compiler. It reads declarations by recursive descent
// and writes bytecode (TarvelBytecode.h) and symbols straight into the virtual machine;
// there is no syntax tree and no stored compiled form.
//
// ===================================================================================
// What the interpreter gets
// ===================================================================================
// Symbols (in the machine's dictionaries; kinds are VMVarBlock::m_iKind):
//  - global dictionary: kind 5 global functions and #define macros (value BYTECODE),
//    kind 3 global variables (made NIL on first use of a name), kind 0 #const names
//    (an INTEGER, DOUBLE or STRING value with m_bConstant = 1);
//  - class dictionary: kind 1, one entry per class, value CLASS. A class's block has its
//    name, its base cell (CLASS or NIL), m_iMemberCount (instance members, the bases'
//    included) and two dictionaries:
//      members: kind 2 instance variables (value INTEGER member index, the MREF/MSET
//               operand; a base's members keep their indexes), kind 3 static variables;
//      methods: kind 4/5 methods declared in the class body under their bare name, and
//               kind 4 methods defined under their full name "Class::method" (value
//               BYTECODE). A static method (declared "static f();", defined "C::f()")
//               has no "this" and its BYTECODE is also the value of the bare kind-5 entry,
//               which is what a call C::f() loads (REF) and CALLs.
//    SEND looks up "Class::selector" (or a selector that already holds "::") in the
//    receiver's class's methods dictionary and then up the base chain.
//
// A function is a BYTECODE cell on a vector block (VMVectorBlock):
//   cell 0  STRING, external form, capacity = the code's length exactly: the code bytes;
//   cell 1  the class cell: CLASS for member functions, the machine's NIL class cell
//           otherwise;
//   cell 2  STRING: the function's name ("Class::method" for member functions);
//   cell 3+ the literals, one per use in order of creation, never shared: INTEGER,
//           DOUBLE, STRING (texts and selectors), CLASS (new) and VAR (a symbol entry,
//           the operand cell of REF/SET).
// TarvelBytecode::GetFunctionFileId (vector) gives the file id of the function's source
// (-1 when the stream had no name).
//
// Code: 0x34 with the function's 4-byte number (not in macros); TSPACE n when the
// function has n > 0 locals; PUSH (the frame's first temporary: the accumulator); the
// body; RETURN. Branch targets are 16-bit offsets from the start of the code; no
// function's code passes 65,536 bytes. With show-lines on, FILE (4-byte file id) is
// always directly followed by LINE (4-byte line) at every new source line of a body.
// Argument numbers: k is the k-th argument counted from the last one pushed (the
// receiver "this" has the highest); temporary k is TREF/TSET k. Every CALL count is at
// most 255, every SEND count (arguments plus the receiver) at most 255, TSPACE at most
// 255, member indexes at most 255.
//
// Debugger: with a hook attached (VMInterpreterState::m_poDebuggerHook) the compiler
// records each function's names (VMDebuggerHook.h). At 0x34 the interpreter pushes
// (GetFunctionFileId (current function), number) onto the hook's call stack; RETURN pops
// it. Macros have no 0x34: their RETURN must not pop the caller's entry (pop only when the
// returning function's code begins with 0x34).
//
// Functions of one source stream are numbered from 1; each #import compiles its file
// with a compiler of its own (its own file id, numbers again from 1, show-lines off).
//
// Ownership: the compiler holds cells (its literals, the current class) only while it
// compiles a declaration; when CompileStream returns or throws it holds none. It pushes
// the cells it works on onto the machine's value stack and pops them before the
// declaration ends (also when an error ends it).
// ===================================================================================
//
// Several compilers may run at once on different threads, each with its own machine; the
// only state they share is the engine-wide file table (VMFileTable, guarded) and the
// output routing (guarded).
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/VMScannerParser.h"
#include "engine/VMValueCell.h"
#include "engine/VMVirtualMachine.h"

class VMInterpreterState;
class VMDebuggerHook;
struct VMVarBlock;

class VMCompiler : public VMScannerParser, public VMCompilerServices {
 public:
  static constexpr const char* kSourceUnit = "Utilities/InterpreterCore/VMCoreCompiler";
  // The code buffer size the engine core gives the compiler.
  static constexpr int32_t kCodeBufferSize = 524688;
  static constexpr int kMaxLoops = 10;
  // Nested expressions and statements; deeper input is a parse error, never a stack
  // overflow.
  static constexpr int kMaxNesting = 128;
  static constexpr int kMaxImportDepth = 16;

  // An empty compiler: show-lines off, no code buffer, function count 0, no literals,
  // current class NIL.
  explicit VMCompiler(int decodeFlag = 0);
  VMCompiler(const VMCompiler&) = delete;
  VMCompiler& operator=(const VMCompiler&) = delete;
  ~VMCompiler() override;

  // Cross-links (set by the engine core): the machine whose symbols and heap the compiler
  // fills, and the interpreter whose trace flag and debugger hook it uses (may be null).
  void SetMachine(VMVirtualMachine* machine) { m_poMachine = machine; }
  VMVirtualMachine* GetMachineLink() const { return m_poMachine; }
  void SetInterpreter(VMInterpreterState* interpreter) { m_poInterpreter = interpreter; }
  VMInterpreterState* GetInterpreter() const { return m_poInterpreter; }

  // A zero-filled code buffer of size bytes; clears the literal list and the current
  // class. 1 on success, 0 when the buffer cannot be allocated (or size is negative).
  int InitCodeBuffer(int size) override;
  // Clears every cell the compiler keeps: the machine's heap is about to go.
  void ReleaseCompilerRoots() override;

  // Compiles every declaration of the stream (opened for reading). With a source file
  // name set, the file is registered in the engine-wide file table first and gets the new
  // id. Returns 1 at end of input; an error throws a VMException pointer (after the
  // parse-error report) that the caller deletes.
  int CompileStream(FILE* stream);
  // Compiles text held in memory through a temporary file ("JQV" prefix) whose path is
  // registered in the file table and names the errors; the file is removed afterwards.
  // 0 when the temporary file cannot be made; otherwise as CompileStream.
  int CompileText(const char* text);

  int GetDecodeFlag() const { return m_iDecodeFlag; }
  void SetDecodeFlag(int on) { m_iDecodeFlag = on; }
  int32_t GetCodeBufferSize() const { return m_iCodeBufferSize; }
  // Functions numbered by the stream compiled last.
  int32_t GetFunctionCount() const { return m_iFunctionCount; }

 private:
  // Where an expression's value is, and how to load and store it.
  struct LValue {
    enum Kind { kNone, kParameter, kLocal, kGlobal, kMember, kElement };
    Kind m_eKind = kNone;
    int32_t m_iOperand = 0;  // list number, member index or literal index
    bool IsPlace() const { return m_eKind != kNone; }
  };
  // One open loop: its break chain and where "continue" goes (a known offset, or a chain
  // patched later when the target comes after the body).
  struct Loop {
    int32_t m_iBreakChain = 0;
    int32_t m_iContinueTarget = -1;
    int32_t m_iContinueChain = 0;
  };
  class StackHold;
  class NestingGuard;

  // Declarations.
  void CompileDeclarations();
  void CompileClass();
  void CompileFunctionOrMember(const std::string& name);
  void CompileFunction(const std::string& name);
  void CompileMemberFunction(const VMValueCell& classCell);
  VMValueCell BeginFunctionBody(const std::string& name, const VMValueCell& classCell, bool macro, bool withThis);
  void CompileDefine();
  void CompileConst();
  void CompilePragma();
  void CompileImport();
  int ParseNameList(std::vector<std::string>& list, const char* terminators);
  VMValueCell FindClass(const std::string& name);
  void CheckTopType();
  void RecordDebuggerNames(const std::string& name);

  // Statements.
  void CompileStatement();
  void CompileBlock(int closer);
  void CompileIf();
  void CompileWhile();
  void CompileDo();
  void CompileFor();
  Loop& PushLoop(int32_t breakChain, int32_t continueTarget);
  void PopLoop();

  // Expressions, lowest precedence first.
  void CompileExpression();
  LValue CompileComma();
  LValue CompileAssignment();
  LValue CompileConditional();
  LValue CompileLogical(bool orLevel);
  LValue CompileBinary(int level);
  LValue CompileUnary();
  LValue CompilePostfix();
  LValue CompilePrimary();
  void CompileNew();
  int CompileArguments(int limit);
  LValue CompileName(const std::string& name);
  LValue CompileClassMember(const std::string& className);
  LValue CompileCastCall(const std::string& className);
  // Member reference of name in the class or its bases: false when it is no member.
  bool CompileMemberReference(const VMValueCell& classCell, const std::string& name, LValue& result);
  VMVarBlock* FindMember(const VMValueCell& classCell, const std::string& name);
  void CompileSend(const std::string& selector);

  // The lvalue descriptor's requests.
  void Load(LValue& lv);
  void Store(const LValue& lv);
  void PrepareStore(const LValue& lv);
  void DuplicatePlace(const LValue& lv);
  void RequireLValue(const LValue& lv);

  // Code and literals.
  void EmitOp(int opcode);
  void EmitOp1(int opcode, int32_t operand);
  void EmitOp4(int opcode, int32_t operand);
  int32_t EmitBranch(int opcode, int32_t previous);
  void EmitBranchTo(int opcode, int32_t target);
  void PatchBranchChain(int32_t head, int32_t target);
  int32_t AddLiteral(VMValueCell&& cell);
  int32_t IntegerLiteral(int32_t value);
  int32_t DoubleLiteral(double value);
  int32_t StringLiteral(const char* text);
  int32_t ClassLiteral(const VMValueCell& classCell);
  int32_t VarLiteral(VMVarBlock* entry);

  void ExpectToken(int token);
  std::string ExpectIdentifier();
  [[noreturn]] void RaiseNoMemory();
  void ResetState();

  VMInterpreterState* m_poInterpreter = nullptr;
  VMVirtualMachine* m_poMachine = nullptr;
  int m_iDecodeFlag = 0;
  int32_t m_iFunctionCount = 0;
  // Newest last; a name's number is its distance from the end.
  std::vector<std::string> m_vParameters;
  std::vector<std::string> m_vLocals;
  std::vector<VMValueCell> m_vLiterals;
  VMValueCell m_oCurrentClass;
  bool m_bStaticMethod = false;
  std::array<Loop, kMaxLoops> m_aLoops{};
  int m_iLoopTop = 0;
  int m_iNesting = 0;
  int m_iImportDepth = 0;
};
