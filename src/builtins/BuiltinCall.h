#pragma once
// One call of a built-in written as a free routine: names the built-in, reaches its
// argument cells and its function cell, and pops the arguments at the end.
#include <cstdint>
#include <cstring>
#include <string>

#include "builtins/VMVirtualOpSys.h"
#include "engine/VMException.h"
#include "engine/VMInterpreterState.h"
#include "platform/Numbers.h"

class VMBuiltinCall {
 public:
  // Step 1 of every built-in: its name into the interpreter's current-name buffer.
  VMBuiltinCall(VMVirtualOpSys& machine, int n, const char* name) : m_oMachine(machine), m_iCount(n) {
    if (VMInterpreterState* interpreter = machine.GetInterpreter()) interpreter->SetCurrentName(name);
  }

  VMVirtualOpSys& Machine() { return m_oMachine; }
  int Count() const { return m_iCount; }

  // The count check (the "Too few"/"Too many" line and the throw of the machine).
  void CheckCount(int expected) { m_oMachine.CheckArgumentCount(m_iCount, expected); }
  // The type check of argument k (1-based).
  void CheckType(int k, int32_t type) { m_oMachine.CheckArgumentTypes(m_iCount - k, type); }

  // The native object of argument k after its type check and freed-object check
  // (VMVirtualOpSys::CheckObjectArgument), as the class T that the type code names.
  template <class T>
  T& Object(int k, int32_t type) {
    auto* object = dynamic_cast<T*>(m_oMachine.CheckObjectArgument(m_iCount - k, type));
    if (!object) m_oMachine.ThrowFreedObject();
    return *object;
  }

  // Argument k (1-based) and the function cell, which receives the result.
  VMValueCell& Arg(int k) { return Cell(m_iCount - k); }
  VMValueCell& Result() { return Cell(m_iCount); }

  // The text of a STRING argument ("" for a missing text).
  const char* Text(int k) {
    const char* text = Arg(k).GetStringText();
    return text ? text : "";
  }

  // Pops the arguments: the result becomes the top cell. Returns 0, the built-ins' answer.
  int Done() {
    for (int i = 0; i < m_iCount; ++i) m_oMachine.PopValue();
    return 0;
  }

  // A new string result of the text (separate storage of the needed size).
  int ReturnText(const char* text, size_t length) {
    VMStringBlock* block = m_oMachine.NewString(static_cast<uint32_t>(length), true);
    if (length) memcpy(block->m_pszText, text, length);
    m_oMachine.SetString(Result(), block);
    return Done();
  }
  int ReturnText(const std::string& text) { return ReturnText(text.data(), text.size()); }
  int ReturnInteger(int32_t value) {
    m_oMachine.SetInteger(Result(), value);
    return Done();
  }
  int ReturnBool(bool value) {
    m_oMachine.SetBool(Result(), value ? 1 : 0);
    return Done();
  }
  int ReturnDateTime(const SYSTEMTIME& st) {
    m_oMachine.SetDateTime(Result(), st);
    return Done();
  }

 private:
  VMValueCell& Cell(int offset) {
    VMValueCell* cell = m_oMachine.StackCell(offset);
    if (!cell) {
      std::string description = hx::CFormat("Function: %s Invalid Parameter Count.", m_oMachine.GetCurrentName());
      throw new VMException(VMVirtualMachine::kSourceUnit, 861, description.c_str(), VMException::KIND_INFO);
    }
    return *cell;
  }

  VMVirtualOpSys& m_oMachine;
  int m_iCount;
};
