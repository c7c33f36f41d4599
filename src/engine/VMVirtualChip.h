#pragma once
// The machine's register record, the leading part of the engine core: where code runs
// (code base, program counter, current function), the value stack (it grows towards the
// stack base; m_psStackPointer addresses the top cell s0), the frame pointer, and the
// cells of the two dictionaries, the NIL class and the three standard streams.
#include <cstdint>

#include "engine/VMValueCell.h"

struct VMVectorBlock;

struct VMVirtualChip {
  uint8_t* m_pbCodeBase = nullptr;
  uint8_t* m_pbProgramCounter = nullptr;
  VMVectorBlock* m_poCurrentFunction = nullptr;
  VMValueCell* m_psStackBase = nullptr;
  VMValueCell* m_psStackTop = nullptr;
  VMValueCell* m_psStackPointer = nullptr;
  VMValueCell* m_psFramePointer = nullptr;
  VMValueCell m_oGlobalDictionary;
  VMValueCell m_oClassDictionary;
  VMValueCell m_oNilClass;
  VMValueCell m_oStdin;
  VMValueCell m_oStdout;
  VMValueCell m_oStderr;
};
