#pragma once
// VMCore: one complete script engine. It owns a compiler, an interpreter and a machine,
// links them to each other and to the host's application context, and offers four
// operations: initialise the machine, compile script text, compile a script file, run a
// script function by name. It is the one place where the engine's VMException is caught
// and turned into the multi-line reports users see:
//
//   compile  "Error[%s][%d]\r\nLocation[%s](%d)\r\n" and, with a description,
//            " Description: %s\r\n" (one blank before "Description")
//   run      "Error[%s][%d]\r\nLocation[%s](%d)\r\n" and, with a description,
//            "Description: %s\r\n"
//
// Compile errors are reported and thrown on to the caller (the facade adds its own
// report); run errors end here and give false. Only VMException pointers are caught.
//
// The current machine (the one AssignValue makes its string copies on) is per thread.
// Each operation makes this core's machine the thread's current one for its duration and
// then restores the previous one, so an engine run from inside another engine's built-in
// (templates, forms) leaves the outer engine's machine current when it returns.
#include <string>

#include "builtins/VMVirtualOpSys.h"
#include "engine/VMCompiler.h"
#include "engine/VMInterpreter.h"
#include "engine/VMVirtualChip.h"

class CAppContext;
class VMException;

class VMCore {
 public:
  static constexpr const char* kSourceUnit = "Utilities/InterpreterCore/VMCore";
  // What the facade gives InitMachine before every compile.
  static constexpr int kStackCells = 4096;
  static constexpr int kCodeBytes = 524688;
  // Reports are formatted into this many bytes.
  static constexpr size_t kReportSize = 1024;

  // The constructor every host uses; context must not be null.
  explicit VMCore(CAppContext* context);
  // A stand-alone engine without a context: the command line goes to the machine's
  // option model (a parse error throws its VMCmdLineException pointer).
  VMCore(int argc, char** argv);
  VMCore(const VMCore&) = delete;
  VMCore& operator=(const VMCore&) = delete;
  // Destroys the machine, the interpreter, the compiler and the register cells, in that
  // order.
  ~VMCore();

  // The machine's start-up (RegisterBuiltins): a value stack of stackCells cells, a code
  // buffer of codeBytes bytes, every built-in registered. 1 on success, 0 on failure.
  int InitMachine(int stackCells, int codeBytes);
  // Compiles script text through a temporary "JQV" file (made with mkstemp and removed on
  // every path). False when the file cannot be made or read back (nothing reported).
  bool CompileScriptText(const char* text);
  // Compiles a script file; false, with nothing printed, when it cannot be opened.
  bool CompileScriptFile(const char* path);
  // Runs a compiled script function: true when it ran without a run-time error.
  bool RunFunctionByName(const char* name);

  // Makes context the context of the compiler, the interpreter and the machine.
  void SetContext(CAppContext* context);
  CAppContext* GetContext() const { return m_poContext; }

  VMVirtualChip& GetVirtualChip() { return m_oVirtualChip; }
  VMCompiler& GetCompiler() { return m_oCompiler; }
  VMInterpreter& GetInterpreter() { return m_oInterpreter; }
  VMVirtualOpSys& GetMachine() { return m_oMachine; }

  // The two multi-line reports (cut to kReportSize - 1 bytes).
  static std::string CompileErrorReport(const VMException& e);
  static std::string RunErrorReport(const VMException& e);

 private:
  void Link();
  // Compiles an open stream; reports and rethrows a VMException.
  void CompileReported(FILE* stream);

  VMVirtualChip m_oVirtualChip;
  VMCompiler m_oCompiler;
  VMInterpreter m_oInterpreter;
  VMVirtualOpSys m_oMachine;
  CAppContext* m_poContext = nullptr;
};

// Makes a machine the calling thread's current one and restores the previous one when it
// goes out of scope.
class VMCurrentMachineScope {
 public:
  explicit VMCurrentMachineScope(VMVirtualMachine* machine) : m_poPrevious(VMVirtualMachine::SetCurrentMachine(machine)) {}
  ~VMCurrentMachineScope() { VMVirtualMachine::SetCurrentMachine(m_poPrevious); }
  VMCurrentMachineScope(const VMCurrentMachineScope&) = delete;
  VMCurrentMachineScope& operator=(const VMCurrentMachineScope&) = delete;

 private:
  VMVirtualMachine* m_poPrevious;
};
