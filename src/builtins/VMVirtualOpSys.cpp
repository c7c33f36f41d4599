/*
 * Gives the built-ins their common steps on the machine's stack: reach a cell with a check, make a
 * string, store the result and drop the arguments. The return helpers rely on one order, result
 * first and pops second, because offsets count from the top of the stack.
 */
#include "builtins/VMVirtualOpSys.h"

#include <cstring>

#include "engine/VMCmdLine.h"

VMVirtualOpSys::VMVirtualOpSys() = default;

VMVirtualOpSys::~VMVirtualOpSys() = default;

int VMVirtualOpSys::InitRuntime(int stackCells, int codeBytes) { return RegisterBuiltins(stackCells, codeBytes); }

void VMVirtualOpSys::SetCommandLine(int argc, char** argv) {
  // A negative count or a null argv is treated as an empty command line.
  if (argc < 0 || !argv) argc = 0;
  VMVirtualMachine::SetCommandLine(argc, argc ? argv : nullptr);
  VMCmdLine line(argv, argc);
  m_oCmdLineOptions.ParseCommandLine(line, nullptr);
}

void VMVirtualOpSys::NameBuiltin(const char* name) {
  if (m_poInterpreter) m_poInterpreter->SetCurrentName(name);
}

VMValueCell& VMVirtualOpSys::Cell(int offset) {
  VMValueCell* cell = StackCell(offset);
  if (!cell) ThrowCheck("Function: %s Invalid Parameter Count.", 861);
  return *cell;
}

void VMVirtualOpSys::PopArguments(int n) {
  for (int i = 0; i < n; ++i) PopValue();
}

VMStringBlock* VMVirtualOpSys::NewText(const char* text, size_t length, size_t capacity) {
  // Raised to the text's length first, so that the copy below fits.
  if (capacity < length) capacity = length;
  if (capacity >= static_cast<size_t>(INT32_MAX)) capacity = static_cast<size_t>(INT32_MAX);  // refused by NewString
  VMStringBlock* block = NewString(static_cast<uint32_t>(capacity), true);
  if (length) memcpy(block->m_pszText, text, length);
  return block;
}

void VMVirtualOpSys::ReturnString(int n, VMStringBlock* block) {
  // With n = 2 the result goes into s2, and after two pops that cell is s0. Popping first would
  // make the offset point at another cell.
  SetString(ResultCell(n), block);
  PopArguments(n);
}

void VMVirtualOpSys::ReturnInteger(int n, int32_t value) {
  SetInteger(ResultCell(n), value);
  PopArguments(n);
}

VMNativeObject* VMVirtualOpSys::CheckObjectArgument(int offset, int32_t type) {
  CheckArgumentTypes(offset, type);
  VMNativeObject* object = Cell(offset).v.pNative;
  if (!object || object->IsClosed()) ThrowFreedObject();
  return object;
}

void VMVirtualOpSys::ThrowFreedObject() { ThrowCheck("Function: %s Used A Freed Object.", 0); }

void VMVirtualOpSys::AdoptRecordedObject(VMValueCell& result, int32_t type, VMNativeObject* object) {
  GetObjectList().Append(type, object);
  result.AdoptObject(type, object);
}
