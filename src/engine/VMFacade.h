#pragma once
// VMFacade: the one road by which a host drives a script engine. A host constructs one
// (with or without the engine console, with or without its window), attaches its table
// of named values, compiles a script file or text, runs functions by name and destroys
// the facade. The facade is also the engine's application context (named values and the
// template output) and owns one VMCore.
//
// Compile errors are reported twice: by the core in its multi-line form, then here in
// the one-line form "Error[%s][%d] Location[%s](%d) Description: %s " (or without the
// description part), with message 5601 (the error's line, and the script path or the
// error's location) to the host window in between. Run errors are reported by the core.
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/CAppContext.h"
#include "engine/VMCore.h"
#include "engine/VMString.h"

class AppEnvField;
class VMDebuggerHook;
class VMHostWindowSink;

class VMFacade : public CThreadSafeAppContext {
 public:
  // openConsole: set up the engine console unless the process has one. hostWindow, when
  // given, becomes the process-wide receiver of engine output (5591) and compile errors
  // (5601) and the machine's host window; the caller keeps it and unregisters it
  // (UnregisterHostWindowSink) before destroying it.
  explicit VMFacade(bool openConsole = false, VMHostWindowSink* hostWindow = nullptr);
  VMFacade(const VMFacade&) = delete;
  VMFacade& operator=(const VMFacade&) = delete;
  ~VMFacade() override;

  // Uses values as the named values (nothing is freed); owned: the facade destroys the
  // values when it goes. Makes this facade the engine's context.
  void AttachValueMap(AppEnvFieldMap* values, bool owned);
  // Under the lock: with a map attached and reuse, its values are destroyed and it is
  // emptied; otherwise a new empty map of the facade's own is started. Then a clone of
  // every value of source goes in under the same name. Afterwards the facade owns the
  // values.
  void CopyValues(const AppEnvFieldMap* source, bool reuse);
  // Under the lock: destroys every value of the attached map and empties it.
  void ClearValues();

  // Compiles script text, once per facade (false without compiling after a compile).
  bool CompileText(const char* text);
  // Compiles a script file (the machine is initialised afresh first).
  bool CompileFile(const char* path);
  // Runs a compiled function: false when it is not a function of the script, when the
  // run ended with an exception, or when it printed a run-time error.
  bool RunEntry(const char* name);
  // Whether name is a function of the compiled script or a built-in.
  bool IsFunction(const char* name);

  // The command line the script sees: the machine keeps the arguments (a copy the
  // facade holds) and its option model parses them. A parse error throws the option
  // model's VMCmdLineException pointer.
  void SetCommandLine(const std::vector<std::string>& arguments);

  bool SetScriptText(const char* text);
  // Writes text to the template output and flushes it; always true.
  bool Write(const char* text) override;
  VMFacade* GetContextObject() override { return this; }

  VMCore& GetCore() { return m_oCore; }
  bool GetLastResult() const { return m_bLastResult; }
  bool IsCompiled() const { return m_bCompiled; }
  // Made at its first use: a stream's construction sets up the C++ locale, which most
  // runs never need.
  std::ofstream& GetTemplateOutput() {
    if (!m_poTemplateOutput) m_poTemplateOutput = std::make_unique<std::ofstream>();
    return *m_poTemplateOutput;
  }

  // Hosts store here the same hook they give the interpreter; the facade does not use it.
  VMDebuggerHook* m_poDebuggerHook = nullptr;

  // The one-line report.
  static std::string OneLineReport(const VMException& e);

 protected:
  void OnValueReplaced(AppEnvField* old) override;

 private:
  void DestroyValues();

  VMString m_sScriptText;
  VMString m_sSecondText;
  VMString m_sThirdText;
  VMString m_sFourthText;
  VMCore m_oCore;
  bool m_bLastResult = false;
  bool m_bTextSet = false;
  bool m_bCompiled = false;
  bool m_bOwnsValues = false;
  std::unique_ptr<std::ofstream> m_poTemplateOutput;
  // The map the facade made for itself (CopyValues without a map to reuse).
  AppEnvFieldMap m_oOwnValues;
  // Values SetValue replaced in a map the facade owns: an engine may still hold them, so
  // they go with the facade.
  std::vector<AppEnvField*> m_vReplaced;
  // The command line handed to the machine.
  std::vector<std::string> m_vArguments;
  std::vector<char*> m_vArgv;
};
