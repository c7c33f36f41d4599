/*
 * Translates source text into bytecode in one pass, emitting code while it reads tokens, without a
 * syntax tree. Declarations fill the machine's class and global dictionaries; each function body
 * is compiled by BeginFunctionBody into the shared code buffer and literal list, then packed into
 * a bytecode vector. Expression methods return an LValue: either a place not yet read, or kNone
 * when the value has already been computed. Load and Store turn places into instructions, which
 * lets an assignment be recognised after its left side was parsed. ResetState clears the shared
 * lists before and after each stream, also on errors.
 */
#include "engine/VMCompiler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "engine/TarvelBytecode.h"
#include "engine/VMDebuggerHook.h"
#include "engine/VMException.h"
#include "engine/VMFileTable.h"
#include "engine/VMHeapBlocks.h"
#include "engine/VMInterpreterState.h"
#include "engine/VMOutput.h"
#include "platform/FileIo.h"
#include "platform/Numbers.h"
#include "platform/Paths.h"

using Op = TarvelBytecode;

namespace {

// Longest symbol name a dictionary can find again (names are compared cut at 255).
constexpr size_t kMaxSymbolName = 255;

struct BinaryOperator {
  int token;
  int opcode;
};
// Levels 6 (bit or) to 13 (multiplicative), each left-associative.
constexpr int kFirstBinaryLevel = 6;
constexpr int kLastBinaryLevel = 13;
// The row index is level - 6, so '+' and '-' at level 12 are in row 6. A zero token ends each row,
// and the width of 5 just fits the four comparisons and their terminator.
const BinaryOperator kBinaryLevels[][5] = {
    {{'|', Op::OP_BOR}, {0, 0}},
    {{'^', Op::OP_XOR}, {0, 0}},
    {{'&', Op::OP_BAND}, {0, 0}},
    {{VMScannerParser::T_EQ, Op::OP_EQ}, {VMScannerParser::T_NE, Op::OP_NE}, {0, 0}},
    {{'<', Op::OP_LT}, {'>', Op::OP_GT}, {VMScannerParser::T_LE, Op::OP_LE}, {VMScannerParser::T_GE, Op::OP_GE}, {0, 0}},
    {{VMScannerParser::T_SHL, Op::OP_SHL}, {VMScannerParser::T_SHR, Op::OP_SHR}, {0, 0}},
    {{'+', Op::OP_ADD}, {'-', Op::OP_SUB}, {0, 0}},
    {{'*', Op::OP_MUL}, {'/', Op::OP_DIV}, {'%', Op::OP_REM}, {0, 0}},
};

// The result 0 tells CompileAssignment that the token is no compound assignment.
int AssignmentOpcode(int token) {
  switch (token) {
    case VMScannerParser::T_ADDEQ: return Op::OP_ADD;
    case VMScannerParser::T_SUBEQ: return Op::OP_SUB;
    case VMScannerParser::T_MULEQ: return Op::OP_MUL;
    case VMScannerParser::T_DIVEQ: return Op::OP_DIV;
    case VMScannerParser::T_ANDEQ: return Op::OP_BAND;
    case VMScannerParser::T_OREQ: return Op::OP_BOR;
    case VMScannerParser::T_XOREQ: return Op::OP_XOR;
    case VMScannerParser::T_SHLEQ: return Op::OP_SHL;
    case VMScannerParser::T_SHREQ: return Op::OP_SHR;
    default: return 0;
  }
}

std::string ClassName(const VMValueCell& classCell) {
  const char* name = classCell.v_type == DT_CLASS && classCell.v.pClass ? classCell.v.pClass->m_oName.GetStringText() : nullptr;
  return name ? name : "";
}

// Operands number names from the last one declared, so in the reversed list a name's position
// equals its operand.
std::vector<std::string> NewestFirst(const std::vector<std::string>& names) {
  return std::vector<std::string>(names.rbegin(), names.rend());
}

// Opens an imported file for reading: as written, then with '/' for '\\', then (for a
// relative path) beside the importing file. Directories are not files.
FILE* OpenImport(const std::string& written, const std::string& importer, std::string& opened) {
  // For "lib\a.x" imported by "src/main.x" the attempts are "lib\a.x", "lib/a.x" and
  // "src/lib/a.x", and the first regular match wins.
  std::vector<std::string> candidates = {written};
  std::string posix = hx::ToPosixSeparators(written);
  if (posix != written) candidates.push_back(posix);
  std::string directory = hx::DirectoryOf(importer);
  if (!hx::IsAbsolutePath(posix) && !directory.empty()) candidates.push_back(hx::JoinPath(directory, posix));
  for (const std::string& path : candidates) {
    if (path.empty()) continue;
    FILE* f = fopen(path.c_str(), "re");
    if (!f) continue;
    // Opening a directory for reading can succeed, so the type is checked on the open stream.
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode)) {
      fclose(f);
      continue;
    }
    opened = path;
    return f;
  }
  return nullptr;
}

}  // namespace

// Keeps a cell on the machine's value stack for the life of a declaration step; the
// stack is brought back to its depth when the step ends, also by an error.
class VMCompiler::StackHold {
 public:
  // The depth is taken before the push, so the destructor removes this cell together with anything
  // an interrupted step left above it.
  StackHold(VMVirtualMachine* machine, const VMValueCell& cell) : m_poMachine(machine), m_iDepth(machine->GetStackDepth()) {
    machine->PushCell(cell);
    m_psCell = machine->StackCell(0);
  }
  StackHold(const StackHold&) = delete;
  StackHold& operator=(const StackHold&) = delete;
  ~StackHold() {
    while (m_poMachine->GetStackDepth() > m_iDepth) m_poMachine->PopValue();
  }
  VMValueCell& Cell() { return *m_psCell; }

 private:
  VMVirtualMachine* m_poMachine;
  int m_iDepth;
  VMValueCell* m_psCell;
};

// Counts nested expressions and statements.
class VMCompiler::NestingGuard {
 public:
  // The limit is tested before counting: when the constructor throws, the destructor does not run,
  // and the count must not have been raised.
  explicit NestingGuard(VMCompiler* compiler) : m_poCompiler(compiler) {
    if (compiler->m_iNesting >= kMaxNesting) compiler->RaiseParseError("Nesting too deep");
    ++compiler->m_iNesting;
  }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;
  ~NestingGuard() { --m_poCompiler->m_iNesting; }

 private:
  VMCompiler* m_poCompiler;
};

VMCompiler::VMCompiler(int decodeFlag) : m_iDecodeFlag(decodeFlag) {}

VMCompiler::~VMCompiler() { ResetState(); }

int VMCompiler::InitCodeBuffer(int size) {
  m_vLiterals.clear();
  m_oCurrentClass.Clear();
  return AllocateCodeBuffer(size) ? 1 : 0;
}

void VMCompiler::ReleaseCompilerRoots() { ResetState(); }

// Besides emptying the lists, this drops the compiler's references to literals and to the current
// class, so they do not outlive the compile. The import depth, decode flag and source name are
// kept.
void VMCompiler::ResetState() {
  m_vParameters.clear();
  m_vLocals.clear();
  m_vLiterals.clear();
  m_oCurrentClass.Clear();
  m_bStaticMethod = false;
  m_iLoopTop = 0;
  m_iNesting = 0;
  EndCode();
}

void VMCompiler::RaiseNoMemory() {
  PrintError("Insufficient memory");
  throw new VMException(m_sSourceFile.c_str(), GetLineNumber() - 1, "Insufficient memory", VMException::KIND_FATAL);
}

// ---------------------------------------------------------------------------------------
// Streams

int VMCompiler::CompileStream(FILE* stream) {
  VMVirtualMachine* machine = m_poMachine;
  if (!machine || machine->GetGlobalDictionary().v_type != DT_DICTIONARY ||
      machine->GetClassDictionary().v_type != DT_DICTIONARY) {
    throw new VMException(kSourceUnit, 0, "Compiler without an initialised machine", VMException::KIND_FATAL);
  }
  SetFileId(m_sSourceFile.empty() ? -1 : VMFileTable::Register(m_sSourceFile.c_str()));
  Init(machine, stream);
  ResetState();
  // Function numbers restart at 1 for each stream; the debugger hook gets them together with the
  // file id, which tells equal numbers of different files apart.
  m_iFunctionCount = 0;
  try {
    CompileDeclarations();
  } catch (const std::bad_alloc&) {
    // State is dropped before the error is raised, so no half-built literal list stays behind in a
    // compiler that is used again.
    ResetState();
    RaiseNoMemory();
  } catch (...) {
    ResetState();
    throw;
  }
  ResetState();
  return 1;
}

// Compiles text by way of a temporary file, since the compile path reads a FILE stream. Returns 0
// when that file cannot be made, written or opened; errors in the text itself are thrown. Null
// text counts as empty.
int VMCompiler::CompileText(const char* text) {
  std::string path;
  int fd = hx::CreateTempFile("JQV", &path);
  if (fd < 0) return 0;
  bool written = hx::WriteAll(fd, text ? text : "", text ? strlen(text) : 0);
  // A failed close may mean that data was not written, so it counts as a failed write.
  if (close(fd) != 0) written = false;
  FILE* stream = written ? fopen(path.c_str(), "re") : nullptr;
  if (!stream) {
    unlink(path.c_str());
    return 0;
  }
  // The temporary path stands in as source name during the compile; the former name is put back on
  // both the normal and the throwing way out.
  std::string saved = m_sSourceFile;
  m_sSourceFile = path;
  try {
    CompileStream(stream);
  } catch (...) {
    fclose(stream);
    unlink(path.c_str());
    m_sSourceFile = saved;
    throw;
  }
  fclose(stream);
  unlink(path.c_str());
  m_sSourceFile = saved;
  return 1;
}

// ---------------------------------------------------------------------------------------
// Declarations

void VMCompiler::CompileDeclarations() {
  for (;;) {
    int t = NextToken();
    switch (t) {
      case T_EOF:
        return;
      case T_CLASS:
        CompileClass();
        break;
      case T_IMPORT:
        CompileImport();
        break;
      case T_DEFINE:
        CompileDefine();
        break;
      case T_CONST:
        CompileConst();
        break;
      case T_FUNCTION:
        // The keyword is optional: "function f(...)" and "f(...)" end up in the same method, which
        // also handles "C::f(...)".
        CompileFunctionOrMember(ExpectIdentifier());
        break;
      case T_IDENTIFIER:
        CompileFunctionOrMember(m_szToken);
        break;
      case T_PRAGMA:
        CompilePragma();
        break;
      default:
        RaiseParseError("Expecting a declaration");
    }
  }
}

// Raises an informational exception when the second cell from the top has a known type other than
// nil.
void VMCompiler::CheckTopType() {
  // The cell below the top; with fewer than two cells on the stack there is none to test.
  const VMValueCell* below = m_poMachine->StackCell(1);
  if (!below) return;
  if (below->v_type >= 0 && below->v_type < kValueTypeCount && below->v_type != DT_NIL)
    throw new VMException(kSourceUnit, 225, "Bad Parameter Type.", VMException::KIND_INFO);
}

// Looks only in the class dictionary, so a global of the same name does not count as a class. Does
// not return when the class is missing.
VMValueCell VMCompiler::FindClass(const std::string& name) {
  VMVarBlock* entry = m_poMachine->FindSymbol(m_poMachine->GetClassDictionary(), name.c_str());
  if (!entry || entry->Value().v_type != DT_CLASS || !entry->Value().v.pClass) RaiseParseError("Expecting a class name");
  return entry->Value();
}

void VMCompiler::CompileClass() {
  CheckTopType();
  std::string name = ExpectIdentifier();
  VMValueCell base;
  int t = NextToken();
  if (t == ':') {
    std::string baseName = ExpectIdentifier();
    base = FindClass(baseName);
    PrintMessage("Class '%s', Base class '%s'", name.c_str(), baseName.c_str());
  } else {
    SaveToken(t);
    PrintMessage("Class '%s'", name.c_str());
  }
  // The held cell first keeps the base alive while the class is being made, then is switched to
  // the class itself for the rest of the declaration.
  StackHold hold(m_poMachine, base);
  ExpectToken('{');
  VMClassBlock* cls = m_poMachine->NewClass(name.c_str(), hold.Cell());
  hold.Cell().ShareBlock(DT_CLASS, cls);
  VMVarBlock* entry = m_poMachine->FindOrAddSymbol(m_poMachine->GetClassDictionary(), name.c_str(), 1);
  entry->Value() = hold.Cell();

  // Names are gathered first because indexes are given out in reverse order, which is known only
  // once the body has ended.
  std::vector<std::string> instance;  // in declaration order
  std::vector<std::string> statics;
  for (;;) {
    t = NextToken();
    if (t == '}') break;
    bool isStatic = false;
    if (t == T_STATIC) {
      isStatic = true;
      t = NextToken();
    }
    if (t != T_IDENTIFIER) RaiseParseError("Expecting a member declaration");
    std::string member = m_szToken;
    t = NextToken();
    if (t == '(') {
      std::vector<std::string> discarded;
      ParseNameList(discarded, ")");
      ExpectToken(')');
      // Kind 4 marks an instance method and 5 a static one. Parameter names in the declaration are
      // only checked for form; the definition brings its own.
      m_poMachine->FindOrAddSymbol(cls->m_oMethods, member.c_str(), isStatic ? 5 : 4);
    } else {
      std::vector<std::string>& list = isStatic ? statics : instance;
      // Handles "a, b, c;" as one declaration. The token that ends the list is put back for the
      // ';' check shared with methods.
      list.push_back(member);
      while (t == ',') {
        list.push_back(ExpectIdentifier());
        t = NextToken();
      }
      SaveToken(t);
    }
    ExpectToken(';');
  }

  // The last-declared instance member gets the first free index.
  const VMValueCell& baseCell = cls->m_oBase;
  // Numbering goes on after the inherited members, so base indexes stay valid in derived objects.
  // With a base of 2 members, "a, b, c;" gives c 2, b 3 and a 4.
  int32_t index = baseCell.v_type == DT_CLASS && baseCell.v.pClass ? baseCell.v.pClass->m_iMemberCount : 0;
  for (auto it = instance.rbegin(); it != instance.rend(); ++it) {
    // MREF and MSET carry the index in one byte.
    if (index > 255) RaiseParseError("Too many members");
    VMVarBlock* member = m_poMachine->FindOrAddSymbol(cls->m_oMembers, it->c_str(), 2);
    member->Value().MakeInteger(index++);
  }
  // The total includes inherited members, which is what a further derived class starts from.
  cls->m_iMemberCount = index;
  // Static members get kind 3 and no index: their dictionary entry is the storage, and code
  // reaches them like globals.
  for (auto it = statics.rbegin(); it != statics.rend(); ++it) m_poMachine->FindOrAddSymbol(cls->m_oMembers, it->c_str(), 3);
}

void VMCompiler::CompileFunctionOrMember(const std::string& name) {
  int t = NextToken();
  if (t == '(') {
    CompileFunction(name);
    return;
  }
  if (t == T_CC) {
    CheckTopType();
    // The class cell is held on the stack because CompileMemberFunction works with a reference to
    // it throughout the body.
    StackHold hold(m_poMachine, FindClass(name));
    CompileMemberFunction(hold.Cell());
    return;
  }
  RaiseParseError("Expecting a function declaration");
}

void VMCompiler::CompileFunction(const std::string& name) {
  PrintMessage("Function '%s'", name.c_str());
  // The entry exists before the body is compiled, so a recursive call in the body refers to this
  // same entry.
  VMVarBlock* entry = m_poMachine->FindOrAddSymbol(m_poMachine->GetGlobalDictionary(), name.c_str(), 5);
  VMValueCell var;
  var.ShareBlock(DT_VAR, entry);
  StackHold hold(m_poMachine, var);
  VMValueCell function = BeginFunctionBody(name, m_poMachine->GetNilClass(), false, false);
  // Assigned only after the whole body compiled, so a parse error inside it does not store a
  // partial function.
  entry->Value() = function;
  // Must follow BeginFunctionBody directly: it reads the parameter and local lists, which that
  // method fills and leaves in place.
  RecordDebuggerNames(name);
}

// Stores the method under its full name, such as "C::f", in the method dictionary of the class.
// That full name is what a "C*->f()" call looks up later.
void VMCompiler::CompileMemberFunction(const VMValueCell& classCell) {
  std::string method = ExpectIdentifier();
  ExpectToken('(');
  VMClassBlock* cls = classCell.v.pClass;
  std::string full = ClassName(classCell) + "::" + method;
  if (full.size() > kMaxSymbolName) RaiseParseError("Name too long");
  PrintMessage("Member function '%s'", full.c_str());
  VMVarBlock* own = m_poMachine->FindSymbol(cls->m_oMembers, full.c_str());
  if (!own) own = m_poMachine->FindSymbol(cls->m_oMethods, full.c_str());
  // An existing entry under the full name may be replaced only if it is a method, of kind 4 or 5.
  if (own && own->GetKind() != 4 && own->GetKind() != 5) RaiseParseError("Illegal redefinition");
  // A method the class body declared static has no receiver; its bare entry is what a
  // call C::f() loads.
  VMVarBlock* declared = m_poMachine->FindSymbol(cls->m_oMethods, method.c_str());
  bool isStatic = declared && declared->GetKind() == 5;

  VMVarBlock* entry = m_poMachine->FindOrAddSymbol(cls->m_oMethods, full.c_str(), 4);
  VMValueCell var;
  var.ShareBlock(DT_VAR, entry);
  StackHold hold(m_poMachine, var);
  // While this is set, CompileName also looks among the members of the class. It is cleared right
  // after the body so that later plain functions do not see them; on an error ResetState clears
  // it.
  m_oCurrentClass = classCell;
  m_bStaticMethod = isStatic;
  VMValueCell function = BeginFunctionBody(full, classCell, false, !isStatic);
  m_oCurrentClass.Clear();
  m_bStaticMethod = false;
  entry->Value() = function;
  // The bare entry receives the same function cell, so both names lead to one compiled body.
  if (isStatic) declared->Value() = function;
  RecordDebuggerNames(full);
}

// Expects the opening '(' to be consumed already. Reads parameters and locals, compiles the body,
// and returns a bytecode vector whose cells are the literals, with the code string in cell 0.
// Macros differ in three ways: the body stands in brackets, no function number is emitted, and ';'
// is treated differently in the name list.
VMValueCell VMCompiler::BeginFunctionBody(const std::string& name, const VMValueCell& classCell, bool macro,
                                          bool withThis) {
  m_vParameters.clear();
  m_vLocals.clear();
  m_vLiterals.clear();
  BeginCode();
  if (!macro) {
    ++m_iFunctionCount;
    EmitOp4(Op::OP_FUNCTION, m_iFunctionCount);
  }
  // For f(a, b) in a class the numbers are b 0, a 1 and this 2, since CompileName counts from the
  // end of the list.
  if (withThis) m_vParameters.push_back("this");  // the oldest, so the highest number

  if (macro) {
    // A ';' first ends the parameters without starting the locals.
    if (ParseNameList(m_vParameters, ";)") != -1) {
      int t = NextToken();
      if (t == ';')
        ParseNameList(m_vLocals, ")");
      else
        SaveToken(t);
    }
  } else if (ParseNameList(m_vParameters, ")") == -1) {
    // A leading ';', as in f(; x), means no parameters; ParseNameList has already consumed it, so
    // x is read as a local.
    ParseNameList(m_vLocals, ")");
  } else {
    // After at least one parameter, or an empty list, a ';' starts the locals: f(a; x, y) has one
    // parameter and two locals.
    int t = NextToken();
    if (t == ';')
      ParseNameList(m_vLocals, ")");
    else
      SaveToken(t);
  }
  ExpectToken(')');
  // Numbers and the temporaries' count are one byte.
  if (m_vParameters.size() > 256) RaiseParseError("Too many parameters");
  // The count itself is the operand of TSPACE, so 255 is the most one byte can carry.
  if (m_vLocals.size() > 255) RaiseParseError("Too many locals");
  if (!m_vLocals.empty()) EmitOp1(Op::OP_TSPACE, static_cast<int32_t>(m_vLocals.size()));

  // These three must be the first literals added, because the code is put into slot 0 afterwards
  // and the class and name have fixed slots.
  AddLiteral(VMValueCell());           // 0: the code, made below
  AddLiteral(VMValueCell(classCell));  // 1: the class cell
  StringLiteral(name.c_str());         // 2: the name
  EmitOp(Op::OP_PUSH);
  ExpectToken(macro ? '[' : '{');
  CompileBlock(macro ? ']' : '}');
  // Running off the end of the body thus returns the value of the last statement; an empty body
  // returns nil, which CompileBlock emits.
  EmitOp(Op::OP_RETURN);

  int32_t count = static_cast<int32_t>(m_vLiterals.size());
  VMVectorBlock* vector = m_poMachine->NewVector(count);
  VMValueCell function;
  function.ShareBlock(DT_BYTECODE, vector);
  StackHold hold(m_poMachine, function);
  VMStringBlock* code = m_poMachine->NewString(static_cast<uint32_t>(m_iCodeLength), true);
  // Copied by length, not as text, since operands such as a parameter number 0 put zero bytes into
  // the code.
  memcpy(code->m_pszText, m_abCode.get(), static_cast<size_t>(m_iCodeLength));
  m_vLiterals[0].MakeString(code);
  VMValueCell* cells = vector->Cells();
  // The cells now hold what the code refers to, so the list can be cleared below and the buffer
  // reused by the next function.
  for (int32_t i = 0; i < count; ++i) cells[i] = m_vLiterals[static_cast<size_t>(i)];
  TarvelBytecode::SetFunctionFileId(vector, GetFileId());
  m_vLiterals.clear();
  EndCode();
  if (m_iDecodeFlag && m_poInterpreter) TarvelBytecode::DecodeFunction(*m_poInterpreter, function);
  return function;
}

// Returns -1 when a ';' comes first, and consumes it; 0 when a terminator comes first; otherwise
// the number of names appended. In the last two cases the ending token is put back for the caller.
int VMCompiler::ParseNameList(std::vector<std::string>& list, const char* terminators) {
  int t = NextToken();
  if (t == ';') return -1;
  // The lower bound matters: strchr finds a zero character at the end of its string, so token 0
  // would otherwise pass for a terminator.
  if (t > 0 && t < 255 && strchr(terminators, t)) {
    SaveToken(t);
    return 0;
  }
  SaveToken(t);
  int n = 0;
  for (;;) {
    list.push_back(ExpectIdentifier());
    ++n;
    t = NextToken();
    if (t != ',') {
      SaveToken(t);
      return n;
    }
  }
}

void VMCompiler::CompileDefine() {
  if (NextToken() != T_IDENTIFIER) RaiseParseError("Expecting a function definition");
  // Copied at once, because the next token overwrites m_szToken.
  std::string name = m_szToken;
  if (NextToken() != '(') RaiseParseError("Expecting a macro declaration");
  PrintMessage("Macro '%s'", name.c_str());
  VMVarBlock* entry = m_poMachine->FindOrAddSymbol(m_poMachine->GetGlobalDictionary(), name.c_str(), 5);
  VMValueCell var;
  var.ShareBlock(DT_VAR, entry);
  StackHold hold(m_poMachine, var);
  // Only the macro flag separates this from CompileFunction, apart from the debugger, which is
  // told nothing about macros.
  VMValueCell function = BeginFunctionBody(name, m_poMachine->GetNilClass(), true, false);
  entry->Value() = function;
}

void VMCompiler::CompileConst() {
  if (NextToken() != T_IDENTIFIER) RaiseParseError("Expecting a literal definition");
  // The entry is looked up before the value token is read, as that token replaces the name in
  // m_szToken.
  VMVarBlock* entry = m_poMachine->FindOrAddSymbol(m_poMachine->GetGlobalDictionary(), m_szToken, 0);
  VMValueCell& value = entry->Value();
  switch (NextToken()) {
    case T_STRING:
      value.MakeString(m_poMachine->NewStringFromText(m_szToken));
      break;
    case T_NUMBER:
      value.MakeInteger(m_iValue);
      break;
    case T_DOUBLE:
      value.MakeDouble(m_dValue);
      break;
    default:
      RaiseParseError("Expecting a literal definition");
  }
  value.m_bConstant = 1;
}

// Words other than the three known ones are ignored without an error.
void VMCompiler::CompilePragma() {
  if (NextToken() != T_IDENTIFIER) return;
  if (strcmp(m_szToken, "trace") == 0) {
    if (m_poInterpreter) m_poInterpreter->SetTraceFlag(1);
  } else if (strcmp(m_szToken, "decode") == 0) {
    // Affects functions finished from here on, including those of later imports, which get the
    // flag in their constructor. Set inside an imported file, it does not come back to the
    // importer.
    m_iDecodeFlag = 1;
  } else if (strcmp(m_szToken, "showlines") == 0) {
    SetShowLines(true);
  }
}

void VMCompiler::CompileImport() {
  int t = NextToken();
  if (t != T_STRING && t != T_IDENTIFIER) {
    std::string found = TokenName(t);
    RaiseParseError(hx::CFormat("Expecting '%s', found '%s'", TokenName(T_STRING), found.c_str()).c_str());
  }
  std::string written = m_szToken;
  // This limit also stops files that import each other in a circle, as no list of already imported
  // files is kept here.
  if (m_iImportDepth + 1 >= kMaxImportDepth) RaiseParseError("Too many nested imports");
  std::string opened;
  FILE* stream = OpenImport(written, m_sSourceFile, opened);
  if (!stream) RaiseParseError(hx::CFormat("Cannot open import file '%s'", written.c_str()).c_str());

  // An import gets its own compiler, with separate code buffer, literals and scanner state, so the
  // importing stream continues where it stopped. Sharing the machine puts its declarations into
  // the same dictionaries.
  std::unique_ptr<VMCompiler> sub;
  try {
    sub = std::make_unique<VMCompiler>(m_iDecodeFlag);
  } catch (const std::bad_alloc&) {
    fclose(stream);
    RaiseNoMemory();
  }
  sub->SetMachine(m_poMachine);
  sub->SetInterpreter(m_poInterpreter);
  sub->m_iImportDepth = m_iImportDepth + 1;
  // The path that was actually opened is used, so relative imports inside that file are tried
  // beside it.
  sub->SetSourceFileName(opened.c_str());
  if (!sub->InitCodeBuffer(m_iCodeBufferSize)) {
    fclose(stream);
    RaiseNoMemory();
  }
  // The sub-compiler does not close the stream, so it is closed here on both ways out.
  try {
    sub->CompileStream(stream);
  } catch (...) {
    fclose(stream);
    throw;
  }
  fclose(stream);
}

void VMCompiler::RecordDebuggerNames(const std::string& name) {
  // Without an interpreter or a hook nothing is recorded.
  VMDebuggerHook* hook = m_poInterpreter ? m_poInterpreter->GetDebuggerHook() : nullptr;
  if (!hook) return;
  if (!m_vLocals.empty()) hook->AddLocals(name, NewestFirst(m_vLocals));
  if (!m_vParameters.empty()) hook->AddParameters(name, NewestFirst(m_vParameters));
  hook->AddFunctionName(GetFileId(), m_iFunctionCount, name);
}

// ---------------------------------------------------------------------------------------
// Statements

void VMCompiler::CompileStatement() {
  NestingGuard guard(this);
  int t = NextToken();
  switch (t) {
    case ';':
      return;
    case '{':
      CompileBlock('}');
      return;
    case T_IF:
      CompileIf();
      return;
    case T_WHILE:
      CompileWhile();
      return;
    case T_DO:
      CompileDo();
      return;
    case T_FOR:
      CompileFor();
      return;
    case T_RETURN:
      CompileExpression();
      EmitOp(Op::OP_RETURN);
      ExpectToken(';');
      return;
    case T_BREAK: {
      if (m_iLoopTop == 0) RaiseParseError("Break outside of loop");
      // The target is not known yet, so the branch joins the chain that PopLoop patches.
      Loop& loop = m_aLoops[static_cast<size_t>(m_iLoopTop - 1)];
      loop.m_iBreakChain = EmitBranch(Op::OP_BR, loop.m_iBreakChain);
      return;
    }
    case T_CONTINUE: {
      if (m_iLoopTop == 0) RaiseParseError("Continue outside of loop");
      Loop& loop = m_aLoops[static_cast<size_t>(m_iLoopTop - 1)];
      // While and for loops already know where "continue" goes when their body is compiled; do
      // loops set -1 and collect a chain instead.
      if (loop.m_iContinueTarget >= 0)
        EmitBranchTo(Op::OP_BR, loop.m_iContinueTarget);
      else
        loop.m_iContinueChain = EmitBranch(Op::OP_BR, loop.m_iContinueChain);
      return;
    }
    default:
      SaveToken(t);
      CompileExpression();
      ExpectToken(';');
  }
}

// Expects the opening bracket to be consumed. An empty block still emits NIL, so that every block
// leaves a value for a RETURN that may follow.
void VMCompiler::CompileBlock(int closer) {
  int t = NextToken();
  if (t == closer) {
    EmitOp(Op::OP_NIL);
    return;
  }
  for (;;) {
    // Checked before each statement, so a missing closer is reported by name and not as a bad
    // expression.
    if (t == T_EOF) {
      std::string expected = TokenName(closer);
      RaiseParseError(hx::CFormat("Expecting '%s', found '%s'", expected.c_str(), TokenName(T_EOF)).c_str());
    }
    SaveToken(t);
    CompileStatement();
    t = NextToken();
    if (t == closer) return;
  }
}

// breakChain may already contain the loop's own exit branch, as in CompileWhile; it is then
// patched to the same end as the breaks. A negative continueTarget means the target is still to
// come.
VMCompiler::Loop& VMCompiler::PushLoop(int32_t breakChain, int32_t continueTarget) {
  if (m_iLoopTop >= kMaxLoops) RaiseParseError("Too many nested loops");
  Loop& loop = m_aLoops[static_cast<size_t>(m_iLoopTop++)];
  loop = Loop{breakChain, continueTarget, 0};
  return loop;
}

void VMCompiler::PopLoop() {
  Loop& loop = m_aLoops[static_cast<size_t>(--m_iLoopTop)];
  // The chain is patched to the current end of the code, so the jump back to the loop's start must
  // be emitted before this call.
  PatchBranchChain(loop.m_iBreakChain, m_iCodeLength);
}

void VMCompiler::CompileIf() {
  ExpectToken('(');
  CompileExpression();
  ExpectToken(')');
  int32_t toElse = EmitBranch(Op::OP_BRF, 0);
  CompileStatement();
  int32_t afterThen = m_iCodeLength;
  int t = NextToken();
  if (t != T_ELSE) {
    SaveToken(t);
    PatchBranchChain(toElse, afterThen);
    return;
  }
  int32_t toEnd = EmitBranch(Op::OP_BR, 0);
  // Patched after the BR is emitted, so a false condition lands behind that jump, at the first
  // instruction of the else part.
  PatchBranchChain(toElse, m_iCodeLength);
  CompileStatement();
  PatchBranchChain(toEnd, m_iCodeLength);
}

void VMCompiler::CompileWhile() {
  // Taken before the condition is compiled, so the jump back evaluates it again on each round.
  int32_t start = m_iCodeLength;
  ExpectToken('(');
  CompileExpression();
  ExpectToken(')');
  int32_t exit = EmitBranch(Op::OP_BRF, 0);
  PushLoop(exit, start);
  CompileStatement();
  EmitBranchTo(Op::OP_BR, start);
  PopLoop();
}

void VMCompiler::CompileDo() {
  int32_t start = m_iCodeLength;
  // "continue" goes to the condition, which comes after the body: a chain patched there.
  PushLoop(0, -1);
  CompileStatement();
  ExpectToken(T_WHILE);
  ExpectToken('(');
  Loop& loop = m_aLoops[static_cast<size_t>(m_iLoopTop - 1)];
  // All "continue" branches of the body now lead to the start of the condition.
  PatchBranchChain(loop.m_iContinueChain, m_iCodeLength);
  loop.m_iContinueChain = 0;
  CompileExpression();
  ExpectToken(')');
  EmitBranchTo(Op::OP_BRT, start);
  PopLoop();
  ExpectToken(';');
}

// The step stands before the body in the source and is emitted in that order, so jumps restore the
// running order. The layout is: condition, BRT body, BR exit, step, BR condition, body, BR step.
void VMCompiler::CompileFor() {
  ExpectToken('(');
  int t = NextToken();
  if (t != ';') {
    SaveToken(t);
    CompileExpression();
    ExpectToken(';');
  }
  int32_t condition = m_iCodeLength;
  int32_t toBody;
  // Zero is the empty chain: without a condition, only breaks lead to the end of the loop.
  int32_t exit = 0;
  t = NextToken();
  if (t != ';') {
    SaveToken(t);
    CompileExpression();
    toBody = EmitBranch(Op::OP_BRT, 0);
    exit = EmitBranch(Op::OP_BR, 0);
    ExpectToken(';');
  } else {
    toBody = EmitBranch(Op::OP_BR, 0);  // no condition: the loop runs until a break
  }
  int32_t step = m_iCodeLength;
  t = NextToken();
  if (t != ')') {
    SaveToken(t);
    CompileExpression();
    ExpectToken(')');
  }
  EmitBranchTo(Op::OP_BR, condition);
  PatchBranchChain(toBody, m_iCodeLength);
  // The step is already emitted, so "continue" can jump straight to it.
  PushLoop(exit, step);
  CompileStatement();
  EmitBranchTo(Op::OP_BR, step);
  PopLoop();
}

// ---------------------------------------------------------------------------------------
// Expressions

void VMCompiler::CompileExpression() {
  // The last operand may still be an unread place, and Load makes it a value.
  LValue lv = CompileComma();
  Load(lv);
}

// Operands before a comma are loaded for their effects. The last one is returned unread, so a
// parenthesised list ending in a place can still be assigned to.
VMCompiler::LValue VMCompiler::CompileComma() {
  LValue lv = CompileAssignment();
  for (;;) {
    int t = NextToken();
    if (t != ',') {
      SaveToken(t);
      return lv;
    }
    Load(lv);
    lv = CompileAssignment();
  }
}

// The right side is parsed at comma level, which makes assignment right-associative and lets it
// take in commas: a = b, c loads b and then stores c in a.
VMCompiler::LValue VMCompiler::CompileAssignment() {
  NestingGuard guard(this);
  LValue lv = CompileConditional();
  int t = NextToken();
  if (t == '=') {
    RequireLValue(lv);
    // For v[i] = x the index is pushed here, before the value of x replaces it as the current
    // value.
    PrepareStore(lv);
    LValue value = CompileComma();
    Load(value);
    Store(lv);
    return LValue{};
  }
  if (int opcode = AssignmentOpcode(t)) {
    RequireLValue(lv);
    // An element's container and index are needed twice, to read and to write. Duplicating them
    // evaluates the index expression once, so v[f()] += 1 calls f a single time.
    DuplicatePlace(lv);
    // Load marks its argument as read, so it works on a copy and lv still describes the place for
    // Store.
    LValue current = lv;
    Load(current);
    EmitOp(Op::OP_PUSH);
    LValue value = CompileComma();
    Load(value);
    EmitOp(opcode);
    Store(lv);
    return LValue{};
  }
  SaveToken(t);
  return lv;
}

// Both branches are loaded before they meet, so the result is a value and cannot be assigned to.
// Without '?' the operand passes through unread.
VMCompiler::LValue VMCompiler::CompileConditional() {
  LValue lv = CompileLogical(true);
  int t = NextToken();
  if (t != '?') {
    SaveToken(t);
    return lv;
  }
  Load(lv);
  int32_t toElse = EmitBranch(Op::OP_BRF, 0);
  LValue yes = CompileComma();
  Load(yes);
  ExpectToken(':');
  int32_t toEnd = EmitBranch(Op::OP_BR, 0);
  PatchBranchChain(toElse, m_iCodeLength);
  LValue no = CompileComma();
  Load(no);
  PatchBranchChain(toEnd, m_iCodeLength);
  return LValue{};
}

// Serves both levels: the operands of "||" are "&&" expressions, and those of "&&" start at the
// lowest binary level. In a || b || c, each BRT after a and b skips the rest when its operand is
// true, and both meet behind c.
VMCompiler::LValue VMCompiler::CompileLogical(bool orLevel) {
  const int token = orLevel ? T_OR : T_AND;
  const int branch = orLevel ? Op::OP_BRT : Op::OP_BRF;
  LValue lv = orLevel ? CompileLogical(false) : CompileBinary(kFirstBinaryLevel);
  int32_t chain = 0;
  bool chained = false;
  for (;;) {
    int t = NextToken();
    if (t != token) {
      SaveToken(t);
      break;
    }
    Load(lv);
    // Each new branch stores the position of the one before it, so the single head in chain
    // reaches all of them.
    chain = EmitBranch(branch, chain);
    lv = orLevel ? CompileLogical(false) : CompileBinary(kFirstBinaryLevel);
    chained = true;
  }
  if (chained) {
    // The operand that decided is the value at the end.
    Load(lv);
    PatchBranchChain(chain, m_iCodeLength);
  }
  // When no operator was found, the operand is handed on unread, which keeps it assignable.
  return lv;
}

// Each level parses its operands one level higher, so tighter operators are emitted first. The
// loop makes them left-associative: a - b - c becomes a, PUSH, b, SUB, PUSH, c, SUB.
VMCompiler::LValue VMCompiler::CompileBinary(int level) {
  if (level > kLastBinaryLevel) return CompileUnary();
  LValue lv = CompileBinary(level + 1);
  for (;;) {
    int t = NextToken();
    int opcode = 0;
    for (const BinaryOperator* o = kBinaryLevels[level - kFirstBinaryLevel]; o->token; ++o) {
      if (o->token == t) opcode = o->opcode;
    }
    if (!opcode) {
      SaveToken(t);
      return lv;
    }
    // After the first operator lv is already marked as read, so on later rounds this emits nothing
    // and the PUSH saves the result so far.
    Load(lv);
    EmitOp(Op::OP_PUSH);
    LValue right = CompileBinary(level + 1);
    Load(right);
    EmitOp(opcode);
  }
}

VMCompiler::LValue VMCompiler::CompileUnary() {
  int t = NextToken();
  switch (t) {
    case '!':
    case '-':
    case '~': {
      // The operand is a postfix expression, so a second prefix operator needs parentheses, as in
      // -(!a), while -v[i] negates the element.
      LValue operand = CompilePostfix();
      Load(operand);
      EmitOp(t == '!' ? Op::OP_NOT : t == '-' ? Op::OP_NEG : Op::OP_BNOT);
      return LValue{};
    }
    case T_INC:
    case T_DEC: {
      LValue place = CompilePostfix();
      RequireLValue(place);
      // In ++v[i] the container and index must still be there for the Store after the read.
      DuplicatePlace(place);
      LValue current = place;
      Load(current);
      EmitOp(t == T_INC ? Op::OP_INC : Op::OP_DEC);
      Store(place);
      return LValue{};
    }
    case T_NEW:
      CompileNew();
      return LValue{};
    default:
      SaveToken(t);
      return CompilePostfix();
  }
}

// Creates the object and at once sends it the message named after its class, so the parentheses
// are required even when there are no arguments.
void VMCompiler::CompileNew() {
  if (NextToken() != T_IDENTIFIER) RaiseParseError("Expecting a class name");
  std::string name = m_szToken;
  VMValueCell cls = FindClass(name);
  EmitOp4(Op::OP_LIT, ClassLiteral(cls));
  EmitOp(Op::OP_NEW);
  CompileSend(name);  // the constructor
}

// Expects the receiver as the current value and pushes it first, below selector and arguments. For
// o->m(a) the order is o, PUSH, selector, PUSH, a, SEND 2.
void VMCompiler::CompileSend(const std::string& selector) {
  EmitOp(Op::OP_PUSH);
  // A selector is loaded shared (the send overwrites its cell; no script sees it), so
  // the send cache keeps finding it by its block. Every other string literal is loaded
  // as a copy of its own.
  int32_t literal = StringLiteral(selector.c_str());
  m_vLiterals[static_cast<size_t>(literal)].m_bTypeLock = 1;
  EmitOp4(Op::OP_LIT, literal);
  ExpectToken('(');
  // SEND counts the receiver too, in one byte.
  int n = CompileArguments(254);
  EmitOp1(Op::OP_SEND, n + 1);
}

// The PUSH before each argument saves what came before it: first the callee or selector, then the
// previous argument. The last one is not pushed, so f(a, b) gives f, PUSH, a, PUSH, b, CALL 2.
// Returns the count for the operand.
int VMCompiler::CompileArguments(int limit) {
  int t = NextToken();
  if (t == ')') return 0;
  SaveToken(t);
  int n = 0;
  for (;;) {
    EmitOp(Op::OP_PUSH);
    LValue argument = CompileAssignment();
    Load(argument);
    // The count must fit the one-byte operand of the caller's instruction, which the limit takes
    // into account.
    if (++n > limit) RaiseParseError("Too many arguments");
    t = NextToken();
    if (t == ',') continue;
    if (t != ')') {
      std::string found = TokenName(t);
      RaiseParseError(hx::CFormat("Expecting ')', found '%s'", found.c_str()).c_str());
    }
    return n;
  }
}

// Suffixes are applied from left to right in a loop, so v[i](x)->m() works on each result in turn.
VMCompiler::LValue VMCompiler::CompilePostfix() {
  LValue lv = CompilePrimary();
  for (;;) {
    int t = NextToken();
    switch (t) {
      case '(': {
        Load(lv);
        int n = CompileArguments(255);
        EmitOp1(Op::OP_CALL, n);
        lv = LValue{};
        break;
      }
      case '[': {
        Load(lv);
        EmitOp(Op::OP_PUSH);
        LValue index = CompileComma();
        Load(index);
        ExpectToken(']');
        // No read is emitted yet: container and index are ready, and a later Load or Store decides
        // between VREF and VSET.
        lv = LValue{LValue::kElement, 0};
        break;
      }
      case T_INC:
      case T_DEC: {
        RequireLValue(lv);
        DuplicatePlace(lv);
        LValue current = lv;
        Load(current);
        EmitOp(t == T_INC ? Op::OP_INC : Op::OP_DEC);
        Store(lv);
        // The stored value is the new one, so undoing the step yields the old: with x at 5, INC
        // gives 6, 6 is stored, and DEC gives 5.
        EmitOp(t == T_INC ? Op::OP_DEC : Op::OP_INC);  // the value is the old one
        lv = LValue{};
        break;
      }
      case T_MEMREF: {
        Load(lv);
        CompileSend(ExpectIdentifier());
        lv = LValue{};
        break;
      }
      case T_SUPER:
        // "*->" follows a class name only.
        RaiseParseError("Expecting a class name");
      default:
        SaveToken(t);
        return lv;
    }
  }
}

VMCompiler::LValue VMCompiler::CompilePrimary() {
  int t = NextToken();
  switch (t) {
    case '(': {
      LValue lv = CompileComma();
      ExpectToken(')');
      return lv;
    }
    case T_NUMBER:
      EmitOp4(Op::OP_LIT, IntegerLiteral(m_iValue));
      return LValue{};
    case T_DOUBLE:
      EmitOp4(Op::OP_LIT, DoubleLiteral(m_dValue));
      return LValue{};
    case T_STRING:
      EmitOp4(Op::OP_LIT, StringLiteral(m_szToken));
      return LValue{};
    case T_NIL:
      EmitOp(Op::OP_NIL);
      return LValue{};
    case T_IDENTIFIER: {
      // Copied before the look-ahead, which overwrites m_szToken. The next token decides between
      // "C::m", "C*->m" and a plain name.
      std::string name = m_szToken;
      int next = NextToken();
      if (next == T_CC) return CompileClassMember(name);
      if (next == T_SUPER) return CompileCastCall(name);
      SaveToken(next);
      return CompileName(name);
    }
    default:
      RaiseParseError("Expecting a primary expression");
  }
}

VMCompiler::LValue VMCompiler::CompileName(const std::string& name) {
  // Parameters hide locals, locals hide members, and members hide globals. Numbers run from the
  // end of the list: of three parameters, the last is 0 and the first 2.
  for (size_t i = m_vParameters.size(); i-- > 0;) {
    if (m_vParameters[i] == name) return LValue{LValue::kParameter, static_cast<int32_t>(m_vParameters.size() - 1 - i)};
  }
  for (size_t i = m_vLocals.size(); i-- > 0;) {
    if (m_vLocals[i] == name) return LValue{LValue::kLocal, static_cast<int32_t>(m_vLocals.size() - 1 - i)};
  }
  // The receiver of a send is never looked up among the members (a method named "this"
  // would send to itself for ever).
  if (m_oCurrentClass.v_type == DT_CLASS && name != "this") {
    // Can also emit code: when the name is an instance method, the whole send is compiled here.
    LValue member;
    if (CompileMemberReference(m_oCurrentClass, name, member)) return member;
  }
  // An unknown name is no error; it gets a global entry, which a later declaration may fill.
  VMVarBlock* entry = m_poMachine->FindOrAddSymbol(m_poMachine->GetGlobalDictionary(), name.c_str(), 3);
  return LValue{LValue::kGlobal, VarLiteral(entry)};
}

// Goes from the class up through its bases, so a derived member hides an inherited one. Within one
// class, data members come before methods.
VMVarBlock* VMCompiler::FindMember(const VMValueCell& classCell, const std::string& name) {
  for (const VMValueCell* c = &classCell; c->v_type == DT_CLASS && c->v.pClass; c = &c->v.pClass->m_oBase) {
    if (VMVarBlock* entry = m_poMachine->FindSymbol(c->v.pClass->m_oMembers, name.c_str())) return entry;
    if (VMVarBlock* entry = m_poMachine->FindSymbol(c->v.pClass->m_oMethods, name.c_str())) return entry;
  }
  return nullptr;
}

// The entry's kind decides: 2 is an instance member by index, 3 a static member, 4 a method sent
// to "this", 5 a static function. Returns false when nothing is found or the kind is another, so
// CompileName can go on to the globals.
bool VMCompiler::CompileMemberReference(const VMValueCell& classCell, const std::string& name, LValue& result) {
  VMVarBlock* entry = FindMember(classCell, name);
  if (!entry) return false;
  switch (entry->GetKind()) {
    case 2: {
      const VMValueCell& index = entry->Value();
      result = LValue{LValue::kMember, index.v_type == DT_INTEGER ? index.v.iValue : 0};
      return true;
    }
    case 3:
      result = LValue{LValue::kGlobal, VarLiteral(entry)};
      return true;
    // A bare f(x) inside a method means this->f(x). CompileSend reads the arguments itself, so a
    // '(' must follow the name.
    case 4: {
      LValue self = CompileName("this");
      Load(self);
      CompileSend(name);
      result = LValue{};
      return true;
    }
    // Only loads the function; a following '(' is handled by CompilePostfix as an ordinary call.
    case 5:
      EmitOp4(Op::OP_REF, VarLiteral(entry));
      result = LValue{};
      return true;
    default:
      return false;
  }
}

VMCompiler::LValue VMCompiler::CompileClassMember(const std::string& className) {
  VMValueCell cls = FindClass(className);
  if (NextToken() != T_IDENTIFIER) RaiseParseError("Not a class member");
  std::string member = m_szToken;
  LValue result;
  if (!CompileMemberReference(cls, member, result)) RaiseParseError("Not a class member");
  return result;
}

VMCompiler::LValue VMCompiler::CompileCastCall(const std::string& className) {
  // The class named before "*->" is the class of the method being compiled or one of its
  // ancestors; it is a class name, never a variable.
  const VMValueCell* c = &m_oCurrentClass;
  while (c->v_type == DT_CLASS && c->v.pClass && ClassName(*c) != className) c = &c->v.pClass->m_oBase;
  if (c->v_type != DT_CLASS || !c->v.pClass) RaiseParseError("This Is Not Derived From A Class Of The Given Name.");
  // Copied, because c may point into m_oCurrentClass or a class block.
  VMValueCell cls = *c;
  // The message carries the full name, such as "Base::f", so it picks the entry that
  // CompileMemberFunction stored for that class and not an override named f. Only a method defined
  // in the named class itself has such an entry.
  std::string full = className + "::" + ExpectIdentifier();
  LValue result;
  if (full.size() > kMaxSymbolName || !CompileMemberReference(cls, full, result))
    RaiseParseError("No method in cast-class with this name.");
  return result;
}

// ---------------------------------------------------------------------------------------
// Places

void VMCompiler::Load(LValue& lv) {
  // Emits the read once and then marks the place as read, so callers may call Load on values too,
  // where it does nothing.
  switch (lv.m_eKind) {
    case LValue::kNone: return;
    case LValue::kParameter: EmitOp1(Op::OP_AREF, lv.m_iOperand); break;
    case LValue::kLocal: EmitOp1(Op::OP_TREF, lv.m_iOperand); break;
    case LValue::kGlobal: EmitOp4(Op::OP_REF, lv.m_iOperand); break;
    case LValue::kMember: EmitOp1(Op::OP_MREF, lv.m_iOperand); break;
    case LValue::kElement: EmitOp(Op::OP_VREF); break;
  }
  lv.m_eKind = LValue::kNone;
}

void VMCompiler::Store(const LValue& lv) {
  // Leaves the place unchanged. A kNone would emit nothing, which is why callers check with
  // RequireLValue first.
  switch (lv.m_eKind) {
    case LValue::kNone: return;
    case LValue::kParameter: EmitOp1(Op::OP_ASET, lv.m_iOperand); break;
    case LValue::kLocal: EmitOp1(Op::OP_TSET, lv.m_iOperand); break;
    case LValue::kGlobal: EmitOp4(Op::OP_SET, lv.m_iOperand); break;
    case LValue::kMember: EmitOp1(Op::OP_MSET, lv.m_iOperand); break;
    case LValue::kElement: EmitOp(Op::OP_VSET); break;
  }
}

void VMCompiler::PrepareStore(const LValue& lv) {
  // Other places carry their position in the operand of the store instruction and need nothing on
  // the stack.
  if (lv.m_eKind == LValue::kElement) EmitOp(Op::OP_PUSH);
}

void VMCompiler::DuplicatePlace(const LValue& lv) {
  // Only an element keeps its container and index outside the instruction; for all other places
  // there is nothing to duplicate.
  if (lv.m_eKind == LValue::kElement) EmitOp(Op::OP_DUP2);
}

void VMCompiler::RequireLValue(const LValue& lv) {
  if (!lv.IsPlace()) RaiseParseError("Expecting an lvalue");
}

// ---------------------------------------------------------------------------------------
// Code and literals

void VMCompiler::EmitOp(int opcode) { EmitByte(opcode); }

void VMCompiler::EmitOp1(int opcode, int32_t operand) {
  RequireCodeSpace(2);
  EmitByte(opcode);
  // Only the low byte is kept, so the limits on parameters, locals, members and arguments must be
  // enforced before this point.
  EmitByte(operand & 0xFF);
}

void VMCompiler::EmitOp4(int opcode, int32_t operand) {
  RequireCodeSpace(5);
  EmitByte(opcode);
  EmitInt32(operand);
}

// Returns the position of the two-byte operand, low byte first, not that of the opcode. Until it
// is patched, the operand links to the previous branch of the chain. Since an opcode always comes
// first, no operand is at position 0, and 0 can end the chain.
int32_t VMCompiler::EmitBranch(int opcode, int32_t previous) {
  RequireCodeSpace(3);
  EmitByte(opcode);
  int32_t operand = m_iCodeLength;
  EmitByte(previous & 0xFF);
  EmitByte((previous >> 8) & 0xFF);
  return operand;
}

void VMCompiler::EmitBranchTo(int opcode, int32_t target) {
  // Branch operands have 16 bits, so a target past 65535 cannot be expressed.
  if (target > 0xFFFF) RaiseParseError("Insufficient code space");
  // Here the operand is the final target, not a link, and the returned position is dropped so that
  // nobody patches it.
  EmitBranch(opcode, target);
}

void VMCompiler::PatchBranchChain(int32_t head, int32_t target) {
  if (target > 0xFFFF) RaiseParseError("Insufficient code space");
  // With operands at 11 and 21, the head is 21, which holds 11, which holds 0: both receive the
  // target and the walk stops.
  while (head > 0) {
    // The link must be read first, because the target is written over it.
    int32_t next = ReadInt16At(head);
    EmitInt16At(head, target);
    head = next;
  }
}

// Equal literals are not merged: each use adds a cell, and the returned index is the operand that
// refers to it.
int32_t VMCompiler::AddLiteral(VMValueCell&& cell) {
  m_vLiterals.push_back(std::move(cell));
  return static_cast<int32_t>(m_vLiterals.size() - 1);
}

int32_t VMCompiler::IntegerLiteral(int32_t value) {
  VMValueCell cell;
  cell.MakeInteger(value);
  return AddLiteral(std::move(cell));
}

int32_t VMCompiler::DoubleLiteral(double value) {
  VMValueCell cell;
  cell.MakeDouble(value);
  return AddLiteral(std::move(cell));
}

int32_t VMCompiler::StringLiteral(const char* text) {
  VMValueCell cell;
  cell.MakeString(m_poMachine->NewStringFromText(text));
  return AddLiteral(std::move(cell));
}

int32_t VMCompiler::ClassLiteral(const VMValueCell& classCell) { return AddLiteral(VMValueCell(classCell)); }

int32_t VMCompiler::VarLiteral(VMVarBlock* entry) {
  VMValueCell cell;
  // The literal shares the dictionary's entry instead of copying its value, so code compiled
  // before f is defined finds the function once the entry is filled.
  cell.ShareBlock(DT_VAR, entry);
  return AddLiteral(std::move(cell));
}

void VMCompiler::ExpectToken(int token) {
  int found = NextToken();
  if (found == token) return;
  // Both names may be single characters, which share one buffer: copy the first.
  std::string expected = TokenName(token);
  std::string got = TokenName(found);
  RaiseParseError(hx::CFormat("Expecting '%s', found '%s'", expected.c_str(), got.c_str()).c_str());
}

std::string VMCompiler::ExpectIdentifier() {
  ExpectToken(T_IDENTIFIER);
  // Returned as a copy, so the name stays valid when further tokens are read.
  return m_szToken;
}
