// The form built-ins: a script names its forms, the machine keeps them (m_mapForms, which
// owns them) and each built-in maps onto one operation of the form. The built-ins without
// a leading form name act on m_poCurrentForm; with no current form, or a form name not in
// the table, they change nothing and the getters give "", 0 or 0.0.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "builtins/BoundBuiltins.h"
#include "builtins/BuiltinCall.h"
#include "engine/CAppContext.h"
#include "engine/VMDebuggerHook.h"
#include "engine/VMOutput.h"
#include "engine/VMVector.h"
#include "engine/host/FormServices.h"
#include "platform/Numbers.h"
#include "platform/Win32File.h"

namespace builtins::forms {

namespace {

// The current form pointer does not own its form; the table does. It is therefore cleared before
// the erase destroys the form, or the nameless built-ins would go on using a dead object. An
// unknown name changes nothing, so CreateForm and DestroyForm call this without looking first.
void RemoveForm(VMVirtualOpSys& m, const std::string& name) {
  auto it = m.m_mapForms.find(name);
  if (it == m.m_mapForms.end()) return;
  if (m.m_poCurrentForm == it->second.get()) m.m_poCurrentForm = nullptr;
  m.m_mapForms.erase(it);
}

// The pointer is borrowed from the table and holds only until RemoveForm drops that name.
hx::ScriptForm* Named(VMVirtualOpSys& m, const std::string& name) {
  auto it = m.m_mapForms.find(name);
  return it == m.m_mapForms.end() ? nullptr : it->second.get();
}

// The counts of a built-in with an optional leading form name: fixed + 1 with it, fixed
// without. Any other count is reported against the smaller one. Gives the form acted on
// (null when none) and the index of the first argument after the form name.
hx::ScriptForm* OptionalForm(VMBuiltinCall& call, int fixed, int* first) {
  if (call.Count() != fixed && call.Count() != fixed + 1) call.CheckCount(fixed);
  *first = call.Count() == fixed + 1 ? 2 : 1;
  // A form name that was given but is not in the table yields null. It does not fall back to the
  // current form, so a mistyped name cannot change another form.
  if (*first == 2) {
    call.CheckType(1, DT_STRING);
    return Named(call.Machine(), call.Text(1));
  }
  return call.Machine().m_poCurrentForm;
}

// With a null form the text is left untouched, which is how GetterText, ignoring the result, ends
// up with its empty string.
bool ReadValue(hx::ScriptForm* form, const std::string& name, std::string& text) {
  if (!form || !form->GetCtrlValue(name, text)) return false;
  // The whole value, however long (a fixed buffer would cut long texts and report
  // tables); as a zero-terminated text it stops at its first zero byte.
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  return true;
}

// The getter's value text, "" when not found.
std::string GetterText(VMBuiltinCall& call) {
  int first = 1;
  // One argument is the control name alone; two are the form name and then the control name, which
  // first then points at.
  hx::ScriptForm* form = OptionalForm(call, 1, &first);
  call.CheckType(first, DT_STRING);
  std::string text;
  ReadValue(form, call.Text(first), text);
  return text;
}

// A setter: count and types checked, then the text (made by make) set on the form.
template <class Make>
int Setter(VMBuiltinCall& call, int fixed, int32_t valueType, Make make) {
  // With fixed 3 and four arguments, first becomes 2: the form name is argument 1, the control
  // name 2, the value 3 and the decimals 4. With three arguments each of the last three moves down
  // by one and the current form is used.
  int first = 1;
  hx::ScriptForm* form = OptionalForm(call, fixed, &first);
  call.CheckType(first, DT_STRING);
  call.CheckType(first + 1, valueType);
  // Only the double setter passes 3, and its extra argument is the number of decimals.
  if (fixed == 3) call.CheckType(first + 2, DT_INTEGER);
  std::string text;
  // The text is made even when there is no form. A false from make leaves the control as it was,
  // and the script still gets true.
  if (make(call, first + 1, text) && form) form->SetCtrlValue(call.Text(first), text);
  return call.ReturnBool(true);
}

// The current form after the count and the types of a nameless built-in.
hx::ScriptForm* Current(VMBuiltinCall& call, std::initializer_list<int32_t> types) {
  // The list of types also fixes the argument count, so an empty list demands a call without
  // arguments.
  call.CheckCount(static_cast<int>(types.size()));
  int k = 1;
  for (int32_t type : types) call.CheckType(k++, type);
  return call.Machine().m_poCurrentForm;
}

// Runs op on the current form once the arguments have passed their checks, so op can read them by
// index without testing again. Without a current form op is skipped and the answer is still true.
template <class Op>
int OnCurrent(VMVirtualOpSys& m, int n, const char* name, std::initializer_list<int32_t> types, Op op) {
  VMBuiltinCall call(m, n, name);
  if (hx::ScriptForm* form = Current(call, types)) op(*form, call);
  return call.ReturnBool(true);
}

// Here a missing current form shows in the answer: it is false, the same as a no from the form
// itself.
template <class Query>
int AskCurrent(VMVirtualOpSys& m, int n, const char* name, Query query) {
  VMBuiltinCall call(m, n, name);
  hx::ScriptForm* form = Current(call, {DT_STRING});
  return call.ReturnBool(form && query(*form, std::string(call.Text(1))));
}

// Copies the texts out in order. As other elements drop out, positions can shift: "a", 5, "b"
// gives two texts, with "b" at index 1. A null text becomes an empty one and keeps its place.
std::vector<std::string> VectorTexts(VMBuiltinCall& call, int k) {
  auto& vector = call.Object<VMVector>(k, DT_USERVECTOR);
  std::vector<std::string> texts;
  for (uint32_t i = 0; i < vector.GetCount(); ++i) {
    const VMValueCell* element = vector.ElementAt(i);
    // Elements that are not texts are skipped.
    if (element && element->GetType() == DT_STRING) texts.emplace_back(element->GetStringText() ? element->GetStringText() : "");
  }
  return texts;
}

// Reads the byte without checking the type, so the caller must have listed DT_BYTE for this
// argument. Every value but 0 counts as true.
bool Flag(VMBuiltinCall& call, int k) { return call.Arg(k).v.bValue != 0; }

}  // namespace

// Writes at most the given number of decimals, cutting instead of rounding and never padding:
// 3.14159 with 2 gives "3.14", 2.5 with 4 gives "2.50". A value below 1 has no zero before the
// point, so 0.05 with 2 gives ".05".
std::string DoubleValueText(double value, int decimals) {
  // Infinity and NaN print without an exponent, which the parsing below depends on.
  if (!std::isfinite(value)) return std::string();
  if (decimals < 0) decimals = 0;
  std::string text;
  if (value != 0.0) {
    // Ten significant digits and the decimal position, from the C locale's exponent form.
    std::string e = hx::CFormat("%.9e", std::fabs(value));
    // For 1234.5 the exponent form is "1.234500000e+03", which leaves the digits 1234500000.
    // Rounding to ten significant digits has already happened in that print.
    std::string digits;
    for (char ch : e.substr(0, e.find('e'))) {
      if (ch != '.') digits += ch;
    }
    // The exponent plus one is the number of digits before the point: 3 gives 4 for 1234.5, and -2
    // gives -1 for 0.05.
    int position = std::atoi(e.c_str() + e.find('e') + 1) + 1;
    // The digits come from the absolute value, so the sign is put back here. Negative zero takes
    // the other branch and gets none.
    if (value < 0) text = "-";
    if (position > 0) {
      while (static_cast<int>(digits.size()) < position) digits += '0';
      // Digits were padded with zeros up to the position, so 1e12 gets its 13 whole digits and
      // nothing after the point.
      text += digits.substr(0, static_cast<size_t>(position)) + "." + digits.substr(static_cast<size_t>(position));
    } else {
      // A position of -1 puts one zero between the point and the digits, so 0.05 starts as
      // ".05000000000".
      text += "." + std::string(static_cast<size_t>(-position), '0') + digits;
    }
  } else {
    text = "0.000000000";
  }
  while (text.size() > 1 && text.compare(text.size() - 2, 2, "00") == 0) text.pop_back();
  // The loop above leaves one trailing zero, as in "2.50" or "0.0", and the point stops it from
  // eating whole digits. What exceeds the decimals is now cut off; with 0 decimals the point
  // itself stays, so 2.5 gives "2.".
  size_t point = text.find('.');
  if (point != std::string::npos && text.size() - point - 1 > static_cast<size_t>(decimals))
    text.resize(point + 1 + static_cast<size_t>(decimals));
  return text;
}

// The form's text comes from an open file handle or directly from a string. The text and the
// runtime are both obtained before the old form of that name is removed, so a failure up to there
// keeps it. The handle is not closed here.
int CreateForm(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "CreateForm");
  call.CheckCount(2);
  call.CheckType(1, DT_STRING);
  if (call.Arg(2).GetType() != DT_NT_FILE_HANDLE) call.CheckType(2, DT_STRING);
  std::string name = call.Text(1);
  std::string text;
  if (call.Arg(2).GetType() == DT_NT_FILE_HANDLE) {
    hx::Handle h = call.Arg(2).v.hHandle;
    uint64_t size = 0;
    if (!hx::GetFileSize(h, &size) || size >= 0x7FFFFFFFu) return call.ReturnBool(false);
    text.assign(static_cast<size_t>(size), '\0');
    size_t got = 0;
    // A failed read, or one from past the file's start, does not give the whole form:
    // the table stays as it was.
    if (!hx::ReadFile(h, text.data(), text.size(), &got) || got != size) return call.ReturnBool(false);
  } else {
    text = call.Text(2);
  }
  hx::FormRuntime* runtime = hx::Forms();
  if (!runtime) {
    PrintError("Function: CreateForm: forms cannot be shown here (no form runtime).\r\n");
    return call.ReturnBool(false);
  }
  // If the replaced form was the current one, no form is current until RunForm sets one. If
  // MakeForm then gives null, the name stays without a form.
  RemoveForm(m, name);
  std::unique_ptr<hx::ScriptForm> form = runtime->MakeForm(m.m_poAppContext, m.GetCurrentDirectory());
  if (!form) return call.ReturnBool(false);
  // The reference is taken before the pointer moves into the table. It stays valid because the
  // move changes the owner, not the object's address.
  hx::ScriptForm& made = *form;
  m.m_mapForms[name] = std::move(form);
  made.LoadForm(text);
  return call.ReturnBool(true);
}

int RunForm(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "RunForm");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  hx::ScriptForm* form = Named(m, call.Text(1));
  // 2 stands for an unknown form name and 0 for a missing runtime; any other outcome is what the
  // runtime returns.
  if (!form) return call.ReturnInteger(2);
  hx::FormRuntime* runtime = hx::Forms();
  if (!runtime) {
    PrintError("Function: RunForm: forms cannot be shown here (no form runtime).\r\n");
    return call.ReturnInteger(0);
  }
  // The form goes to the debugger's host window, else the machine's; with neither it runs
  // in place and becomes the current form of this machine's nameless built-ins.
  VMDebuggerHook* hook = m.GetInterpreter() ? m.GetInterpreter()->GetDebuggerHook() : nullptr;
  void* window = hook && hook->m_hHostWindow ? reinterpret_cast<void*>(hook->m_hHostWindow) : m.m_hHostWindow;
  // Set before the run, so that nameless built-ins called while the form runs already find it.
  // With a window this pointer is left alone.
  if (!window) m.m_poCurrentForm = form;
  return call.ReturnInteger(runtime->RunForm(*form, window));
}

int DestroyForm(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "DestroyForm");
  call.CheckCount(1);
  call.CheckType(1, DT_STRING);
  // The answer is true for an unknown name too.
  RemoveForm(m, call.Text(1));
  return call.ReturnBool(true);
}

int FormGetCtrlValueAsString(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "FormGetCtrlValueAsString");
  return call.ReturnText(GetterText(call));
}

int FormGetCtrlValueAsInteger(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "FormGetCtrlValueAsInteger");
  // A control that is not found gives an empty text and so 0, which the script cannot tell from a
  // control holding 0.
  return call.ReturnInteger(hx::CAtoi(GetterText(call).c_str()));
}

int FormGetCtrlValueAsDouble(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "FormGetCtrlValueAsDouble");
  std::string text = GetterText(call);
  m.SetDouble(call.Result(), hx::CAtof(text.c_str()));
  return call.Done();
}

int FormSetCtrlValueAsString(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "FormSetCtrlValueAsString");
  return Setter(call, 2, DT_STRING, [](VMBuiltinCall& c, int k, std::string& text) {
    text = c.Text(k);
    return true;
  });
}

int FormSetCtrlValueAsInteger(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "FormSetCtrlValueAsInteger");
  return Setter(call, 2, DT_INTEGER, [](VMBuiltinCall& c, int k, std::string& text) {
    text = hx::CFormat("%d", c.Arg(k).v.iValue);
    return true;
  });
}

int FormSetCtrlValueAsDouble(VMVirtualOpSys& m, int n) {
  VMBuiltinCall call(m, n, "FormSetCtrlValueAsDouble");
  return Setter(call, 3, DT_DOUBLE, [](VMBuiltinCall& c, int k, std::string& text) {
    double value = c.Arg(k).v.dValue;
    // Without this test the empty text DoubleValueText gives for such a value would overwrite the
    // control.
    if (!std::isfinite(value)) return false;
    // Argument k + 1 is the decimals, already checked as an integer because fixed is 3.
    text = DoubleValueText(value, c.Arg(k + 1).v.iValue);
    return true;
  });
}

int FormCtrlValidateFail(VMVirtualOpSys& m, int n) {
  return OnCurrent(m, n, "FormCtrlValidateFail", {DT_STRING, DT_STRING}, [](hx::ScriptForm& f, VMBuiltinCall& c) {
    f.ValidateFail(c.Text(1), c.Text(2));
    f.SetValidationFailed(c.Text(2));
  });
}

int FormClearAllFields(VMVirtualOpSys& m, int n) {
  return OnCurrent(m, n, "FormClearAllFields", {}, [](hx::ScriptForm& f, VMBuiltinCall&) { f.ClearAllFields(); });
}

// Builtin becomes both the function's name and, as a string, the name given to the call object.
// Call is pasted into the lambda and uses its parameter names f and c, so renaming those breaks
// every use below.
#define HX_FORM_NAME_OP(Builtin, Call)                                                              \
  int Builtin(VMVirtualOpSys& m, int n) {                                                          \
    return OnCurrent(m, n, #Builtin, {DT_STRING}, [](hx::ScriptForm& f, VMBuiltinCall& c) { Call; }); \
  }
// Second is the type required of argument 2; Call must read the matching member, such as iValue
// for DT_INTEGER.
#define HX_FORM_TWO_OP(Builtin, Second, Call)                                                                \
  int Builtin(VMVirtualOpSys& m, int n) {                                                                    \
    return OnCurrent(m, n, #Builtin, {DT_STRING, Second}, [](hx::ScriptForm& f, VMBuiltinCall& c) { Call; }); \
  }
// Query is the bare name of a form method that takes the control or group name and answers yes or
// no.
#define HX_FORM_QUERY(Builtin, Query)                                                                        \
  int Builtin(VMVirtualOpSys& m, int n) {                                                                    \
    return AskCurrent(m, n, #Builtin, [](hx::ScriptForm& f, const std::string& name) { return f.Query(name); }); \
  }

// Scripts pass the name first and the flag second throughout, but ShowHideControl and
// EnableDisableControl on the form take the flag first, so their arguments are swapped here.
HX_FORM_NAME_OP(FormClearFieldByName, f.ClearFieldByName(c.Text(1)))
HX_FORM_TWO_OP(FormShowHideFormGroup, DT_BYTE, f.ShowHideGroup(c.Text(1), Flag(c, 2)))
HX_FORM_TWO_OP(FormEnableDisableFormGroup, DT_BYTE, f.EnableDisableGroup(c.Text(1), Flag(c, 2)))
HX_FORM_TWO_OP(FormShowHideSubForm, DT_BYTE, f.ShowHideSubForm(c.Text(1), Flag(c, 2)))
HX_FORM_TWO_OP(FormShowHideControl, DT_BYTE, f.ShowHideControl(Flag(c, 2), c.Text(1)))
HX_FORM_TWO_OP(FormEnableDisableControl, DT_BYTE, f.EnableDisableControl(Flag(c, 2), c.Text(1)))
HX_FORM_QUERY(FormIsFormGroupVisible, IsGroupVisible)
HX_FORM_QUERY(FormIsFormGroupEnabled, IsGroupEnabled)
HX_FORM_QUERY(FormIsSubFormVisible, IsSubFormVisible)
HX_FORM_QUERY(FormIsControlVisible, IsControlVisible)
HX_FORM_QUERY(FormIsControlEnabled, IsControlEnabled)
HX_FORM_NAME_OP(FormSetFocusToControl, f.SetFocusToControl(c.Text(1)))
HX_FORM_QUERY(FormIsFormButtonChecked, IsButtonChecked)
HX_FORM_TWO_OP(FormAddStringToComboBox, DT_STRING, f.AddStringToComboBox(c.Text(1), c.Text(2)))
HX_FORM_TWO_OP(FormRemoveStringFromComboBox, DT_STRING, f.RemoveStringFromComboBox(c.Text(1), c.Text(2)))
HX_FORM_TWO_OP(FormAddStringToListBox, DT_STRING, f.AddStringToListBox(c.Text(1), c.Text(2)))
HX_FORM_TWO_OP(FormRemoveStringFromListBox, DT_STRING, f.RemoveStringFromListBox(c.Text(1), c.Text(2)))
HX_FORM_TWO_OP(FormAddRecordToList, DT_STRING, f.AddRecordToList(c.Text(1), c.Text(2)))
HX_FORM_TWO_OP(FormRemoveRecordFromListByIndex, DT_INTEGER, f.RemoveRecordFromListByIndex(c.Text(1), c.Arg(2).v.iValue))
HX_FORM_NAME_OP(FormRemoveAllStringsFromComboBox, f.RemoveAllStringsFromComboBox(c.Text(1)))
HX_FORM_NAME_OP(FormRemoveAllStringsFromListBox, f.RemoveAllStringsFromListBox(c.Text(1)))
HX_FORM_TWO_OP(FormCheckButton, DT_BYTE, f.CheckButton(c.Text(1), Flag(c, 2)))
HX_FORM_TWO_OP(FormSetListBoxStrings, DT_USERVECTOR, f.SetListBoxStrings(c.Text(1), VectorTexts(c, 2)))
HX_FORM_TWO_OP(FormSetComboBoxStrings, DT_USERVECTOR, f.SetComboBoxStrings(c.Text(1), VectorTexts(c, 2)))
HX_FORM_NAME_OP(FormSetFocus, f.SetFocusToControl(c.Text(1)))
HX_FORM_TWO_OP(FormSetComboBoxCurSel, DT_INTEGER, f.SetComboBoxCurSel(c.Text(1), c.Arg(2).v.iValue))
HX_FORM_TWO_OP(FormSetListBoxCurSel, DT_INTEGER, f.SetListBoxCurSel(c.Text(1), c.Arg(2).v.iValue))
HX_FORM_TWO_OP(FormSetTabControlCurSel, DT_INTEGER, f.SetTabControlCurSel(c.Text(1), c.Arg(2).v.iValue))

}  // namespace builtins::forms
