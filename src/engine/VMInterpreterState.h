#pragma once
// The part of the interpreter's state that the machine's argument checks and the bytecode
// decoder read and write: the trace flag, the current-name buffer that every built-in
// fills with its own name and the error messages quote, and the current line and file
// name that the decoder records while tracing, and the debugger hook a debugging host
// attaches (the compiler fills its name tables, the interpreter reports lines to it). The
// interpreter derives from it; the machine and the compiler reach it through their
// interpreter pointers.
#include <cstdint>

class VMDebuggerHook;
class VMValueCell;

class VMInterpreterState {
 public:
  static constexpr int kNameSize = 256;

  // Copies text (cut at 255 characters) into the current-name buffer.
  void SetCurrentName(const char* text) { CopyCut(m_szCurrentName, text); }
  const char* GetCurrentName() const { return m_szCurrentName; }
  void SetCurrentFileName(const char* text) { CopyCut(m_szCurrentFileName, text); }
  const char* GetCurrentFileName() const { return m_szCurrentFileName; }
  int32_t GetCurrentLine() const { return m_iCurrentLine; }
  void SetCurrentLine(int32_t line) { m_iCurrentLine = line; }
  int32_t GetTraceFlag() const { return m_iTraceFlag; }
  void SetTraceFlag(int32_t on) { m_iTraceFlag = on; }
  VMDebuggerHook* GetDebuggerHook() const { return m_poDebuggerHook; }
  void SetDebuggerHook(VMDebuggerHook* hook) { m_poDebuggerHook = hook; }

  virtual ~VMInterpreterState() = default;

  // True when the instruction the run goes on with stores the value now being made into
  // the one cell, other than holder, that shares holder's string (holder's block has
  // exactly two references): that cell's old value is then replaced at once, so growing
  // the string in place instead of copying it is seen by no one. `s = s + x` and
  // `s = StringConcat(s, x)` stay amortised linear this way. False without a run.
  virtual bool StoreReplacesOnlyAlias(const VMValueCell& holder) const { return false; }

  int32_t m_iTraceFlag = 0;
  char m_szCurrentName[kNameSize] = {};
  int32_t m_iCurrentLine = 0;
  char m_szCurrentFileName[kNameSize] = {};
  // Set by a debugging host before the compile; not owned. Null without a debugger.
  VMDebuggerHook* m_poDebuggerHook = nullptr;

 private:
  static void CopyCut(char* to, const char* text) {
    int i = 0;
    if (text)
      for (; i < kNameSize - 1 && text[i]; ++i) to[i] = text[i];
    to[i] = 0;
  }
};
