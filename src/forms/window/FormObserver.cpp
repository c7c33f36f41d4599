#include "forms/window/FormObserver.h"

namespace hx {

bool CallFormScript(XmlFormPage* page, int32_t control, int32_t event, const FormScriptCall* call) {
  if (!page) return false;
  auto actions = page->m_mapActions.find(control);
  if (actions == page->m_mapActions.end()) return false;
  auto function = actions->second.find(event);
  if (function == actions->second.end()) return false;
  const std::string name = function->second;
  // The call holds the engine, so a page cleared meanwhile cannot free it under the run.
  std::shared_ptr<IFormScriptEngine> engine = page->m_poEngine;
  if (!engine) return false;
  try {
    if (call) engine->PrepareCall(*call);
    return engine->RunEntry(name);
  } catch (...) {
    // Nothing may leave a Qt event handler; script errors are reported by the engine.
    return false;
  }
}

}  // namespace hx
