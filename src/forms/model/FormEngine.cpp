#include <memory>
#include <string>

#include "engine/VMFacade.h"
#include "forms/model/XmlFormModel.h"

namespace {

// The named values of a context (a protected member of every context).
struct ContextMap : CThreadSafeAppContext {
  static AppEnvFieldMap* Of(CThreadSafeAppContext& context) { return context.*(&ContextMap::m_poValues); }
};

// A page's engine: a facade without a console or a host window. A fresh facade carries no
// debugger hook, so form scripts never stop in the debugger.
class CFacadeFormEngine : public IFormScriptEngine {
 public:
  bool CompileText(const std::string& text) override { return m_facade.CompileText(text.c_str()); }
  bool RunEntry(const std::string& name) override { return m_facade.RunEntry(name.c_str()); }

  void PrepareCall(const FormScriptCall& call) override {
    VMVirtualOpSys& machine = m_facade.GetCore().GetMachine();
    machine.m_poCurrentForm = call.form;
    if (!call.directory.empty()) machine.SetCurrentDirectory(call.directory);
    // Form scripts never stop in the debugger, whoever set a hook meanwhile.
    m_facade.GetCore().GetInterpreter().SetDebuggerHook(nullptr);
    m_facade.m_poDebuggerHook = nullptr;
    auto* host = dynamic_cast<CThreadSafeAppContext*>(call.values);
    if (!host || host == &m_facade || host == m_pShared) return;
    // The creating engine's values, guarded by its lock: both engines may run at once.
    m_facade.AttachValueMap(ContextMap::Of(*host), false);
    if (m_facade.OwnsLock()) m_facade.ShareLock(*host);
    m_pShared = host;
  }

  void SetPageParameters(VMPageCreateParams* params) override {
    m_facade.GetCore().GetMachine().m_poPageParameters = params;
  }

 private:
  VMFacade m_facade{false, nullptr};
  CThreadSafeAppContext* m_pShared = nullptr;
};

}  // namespace

std::shared_ptr<IFormScriptEngine> MakeFacadeFormEngine() { return std::make_shared<CFacadeFormEngine>(); }
