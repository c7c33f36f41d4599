#pragma once
// The form model: what an XML form document becomes in memory. Pages by name, each with
// its control descriptions (sub-form frames hold their children), tab order, data types,
// validation rules, script actions, background script and its own script engine.
//
// Ownership: a page owns its descriptions (top-level ones in m_vecControls, children
// through their frame), tab entries, bindings, rules and texts; the maps by id point into
// them. A description's rule and binding pointers are not owned. The rule and
// the data type entry are the records the controls read (formctl/FormRecords.h, no Qt). The page engine is
// shared: clearing the model drops the page's hold, and a script call that is running on
// it keeps it alive until the call returns.
//
// Built by CXMLFormParser on the thread that reads the form; no Qt (fonts are LOGFONTs,
// colours COLORREFs, m_pWnd a non-owning pointer the factory sets).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formctl/FormControlDesc.h"
#include "formctl/FormRecords.h"
#include "gdi/Color.h"
#include "gdi/GdiObjects.h"
#include "gdi/Geometry.h"

class CAppContext;
struct VMPageCreateParams;
namespace hx {
class ScriptForm;
}

// What a page's engine is handed before each event call: the form its nameless form
// built-ins act on, the named values it shares with the engine that made the form (under
// that engine's lock; null: its own) and the directory relative paths start from (empty:
// its own).
struct FormScriptCall {
  hx::ScriptForm* form = nullptr;
  CAppContext* values = nullptr;
  std::string directory;
};

// The engine a page's scripts run in, as the reader needs it.
class IFormScriptEngine {
 public:
  virtual ~IFormScriptEngine() = default;
  virtual bool CompileText(const std::string& text) = 0;
  // Runs a compiled function by name; false when there is none or the run failed.
  virtual bool RunEntry(const std::string& name) { return false; }
  virtual void PrepareCall(const FormScriptCall&) {}
  // The drawing target of a background entry, for the call only (null afterwards).
  virtual void SetPageParameters(VMPageCreateParams*) {}
};

struct XmlFormPage {
  int32_t m_iIndex = 0;
  int32_t m_iWidth = 0;
  int32_t m_iHeight = 0;
  int32_t m_iMinLeft = 1000;
  COLORREF m_crBackColor = 0;
  COLORREF m_crTextColor = 0;
  std::string m_strName;
  std::string m_strCaption;
  uint32_t m_dwStyle = 0;
  uint32_t m_dwExStyle = 0;
  std::vector<std::unique_ptr<XmlFormControlDesc>> m_vecControls;
  std::vector<XmlFormControlDesc*> m_vecSubForms;
  std::map<int32_t, XmlFormControlDesc*> m_mapControls;
  std::map<int32_t, std::unique_ptr<XmlFormTabEntry>> m_mapTabOrder;
  std::map<int32_t, std::unique_ptr<XmlFormDataBinding>> m_mapDataTypes;
  std::map<int32_t, std::unique_ptr<XmlFormValidationRule>> m_mapValidations;
  std::map<std::string, int32_t> m_mapNameIds;
  std::map<int32_t, std::map<int32_t, std::string>> m_mapActions;
  std::string m_strRenderCode;
  std::string m_strRenderEntry;
  uint8_t m_bHasBackground = 0;
  LOGFONT m_oFont{};
  uint8_t m_bHasFont = 0;
  std::shared_ptr<IFormScriptEngine> m_poEngine;
  std::string m_strScript;
};

using XmlFormModel = std::map<std::string, std::unique_ptr<XmlFormPage>>;

namespace hx {
// A text dump of the model for tests and xmlform-dump: pages, ids, kinds, styles in hex,
// rectangles, anchors, fonts, colours, seeds, columns, tab entries, data types,
// validations, actions and each page's script. Numbers in the C locale.
std::string DumpFormModel(const XmlFormModel& model);
}  // namespace hx
