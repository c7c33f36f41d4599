#include "forms/window/ScriptFormRuntime.h"

#include <memory>
#include <string>

#include "engine/host/FormServices.h"
#include "forms/window/FormFacade.h"
#include "ui/FormFacade.h"
#include "ui/GuiThread.h"

namespace hx::forms {

namespace {

class CScriptForm : public hx::ScriptForm {
 public:
  CScriptForm() : m_poFacade(CreateFormFacade()) {}
  ~CScriptForm() override {
    // The window of a modeless run lives on the GUI thread: close it there.
    // With no GUI thread to take it there is no window either: destroy it here.
    if (!CGuiThread::IsGuiThread() && CGuiThread::Run([this] { m_poFacade.reset(); })) return;
    m_poFacade.reset();
  }

  CXMLFormFacade& Facade() { return *m_poFacade; }

  bool LoadForm(const std::string& text) override { return m_poFacade->LoadForm(text); }
  std::string GetResultString() const override { return m_poFacade->GetResultString(); }
  bool GetCtrlValue(const std::string& name, std::string& text) const override {
    bool found = false;
    RunOnGui([&] { found = m_poFacade->GetCtrlValue(name, text); });
    return found;
  }
  bool SetCtrlValue(const std::string& name, const std::string& text) override {
    bool done = false;
    RunOnGui([&] { done = m_poFacade->SetCtrlValue(name, text); });
    return done;
  }
  void ShowHideControl(bool show, const std::string& name) override {
    RunOnGui([&] { m_poFacade->ShowHideControl(show, name); });
  }
  void EnableDisableControl(bool enable, const std::string& name) override {
    RunOnGui([&] { m_poFacade->EnableDisableControl(enable, name); });
  }
  bool IsControlVisible(const std::string& name) override { return Ask(&CXMLFormFacade::IsControlVisible, name); }
  bool IsControlEnabled(const std::string& name) override { return Ask(&CXMLFormFacade::IsControlEnabled, name); }
  bool IsButtonChecked(const std::string& name) override { return Ask(&CXMLFormFacade::IsButtonChecked, name); }
  void SetFocusToControl(const std::string& name) override {
    RunOnGui([&] { m_poFacade->SetFocusToControl(name); });
  }
  void CheckButton(const std::string& name, bool on) override {
    RunOnGui([&] { m_poFacade->CheckButton(name, on); });
  }

 private:
  // The facade's window and controls are touched on the GUI thread only; a refused
  // hand-off (no GUI thread, shutdown) does nothing.
  template <class F>
  static void RunOnGui(F f) {
    if (CGuiThread::IsGuiThread()) {
      f();
    } else {
      CGuiThread::Run(f);
    }
  }
  bool Ask(bool (CXMLFormFacade::*query)(const std::string&), const std::string& name) {
    bool answer = false;
    RunOnGui([&] { answer = (m_poFacade.get()->*query)(name); });
    return answer;
  }

  std::unique_ptr<CXMLFormFacade> m_poFacade;
};

class CScriptFormRuntime : public hx::FormRuntime {
 public:
  std::unique_ptr<hx::ScriptForm> MakeForm(CAppContext*) override { return std::make_unique<CScriptForm>(); }
  int RunForm(hx::ScriptForm& form, void*) override {
    auto* script = dynamic_cast<CScriptForm*>(&form);
    return script ? RunFormOnGuiThread(&script->Facade(), false, true, true) : 0;
  }
};

CScriptFormRuntime& Runtime() {
  static CScriptFormRuntime runtime;
  return runtime;
}

}  // namespace

void RegisterFormRuntime() {
  hx::SetFormRuntime(&Runtime());
  hx::ui::SetFormFacadeFactory([](QWidget*) -> std::unique_ptr<IFormFacade> { return CreateFormFacade(); });
}

void UnregisterFormRuntime() {
  if (hx::Forms() == &Runtime()) hx::SetFormRuntime(nullptr);
  hx::ui::SetFormFacadeFactory(nullptr);
}

}  // namespace hx::forms
