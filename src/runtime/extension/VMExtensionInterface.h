#pragma once
// The interface of an extension library, as RunExtension calls it.
//
// A library exports, with C linkage, "Init" (no arguments), "RunCmd" (three 32-bit
// integers and a pointer to a value cell) and "Cleanup" (no arguments), each answering a
// 32-bit integer; a missing export makes the call answer -1. The library is loaded for
// the one call and unloaded after "Cleanup".
//
// The value cell is the engine's 32-byte VMValueCell (engine/VMValueCell.h): 4 bytes
// type (VMValueType), 4 flag bytes, 8 bytes monitor pointer, 16 bytes payload. Only an
// INTEGER, STRING, KERNEL_HANDLE, GENERIC_HANDLE, DWORD, NT_FILE_HANDLE, DOUBLE or BYTE
// is passed; for any other value the pointer is null.
//
// What an extension may change: the payload of a number or handle (v.iValue, v.dwValue,
// v.dValue, v.bValue, v.hHandle), and a STRING's characters within its capacity
// (v.pString->m_pszText[0 .. m_iCapacity - 1], ending with a zero byte). What it must
// never change: the type, the flags, the monitor, the string block pointer, the block's
// text pointer or capacity; those belong to counted blocks that other values share. The
// built-in puts them back when they changed and reports the extension.
#include <cstdint>

#include "engine/VMValueCell.h"
#include "runtime/extension/VMExtensionLoader.h"

static_assert(sizeof(VMValueCell) == 32, "the cell an extension sees is 32 bytes");
