#pragma once
// The heap blocks that hold value cells: VECTOR (also the BYTECODE function), OBJECT,
// CLASS, DICTIONARY and VAR (a symbol). Each is laid out after the 16-byte header of
// VMHeapBlock; the machine's constructors (VMVirtualMachine::New...) make them.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/VMValueCell.h"

// n cells. A function is a vector: cell 0 its code (STRING), 1 its class cell, 2 its name
// (STRING), 3 onward its literals.
struct VMVectorBlock : VMHeapBlock {
  int32_t m_iSize;
  int32_t m_iReserved;

  VMValueCell* Cells() { return reinterpret_cast<VMValueCell*>(reinterpret_cast<char*>(this) + sizeof(VMVectorBlock)); }
  const VMValueCell* Cells() const {
    return reinterpret_cast<const VMValueCell*>(reinterpret_cast<const char*>(this) + sizeof(VMVectorBlock));
  }
  int32_t GetSize() const { return m_iSize; }
  static size_t BytesFor(int32_t n) { return sizeof(VMVectorBlock) + sizeof(VMValueCell) * static_cast<size_t>(n); }
};
static_assert(sizeof(VMVectorBlock) == 24, "vector block layout");

// An instance of a script class: the class cell, then one cell per instance member (as
// many as the class counted when the object was made).
struct VMObjectBlock : VMHeapBlock {
  int32_t m_iMemberCount;
  int32_t m_iReserved;
  VMValueCell m_oClass;

  VMValueCell* Members() { return reinterpret_cast<VMValueCell*>(reinterpret_cast<char*>(this) + sizeof(VMObjectBlock)); }
  int32_t GetMemberCount() const { return m_iMemberCount; }
  static size_t BytesFor(int32_t members) {
    return sizeof(VMObjectBlock) + sizeof(VMValueCell) * static_cast<size_t>(members);
  }
};
static_assert(sizeof(VMObjectBlock) == 56, "object block layout");

struct VMClassBlock : VMHeapBlock {
  VMValueCell m_oName;     // STRING
  VMValueCell m_oBase;     // CLASS or NIL
  VMValueCell m_oMembers;  // DICTIONARY
  VMValueCell m_oMethods;  // DICTIONARY
  int32_t m_iMemberCount;  // instance members, the base class's included
  int32_t m_iReserved;
};
static_assert(sizeof(VMClassBlock) == 152, "class block layout");

// The hash index beside a dictionary's chain: name (cut at 255 characters) to the newest
// entry of that name, which is the first match a walk of the chain finds.
struct VMSymbolHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
struct VMSymbolEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};
using VMSymbolIndex = std::unordered_map<std::string, VMVarBlock*, VMSymbolHash, VMSymbolEqual>;

struct VMDictionaryBlock : VMHeapBlock {
  VMValueCell m_oClass;  // the class whose members or methods it holds, else the NIL class cell
  VMValueCell m_oChain;  // VAR of the newest entry, or NIL
  VMSymbolIndex* m_poIndex;
};
static_assert(sizeof(VMDictionaryBlock) == 88, "dictionary block layout");

// A symbol: an entry of a dictionary.
struct VMVarBlock : VMHeapBlock {
  VMValueCell m_oOwner;  // the DICTIONARY it belongs to
  VMValueCell m_oName;   // STRING
  int32_t m_iKind;       // symbol kinds 0..5
  int32_t m_iReserved;
  VMValueCell m_oValue;
  VMValueCell m_oNext;  // VAR of the next older entry, or NIL

  const char* GetName() const { return m_oName.GetStringText(); }
  int32_t GetKind() const { return m_iKind; }
  VMValueCell& Value() { return m_oValue; }
};
static_assert(sizeof(VMVarBlock) == 152, "entry block layout");
