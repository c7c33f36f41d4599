#pragma once
// What a form window reports to the object hosting its form, and the few members of that
// host the window reads: the current page's name, the page map, and the key handler.
// The host owns all of them; the window never deletes any.
#include <cstdint>
#include <string>

#include "forms/model/XmlFormModel.h"

class CXMLFormObserver {
 public:
  virtual ~CXMLFormObserver() = default;
  virtual bool ValidateAll() = 0;
  // A command (notification code 0) of a control with an id other than 0.
  virtual void OnCommand(int32_t id) = 0;
  virtual void CollectValues() = 0;
  virtual void EndPage(const std::string& leaving, const std::string& next) = 0;
  virtual void SetCurrentPage(const std::string& page) = 0;
  virtual void OnControlGainedFocus(intptr_t control) = 0;
  virtual void OnControlLostFocus(intptr_t control) = 0;
};

// A control's key filter the host may install (Tab order and the form's special keys).
class IFormKeyHandler {
 public:
  virtual ~IFormKeyHandler() = default;
  // A press inside the form; true drops it.
  virtual bool OnKeyPress(void* keyEvent) { return false; }
  // A character or navigation key; true when handled.
  virtual bool OnChar(uint32_t code) { return false; }
};

// The host members the window reads.
struct CXMLFormHost {
  std::string m_strCurrentPage;
  XmlFormModel* m_poModel = nullptr;
  IFormKeyHandler* m_poKeyHandler = nullptr;
  // What each page-script call hands the page engine: this form as the current form, the
  // shared named values, the current directory.
  FormScriptCall m_oScriptCall;

  // The page the host calls current, or null when its name is not in the model.
  XmlFormPage* CurrentPage() const {
    if (!m_poModel) return nullptr;
    auto it = m_poModel->find(m_strCurrentPage);
    return it == m_poModel->end() ? nullptr : it->second.get();
  }
};

// The script events of a form's controls.
enum XmlFormEventCode : int32_t {
  OnLoseFocus = 0,
  OnGainFocus = 1,
  OnButtonClick = 2,
  OnComboBoxSelChange = 3,
  OnListBoxSelChange = 4,
  OnTabSelChange = 5,
};

namespace hx {
// Runs the page function the page's actions name for (control, event) in the page's
// engine, prepared with call (the host's form, values and directory) when given; false
// when none is named or the run failed. Nothing escapes.
bool CallFormScript(XmlFormPage* page, int32_t control, int32_t event, const FormScriptCall* call = nullptr);
}  // namespace hx
