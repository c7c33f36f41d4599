#pragma once
// The host of one XML form: keeps its text, reads it, runs its first page in a form window
// (modal in a local event loop, or modeless), answers OK and Cancel, validates the page's
// fields and collects their values into the result text
// "FORM=page|name=value|...|" (pages and names in byte order).
//
// Plain C++: loading may run on any thread; RunForm and everything that touches the
// window run on the GUI thread only. The facade is also the form the page scripts'
// nameless form built-ins act on (their calls run on the GUI thread, in its events).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/host/FormServices.h"

#include "formctl/FieldData.h"
#include "forms/model/XMLFormParser.h"
#include "forms/window/FormObserver.h"
#include "ui/FormFacade.h"

class CXMLFormWindow;
class QEventLoop;

class CAppContext;

class CXMLFormFacade : public IFormFacade, public hx::ScriptForm, public CXMLFormObserver, public CXMLFormHost {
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
  // The named values the page engines share (the creating engine's, under its lock) and
  // the directory they start in; owns: the facade deletes the context when it goes.
  void SetAppContext(CAppContext* context, bool owns);
  void SetCurrentDirectory(const std::string& directory) { m_oScriptCall.directory = directory; }
  // Runs a page function when the form has an OnApplicationInvoke action, with the given
  // named values (not owned); false when it has none or the run failed.
  bool InvokeApplication(const std::string& function, CAppContext* context);
  void ShowFormWindow(bool show);
  bool IsFormWindowVisible() const;
  // The window's outer size; 0 and 0 without a window.
  void GetFormWindowSize(int32_t* width, int32_t* height) const;
  // Grows the window to at least this size, keeping its top-left corner.
  void EnsureFormWindowSize(int32_t width, int32_t height);
  // Ends a modal run as OK or Cancel would, without setting the result.
  void EndModalLoop(int result);
  const std::map<std::string, std::map<std::string, std::unique_ptr<CXMLFormFieldData>>>& GetCollectedValues() const {
    return m_mapCollectedValues;
  }
  bool GetValidationResult() const { return m_bValid; }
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

  // Control values and operations by name. GetCtrlValue, SetCtrlValue, ValidateFail and
  // ClearFieldByName match the current page's names exactly; the others the first page's
  // lower-cased names. Before the first run the value, list and record operations keep
  // the wish in the description and the group operations in the facade.
  bool GetCtrlValue(const std::string& name, std::string& text) const override;
  bool SetCtrlValue(const std::string& name, const std::string& text) override;
  bool ValidateFail(const std::string& name, const std::string& message) override;
  void ClearFieldByName(const std::string& name) override;
  void ClearAllFields() override;
  void ShowHideGroup(const std::string& name, bool on) override;
  void EnableDisableGroup(const std::string& name, bool on) override;
  void ShowHideSubForm(const std::string& name, bool on) override;
  void ShowHideControl(bool show, const std::string& name) override;
  void EnableDisableControl(bool enable, const std::string& name) override;
  bool IsGroupVisible(const std::string& name) override { return IsControlVisible(name); }
  bool IsGroupEnabled(const std::string& name) override { return IsControlEnabled(name); }
  bool IsSubFormVisible(const std::string& name) override { return IsControlVisible(name); }
  bool IsControlVisible(const std::string& name) override;
  bool IsControlEnabled(const std::string& name) override;
  bool IsButtonChecked(const std::string& name) override;
  void SetFocusToControl(const std::string& name) override;
  void CheckButton(const std::string& name, bool on) override;
  void SetTabControlCurSel(const std::string& name, int index) override;
  void SetComboBoxCurSel(const std::string& name, int index) override;
  void SetListBoxCurSel(const std::string& name, int index) override;
  void RemoveRecordFromListByIndex(const std::string& name, int index) override;
  void AddStringToComboBox(const std::string& name, const std::string& text) override { AddItem(name, text, 11); }
  void AddStringToListBox(const std::string& name, const std::string& text) override { AddItem(name, text, 8); }
  void RemoveStringFromComboBox(const std::string& name, const std::string& text) override { RemoveItem(name, text, 11); }
  void RemoveStringFromListBox(const std::string& name, const std::string& text) override { RemoveItem(name, text, 8); }
  void RemoveAllStringsFromComboBox(const std::string& name) override { RemoveAllItems(name, 11); }
  void RemoveAllStringsFromListBox(const std::string& name) override { RemoveAllItems(name, 8); }
  void SetComboBoxStrings(const std::string& name, const std::vector<std::string>& texts) override { SetItems(name, texts, 11); }
  void SetListBoxStrings(const std::string& name, const std::vector<std::string>& texts) override { SetItems(name, texts, 8); }
  void AddRecordToList(const std::string& name, const std::string& record) override;
  XmlFormControlDesc* FindControlByName(const std::string& name);
  QWidget* GetControlWindowByName(const std::string& name) const;
  void SetValuesFromText(const std::string& text);

  // The value the reader finds in a control now; null for a control without one (or
  // before the window exists).
  std::unique_ptr<CXMLFormFieldData> ReadValue(const XmlFormControlDesc& desc) const;

 private:
  XmlFormPage* FirstPage() const;
  void RaiseFormEvent(int32_t event);
  void EndModal();
  void ShowValidationPopup(int32_t id);
  void ClearControl(XmlFormControlDesc& desc, bool all);
  void AddItem(const std::string& name, const std::string& text, int32_t kind);
  void RemoveItem(const std::string& name, const std::string& text, int32_t kind);
  void RemoveAllItems(const std::string& name, int32_t kind);
  void SetItems(const std::string& name, const std::vector<std::string>& texts, int32_t kind);

  CXMLFormParser m_oParser;
  std::string m_strFormText;
  bool m_bClosed = false;
  bool m_bModal = false;
  bool m_bEndModal = false;
  int m_iResult = 0;
  std::string m_strResult;
  std::string m_strValidationText;
  std::map<std::string, std::map<std::string, std::unique_ptr<CXMLFormFieldData>>> m_mapCollectedValues;
  bool m_bValid = true;
  std::map<std::string, bool> m_mapGroupVisible;
  std::map<std::string, bool> m_mapGroupEnabled;
  std::unique_ptr<CAppContext> m_poOwnedContext;
  // Made for each run, gone with its window.
  std::unique_ptr<IFormKeyHandler> m_poRunKeys;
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
