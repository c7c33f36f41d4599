/*
 * Lets a script drive a form from its own thread by wrapping a facade and passing control calls to
 * the GUI thread. RegisterFormRuntime stores the page engine factory and installs the runtime; the
 * engine then gets a form from MakeForm and shows it with RunForm, through the host handler or
 * directly on the GUI thread. Control calls end in Do, which picks the thread for them. The
 * runtime, the host handler and the engine factory are process-wide statics shared by the forms
 * made here.
 */
#include "forms/window/ScriptFormRuntime.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineWindowMessage.h"
#include "engine/host/FormServices.h"
#include "forms/window/FormFacade.h"
#include "ui/FormFacade.h"
#include "ui/GuiThread.h"

namespace hx::forms {

namespace {

// Built on first use, so it doesn't depend on static initialisation order, and returned by
// reference so that SetFormHostHandler can assign to it. It starts empty, and RunForm tests for
// that before calling.
FormHostHandler& HostHandler() {
  static FormHostHandler handler;
  return handler;
}

FormEngineFactory& PageEngines() {
  static FormEngineFactory engines;
  return engines;
}

// A script's form as its engine holds it: every call on the facade runs on the GUI thread
// (in place there, else through the hand-off; a refused hand-off does nothing), because
// the facade's window and controls live there.
class CScriptForm : public hx::ScriptForm {
 public:
  CScriptForm(CAppContext* context, const std::string& directory)
      : m_poFacade(std::make_unique<CXMLFormFacade>(PageEngines())) {
    m_poFacade->SetAppContext(context, false);
    m_poFacade->SetCurrentDirectory(directory);
  }
  ~CScriptForm() override {
    // The window of a modeless run lives on the GUI thread: close it there.
    // With no GUI thread to take it there is no window either: destroy it here.
    if (!CGuiThread::IsGuiThread() && CGuiThread::Run([this] { m_poFacade.reset(); })) return;
    // Reached on the GUI thread or after a refused hand-off; after a successful one the facade is
    // already gone.
    m_poFacade.reset();
  }

  CXMLFormFacade& Facade() { return *m_poFacade; }

  bool LoadForm(const std::string& text) override { return m_poFacade->LoadForm(text); }
  std::string GetResultString() const override { return m_poFacade->GetResultString(); }
  // The facade writes into the caller's string from the GUI thread. If the hand-off is refused,
  // the answer is false and the string keeps its old content.
  bool GetCtrlValue(const std::string& name, std::string& text) const override {
    return Ask([&](CXMLFormFacade& f) { return f.GetCtrlValue(name, text); });
  }
  bool SetCtrlValue(const std::string& name, const std::string& text) override {
    return Ask([&](CXMLFormFacade& f) { return f.SetCtrlValue(name, text); });
  }
  bool ValidateFail(const std::string& name, const std::string& message) override {
    return Ask([&](CXMLFormFacade& f) { return f.ValidateFail(name, message); });
  }
  void SetValidationFailed(const std::string& message) override {
    Do([&](CXMLFormFacade& f) { f.SetValidationFailed(message); });
  }
  // The flag comes before the name here, unlike in the group and subform calls, so this method and
  // the next can't go through Flagged.
  void ShowHideControl(bool show, const std::string& name) override {
    Do([&](CXMLFormFacade& f) { f.ShowHideControl(show, name); });
  }
  void EnableDisableControl(bool enable, const std::string& name) override {
    Do([&](CXMLFormFacade& f) { f.EnableDisableControl(enable, name); });
  }
  bool IsControlVisible(const std::string& name) override { return Query(&CXMLFormFacade::IsControlVisible, name); }
  bool IsControlEnabled(const std::string& name) override { return Query(&CXMLFormFacade::IsControlEnabled, name); }
  bool IsButtonChecked(const std::string& name) override { return Query(&CXMLFormFacade::IsButtonChecked, name); }
  bool IsGroupVisible(const std::string& name) override { return Query(&CXMLFormFacade::IsGroupVisible, name); }
  bool IsGroupEnabled(const std::string& name) override { return Query(&CXMLFormFacade::IsGroupEnabled, name); }
  bool IsSubFormVisible(const std::string& name) override { return Query(&CXMLFormFacade::IsSubFormVisible, name); }
  void SetFocusToControl(const std::string& name) override {
    Do([&](CXMLFormFacade& f) { f.SetFocusToControl(name); });
  }
  void CheckButton(const std::string& name, bool on) override {
    Do([&](CXMLFormFacade& f) { f.CheckButton(name, on); });
  }
  void ClearAllFields() override {
    Do([&](CXMLFormFacade& f) { f.ClearAllFields(); });
  }
  void ClearFieldByName(const std::string& name) override { Named(&CXMLFormFacade::ClearFieldByName, name); }
  void RemoveAllStringsFromComboBox(const std::string& name) override {
    Named(&CXMLFormFacade::RemoveAllStringsFromComboBox, name);
  }
  void RemoveAllStringsFromListBox(const std::string& name) override {
    Named(&CXMLFormFacade::RemoveAllStringsFromListBox, name);
  }
  void ShowHideGroup(const std::string& name, bool on) override { Flagged(&CXMLFormFacade::ShowHideGroup, name, on); }
  void EnableDisableGroup(const std::string& name, bool on) override {
    Flagged(&CXMLFormFacade::EnableDisableGroup, name, on);
  }
  void ShowHideSubForm(const std::string& name, bool on) override { Flagged(&CXMLFormFacade::ShowHideSubForm, name, on); }
  void AddStringToComboBox(const std::string& name, const std::string& text) override {
    Texted(&CXMLFormFacade::AddStringToComboBox, name, text);
  }
  void RemoveStringFromComboBox(const std::string& name, const std::string& text) override {
    Texted(&CXMLFormFacade::RemoveStringFromComboBox, name, text);
  }
  void AddStringToListBox(const std::string& name, const std::string& text) override {
    Texted(&CXMLFormFacade::AddStringToListBox, name, text);
  }
  void RemoveStringFromListBox(const std::string& name, const std::string& text) override {
    Texted(&CXMLFormFacade::RemoveStringFromListBox, name, text);
  }
  void AddRecordToList(const std::string& name, const std::string& text) override {
    Texted(&CXMLFormFacade::AddRecordToList, name, text);
  }
  void RemoveRecordFromListByIndex(const std::string& name, int index) override {
    Indexed(&CXMLFormFacade::RemoveRecordFromListByIndex, name, index);
  }
  void SetComboBoxCurSel(const std::string& name, int index) override {
    Indexed(&CXMLFormFacade::SetComboBoxCurSel, name, index);
  }
  void SetListBoxCurSel(const std::string& name, int index) override {
    Indexed(&CXMLFormFacade::SetListBoxCurSel, name, index);
  }
  void SetTabControlCurSel(const std::string& name, int index) override {
    Indexed(&CXMLFormFacade::SetTabControlCurSel, name, index);
  }
  void SetListBoxStrings(const std::string& name, const std::vector<std::string>& texts) override {
    Do([&](CXMLFormFacade& f) { f.SetListBoxStrings(name, texts); });
  }
  void SetComboBoxStrings(const std::string& name, const std::vector<std::string>& texts) override {
    Do([&](CXMLFormFacade& f) { f.SetComboBoxStrings(name, texts); });
  }

 private:
  // The callable borrows the caller's locals and arguments by reference, so this relies on Run
  // returning only once the call has finished or been refused. It can be const and still hand out
  // a modifiable facade, because a const unique_ptr doesn't make its target const; GetCtrlValue
  // needs that.
  template <class F>
  void Do(F f) const {
    CXMLFormFacade& facade = *m_poFacade;
    if (CGuiThread::IsGuiThread())
      f(facade);
    else
      CGuiThread::Run([&] { f(facade); });
  }
  // The answer starts as false and is set only if the callable runs. A false from IsControlVisible
  // can therefore mean a hidden control or a refused hand-off, and the caller can't tell which.
  template <class F>
  bool Ask(F f) const {
    bool answer = false;
    Do([&](CXMLFormFacade& facade) { answer = f(facade); });
    return answer;
  }
  // Takes a pointer to a facade method, so a one-line override needs no lambda of its own. Named,
  // Flagged, Texted and Indexed do the same for void methods, one for each argument list.
  bool Query(bool (CXMLFormFacade::*query)(const std::string&), const std::string& name) {
    return Ask([&](CXMLFormFacade& f) { return (f.*query)(name); });
  }
  void Named(void (CXMLFormFacade::*op)(const std::string&), const std::string& name) {
    Do([&](CXMLFormFacade& f) { (f.*op)(name); });
  }
  void Flagged(void (CXMLFormFacade::*op)(const std::string&, bool), const std::string& name, bool on) {
    Do([&](CXMLFormFacade& f) { (f.*op)(name, on); });
  }
  void Texted(void (CXMLFormFacade::*op)(const std::string&, const std::string&), const std::string& name,
              const std::string& text) {
    Do([&](CXMLFormFacade& f) { (f.*op)(name, text); });
  }
  void Indexed(void (CXMLFormFacade::*op)(const std::string&, int), const std::string& name, int index) {
    Do([&](CXMLFormFacade& f) { (f.*op)(name, index); });
  }

  // Owned here and set from construction until the destructor, so Facade and Do dereference it
  // without a check.
  std::unique_ptr<CXMLFormFacade> m_poFacade;
};

class CScriptFormRuntime : public hx::FormRuntime {
 public:
  std::unique_ptr<hx::ScriptForm> MakeForm(CAppContext* context, const std::string& directory) override {
    return std::make_unique<CScriptForm>(context, directory);
  }
  // Blocks of another ScriptForm class have no facade to run and give 0. The host handler is
  // called on the calling thread and gets a borrowed facade pointer, so the form must outlive the
  // run; its answer is narrowed to int.
  int RunForm(hx::ScriptForm& form, void* hostWindow) override {
    auto* script = dynamic_cast<CScriptForm*>(&form);
    if (!script) return 0;
    // A host window runs the form the way it runs every form it is sent.
    if (hostWindow && HostHandler())
      return int(HostHandler()(hostWindow, WM_ENGINE_RUN_FORM, ENGINE_RUN_FORM_WPARAM, &script->Facade()));
    // Also taken when a host window is given but no handler is set.
    return RunFormOnGuiThread(&script->Facade(), false, true, true);
  }
};

CScriptFormRuntime& Runtime() {
  static CScriptFormRuntime runtime;
  return runtime;
}

}  // namespace

void SetFormHostHandler(FormHostHandler handler) { HostHandler() = std::move(handler); }

void RegisterFormRuntime(FormEngineFactory engines) {
  // The factory is stored before the runtime is installed, so a form made as soon as the engine
  // sees the runtime already finds it.
  PageEngines() = std::move(engines);
  hx::SetFormRuntime(&Runtime());
  hx::ui::SetFormFacadeFactory([](QWidget*) -> std::unique_ptr<IFormFacade> { return CreateFormFacade(); });
}

void UnregisterFormRuntime() {
  // Another runtime installed since then is left in place. The facade factory and the host handler
  // are cleared whatever the outcome of this test.
  if (hx::Forms() == &Runtime()) hx::SetFormRuntime(nullptr);
  hx::ui::SetFormFacadeFactory(nullptr);
  SetFormHostHandler(nullptr);
}

}  // namespace hx::forms
