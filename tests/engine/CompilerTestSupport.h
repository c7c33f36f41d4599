#pragma once
// A compiler with its machine and interpreter state, and the listing helper: it compiles
// a script and returns everything the engine printed meanwhile (the declaration
// announcements, the listing of every function when the script asks for "#pragma trace"
// and "#pragma decode", the parse-error report) followed by a line naming the exception
// that ended the compile, if one did.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ValueTestSupport.h"
#include "engine/VMCompiler.h"
#include "engine/VMException.h"
#include "engine/VMHeapBlocks.h"
#include "engine/VMInterpreterState.h"
#include "engine/VMVirtualMachine.h"

struct CompilerHarness {
  VMInterpreterState m_oState;
  VMCompiler m_oCompiler;
  // Declared last, destroyed first: its teardown asks the compiler to drop its cells.
  VMVirtualMachine m_oMachine;

  explicit CompilerHarness(int codeBytes = VMCompiler::kCodeBufferSize, int stackCells = 4096) {
    m_oMachine.SetInterpreter(&m_oState);
    m_oMachine.SetCompiler(&m_oCompiler);
    m_oCompiler.SetMachine(&m_oMachine);
    m_oCompiler.SetInterpreter(&m_oState);
    m_iInit = m_oMachine.InitRuntime(stackCells, codeBytes);
  }
  int m_iInit = 0;

  // Compiles text from a memory stream under the given source name ("" for none).
  // Returns the exception (owned by the caller) or null.
  std::unique_ptr<VMException> Compile(const std::string& text, const char* sourceName = "") {
    std::string copy = text;
    FILE* stream = fmemopen(copy.empty() ? nullptr : copy.data(), copy.size(), "r");
    if (!stream) stream = fmemopen(nullptr, 1, "w+");  // an empty stream
    m_oCompiler.SetSourceFileName(sourceName);
    std::unique_ptr<VMException> error;
    try {
      m_oCompiler.CompileStream(stream);
    } catch (VMException* e) {
      error.reset(e);
    }
    fclose(stream);
    return error;
  }
  // Compiles a file opened from path, with path as its source name.
  std::unique_ptr<VMException> CompileFile(const std::string& path) {
    FILE* stream = fopen(path.c_str(), "r");
    if (!stream) {
      ADD_FAILURE() << "cannot open " << path;
      return nullptr;
    }
    m_oCompiler.SetSourceFileName(path.c_str());
    std::unique_ptr<VMException> error;
    try {
      m_oCompiler.CompileStream(stream);
    } catch (VMException* e) {
      error.reset(e);
    }
    fclose(stream);
    return error;
  }

  VMVarBlock* Global(const char* name) { return m_oMachine.FindSymbol(m_oMachine.GetGlobalDictionary(), name); }
  VMClassBlock* Class(const char* name) {
    VMVarBlock* entry = m_oMachine.FindSymbol(m_oMachine.GetClassDictionary(), name);
    return entry && entry->Value().v_type == DT_CLASS ? entry->Value().v.pClass : nullptr;
  }
  // A function's vector: a global function, or "C::m" in class C.
  VMVectorBlock* Function(const char* name) {
    VMVarBlock* entry = nullptr;
    if (const char* colons = strstr(name, "::")) {
      std::string cls(name, static_cast<size_t>(colons - name));
      if (VMClassBlock* c = Class(cls.c_str())) entry = m_oMachine.FindSymbol(c->m_oMethods, name);
    } else {
      entry = Global(name);
    }
    return entry && entry->Value().v_type == DT_BYTECODE ? entry->Value().v.pVector : nullptr;
  }
  static std::vector<uint8_t> Code(const VMVectorBlock* function) {
    const VMValueCell& code = function->Cells()[0];
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(code.v.pString->m_pszText);
    return std::vector<uint8_t>(bytes, bytes + code.v.pString->m_iCapacity);
  }
};

// The listing helper: the whole output of compiling the file at path, with every
// occurrence of prefix (the fixtures' folder) removed so that paths read relative to it.
// The FILE line's first field, the low byte of a process-wide file id that depends on
// what the process compiled before, reads "##".
inline std::string ListScript(const std::string& path, const std::string& prefix) {
  CompilerHarness harness;
  CapturedOutput out;
  std::unique_ptr<VMException> error = harness.CompileFile(path);
  std::string text = out.Take();
  if (error) {
    text += "exception: ";
    text += static_cast<const char*>(error->GetReport());
    text += "\n";
  }
  for (size_t at = text.find(prefix); !prefix.empty() && at != std::string::npos; at = text.find(prefix, at))
    text.erase(at, prefix.size());
  const std::string file = "   FILE ";
  for (size_t at = text.find(file); at != std::string::npos; at = text.find(file, at + 1)) {
    if (at >= 4 && text.compare(at - 4, 2, "[ ") == 0) text.replace(at - 2, 2, "##");
  }
  return text;
}
