#pragma once
// The machine of the built-in function library: VMVirtualMachine plus the built-ins (they
// are added family by family) and the fields the engine and the runtime objects use.
#include <cstdint>

#include "engine/VMVirtualMachine.h"

class CDC;
class VMThreadRunnableObject;

// What the Page type constructor passes, in this order, to a new page. A host sets it
// before a run; the engine only reads it.
struct VMPageCreationParameters {
  int32_t m_iViewportX = 0;
  int32_t m_iViewportY = 0;
  int32_t m_iWidth = 0;
  int32_t m_iHeight = 0;
  CDC* m_poDC = nullptr;  // the printer device context
  int32_t m_iMappingMode = 0;
  double m_dScale = 0.0;
};

class VMVirtualOpSys : public VMVirtualMachine {
 public:
  VMVirtualOpSys();
  ~VMVirtualOpSys() override;

  // The machine's start-up: RegisterBuiltins.
  int InitRuntime(int stackCells, int codeBytes) override;
  // Makes this the calling thread's current machine, runs VMVirtualMachine::InitRuntime
  // and registers the built-ins; 0 (nothing registered) when the start-up fails.
  int RegisterBuiltins(int stackCells, int codeBytes);

  // The window SendCommandToApp sends to; null: the message goes to no window.
  void* m_hHostWindow = nullptr;
  // Set by a host before a run; null when it set none.
  VMPageCreationParameters* m_poPageParameters = nullptr;
  // The thread pool's script runnable that runs this engine, else null.
  VMThreadRunnableObject* m_poRunnable = nullptr;
};
