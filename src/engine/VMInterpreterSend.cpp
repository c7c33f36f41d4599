// The method send of the interpreter, with its cache of looked-up methods.
#include <cstring>
#include <string>

#include "builtins/VMVirtualOpSys.h"
#include "engine/VMInterpreter.h"
#include "engine/VMOutput.h"

namespace {

// Deeper class chains than this are taken for a cycle.
constexpr int kMaxChain = 100000;

// A BYTECODE value needs a block behind it to count; a CODE value passes on its type alone.
bool Callable(const VMValueCell& value) {
  return (value.v_type == DT_BYTECODE && value.v.pVector) || value.v_type == DT_CODE;
}

// The text of a STRING block, cut at 255 characters (and at its capacity).
void CopySelector(char* out, const VMStringBlock* s) {
  int32_t n = 0;
  if (s && s->m_pszText) {
    int32_t limit = s->m_iCapacity < 255 ? s->m_iCapacity : 255;
    for (; n < limit && s->m_pszText[n]; ++n) out[n] = s->m_pszText[n];
  }
  out[n] = 0;
}

// A class whose name cell is not a STRING gives an empty name, so FindMethod then looks for "::"
// followed by the selector.
std::string ClassName(const VMClassBlock* c) {
  char name[256];
  CopySelector(name, c->m_oName.v_type == DT_STRING ? c->m_oName.v.pString : nullptr);
  return name;
}

}  // namespace

void VMInterpreter::ClearSendCache() {
  // LookupMethod moves this counter too whenever it fills an entry, so a value noted earlier stops
  // matching once the cache changes.
  ++m_uSendCacheState;
  for (SendCacheEntry& entry : m_aSendCache) {
    entry.m_poClass = nullptr;
    entry.m_poSelector = nullptr;
    entry.m_poMethod = nullptr;
    entry.m_sSelector.clear();
  }
}

void VMInterpreter::PopCells(int n) {
  VMVirtualChip* chip = Chip();
  // The stack grows toward lower addresses: popping raises the pointer, and the loop stops at
  // m_psStackTop even when n asks for more.
  for (int i = 0; i < n && chip->m_psStackPointer < chip->m_psStackTop; ++i) {
    VMValueCell* top = chip->m_psStackPointer++;
    if (vmtype::IsCountedType(top->v_type) || top->m_poMonitor) top->Clear(true);
  }
}

// Walks from the class up through its bases. For selector "draw" on class B with base A it tries
// "B::draw", then "A::draw"; a selector that already contains "::" is tried unchanged in each
// class. An entry that is not callable is reported and the walk goes on, so a method can come back
// with *reported set. The flag is never reset here, so the caller must start it at false.
VMVarBlock* VMInterpreter::FindMethod(const VMClassBlock* cls, const char* selector, bool* reported) {
  bool qualified = strstr(selector, "::") != nullptr;
  for (int depth = 0; cls && depth < kMaxChain; ++depth) {
    std::string name = qualified ? std::string(selector) : ClassName(cls) + "::" + selector;
    if (VMVarBlock* entry = m_poMachine->FindSymbol(cls->m_oMethods, name.c_str())) {
      if (Callable(entry->m_oValue)) return entry;
      RunError("Bad method, Selector '%s', Type %d", selector, entry->m_oValue.v_type);
      *reported = true;
    }
    if (cls->m_oBase.v_type != DT_CLASS || !cls->m_oBase.v.pClass) return nullptr;
    cls = cls->m_oBase.v.pClass;
  }
  return nullptr;
}

VMVarBlock* VMInterpreter::LookupMethod(const VMClassBlock* cls, const VMStringBlock* selectorBlock,
                                        const char* selector) {
  SendCacheEntry& entry = m_aSendCache[SendCacheSlot(cls, selectorBlock)];
  // Equal pointers do not prove a hit: a string's text can change in place, as ElementWrite does,
  // so the text is compared too, and the method's value is tested again in case it was reassigned.
  if (entry.m_poClass == cls && entry.m_poSelector == selectorBlock && entry.m_poMethod &&
      entry.m_sSelector == selector && Callable(entry.m_poMethod->m_oValue))
    return entry.m_poMethod;
  bool reported = false;
  VMVarBlock* method = FindMethod(cls, selector, &reported);
  // A look-up that printed a report is not kept: the next send must print it again.
  if (method && !reported) {
    ++m_uSendCacheState;
    entry.m_poClass = cls;
    entry.m_poSelector = selectorBlock;
    entry.m_poMethod = method;
    entry.m_sSelector = selector;
  }
  return method;
}

bool VMInterpreter::SendMessageToObject(int n) {
  VMVirtualChip* chip = Chip();
  VMValueCell* sp = chip->m_psStackPointer;
  // The send needs n + 1 cells, sp[0] to sp[n]. With n = 3 the receiver is sp[3], the selector
  // sp[2] and the arguments sp[1] and sp[0].
  if (n < 1 || chip->m_psStackTop - sp <= n) {
    RunError("Stack underflow");
    m_bEndRun = true;
    return false;
  }
  VMValueCell* receiver = sp + n;
  VMValueCell* selectorCell = sp + n - 1;
  bool usable = true;
  if (receiver->v_type != DT_OBJECT || !receiver->v.pObject) {
    ReportBadType(n, DT_OBJECT);
    usable = false;
  }
  if (selectorCell->v_type != DT_STRING || !selectorCell->v.pString) {
    ReportBadType(n - 1, DT_STRING);
    usable = false;
  }
  if (!usable) {
    // Popping n cells leaves the receiver's cell on top, in the place of a result.
    PopCells(n);
    return false;
  }

  char selector[256];
  const VMStringBlock* selectorBlock = selectorCell->v.pString;
  // The text is copied out first because the selector's cell is overwritten below, which may
  // release its string, while the error report still needs it.
  CopySelector(selector, selectorBlock);
  const VMValueCell& classCell = receiver->v.pObject->m_oClass;
  const VMClassBlock* cls = classCell.v_type == DT_CLASS ? classCell.v.pClass : nullptr;
  VMVarBlock* method = cls ? LookupMethod(cls, selectorBlock, selector) : nullptr;

  // The receiver becomes argument number n-1.
  *selectorCell = *receiver;
  if (!method) {
    RunError("No method for selector '%s'", selector);
    PopCells(n);
    return false;
  }
  const VMValueCell& value = method->m_oValue;
  if (value.v_type == DT_CODE) {
    VMBuiltinFunction function = value.v.pfnCode;
    CallBuiltin(function, n);
    return true;
  }
  *receiver = value;
  if (!EnterBytecode(receiver, n)) {
    // Once the run is ending, the stack is left as it stands.
    if (!m_bEndRun) PopCells(n);
    return false;
  }
  return true;
}
