#pragma once
// What the form built-ins need of a form: the engine names its forms and calls these
// operations; the forms runtime (a GUI library) registers the factory at start-up. With
// none registered (headless, or a build without the GUI) no form can be made and the
// built-ins give their failure values.
#include <memory>
#include <string>
#include <vector>

class CAppContext;

namespace hx {

class ScriptForm {
 public:
  virtual ~ScriptForm();
  virtual bool LoadForm(const std::string& text) = 0;
  virtual std::string GetResultString() const = 0;
  // The control's value text; false (and text untouched) when there is no such control
  // or no value yet.
  virtual bool GetCtrlValue(const std::string& name, std::string& text) const = 0;
  virtual bool SetCtrlValue(const std::string& name, const std::string& text) = 0;
  virtual void ShowHideControl(bool show, const std::string& name) = 0;
  virtual void EnableDisableControl(bool enable, const std::string& name) = 0;
  virtual bool IsControlVisible(const std::string& name) = 0;
  virtual bool IsControlEnabled(const std::string& name) = 0;
  virtual bool IsButtonChecked(const std::string& name) = 0;
  virtual void SetFocusToControl(const std::string& name) = 0;
  virtual void CheckButton(const std::string& name, bool on) = 0;
  // The operations a runtime may not offer yet do nothing by default.
  // Shows the message as the named field's tip; false when no typed field has the name.
  virtual bool ValidateFail(const std::string& name, const std::string& message);
  // The next OK keeps the form open (a script reported a failed field).
  virtual void SetValidationFailed(const std::string&) { m_bScriptValidationFailed = true; }
  virtual void ClearAllFields() {}
  virtual void ClearFieldByName(const std::string&) {}
  virtual void ShowHideGroup(const std::string&, bool) {}
  virtual void EnableDisableGroup(const std::string&, bool) {}
  virtual void ShowHideSubForm(const std::string&, bool) {}
  virtual bool IsGroupVisible(const std::string&) { return false; }
  virtual bool IsGroupEnabled(const std::string&) { return false; }
  virtual bool IsSubFormVisible(const std::string&) { return false; }
  virtual void AddStringToComboBox(const std::string&, const std::string&) {}
  virtual void RemoveStringFromComboBox(const std::string&, const std::string&) {}
  virtual void AddStringToListBox(const std::string&, const std::string&) {}
  virtual void RemoveStringFromListBox(const std::string&, const std::string&) {}
  virtual void AddRecordToList(const std::string&, const std::string&) {}
  virtual void RemoveRecordFromListByIndex(const std::string&, int) {}
  virtual void RemoveAllStringsFromComboBox(const std::string&) {}
  virtual void RemoveAllStringsFromListBox(const std::string&) {}
  virtual void SetListBoxStrings(const std::string&, const std::vector<std::string>&) {}
  virtual void SetComboBoxStrings(const std::string&, const std::vector<std::string>&) {}
  virtual void SetComboBoxCurSel(const std::string&, int) {}
  virtual void SetListBoxCurSel(const std::string&, int) {}
  virtual void SetTabControlCurSel(const std::string&, int) {}
  bool m_bScriptValidationFailed = false;
};

class FormRuntime {
 public:
  virtual ~FormRuntime();
  // A new, empty form whose event functions see the given named values (not owned) and
  // start in the given current directory (the creating engine's).
  virtual std::unique_ptr<ScriptForm> MakeForm(CAppContext* context, const std::string& directory) = 0;
  // Runs the form modally where a user can answer it (the GUI thread) and gives its
  // result code: 1 OK, 2 Cancel, 0 when it never closed with either or could not run.
  // With a host window the form goes to that window (the environment's run-form
  // message) and its answer is the result; without one it runs in place on the GUI
  // thread.
  virtual int RunForm(ScriptForm& form, void* hostWindow) = 0;
};

// The registered runtime, null when none. The caller keeps ownership and unregisters
// (null) before destroying it.
FormRuntime* Forms();
void SetFormRuntime(FormRuntime* runtime);

}  // namespace hx
