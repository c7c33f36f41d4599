#include "engine/VMVirtualMachine.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "engine/VMByteArray.h"
#include "engine/VMCollector.h"
#include "engine/VMException.h"
#include "engine/VMOutput.h"
#include "platform/Numbers.h"
#include "platform/Win32File.h"

namespace {

thread_local VMVirtualMachine* t_poCurrentMachine = nullptr;

constexpr int kDescriptionSize = 256;

// Cuts a name to 255 characters, as symbol comparisons and messages do.
std::string CutName(const char* text) {
  std::string name = text ? text : "";
  if (name.size() > static_cast<size_t>(VMVirtualMachine::kNameLimit)) name.resize(VMVirtualMachine::kNameLimit);
  return name;
}

// The name of a class block (cut at 255 characters).
std::string ClassName(const VMClassBlock* c) { return c ? CutName(c->m_oName.GetStringText()) : std::string(); }

// For a symbol: the name of the class its dictionary belongs to, or empty.
std::string OwnerClassName(const VMVarBlock* var) {
  if (!var || var->m_oOwner.v_type != DT_DICTIONARY || !var->m_oOwner.v.pDictionary) return std::string();
  const VMValueCell& owner = var->m_oOwner.v.pDictionary->m_oClass;
  if (owner.v_type != DT_CLASS) return std::string();
  return ClassName(owner.v.pClass);
}

// Calls visit(first, last) for each run [first, last) of the cells [cells, cells + count)
// that lies on pages the process has touched. A page never touched is still the kernel's
// zero fill, so its cells are NIL without a monitor; reading them would map each such page
// only to find that out (a fault per page: most of a short run's stack is never reached).
// The kernel's page map tells which pages are there or swapped out; where it cannot be
// read, the cells not yet visited count as touched. Whether a cell refers to anything is
// told by its head (type and monitor): a cell is visited when its head lies on a touched
// page, and one whose head lies on an untouched page is passed over even where its
// payload runs onto a touched one (reading the head would fault that page in).
template <typename Visit>
void ForEachTouchedRun(const VMValueCell* cells, size_t count, Visit visit) {
  static const size_t page = [] {
    long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<size_t>(size) : size_t{4096};
  }();
  constexpr size_t kCell = sizeof(VMValueCell);
  constexpr size_t kHead = std::max(offsetof(VMValueCell, v_type) + sizeof(int32_t),
                                    offsetof(VMValueCell, m_poMonitor) + sizeof(VMDataMonitor*));
  static_assert(kHead <= kCell);
  // A small stack costs fewer faults than asking costs.
  if (count * kCell < 8 * page) {
    if (count) visit(size_t{0}, count);
    return;
  }
  const uintptr_t begin = reinterpret_cast<uintptr_t>(cells);
  const uintptr_t end = begin + count * kCell;
  // The cells whose heads share bytes with the pages [from, to).
  auto cellsOf = [&](uintptr_t from, uintptr_t to) {
    uintptr_t low = std::max(from * page, begin), high = std::min(to * page, end);
    size_t firstCell = low - begin < kHead ? 0 : static_cast<size_t>((low - begin - kHead) / kCell + 1);
    size_t lastCell = static_cast<size_t>((high - begin + kCell - 1) / kCell);
    if (firstCell < lastCell) visit(firstCell, lastCell);
  };
  const uintptr_t first = begin / page, last = (end - 1) / page + 1;
  int fd = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    cellsOf(first, last);
    return;
  }
  constexpr uint64_t kPresent = uint64_t{1} << 63, kSwapped = uint64_t{1} << 62;
  uint64_t entries[256];
  uintptr_t run = last;  // the first page of the touched run under way, or none
  uintptr_t p = first;
  while (p < last) {
    size_t n = std::min<size_t>(sizeof entries / sizeof entries[0], last - p);
    ssize_t got = pread(fd, entries, n * sizeof entries[0], static_cast<off_t>(p * sizeof entries[0]));
    if (got != static_cast<ssize_t>(n * sizeof entries[0])) break;
    for (size_t k = 0; k < n; ++k, ++p) {
      bool touched = (entries[k] & (kPresent | kSwapped)) != 0;
      if (touched && run == last) run = p;
      if (!touched && run != last) {
        cellsOf(run, p);
        run = last;
      }
    }
  }
  close(fd);
  if (p < last && run == last) run = p;  // the rest could not be read
  if (run != last) cellsOf(run, last);
}

unsigned long Address(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

std::string StringCharacters(const VMValueCell& cell) {
  const VMStringBlock* s = cell.v.pString;
  if (!s || !s->m_pszText) return std::string();
  return std::string(s->m_pszText, static_cast<size_t>(s->GetTextLength()));
}

std::string DateTimeText(const SYSTEMTIME& st, bool fiveDigitYear) {
  // Hours stay as stored (0..23); 12:00 to 12:59 is afternoon.
  const char* half = st.wHour < 12 ? "AM" : "PM";
  return hx::CFormat(fiveDigitYear ? "%02u/%02u/%05u %02u:%02u:%02u %s" : "%02u/%02u/%04u %02u:%02u:%02u %s",
                     static_cast<unsigned>(st.wMonth), static_cast<unsigned>(st.wDay),
                     static_cast<unsigned>(st.wYear), static_cast<unsigned>(st.wHour),
                     static_cast<unsigned>(st.wMinute), static_cast<unsigned>(st.wSecond), half);
}

std::string ObjectText(const char* kind, const VMValueCell& cell) {
  return hx::CFormat("#<%s-0x%08lx>", kind, Address(cell.v.pNative));
}

std::string CountedText(const char* kind, const VMValueCell& cell) {
  int32_t count = cell.v.pNative ? cell.v.pNative->GetElementCount() : 0;
  return hx::CFormat("#<%s-0x%08lx>-count:%d", kind, Address(cell.v.pNative), count);
}

std::string ByteArrayText(const VMValueCell& cell) {
  const auto* array = dynamic_cast<const VMByteArray*>(cell.v.pNative);
  if (!array || !array->GetData()) return std::string();
  const char* data = reinterpret_cast<const char*>(array->GetData());
  return std::string(data, strnlen(data, static_cast<size_t>(array->GetSize())));
}

enum class TextForm { kFormat, kPrint };

std::string Framed(const char* before, const std::string& text, const char* after) {
  std::string out(before);
  out.append(text);
  out.append(after);
  return out;
}

// The text of a value; undefined is set for the types without a text of their own.
// For a class member symbol, memberSplit receives the length of the "%s::" piece.
std::string ValueText(const VMValueCell& cell, TextForm form, bool* undefined, size_t* memberSplit) {
  *undefined = false;
  switch (cell.v_type) {
    case DT_NIL: return "nil";
    case DT_CLASS: return Framed("#<Class-", ClassName(cell.v.pClass), ">");
    case DT_OBJECT: return hx::CFormat("#<Object-%lx>", Address(cell.v.pObject));
    case DT_VECTOR: return hx::CFormat("#<Vector-%lx>", Address(cell.v.pVector));
    case DT_INTEGER: return hx::CFormat("%d", cell.v.iValue);
    case DT_STRING:
      return form == TextForm::kPrint ? Framed("\"", StringCharacters(cell), "\"") : StringCharacters(cell);
    case DT_BYTECODE: return hx::CFormat("#<Bytecode-%lx>", Address(cell.v.pVector));
    case DT_CODE: {
      uintptr_t entry = 0;
      memcpy(&entry, cell.v.abBytes, sizeof entry);
      return hx::CFormat("#<Code-%lx>", static_cast<unsigned long>(entry));
    }
    case DT_VAR: {
      std::string owner = OwnerClassName(cell.v.pVar);
      std::string name = cell.v.pVar ? CutName(cell.v.pVar->GetName()) : std::string();
      if (owner.empty()) return name;
      if (memberSplit) *memberSplit = owner.size() + 2;
      return owner + "::" + name;
    }
    case DT_FILE: return hx::CFormat("#<File-%lx>", Address(cell.v.pFile));
    case DT_KERNEL_HANDLE: return hx::CFormat("<Kernel Handle-0x%08lx>", static_cast<unsigned long>(cell.v.hHandle));
    case DT_GENERIC_HANDLE: return hx::CFormat("<Generic Handle-0x%08lx>", static_cast<unsigned long>(cell.v.hHandle));
    case DT_DATETIME: return DateTimeText(cell.v.stValue, form == TextForm::kPrint);
    case DT_DWORD: return hx::CFormat("<DWORD-%ld>", static_cast<long>(static_cast<int32_t>(cell.v.dwValue)));
    case DT_NT_FILE_HANDLE: return hx::CFormat("<NT File Handle-0x%08lx>", static_cast<unsigned long>(cell.v.hHandle));
    case DT_FILE_FIND_HANDLE:
      return hx::CFormat("<File Find Handle-0x%08lx>", static_cast<unsigned long>(cell.v.hHandle));
    case DT_QUEUE: return CountedText("Queue", cell);
    case DT_STACK: return CountedText("Stack", cell);
    case DT_DOUBLE: return hx::CFormat("% 10.2f", cell.v.dValue);
    case DT_HASHTABLE: return CountedText("Map", cell);
    case DT_CALCULATOR: return ObjectText("Calculator", cell);
    case DT_TOKENIZER: return ObjectText("Tokenizer", cell);
    case DT_BYTEARRAY: return ByteArrayText(cell);
    case DT_USERVECTOR: return hx::CFormat("#<Vector-%lx>", Address(cell.v.pNative));
    case DT_BYTE: return cell.v.bValue ? "true" : "false";
    case DT_DB_CONNECTION: return ObjectText("Database", cell);
    case DT_REPORT_PAGE: return ObjectText("PageObject", cell);
    case DT_PAGE_REGION: return ObjectText("PageRegion", cell);
    case DT_PAGE_TABLE: return ObjectText("PageTable", cell);
    case DT_COLOR:
      return hx::CFormat("RGB(%d,%d,%d)", static_cast<int>(cell.v.dwValue & 0xFF),
                         static_cast<int>((cell.v.dwValue >> 8) & 0xFF), static_cast<int>((cell.v.dwValue >> 16) & 0xFF));
    case DT_INT64: return hx::CFormat("%" PRId64, cell.v.llValue);
    default:
      *undefined = true;
      return hx::CFormat("Undefined type: %d", cell.v_type);
  }
}

}  // namespace

VMVirtualMachine::VMVirtualMachine() : m_poVirtualChip(&m_oOwnChip) {
  char* here = getcwd(nullptr, 0);
  m_sCurrentDirectory = here ? here : "/";
  free(here);
}

std::string VMVirtualMachine::ResolvePath(const std::string& path) const {
  if (path.empty() || path[0] == '/' || m_sCurrentDirectory.empty()) return path;
  // Relative to the process's own directory the path means the same as given: it stays
  // as the script wrote it, so that messages quote the script's own text.
  char* here = getcwd(nullptr, 0);
  bool same = here && m_sCurrentDirectory == here;
  free(here);
  if (same) return path;
  std::string joined = m_sCurrentDirectory;
  if (joined.back() != '/') joined += '/';
  return joined + path;
}

VMVirtualMachine::~VMVirtualMachine() {
  try {
    ReleaseRuntime();
  } catch (VMException* e) {
    delete e;
  } catch (...) {
  }
  if (t_poCurrentMachine == this) t_poCurrentMachine = nullptr;
}

VMVirtualMachine* VMVirtualMachine::GetCurrentMachine() { return t_poCurrentMachine; }

VMVirtualMachine* VMVirtualMachine::SetCurrentMachine(VMVirtualMachine* machine) {
  VMVirtualMachine* previous = t_poCurrentMachine;
  t_poCurrentMachine = machine;
  return previous;
}

void VMVirtualMachine::SetCommandLine(int argc, char** argv) {
  m_iArgc = argc;
  m_ppArgv = argv;
}

void VMVirtualMachine::ReleaseRuntime() {
  if (!m_psStack && m_oHeap.GetSegmentCount() == 0 && m_oObjectList.GetCount() == 0 && m_oOpenHandles.empty()) return;  // nothing made yet
  ForgetDeferred();
  // Native objects first: closing a collection drops the cells it holds while the heap
  // they point into is still there.
  m_oObjectList.CloseAll();
  // Handles the script left open: a file's bytes are already written through, so closing
  // is all that is left; the object lives on while another holder keeps a handle.
  for (uintptr_t handle : m_oOpenHandles) hx::CloseAnyHandle(handle);
  m_oOpenHandles.clear();
  VMVirtualChip* chip = m_poVirtualChip;
  chip->m_oStderr.Clear(true);
  chip->m_oStdout.Clear(true);
  chip->m_oStdin.Clear(true);
  chip->m_oNilClass.Clear(true);
  chip->m_oClassDictionary.Clear(true);
  chip->m_oGlobalDictionary.Clear(true);
  if (m_psStack) {
    // Only cells that refer to something need clearing before the heap goes; the rest
    // go with the stack.
    auto release = [](VMValueCell& cell) {
      if (vmtype::IsCountedType(cell.v_type) || cell.m_poMonitor) cell.Clear(true);
    };
    // Most cells were never used: four NIL cells without a monitor are told by one test.
    auto used = [](const VMValueCell& cell) {
      return static_cast<uintptr_t>(static_cast<uint32_t>(cell.v_type)) | reinterpret_cast<uintptr_t>(cell.m_poMonitor);
    };
    ForEachTouchedRun(m_psStack, static_cast<size_t>(m_iStackCells), [&](size_t first, size_t last) {
      size_t i = first;
      for (; i + 4 <= last; i += 4) {
        VMValueCell* c = m_psStack + i;
        if ((used(c[0]) | used(c[1]) | used(c[2]) | used(c[3])) == 0) continue;
        for (int k = 0; k < 4; ++k) release(c[k]);
      }
      for (; i < last; ++i) release(m_psStack[i]);
    });
  }
  if (m_poCompiler) m_poCompiler->ReleaseCompilerRoots();
  m_oHeap.Teardown();
  // Every cell is a plain value now: nothing is left for a destructor to release.
  free(m_psStack);
  m_psStack = nullptr;
  m_iStackCells = 0;
  chip->m_pbCodeBase = chip->m_pbProgramCounter = nullptr;
  chip->m_poCurrentFunction = nullptr;
  chip->m_psStackBase = chip->m_psStackTop = chip->m_psStackPointer = chip->m_psFramePointer = nullptr;
}

int VMVirtualMachine::InitRuntime(int stackCells, int codeBytes) {
  ReleaseRuntime();
  if (stackCells < 0) return 0;
  VMVirtualChip* chip = m_poVirtualChip;
  // A NIL cell is all zero bytes, so zero-filled memory is a stack of NIL cells: no pass
  // writes them, and the pages of a deep stack that a run never reaches stay untouched.
  static_assert(DT_NIL == 0 && std::is_standard_layout_v<VMValueCell>, "a NIL cell is zero bytes");
  m_psStack = static_cast<VMValueCell*>(calloc(static_cast<size_t>(std::max(stackCells, 1)), sizeof(VMValueCell)));
  if (!m_psStack) return 0;
  m_iStackCells = stackCells;
  chip->m_psStackBase = m_psStack;
  chip->m_psStackTop = m_psStack + stackCells;
  chip->m_psStackPointer = chip->m_psStackTop;
  chip->m_psFramePointer = chip->m_psStackTop;
  chip->m_poCurrentFunction = nullptr;
  chip->m_pbCodeBase = chip->m_pbProgramCounter = nullptr;

  if (!m_oHeap.AddFirstSegment()) return 0;
  if (m_poCompiler && !m_poCompiler->InitCodeBuffer(codeBytes)) return 0;

  try {
    chip->m_oNilClass.Clear(true);
    chip->m_oGlobalDictionary.ShareBlock(DT_DICTIONARY, NewDictionary(chip->m_oNilClass));
    chip->m_oClassDictionary.ShareBlock(DT_DICTIONARY, NewDictionary(chip->m_oNilClass));
    DefineFile("stdin", stdin);
    DefineFile("stdout", stdout);
    DefineFile("stderr", stderr);
    DefineStream("stdin", stdin, chip->m_oStdin);
    DefineStream("stdout", stdout, chip->m_oStdout);
    DefineStream("stderr", stderr, chip->m_oStderr);
  } catch (VMException* e) {
    delete e;
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------
// Symbols

VMVarBlock* VMVirtualMachine::FindSymbol(const VMValueCell& dictionary, const char* name) const {
  if (dictionary.v_type != DT_DICTIONARY || !dictionary.v.pDictionary || !name) return nullptr;
  // Entry names are compared cut at 255 characters, so a longer name never matches.
  if (strnlen(name, kNameLimit + 1) > static_cast<size_t>(kNameLimit)) return nullptr;
  const VMDictionaryBlock* d = dictionary.v.pDictionary;
  if (d->m_poIndex) {
    auto it = d->m_poIndex->find(std::string_view(name));
    if (it != d->m_poIndex->end()) return it->second;
    if (d != m_poDeferredDictionary) return nullptr;
    // A deferred name is in the dictionary as soon as it is looked up: making its entry
    // changes nothing any caller could tell from its having been there all along.
    int index = m_poDeferred->m_pfnFind(name);
    return index < 0 ? nullptr : const_cast<VMVirtualMachine*>(this)->BindDeferred(index);
  }
  for (const VMValueCell* link = &d->m_oChain; link->v_type == DT_VAR && link->v.pVar; link = &link->v.pVar->m_oNext) {
    if (CutName(link->v.pVar->GetName()) == name) return link->v.pVar;
  }
  return nullptr;
}

VMVarBlock* VMVirtualMachine::FindOrAddSymbol(VMValueCell& dictionary, const char* name, int32_t kind) {
  if (VMVarBlock* found = FindSymbol(dictionary, name)) return found;
  return NewEntry(dictionary, name, kind);
}

void VMVirtualMachine::RegisterFunction(const char* name, VMBuiltinFunction function) {
  VMVarBlock* entry = FindOrAddSymbol(GetGlobalDictionary(), name, 5);
  if (entry) entry->m_oValue.MakeCode(function);
}

void VMVirtualMachine::DeferFunctions(const VMDeferredFunctions* functions) {
  ForgetDeferred();
  VMValueCell& globals = GetGlobalDictionary();
  if (!functions || functions->m_iCount <= 0 || globals.v_type != DT_DICTIONARY || !globals.v.pDictionary) return;
  m_poDeferred = functions;
  m_oDeferredDictionary = globals;
  m_poDeferredDictionary = globals.v.pDictionary;
  m_vDeferredEntries.assign(static_cast<size_t>(functions->m_iCount), nullptr);
  m_poDeferredLink = &m_poDeferredDictionary->m_oChain;
}

void VMVirtualMachine::ForgetDeferred() {
  m_poDeferred = nullptr;
  m_poDeferredDictionary = nullptr;
  m_oDeferredDictionary.Clear(true);
  m_vDeferredEntries.clear();
  m_poDeferredLink = nullptr;
  m_iBoundDeferred = 0;
}

int VMVirtualMachine::CountBoundDeferred() const { return m_iBoundDeferred; }

// Registered one after the other, the deferred entries form one run of the chain, the
// highest index first. An entry made late goes between its made neighbours there.
VMVarBlock* VMVirtualMachine::BindDeferred(int index) {
  if (VMVarBlock* made = m_vDeferredEntries[static_cast<size_t>(index)]) return made;
  VMValueCell* link = m_poDeferredLink;
  for (size_t j = static_cast<size_t>(index) + 1; j < m_vDeferredEntries.size(); ++j) {
    if (m_vDeferredEntries[j]) {
      link = &m_vDeferredEntries[j]->m_oNext;
      break;
    }
  }
  return LinkDeferred(index, link);
}

VMVarBlock* VMVirtualMachine::LinkDeferred(int index, VMValueCell* link) {
  const char* name = m_poDeferred->m_pfnName(index);
  VMVarBlock* var = MakeEntry(m_poDeferredDictionary, name, 5);
  var->m_oValue.MakeCode(m_poDeferred->m_pfnRoutine(index));
  var->m_oNext = *link;
  VMValueCell self;
  self.ShareBlock(DT_VAR, var);
  *link = self;
  // An entry of the same name made directly after the registration is newer: it stays the
  // one found.
  if (VMSymbolIndex* symbols = m_poDeferredDictionary->m_poIndex) symbols->try_emplace(CutName(name), var);
  m_vDeferredEntries[static_cast<size_t>(index)] = var;
  ++m_iBoundDeferred;
  return var;
}

void VMVirtualMachine::BindDeferredFunctions() {
  if (!m_poDeferred) return;
  // From the newest place of the run to the oldest, so that each new entry links after
  // the one before it without a search.
  VMValueCell* link = m_poDeferredLink;
  for (int i = static_cast<int>(m_vDeferredEntries.size()) - 1; i >= 0; --i) {
    VMVarBlock* entry = m_vDeferredEntries[static_cast<size_t>(i)];
    if (!entry) entry = LinkDeferred(i, link);
    link = &entry->m_oNext;
  }
}

void VMVirtualMachine::DefineFile(const char* name, FILE* stream) {
  VMVarBlock* entry = FindOrAddSymbol(GetGlobalDictionary(), name, 3);
  if (entry) entry->m_oValue.MakeFile(stream);
}

void VMVirtualMachine::DefineStream(const char* name, FILE* stream, VMValueCell& destination) {
  VMVarBlock* entry = FindOrAddSymbol(GetGlobalDictionary(), name, 3);
  if (!entry) return;
  entry->m_oValue.ShareBlock(DT_IO_STREAM, NewIoStream(&VMStreamRoutines::Standard(), stream));
  destination = entry->m_oValue;
}

// ---------------------------------------------------------------------------------------
// Heap blocks

VMStringBlock* VMVirtualMachine::NewString(uint32_t length, bool external) {
  if (length >= static_cast<uint32_t>(INT32_MAX)) {
    PrintError("Insufficient memory");
    throw new VMException(kSourceUnit, 0, "Insufficient memory", VMException::KIND_FATAL);
  }
  if (external) {
    char* text = static_cast<char*>(calloc(1, static_cast<size_t>(length) + 1));
    if (!text) {
      PrintError("Insufficient memory");
      throw new VMException(kSourceUnit, 0, "Insufficient memory", VMException::KIND_FATAL);
    }
    VMStringBlock* s;
    try {
      s = static_cast<VMStringBlock*>(AllocateBlock(DT_STRING, sizeof(VMStringBlock)));
    } catch (...) {
      free(text);
      throw;
    }
    s->m_iCapacity = static_cast<int32_t>(length);
    s->m_bExternal = 1;
    s->m_pszText = text;
    return s;
  }
  // One zero byte beyond the capacity: a text whose last character (the terminator's
  // place, writable as an element) was overwritten still ends inside the block.
  auto* s = static_cast<VMStringBlock*>(AllocateBlock(DT_STRING, sizeof(VMStringBlock) + length + 2));
  s->m_iCapacity = static_cast<int32_t>(length) + 1;
  s->m_bExternal = 0;
  s->m_pszText = s->InlineText();
  return s;
}

VMStringBlock* VMVirtualMachine::NewStringFromText(const char* text) {
  size_t n = text ? strlen(text) : 0;
  VMStringBlock* s = NewString(static_cast<uint32_t>(n), false);
  if (n) memcpy(s->m_pszText, text, n);
  return s;
}

size_t VMVirtualMachine::CollectCycles() {
  size_t freed = VMCollector::Collect(*this);
  size_t kept = m_oHeap.GetLiveBlockCount() + m_oObjectList.GetCountRelaxed();
  m_szCollectAt = kept + std::max(kept, kCollectGrowth);
  return freed;
}

VMStringBlock* VMVirtualMachine::CopyString(const VMStringBlock* from) {
  int32_t capacity = from && from->m_iCapacity > 0 ? from->m_iCapacity : 0;
  int32_t length = from ? from->GetTextLength() : 0;
  bool inlineForm = capacity == length + 1;
  VMStringBlock* s = NewString(static_cast<uint32_t>(inlineForm ? length : capacity), !inlineForm);
  if (capacity > 0 && from->m_pszText) memcpy(s->m_pszText, from->m_pszText, static_cast<size_t>(capacity));
  return s;
}

void VMVirtualMachine::GrowString(VMStringBlock* string, int32_t newCapacity) {
  int32_t oldCapacity = string->m_iCapacity > 0 ? string->m_iCapacity : 0;
  if (newCapacity <= oldCapacity) return;
  if (newCapacity >= INT32_MAX) {
    PrintError("Insufficient memory");
    throw new VMException(kSourceUnit, 0, "Insufficient memory", VMException::KIND_FATAL);
  }
  // Bytes needed: the capacity and a terminator (an inline block keeps one more zero).
  size_t need = static_cast<size_t>(newCapacity) + 2;
  char* text = string->m_pszText;
  size_t have = string->m_bExternal && text ? malloc_usable_size(text) : 0;
  if (have < need) {
    size_t grown = std::max(need, have + have / 2 + 16);
    char* buffer = static_cast<char*>(malloc(grown));
    if (!buffer) {
      PrintError("Insufficient memory");
      throw new VMException(kSourceUnit, 0, "Insufficient memory", VMException::KIND_FATAL);
    }
    if (text) memcpy(buffer, text, static_cast<size_t>(oldCapacity) + 1);
    else buffer[0] = 0;
    if (string->m_bExternal && text) free(text);
    string->m_pszText = text = buffer;
    string->m_bExternal = 1;
  }
  memset(text + oldCapacity + 1, 0, static_cast<size_t>(newCapacity - oldCapacity) + 1);
  string->m_iCapacity = newCapacity;
}

VMVectorBlock* VMVirtualMachine::NewVector(int32_t n) {
  if (n < 0) n = 0;
  auto* vec = static_cast<VMVectorBlock*>(AllocateBlock(DT_VECTOR, VMVectorBlock::BytesFor(n)));
  vec->m_iSize = n;
  VMValueCell* cells = vec->Cells();
  for (int32_t i = 0; i < n; ++i) new (&cells[i]) VMValueCell();
  return vec;
}

VMObjectBlock* VMVirtualMachine::NewObject(const VMValueCell& classCell) {
  int32_t members = 0;
  if (classCell.v_type == DT_CLASS && classCell.v.pClass) members = classCell.v.pClass->m_iMemberCount;
  if (members < 0) members = 0;
  auto* object = static_cast<VMObjectBlock*>(AllocateBlock(DT_OBJECT, VMObjectBlock::BytesFor(members)));
  object->m_iMemberCount = members;
  new (&object->m_oClass) VMValueCell(classCell);
  VMValueCell* cells = object->Members();
  for (int32_t i = 0; i < members; ++i) new (&cells[i]) VMValueCell();
  return object;
}

VMDictionaryBlock* VMVirtualMachine::NewDictionary(const VMValueCell& classCell) {
  auto* d = static_cast<VMDictionaryBlock*>(AllocateBlock(DT_DICTIONARY, sizeof(VMDictionaryBlock)));
  new (&d->m_oClass) VMValueCell(classCell);
  new (&d->m_oChain) VMValueCell();
  d->m_poIndex = new VMSymbolIndex();
  return d;
}

VMClassBlock* VMVirtualMachine::NewClass(const char* name, const VMValueCell& baseCell) {
  CheckStackRoom(1);
  auto* c = static_cast<VMClassBlock*>(AllocateBlock(DT_CLASS, sizeof(VMClassBlock)));
  new (&c->m_oName) VMValueCell();
  new (&c->m_oBase) VMValueCell();
  new (&c->m_oMembers) VMValueCell();
  new (&c->m_oMethods) VMValueCell();
  c->m_iMemberCount = 0;
  PushValue(c, DT_CLASS);
  VMValueCell& self = *m_poVirtualChip->m_psStackPointer;
  c->m_oName.MakeString(NewStringFromText(name));
  c->m_oBase = baseCell;
  c->m_oMembers.ShareBlock(DT_DICTIONARY, NewDictionary(self));
  c->m_oMethods.ShareBlock(DT_DICTIONARY, NewDictionary(self));
  // Its own dictionaries refer to the class from now on.
  PopValue();
  return c;
}

VMVarBlock* VMVirtualMachine::MakeEntry(VMDictionaryBlock* dictionary, const char* name, int32_t kind) {
  // The name first: should the entry's block then fail, what is left is a text that holds
  // nothing, which the teardown frees.
  VMStringBlock* text = NewStringFromText(name);
  auto* var = static_cast<VMVarBlock*>(AllocateBlock(DT_VAR, sizeof(VMVarBlock)));
  new (&var->m_oOwner) VMValueCell();
  new (&var->m_oName) VMValueCell();
  new (&var->m_oValue) VMValueCell();
  new (&var->m_oNext) VMValueCell();
  var->m_iKind = kind;
  var->m_oOwner.ShareBlock(DT_DICTIONARY, dictionary);
  var->m_oName.MakeString(text);
  return var;
}

VMVarBlock* VMVirtualMachine::NewEntry(VMValueCell& dictionary, const char* name, int32_t kind) {
  if (dictionary.v_type != DT_DICTIONARY || !dictionary.v.pDictionary) return nullptr;
  CheckStackRoom(1);
  VMDictionaryBlock* d = dictionary.v.pDictionary;
  VMVarBlock* var = MakeEntry(d, name, kind);
  PushValue(var, DT_VAR);
  var->m_oNext = d->m_oChain;
  d->m_oChain = *m_poVirtualChip->m_psStackPointer;
  if (d->m_poIndex) (*d->m_poIndex)[CutName(name)] = var;
  // The first entry made after a deferral stands before the deferred run.
  if (m_poDeferredLink == &d->m_oChain) m_poDeferredLink = &var->m_oNext;
  // The chain refers to the entry from now on.
  PopValue();
  return var;
}

VMIoStreamBlock* VMVirtualMachine::NewIoStream(const VMStreamRoutines* routines, FILE* stream) {
  auto* s = static_cast<VMIoStreamBlock*>(AllocateBlock(DT_IO_STREAM, sizeof(VMIoStreamBlock)));
  s->m_poRoutines = routines;
  s->m_pStream = stream;
  return s;
}

// ---------------------------------------------------------------------------------------
// The value stack

void VMVirtualMachine::PushValue(void* pointer, int32_t type) {
  VMValueCell cell;
  switch (type) {
    case DT_CLASS:
    case DT_BYTECODE:
    case DT_VAR:
      cell.ShareBlock(type, static_cast<VMHeapBlock*>(pointer));
      break;
    case DT_INTEGER:
      cell.MakeInteger(static_cast<int32_t>(reinterpret_cast<intptr_t>(pointer)));
      break;
    default:
      cell.v_type = type;
      break;
  }
  PushCell(cell);
}

void VMVirtualMachine::PushCell(const VMValueCell& cell) {
  CheckStackRoom(1);
  VMValueCell*& sp = m_poVirtualChip->m_psStackPointer;
  --sp;
  *sp = cell;
}

void VMVirtualMachine::PopValue() {
  VMVirtualChip* chip = m_poVirtualChip;
  if (!chip->m_psStackPointer || chip->m_psStackPointer >= chip->m_psStackTop) return;
  // Moves up first, so that what the release frees sees a consistent stack.
  VMValueCell* top = chip->m_psStackPointer++;
  top->Clear(true);
}

VMValueCell* VMVirtualMachine::StackCell(int offset) const {
  const VMVirtualChip* chip = m_poVirtualChip;
  if (offset < 0 || !chip->m_psStackPointer) return nullptr;
  if (offset >= chip->m_psStackTop - chip->m_psStackPointer) return nullptr;
  return chip->m_psStackPointer + offset;
}

int VMVirtualMachine::GetStackDepth() const {
  const VMVirtualChip* chip = m_poVirtualChip;
  return chip->m_psStackPointer ? static_cast<int>(chip->m_psStackTop - chip->m_psStackPointer) : 0;
}

// ---------------------------------------------------------------------------------------
// Checks for built-ins

const char* VMVirtualMachine::GetCurrentName() const {
  return m_poInterpreter ? m_poInterpreter->GetCurrentName() : "";
}

void VMVirtualMachine::ThrowCheck(const char* format, int line) {
  // The description fits 256 characters with its whole frame: the name is what is cut.
  int frame = hx::CSnprintf(nullptr, 0, format, "");
  int room = kDescriptionSize - 1 - frame;
  std::string name = GetCurrentName();
  if (room < 0) room = 0;
  if (name.size() > static_cast<size_t>(room)) name.resize(static_cast<size_t>(room));
  char description[kDescriptionSize];
  hx::CSnprintf(description, sizeof description, format, name.c_str());
  throw new VMException(kSourceUnit, line, description, VMException::KIND_INFO);
}

void VMVirtualMachine::ThrowConstantAssignment() {
  ThrowCheck("Function: %s Attempt to Assign Value to Constant.", 820);
}

void VMVirtualMachine::ReportTooFew() { PrintError("Too few arguments\r\n"); }

void VMVirtualMachine::ReportTooMany() { PrintError("Too many arguments\r\n"); }

int VMVirtualMachine::CheckArgumentCount(int argc, int expected) {
  if (argc == expected) return argc;
  if (argc < expected)
    ReportTooFew();
  else
    ReportTooMany();
  ThrowCheck("Function: %s Invalid Parameter Count.", 861);
}

void VMVirtualMachine::ReportBadArgumentType(int offset, int32_t expected) {
  const VMVirtualChip* chip = m_poVirtualChip;
  long pc = 0;
  if (chip->m_pbCodeBase && chip->m_pbProgramCounter) pc = static_cast<long>(chip->m_pbProgramCounter - chip->m_pbCodeBase);
  const VMValueCell* cell = StackCell(offset);
  // A cell outside the stack is named "(-1)"; it is never read.
  std::string actual = TypeName(cell ? cell->v_type : -1);
  PrintError("PC: %04lx, Offset %d, Type %s, Expected %s", static_cast<unsigned long>(pc), offset, actual.c_str(),
             TypeName(expected));
  PrintError("Bad argument type");
}

void VMVirtualMachine::CheckArgumentTypes(int offset, int32_t expected) {
  const VMValueCell* cell = StackCell(offset);
  if (cell && cell->v_type >= 0 && cell->v_type < kValueTypeCount && cell->v_type == expected) return;
  ReportBadArgumentType(offset, expected);
  ThrowCheck("Function: %s Bad Arguments.", 955);
}

void VMVirtualMachine::CheckTypePair(int32_t a, int32_t b) {
  if (a == b) return;
  // Both are type codes: the report names them, and no stack cell is read for them.
  const VMVirtualChip* chip = m_poVirtualChip;
  long pc = 0;
  if (chip->m_pbCodeBase && chip->m_pbProgramCounter) pc = static_cast<long>(chip->m_pbProgramCounter - chip->m_pbCodeBase);
  std::string actual = TypeName(a);
  PrintError("PC: %04lx, Offset %d, Type %s, Expected %s", static_cast<unsigned long>(pc), a, actual.c_str(),
             TypeName(b));
  PrintError("Bad argument type");
  ThrowCheck("Function: %s Bad Arguments.", 992);
}

void VMVirtualMachine::CheckStackRoom(int n) {
  const VMVirtualChip* chip = m_poVirtualChip;
  if (chip->m_psStackPointer && chip->m_psStackBase && chip->m_psStackPointer - chip->m_psStackBase >= n) return;
  PrintError("Stack overflow");
  ThrowCheck("Function: %s Invalid Parameter Count.", 1022);
}

// ---------------------------------------------------------------------------------------
// Text forms

void VMVirtualMachine::FormatValue(char* buffer, const VMValueCell& cell, int size) {
  if (!buffer || size <= 0) return;
  bool undefined = false;
  std::string text = ValueText(cell, TextForm::kFormat, &undefined, nullptr);
  size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
  memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

void VMVirtualMachine::PrintValue(FILE* /*stream*/, int /*flag*/, const VMValueCell& cell) {
  bool undefined = false;
  size_t memberSplit = 0;
  std::string text = ValueText(cell, TextForm::kPrint, &undefined, &memberSplit);
  if (undefined) {
    PrintError("%s", text.c_str());
  } else if (memberSplit != 0) {
    PrintMessage("%s", text.substr(0, memberSplit).c_str());
    PrintMessage("%s", text.substr(memberSplit).c_str());
  } else {
    PrintMessage("%s", text.c_str());
  }
}

void VMVirtualMachine::PrintToStream(const VMValueCell& stream, bool quote, const VMValueCell& cell) {
  if (stream.v_type != DT_IO_STREAM || !stream.v.pStream) return;
  const VMIoStreamBlock* s = stream.v.pStream;
  if (!s->m_pStream || !s->m_poRoutines) return;
  char buffer[kFormatBufferSize];
  FormatValue(buffer, cell, sizeof buffer);
  bool quoted = quote && cell.v_type == DT_STRING;
  if (quoted) s->m_poRoutines->pfnPutChar('"', s->m_pStream);
  s->m_poRoutines->pfnPutString(buffer, s->m_pStream);
  if (quoted) s->m_poRoutines->pfnPutChar('"', s->m_pStream);
}
