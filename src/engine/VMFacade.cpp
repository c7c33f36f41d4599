/*
 * Carries a host's calls to one engine core: a compile first initialises the machine, and a run
 * then calls a function by name in that same core. The core reports trouble by throwing
 * VMException pointers; compiling and running catch them, print a report, delete them and return
 * false. The named values sit in whatever map m_poValues points at, and m_bOwnsValues decides
 * whether the facade deletes them at its end.
 */
#include "engine/VMFacade.h"

#include <cstring>
#include <mutex>

#include "engine/AppEnvField.h"
#include "engine/EngineWindowMessage.h"
#include "engine/VMException.h"
#include "engine/VMHeapBlocks.h"
#include "engine/VMOutput.h"

namespace {

// A null text becomes an empty one, as std::string cannot be built from null. The pointer is good
// only while s lives.
const char* Text(const VMString& s) { return s.GetText() ? s.GetText() : ""; }

}  // namespace

// The core gets this pointer while the members declared after it, the value map among them, are
// not yet constructed.
VMFacade::VMFacade(bool openConsole, VMHostWindowSink* hostWindow) : m_oCore(this) {
  if (openConsole && !GetEngineConsole()) SetUpEngineConsole();
  if (hostWindow) {
    RegisterHostWindowSink(hostWindow);
    m_oCore.GetMachine().m_hHostWindow = hostWindow;
  }
}

VMFacade::~VMFacade() {
  if (m_bOwnsValues) {
    std::lock_guard<std::recursive_mutex> lock(GetLock());
    DestroyValues();
  }
  // Copies of the facade's own that a later attached map put aside.
  if (m_poValues != &m_oOwnValues)
    for (auto& entry : m_oOwnValues) delete entry.second;
  m_oOwnValues.clear();
  for (AppEnvField* value : m_vReplaced) delete value;
  m_vReplaced.clear();
  if (m_poTemplateOutput && m_poTemplateOutput->is_open()) m_poTemplateOutput->close();
}

void VMFacade::DestroyValues() {
  if (!m_poValues) return;
  for (auto& entry : *m_poValues) delete entry.second;
  m_poValues->clear();
}

void VMFacade::OnValueReplaced(AppEnvField* old) {
  if (m_bOwnsValues) m_vReplaced.push_back(old);
}

void VMFacade::AttachValueMap(AppEnvFieldMap* values, bool owned) {
  {
    // The inner block releases the lock before the core is called.
    std::lock_guard<std::recursive_mutex> lock(GetLock());
    m_poValues = values;
    m_bOwnsValues = owned;
  }
  m_oCore.SetContext(this);
}

void VMFacade::CopyValues(const AppEnvFieldMap* source, bool reuse) {
  std::lock_guard<std::recursive_mutex> lock(GetLock());
  if (m_poValues && reuse) {
    // The attached map's values are destroyed, whoever owned them: the map is refilled
    // with copies the facade owns.
    for (auto& entry : *m_poValues) delete entry.second;
    m_poValues->clear();
  } else {
    if (m_bOwnsValues && m_poValues == &m_oOwnValues) DestroyValues();
    m_oOwnValues.clear();
    m_poValues = &m_oOwnValues;
  }
  // A source that is the target map itself was emptied above, so nothing is copied and the result
  // is empty.
  if (source && source != m_poValues) {
    for (const auto& entry : *source) {
      AppEnvField* copy = entry.second ? entry.second->Clone() : nullptr;
      if (!copy) continue;
      auto it = m_poValues->find(entry.first);
      if (it != m_poValues->end()) {
        delete it->second;
        it->second = copy;
      } else {
        m_poValues->emplace(entry.first, copy);
      }
    }
  }
  m_bOwnsValues = true;
}

void VMFacade::ClearValues() {
  std::lock_guard<std::recursive_mutex> lock(GetLock());
  DestroyValues();
}

std::string VMFacade::OneLineReport(const VMException& e) {
  VMString report = e.GetReport();
  return Text(report);
}

bool VMFacade::CompileText(const char* text) {
  if (m_bCompiled) {
    m_bLastResult = false;
    return false;
  }
  try {
    // The text is compiled only if InitMachine returns 1. A failed compile leaves m_bCompiled
    // false, so another text may be tried on this facade.
    bool ok = m_oCore.InitMachine(VMCore::kStackCells, VMCore::kCodeBytes) == 1 && m_oCore.CompileScriptText(text);
    m_bCompiled = ok;
    m_bLastResult = ok;
    return ok;
  } catch (VMException* e) {
    std::string report = OneLineReport(*e);
    SendToHostWindow(WM_ENGINE_COMPILE_ERROR, e->GetLine(), Text(e->GetLocation()));
    delete e;
    // Printed through "%s" so that a percent sign in the report is not taken as a format.
    PrintError("%s", report.c_str());
    m_bCompiled = false;
    m_bLastResult = false;
    return false;
  }
}

bool VMFacade::CompileFile(const char* path) {
  try {
    bool ok = m_oCore.InitMachine(VMCore::kStackCells, VMCore::kCodeBytes) == 1 && m_oCore.CompileScriptFile(path);
    m_bCompiled = ok;
    m_bLastResult = ok;
    return ok;
  } catch (VMException* e) {
    std::string report = OneLineReport(*e);
    SendToHostWindow(WM_ENGINE_COMPILE_ERROR, e->GetLine(), path ? path : "");
    delete e;
    PrintError("%s", report.c_str());
    m_bCompiled = false;
    m_bLastResult = false;
    return false;
  }
}

bool VMFacade::RunEntry(const char* name) {
  try {
    m_bLastResult = m_oCore.RunFunctionByName(name);
    return m_bLastResult;
  } catch (VMException* e) {
    // The core catches every VMException of a run; one that still gets here is shown.
    std::string report;
    // With no description the report names the last call instead, for example "Unknown Error. Last
    // Call Was: [Foo] Location[Bar](12)".
    if (e->GetDescription().GetLength() == 0) {
      report = "Unknown Error. Last Call Was: [";
      report += m_oCore.GetInterpreter().GetCurrentName();
      report += "] Location[";
      report += Text(e->GetLocation());
      report += "](" + std::to_string(e->GetLine()) + ")";
    } else {
      report = OneLineReport(*e);
    }
    delete e;
    PrintError("%s", report.c_str());
    m_bLastResult = false;
    return false;
  }
}

bool VMFacade::IsFunction(const char* name) {
  if (!name || !m_bCompiled) return false;
  VMVirtualOpSys& machine = m_oCore.GetMachine();
  VMVarBlock* entry = machine.FindSymbol(machine.GetGlobalDictionary(), name);
  if (!entry) return false;
  // Byte code counts only with a payload pointer, while a DT_CODE entry counts by its type alone.
  return (entry->m_oValue.v_type == DT_BYTECODE && entry->m_oValue.v.pVector) || entry->m_oValue.v_type == DT_CODE;
}

void VMFacade::SetCommandLine(const std::vector<std::string>& arguments) {
  // The copy comes first: m_vArgv points into these strings, which stay put until the next call.
  // Two arguments give a count of 2 and three slots, the last one null.
  m_vArguments = arguments;
  m_vArgv.clear();
  for (std::string& a : m_vArguments) m_vArgv.push_back(a.data());
  m_vArgv.push_back(nullptr);
  m_oCore.GetMachine().SetCommandLine(static_cast<int>(m_vArguments.size()), m_vArgv.data());
}

bool VMFacade::SetScriptText(const char* text) {
  // Only stores the text; nothing is compiled here.
  m_sScriptText = text ? text : "";
  m_sSecondText = "";
  m_bTextSet = true;
  m_bLastResult = true;
  return true;
}

bool VMFacade::Write(const char* text) {
  // A stream never opened takes no text either way.
  if (!text || !m_poTemplateOutput) return true;
  m_poTemplateOutput->write(text, static_cast<std::streamsize>(strlen(text)));
  m_poTemplateOutput->flush();
  return true;
}
