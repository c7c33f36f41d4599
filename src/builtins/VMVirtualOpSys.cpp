#include "builtins/VMVirtualOpSys.h"

VMVirtualOpSys::VMVirtualOpSys() = default;

VMVirtualOpSys::~VMVirtualOpSys() = default;

int VMVirtualOpSys::InitRuntime(int stackCells, int codeBytes) { return RegisterBuiltins(stackCells, codeBytes); }

int VMVirtualOpSys::RegisterBuiltins(int stackCells, int codeBytes) {
  SetCurrentMachine(this);
  if (!VMVirtualMachine::InitRuntime(stackCells, codeBytes)) return 0;
  return 1;
}
