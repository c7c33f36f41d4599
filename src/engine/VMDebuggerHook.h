#pragma once
// VMDebuggerHook: the one interface between a running engine and a debugger.
//
// The engine never makes a hook: a debugging host derives from this class, attaches an
// instance to the interpreter (VMInterpreterState::m_poDebuggerHook) before the compile
// and sets the compiler's show-lines flag so that every line of a function body carries a
// FILE/LINE pair.
//
//  - The compiler, after each function and member function it finishes while a hook is
//    attached (never after a #define macro), records the function's local names, its
//    parameter names and, under (file id, function number), its name. An entry whose key
//    is already there stays unchanged.
//  - The interpreter, at the function-number instruction, pushes (file id of the function,
//    number) at the front of the call stack and pops the front at RETURN; at FILE, unless
//    the no-more-stops flag is set, it calls OnLine, waits on the continue event and ends
//    the run when the stop flag is 1 afterwards.
//  - The owner's thread reads the tables and the call stack only while the engine's
//    thread waits on the continue event; it sets the flags, then signals the event.
//
// Reports go one at a time: the interpreter holds the report mutex from OnLine until its
// wait on the continue event returns, and around every change of the call stack. So of
// several engines attached to one hook at most one is stopped at it, and a hook that
// forwards reports to another takes its own mutex first, then the other's (never the
// other way round); the owner's (GUI) thread never takes it.
//
// Function numbers count the functions of one source file from 1, so the call stack and
// the function-name table key a function by its file id and number together.
//
// Name lists are in list order: element k is the name whose AREF/ASET (parameters) or
// TREF/TSET (locals) number is k, that is the last-declared name first; for a member
// function "this" is the last parameter.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class VMCore;

class VMDebuggerHook {
 public:
  // A function by its source file and its number in that file.
  struct FunctionKey {
    int32_t m_iFileId = -1;
    int32_t m_iNumber = 0;
    bool operator==(const FunctionKey& other) const {
      return m_iFileId == other.m_iFileId && m_iNumber == other.m_iNumber;
    }
    bool operator<(const FunctionKey& other) const {
      return m_iFileId != other.m_iFileId ? m_iFileId < other.m_iFileId : m_iNumber < other.m_iNumber;
    }
  };
  using NameList = std::vector<std::string>;
  using NameTable = std::map<std::string, NameList>;
  using FunctionNameTable = std::map<FunctionKey, std::string>;

  // The event starts unsignalled; stop 0, no-more-stops 0, single step 1.
  VMDebuggerHook();
  VMDebuggerHook(const VMDebuggerHook&) = delete;
  VMDebuggerHook& operator=(const VMDebuggerHook&) = delete;
  virtual ~VMDebuggerHook();

  // A source line is about to run (called on the engine's thread).
  virtual void OnLine(int32_t fileId, const char* fileName, int32_t line) = 0;
  // Called after each chunk of a child process's output is read.
  virtual void OnNotify() = 0;

  // The continue event: auto-reset, unnamed. Signal releases one wait (or the next one,
  // when nobody waits yet); Wait blocks until signalled and resets the event.
  void SignalContinue();
  void WaitForContinue();
  // Waits at most milliseconds; true when the event was signalled (and is reset now).
  bool WaitForContinue(int milliseconds);

  // Flags (bytes that the owner writes before it signals).
  uint8_t GetStopFlag() const { return m_bStop.load(std::memory_order_acquire); }
  void SetStopFlag(uint8_t on) { m_bStop.store(on, std::memory_order_release); }
  uint8_t GetNoMoreStops() const { return m_bNoMoreStops.load(std::memory_order_acquire); }
  void SetNoMoreStops(uint8_t on) { m_bNoMoreStops.store(on, std::memory_order_release); }
  uint8_t GetSingleStep() const { return m_bSingleStep.load(std::memory_order_acquire); }
  void SetSingleStep(uint8_t on) { m_bSingleStep.store(on, std::memory_order_release); }

  // The debugger owner's window, and the engine whose frames it shows.
  intptr_t m_hHostWindow = 0;
  VMCore* m_poCore = nullptr;

  // Tables the compiler fills; each Add leaves an existing key unchanged and returns
  // whether it added.
  bool AddLocals(const std::string& function, const NameList& names);
  bool AddParameters(const std::string& function, const NameList& names);
  bool AddFunctionName(int32_t fileId, int32_t number, const std::string& name);
  const NameTable& GetLocalsTable() const { return m_oLocals; }
  const NameTable& GetParametersTable() const { return m_oParameters; }
  const FunctionNameTable& GetFunctionNameTable() const { return m_oFunctionNames; }
  // The name recorded for (file id, number), or null.
  const std::string* FindFunctionName(int32_t fileId, int32_t number) const;

  // The call stack of active script functions, the innermost at the front.
  void PushCall(int32_t fileId, int32_t number) { m_oCallStack.push_front(FunctionKey{fileId, number}); }
  // Removes the front entry when there is one.
  void PopCall() {
    if (!m_oCallStack.empty()) m_oCallStack.pop_front();
  }
  const std::deque<FunctionKey>& GetCallStack() const { return m_oCallStack; }
  // Replaces the call stack and the three tables with another hook's (the caller holds
  // both report mutexes).
  void CopyReportState(const VMDebuggerHook& from);

  // Held by the engine thread whose report this hook is handling.
  std::recursive_mutex& GetReportMutex() { return m_oReportMutex; }

 private:
  std::recursive_mutex m_oReportMutex;
  std::mutex m_oEventMutex;
  std::condition_variable m_oEventSignal;
  bool m_bSignalled = false;
  std::atomic<uint8_t> m_bStop{0};
  std::atomic<uint8_t> m_bNoMoreStops{0};
  std::atomic<uint8_t> m_bSingleStep{1};
  NameTable m_oLocals;
  std::deque<FunctionKey> m_oCallStack;
  FunctionNameTable m_oFunctionNames;
  NameTable m_oParameters;
};
