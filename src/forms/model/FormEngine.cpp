#include <memory>
#include <string>

#include "engine/VMFacade.h"
#include "forms/model/XmlFormModel.h"

namespace {

// A page's engine: a facade without a console or a host window. A fresh facade carries no
// debugger hook, so form scripts never stop in the debugger.
class CFacadeFormEngine : public IFormScriptEngine {
 public:
  bool CompileText(const std::string& text) override { return m_facade.CompileText(text.c_str()); }
  bool RunEntry(const std::string& name) override { return m_facade.RunEntry(name.c_str()); }

 private:
  VMFacade m_facade{false, nullptr};
};

}  // namespace

std::shared_ptr<IFormScriptEngine> MakeFacadeFormEngine() { return std::make_shared<CFacadeFormEngine>(); }
