#pragma once
// The run-time half of the engine: the value stack (reached through the register record),
// the heap of typed blocks, the global and class dictionaries, the three predefined
// streams, the command line, the native-object list, and the checks and text forms every
// built-in uses. VMVirtualOpSys (src/builtins) derives from it and adds the built-ins.
//
// Names of functions whose entries the machine makes only when first looked up
// (DeferFunctions): a run uses a few of several hundred built-ins. Every look-up and walk
// of the global dictionary sees the same entries, in the same chain order, as if each had
// been registered at start-up: FindSymbol binds a deferred name on its first miss, and a
// walker of the chain calls BindDeferredFunctions first.
//
// Ownership follows VMValueCell.h. Blocks made by the New... operations have no reference
// until a cell takes one (NewClass and NewEntry return blocks that their own dictionaries
// already refer to). Teardown (the destructor, and InitRuntime before it starts again)
// closes the recorded native objects, clears every cell the machine knows of, asks the
// compiler to clear its cells, and frees the heap and the stack.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/VMHeap.h"
#include "engine/VMHeapBlocks.h"
#include "engine/VMInterpreterState.h"
#include "engine/VMObjectList.h"
#include "engine/VMScreenInfo.h"
#include "engine/VMValueCell.h"
#include "engine/VMVirtualChip.h"

// What the machine needs of the compiler.
class VMCompilerServices {
 public:
  virtual ~VMCompilerServices() = default;
  // A zero-filled code buffer of size bytes; the literal list and the current class are
  // cleared. 1 on success, 0 when the buffer cannot be allocated.
  virtual int InitCodeBuffer(int size) = 0;
  // Clears every value cell the compiler keeps (literals, current class): the machine's
  // heap is about to go.
  virtual void ReleaseCompilerRoots() = 0;
};

// A table of deferred function names: count names, each found by its index. Find answers
// the index of a name (exact, case-sensitive) or -1.
struct VMDeferredFunctions {
  int m_iCount;
  int (*m_pfnFind)(const char* name);
  const char* (*m_pfnName)(int index);
  VMBuiltinFunction (*m_pfnRoutine)(int index);
};

class VMVirtualMachine : public VMScreenInfo {
 public:
  static constexpr const char* kSourceUnit = "Utilities/InterpreterCore/VMCoreVirtualMachine";
  // The buffer of PrintToStream, the size FormatValue cuts its text to.
  static constexpr int kFormatBufferSize = 500;
  static constexpr int kNameLimit = 255;

  VMVirtualMachine();
  VMVirtualMachine(const VMVirtualMachine&) = delete;
  VMVirtualMachine& operator=(const VMVirtualMachine&) = delete;
  ~VMVirtualMachine() override;

  // A value stack of stackCells cells, a first heap segment, the compiler's code buffer
  // of codeBytes bytes, new dictionaries and the standard streams. A repeated call first
  // releases everything of the previous one. 1 on success, 0 on failure.
  virtual int InitRuntime(int stackCells, int codeBytes);
  // Keeps argc and argv for the command-line option model.
  void SetCommandLine(int argc, char** argv);
  int GetArgc() const { return m_iArgc; }
  char** GetArgv() const { return m_ppArgv; }

  // Cross-links set by the engine core.
  void SetInterpreter(VMInterpreterState* interpreter) { m_poInterpreter = interpreter; }
  VMInterpreterState* GetInterpreter() const { return m_poInterpreter; }
  void SetCompiler(VMCompilerServices* compiler) { m_poCompiler = compiler; }
  VMCompilerServices* GetCompiler() const { return m_poCompiler; }
  // The register record; without one set, the machine uses a record of its own.
  void SetVirtualChip(VMVirtualChip* chip) { m_poVirtualChip = chip ? chip : &m_oOwnChip; }
  VMVirtualChip* GetVirtualChip() const { return m_poVirtualChip; }

  // The machine whose built-ins the calling thread registered last (AssignValue makes its
  // string copies there). Set returns the previous one, for nested engines to restore.
  static VMVirtualMachine* GetCurrentMachine();
  static VMVirtualMachine* SetCurrentMachine(VMVirtualMachine* machine);

  // Symbols. FindSymbol gives the first entry of the dictionary's chain (newest first)
  // whose name, cut at 255 characters, equals name exactly; null when there is none.
  // A deferred function's entry is made by its first look-up (the one allocation it may
  // throw for, like every heap allocation).
  VMVarBlock* FindSymbol(const VMValueCell& dictionary, const char* name) const;
  // FindSymbol, or a new entry (value NIL) at the head of the chain. An existing entry
  // keeps its kind and value.
  VMVarBlock* FindOrAddSymbol(VMValueCell& dictionary, const char* name, int32_t kind);
  // A global symbol of kind 5 whose value is a CODE cell of the built-in.
  void RegisterFunction(const char* name, VMBuiltinFunction function);
  // Registers every function of the table as RegisterFunction would, one after the other
  // in index order, but makes each entry only when its name is first looked up. Only
  // right after InitRuntime (the entries then sit, once made, where registration would
  // have put them: after every later entry of the chain and before the standard
  // streams); the table must outlive the runtime.
  void DeferFunctions(const VMDeferredFunctions* functions);
  // Makes every deferred entry not made yet. Whoever walks the global dictionary's chain
  // calls this first, so that the walk meets every name.
  void BindDeferredFunctions();
  // Deferred entries made so far (tests and benchmarks).
  int CountBoundDeferred() const;
  void DefineFile(const char* name, FILE* stream);
  void DefineStream(const char* name, FILE* stream, VMValueCell& destination);
  VMValueCell& GetGlobalDictionary() { return m_poVirtualChip->m_oGlobalDictionary; }
  VMValueCell& GetClassDictionary() { return m_poVirtualChip->m_oClassDictionary; }
  VMValueCell& GetNilClass() { return m_poVirtualChip->m_oNilClass; }

  // Heap allocation: each makes one block whose cells start NIL. Failure throws (see
  // VMHeap::AllocateBlock).
  VMHeapBlock* AllocateBlock(int32_t type, size_t bytes) { return m_oHeap.AllocateBlock(type, bytes); }
  // A zero-filled string of length characters: inline (capacity length + 1) or with an
  // external buffer (capacity length, buffer length + 1).
  VMStringBlock* NewString(uint32_t length, bool external = false);
  // An inline string holding a copy of text.
  VMStringBlock* NewStringFromText(const char* text);
  // A new string with the text and the capacity of from (inline when from's capacity is
  // its length + 1, as a literal's is; external otherwise).
  VMStringBlock* CopyString(const VMStringBlock* from);
  // Gives string the capacity newCapacity (at least its present one) without moving its
  // text to another block: the block becomes external when it was inline, the characters
  // newly inside the capacity are zero. The buffer behind it grows geometrically, so a
  // text that keeps growing this way costs amortised linear time; only the capacity is
  // what scripts see. Only for a string no other holder can see change.
  void GrowString(VMStringBlock* string, int32_t newCapacity);
  VMVectorBlock* NewVector(int32_t n);
  // An object of the class in classCell, with as many NIL members as the class counts.
  VMObjectBlock* NewObject(const VMValueCell& classCell);
  // A class: its name, the base cell copied, two new dictionaries that belong to it, no
  // members. Kept on the value stack while it is built.
  VMClassBlock* NewClass(const char* name, const VMValueCell& baseCell);
  VMDictionaryBlock* NewDictionary(const VMValueCell& classCell);
  // A new entry at the head of the dictionary's chain.
  VMVarBlock* NewEntry(VMValueCell& dictionary, const char* name, int32_t kind);
  VMIoStreamBlock* NewIoStream(const VMStreamRoutines* routines, FILE* stream);
  VMHeap& GetHeap() { return m_oHeap; }

  // The value stack. PushValue pushes a cell of the type whose payload is the pointer for
  // CLASS, INTEGER, BYTECODE and VAR (other types get none); both pushes check for room.
  void PushValue(void* pointer, int32_t type);
  void PushCell(const VMValueCell& cell);
  // Pops the top cell, releasing what it held.
  void PopValue();
  // s(offset), or null when the stack holds no such cell.
  VMValueCell* StackCell(int offset) const;
  int GetStackDepth() const;

  // The checks of the built-ins. Each prints its report and throws a VMException of kind 0
  // located in this source unit; the description quotes the interpreter's current name.
  [[noreturn]] void ThrowConstantAssignment();
  // Returns argc when it equals expected.
  int CheckArgumentCount(int argc, int expected);
  // Passes when s(offset) holds a type code from 0 to 49 equal to expected.
  void CheckArgumentTypes(int offset, int32_t expected);
  // Passes when the two type codes are equal.
  void CheckTypePair(int32_t a, int32_t b);
  // Passes when at least n cells lie between the stack base and the stack pointer.
  void CheckStackRoom(int n);
  // "PC: %04x, Offset %d, Type %s, Expected %s", then "Bad argument type".
  void ReportBadArgumentType(int offset, int32_t expected);
  void ReportTooFew();
  void ReportTooMany();
  // The interpreter's current built-in name ("" without an interpreter).
  const char* GetCurrentName() const;

  // Text forms. FormatValue writes the text of a value into buffer (cut to size - 1
  // characters); PrintValue prints its print form as one message line (two for a class
  // member symbol; an undefined type through the error output); its first two arguments
  // are not used. PrintToStream writes the text through an IO_STREAM value's put-string
  // routine, a STRING between double quotes when quote is set.
  static void FormatValue(char* buffer, const VMValueCell& cell, int size = kFormatBufferSize);
  static void PrintValue(FILE* stream, int flag, const VMValueCell& cell);
  void PrintToStream(const VMValueCell& stream, bool quote, const VMValueCell& cell);

  // Value setters: the one way built-ins and the interpreter's operators store a result.
  // Each first refuses a cell whose constant or const-cast flag is 1
  // (ThrowConstantAssignment; nothing is stored, no lock taken); a synchronized cell is
  // stored under its monitor's write lock. The store keeps the cell's flags and monitor
  // and releases what the cell held (VMValueCell.h). Defined in VMValueSetters.cpp.
  void StoreInteger(VMValueCell& cell, int32_t value) { SetInteger(cell, value); }
  void SetInteger(VMValueCell& cell, int32_t value) {
    if (IsPlainTarget(cell)) return cell.MakeInteger(value);
    VMValueCell v;
    v.MakeInteger(value);
    StoreGuarded(cell, v);
  }
  void SetString(VMValueCell& cell, VMStringBlock* string);
  void SetFile(VMValueCell& cell, FILE* stream);
  // Stores the handle under the cell's own type when that is one of the four handle
  // types; a cell of another type keeps its value.
  void SetHandle(VMValueCell& cell, uintptr_t handle);
  void SetDateTime(VMValueCell& cell, const SYSTEMTIME& st);
  void SetDword(VMValueCell& cell, uint32_t value) {
    if (IsPlainTarget(cell)) return cell.MakeDword(value);
    VMValueCell v;
    v.MakeDword(value);
    StoreGuarded(cell, v);
  }
  void SetDouble(VMValueCell& cell, double value) {
    if (IsPlainTarget(cell)) return cell.MakeDouble(value);
    VMValueCell v;
    v.MakeDouble(value);
    StoreGuarded(cell, v);
  }
  void SetByte(VMValueCell& cell, uint8_t value) {
    if (IsPlainTarget(cell)) return cell.MakeByte(value);
    VMValueCell v;
    v.MakeByte(value);
    StoreGuarded(cell, v);
  }
  void SetBool(VMValueCell& cell, uint8_t value) { SetByte(cell, value); }
  // Type and payload of value into cell, through the same checks (for the operators whose
  // result is a value of another kind: a NIL, a text, an element).
  void SetValue(VMValueCell& cell, const VMValueCell& value) {
    if (IsPlainTarget(cell)) return cell.CopyValue(value);
    StoreGuarded(cell, value);
  }

  // The cell locks of the lock built-ins. ReadLockCell enters the read side of a
  // synchronized cell's monitor; WriteLockCell answers false for a constant or const-cast
  // cell, else enters the write side of a synchronized cell's monitor and answers true;
  // UnlockCell leaves the write side (writer 1) or the read side (any other value).
  void ReadLockCell(VMValueCell& cell);
  bool WriteLockCell(VMValueCell& cell);
  void UnlockCell(VMValueCell& cell, uint8_t writer);

  VMObjectList& GetObjectList() { return m_oObjectList; }

  // The engine's own current directory, absolute. Nothing changes the process's
  // directory: a machine starts in the process's, and whoever makes a nested engine (a
  // template run, a form) passes the creating engine's through SetCurrentDirectory, on
  // whichever thread. ResolvePath is the one way a built-in turns a relative path into
  // the one it passes on.
  const std::string& GetCurrentDirectory() const { return m_sCurrentDirectory; }
  void SetCurrentDirectory(const std::string& directory) { m_sCurrentDirectory = directory; }
  std::string ResolvePath(const std::string& path) const;

  // Handles a built-in of this machine put into the platform's handle table. Teardown
  // closes those still recorded; a built-in that closes one forgets it. Only the
  // machine's own thread touches the record.
  void RecordHandle(uintptr_t handle) { m_oOpenHandles.insert(handle); }
  void ForgetHandle(uintptr_t handle) { m_oOpenHandles.erase(handle); }
  bool HoldsHandle(uintptr_t handle) const { return m_oOpenHandles.count(handle) != 0; }

  // Cycles of garbage (see VMCollector) are collected when the heap's blocks and the
  // recorded objects together have grown by a factor since the last collection: a run
  // that keeps no more than it frees never pays for one, and one that grows pays a
  // constant share per block. The interpreter asks between instructions of an outermost
  // run and then calls CollectCycles; it answers the number of blocks and objects freed.
  bool CollectionDue() const {
    return m_oHeap.GetLiveBlockCount() + m_oObjectList.GetCountRelaxed() >= m_szCollectAt;
  }
  size_t CollectCycles();
  // The smallest growth between two collections, in blocks and objects.
  static constexpr size_t kCollectGrowth = 8192;

 protected:
  // Frees everything InitRuntime made (see the header comment).
  void ReleaseRuntime();
  [[noreturn]] void ThrowCheck(const char* format, int line);
  // No constant, const-cast or synchronized flag: a setter stores at once.
  static bool IsPlainTarget(const VMValueCell& cell) {
    return (cell.m_bConstCast | cell.m_bConstant | cell.m_bSynchronized) == 0;
  }
  // The checked store of the setters.
  void StoreGuarded(VMValueCell& cell, const VMValueCell& value);
  // A new entry of the dictionary, not linked into its chain nor its index; nothing else
  // refers to it yet.
  VMVarBlock* MakeEntry(VMDictionaryBlock* dictionary, const char* name, int32_t kind);
  // The entry of deferred function index, made and linked at its registered place.
  VMVarBlock* BindDeferred(int index);
  // Makes the entry of deferred function index and links it after the cell link.
  VMVarBlock* LinkDeferred(int index, VMValueCell* link);
  void ForgetDeferred();

  VMInterpreterState* m_poInterpreter = nullptr;
  VMCompilerServices* m_poCompiler = nullptr;
  VMVirtualChip* m_poVirtualChip;
  char** m_ppArgv = nullptr;
  int32_t m_iArgc = 0;
  VMObjectList m_oObjectList;
  VMHeap m_oHeap;
  VMValueCell* m_psStack = nullptr;
  int32_t m_iStackCells = 0;
  size_t m_szCollectAt = kCollectGrowth;
  VMVirtualChip m_oOwnChip;
  std::string m_sCurrentDirectory;
  std::unordered_set<uintptr_t> m_oOpenHandles;
  // Deferred functions: the table, the dictionary they belong to (held, so that its
  // address names no other dictionary while the deferral lasts), the entry made for each
  // index (null until then), and the cell that refers to the newest of the deferred run
  // of the chain (the dictionary's chain head, or the m_oNext of the oldest entry made
  // after the deferral).
  const VMDeferredFunctions* m_poDeferred = nullptr;
  VMValueCell m_oDeferredDictionary;
  VMDictionaryBlock* m_poDeferredDictionary = nullptr;
  std::vector<VMVarBlock*> m_vDeferredEntries;
  VMValueCell* m_poDeferredLink = nullptr;
  int m_iBoundDeferred = 0;
};
