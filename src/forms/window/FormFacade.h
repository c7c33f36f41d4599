#pragma once
// The host of one XML form: keeps its text, reads it, runs its first page in a form window
// (modal in a local event loop, or modeless), answers OK and Cancel, validates the page's
// fields and collects their values into the result text
// "FORM=page|name=value|...|" (pages and names in byte order).
//
// Plain C++: loading may run on any thread; RunForm and everything that touches the
// window run on the GUI thread only.
#include <map>
#include <memory>
#include <string>

#include "formctl/FieldData.h"
#include "forms/model/XMLFormParser.h"
#include "forms/window/FormObserver.h"
#include "ui/FormFacade.h"

class CXMLFormWindow;
class QEventLoop;

class CXMLFormFacade : public IFormFacade, public CXMLFormObserver, public CXMLFormHost {
 public:
  explicit CXMLFormFacade(FormEngineFactory engines = FormEngineFactory());
  ~CXMLFormFacade() override;

  // Keeps and reads the text; the first page (smallest name) becomes current. False when
  // the document holds no page.
  bool LoadForm(const std::string& text) override;
  // Shows the form; a modal run returns when it has closed. Every run starts with result
  // 0, so a run that neither OK nor Cancel ended gives 0.
  int RunForm(bool resizable, bool modal, bool visible) override;
  void CloseForm();
  std::string GetResultString() const override { return m_strResult; }
  int GetResult() const { return m_iResult; }
  CXMLFormWindow* GetWindow() const { return m_poWindow.get(); }
  const std::string& GetValidationText() const { return m_strValidationText; }

  bool ValidateAll() override;
  void OnCommand(int32_t id) override;
  void CollectValues() override;
  void EndPage(const std::string& leaving, const std::string& next) override;
  void SetCurrentPage(const std::string& page) override { m_strCurrentPage = page; }
  void OnControlGainedFocus(intptr_t) override {}
  void OnControlLostFocus(intptr_t) override {}
  virtual int OnControlCommand(XmlFormControlDesc* control);

  // Control values and operations by name. GetCtrlValue and SetCtrlValue match the
  // current page's names exactly; the others the first page's lower-cased names.
  bool GetCtrlValue(const std::string& name, std::string& text) const;
  bool SetCtrlValue(const std::string& name, const std::string& text);
  void ShowHideControl(bool show, const std::string& name);
  void EnableDisableControl(bool enable, const std::string& name);
  bool IsControlVisible(const std::string& name);
  bool IsControlEnabled(const std::string& name);
  bool IsButtonChecked(const std::string& name);
  void SetFocusToControl(const std::string& name);
  void CheckButton(const std::string& name, bool on);
  XmlFormControlDesc* FindControlByName(const std::string& name);

  // The value the reader finds in a control now; null for a control without one.
  static std::unique_ptr<CXMLFormFieldData> ReadValue(const XmlFormControlDesc& desc);

 private:
  XmlFormPage* FirstPage() const;
  void RaiseFormEvent(int32_t event);
  void EndModal();

  CXMLFormParser m_oParser;
  std::string m_strFormText;
  bool m_bClosed = false;
  bool m_bModal = false;
  bool m_bEndModal = false;
  int m_iResult = 0;
  std::string m_strResult;
  std::string m_strValidationText;
  std::map<std::string, std::map<std::string, std::unique_ptr<CXMLFormFieldData>>> m_mapCollectedValues;
  std::unique_ptr<CXMLFormWindow> m_poWindow;
  QEventLoop* m_pLoop = nullptr;
};

namespace hx::forms {
// The forms runtime as the environment calls it: a new facade with the default page
// engines, and a run of a facade on the GUI thread from any thread (through
// CGuiThread::Run; 0 when the hand-off is refused).
std::unique_ptr<CXMLFormFacade> CreateFormFacade();
int RunFormOnGuiThread(IFormFacade* facade, bool resizable, bool modal, bool visible);
}  // namespace hx::forms
