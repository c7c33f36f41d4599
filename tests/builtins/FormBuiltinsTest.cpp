// The form built-ins over a recording form runtime, and without one (headless).
#include <gtest/gtest.h>

#include <clocale>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "EngineCallSupport.h"
#include "builtins/BoundBuiltins.h"
#include "engine/host/FormServices.h"

namespace {

using e2e::BuiltinTest;

// The runtime and the forms it makes hold a reference to one log, so it has to outlive them. The
// count rises and falls with form construction and destruction, which lets tests see when a form
// is really freed.
struct FormLog {
  int alive = 0;
  std::vector<std::string> calls;
};

// Values live in a map and changes are written to the log. The yes-or-no queries answer from the
// control name alone, so a test picks the answer by picking the name.
class CFakeForm : public hx::ScriptForm {
 public:
  explicit CFakeForm(FormLog& log) : m_log(log) { ++m_log.alive; }
  ~CFakeForm() override { --m_log.alive; }
  bool LoadForm(const std::string& text) override {
    m_log.calls.push_back("load " + text);
    // The loaded text becomes the prefix of later log entries. A form loaded with "one" logs "one:
    // set NAME=Ann", which shows which form a call reached.
    m_text = text;
    return true;
  }
  std::string GetResultString() const override { return "FORM=Main|"; }
  bool GetCtrlValue(const std::string& name, std::string& text) const override {
    auto it = m_values.find(name);
    // A control that was never set gives false and leaves the caller's text untouched.
    if (it == m_values.end()) return false;
    text = it->second;
    return true;
  }
  bool SetCtrlValue(const std::string& name, const std::string& text) override {
    // Values set by the fake run pass through here too, so tests that compare the whole log after
    // a run clear it first.
    m_log.calls.push_back(m_text + ": set " + name + "=" + text);
    m_values[name] = text;
    return true;
  }
  void ShowHideControl(bool show, const std::string& name) override { Log("show", name, show); }
  void EnableDisableControl(bool enable, const std::string& name) override { Log("enable", name, enable); }
  bool IsControlVisible(const std::string& name) override { return name == "shown"; }
  bool IsControlEnabled(const std::string& name) override { return name == "enabled"; }
  bool IsButtonChecked(const std::string& name) override { return name == "checked"; }
  void SetFocusToControl(const std::string& name) override { Log("focus", name, true); }
  void CheckButton(const std::string& name, bool on) override { Log("check", name, on); }
  void SetListBoxStrings(const std::string& name, const std::vector<std::string>& texts) override {
    std::string joined;
    // Each text brings its own leading space: "a" and "c" for control L give "list L a c", and an
    // empty list gives just "list L".
    for (const std::string& t : texts) joined += " " + t;
    m_log.calls.push_back(m_text + ": list " + name + joined);
  }
  bool ValidateFail(const std::string& name, const std::string& message) override {
    m_log.calls.push_back(m_text + ": fail " + name + " " + message);
    return true;
  }

 private:
  void Log(const char* what, const std::string& name, bool on) {
    // The flag ends the entry as 1 or 0, so hiding control a logs "show a 0". Focus has no flag of
    // its own and is logged with 1.
    m_log.calls.push_back(m_text + ": " + what + " " + name + (on ? " 1" : " 0"));
  }
  FormLog& m_log;
  std::string m_text;
  std::map<std::string, std::string> m_values;
};

// Stands in for a user at the screen: running a form fills in two controls and returns an answer
// the test can choose.
class CFakeRuntime : public hx::FormRuntime {
 public:
  explicit CFakeRuntime(FormLog& log) : m_log(log) {}
  std::unique_ptr<hx::ScriptForm> MakeForm(CAppContext*, const std::string& directory) override {
    // The directory is kept for inspection, while the application context is ignored.
    m_strDirectory = directory;
    return std::make_unique<CFakeForm>(m_log);
  }
  int RunForm(hx::ScriptForm& form, void* window) override {
    m_log.calls.push_back(window ? "run in window" : "run in place");
    m_pLastWindow = window;
    form.SetCtrlValue("NAME", "Bob");
    // The trailing word makes the numeric getters read a leading number: the integer getter gives
    // 42 and the double getter 42.5. Both values are set whatever the answer is.
    form.SetCtrlValue("AGE", "42.5 years");
    return m_iAnswer;
  }
  int m_iAnswer = 1;
  std::string m_strDirectory;
  void* m_pLastWindow = nullptr;

 private:
  FormLog& m_log;
};

class FormBuiltinsTest : public BuiltinTest {
 protected:
  void TearDown() override {
    BuiltinTest::TearDown();
    // The runtime is set globally but is a member of this fixture, so the pointer is cleared
    // before the object goes. It happens after the base teardown, which still runs with the
    // runtime in place.
    hx::SetFormRuntime(nullptr);
  }
  // Called by each test that wants forms rather than from a common setup, so the headless test can
  // run with no runtime.
  void UseFakeRuntime() { hx::SetFormRuntime(&m_oRuntime); }
  uint8_t CallByte(const char* name, std::initializer_list<VMValueCell> args) {
    VMValueCell r = Call(name, args);
    // A wrong type fails the test but does not stop the helper, which still returns the byte
    // member.
    EXPECT_EQ(r.v_type, DT_BYTE) << name;
    return r.v.bValue;
  }
  double CallDouble(const char* name, std::initializer_list<VMValueCell> args) {
    VMValueCell r = Call(name, args);
    EXPECT_EQ(r.v_type, DT_DOUBLE) << name;
    return r.v.dValue;
  }
  std::string ErrorOf(const char* name, std::initializer_list<VMValueCell> args) {
    std::unique_ptr<VMException> e;
    Call(name, args, &e);
    // The placeholder text makes an unexpected success fail the comparison instead of
    // dereferencing a null pointer.
    return e ? e2e::Str(e->GetDescription()) : std::string("(no error)");
  }

  // Declared before the runtime that refers to it, so it is built first and destroyed after it.
  FormLog m_log;
  CFakeRuntime m_oRuntime{m_log};
};

TEST_F(FormBuiltinsTest, WithoutARuntimeTheBuiltinsGiveTheirFailureValues) {
  e2e::StderrCapture capture;
  EXPECT_EQ(CallByte("CreateForm", {Text("f"), Text("<SHEET/>")}), 0);
  // Taken straight after CreateForm, so the name found in the output comes from that call and not
  // from a later one.
  std::string err = capture.Take();
  EXPECT_NE(err.find("CreateForm"), std::string::npos) << err;
  EXPECT_EQ(CallInt("RunForm", {Text("f")}), 2);
  EXPECT_EQ(CallText("FormGetCtrlValueAsString", {Text("f"), Text("NAME")}), "");
  EXPECT_EQ(CallText("FormGetCtrlValueAsString", {Text("NAME")}), "");
  EXPECT_EQ(CallInt("FormGetCtrlValueAsInteger", {Text("NAME")}), 0);
  EXPECT_EQ(CallDouble("FormGetCtrlValueAsDouble", {Text("f"), Text("NAME")}), 0.0);
  // Setting the focus, clearing the fields and destroying a form answer 1 even with no runtime.
  // The missing runtime shows in CreateForm's 0, RunForm's 2 and the empty or zero query results.
  EXPECT_EQ(CallByte("FormSetFocus", {Text("NAME")}), 1);
  EXPECT_EQ(CallByte("FormIsControlVisible", {Text("shown")}), 0);
  EXPECT_EQ(CallByte("FormClearAllFields", {}), 1);
  EXPECT_EQ(CallByte("DestroyForm", {Text("f")}), 1);
}

TEST_F(FormBuiltinsTest, CreateRunQueryAndDestroy) {
  UseFakeRuntime();
  EXPECT_EQ(CallByte("CreateForm", {Text("f"), Text("one")}), 1);
  // Before a run the form has no values.
  EXPECT_EQ(CallText("FormGetCtrlValueAsString", {Text("f"), Text("NAME")}), "");
  EXPECT_EQ(CallInt("RunForm", {Text("f")}), 1);
  EXPECT_EQ(CallText("FormGetCtrlValueAsString", {Text("f"), Text("NAME")}), "Bob");
  // The in-place run made it the current form.
  EXPECT_EQ(CallText("FormGetCtrlValueAsString", {Text("NAME")}), "Bob");
  EXPECT_EQ(CallInt("FormGetCtrlValueAsInteger", {Text("AGE")}), 42);
  EXPECT_DOUBLE_EQ(CallDouble("FormGetCtrlValueAsDouble", {Text("f"), Text("AGE")}), 42.5);
  // An unknown form name gives an empty text and does not fall back to the current form, which
  // does hold a NAME at this point.
  EXPECT_EQ(CallText("FormGetCtrlValueAsString", {Text("other"), Text("NAME")}), "");
  EXPECT_EQ(CallInt("RunForm", {Text("other")}), 2);
  // RunForm also gives 2 for an unknown form, as just above. Here the form exists, so the 2 is the
  // runtime's own answer passed through.
  m_oRuntime.m_iAnswer = 2;
  EXPECT_EQ(CallInt("RunForm", {Text("f")}), 2);

  // A new form under the same name replaces the old one and is no longer current.
  EXPECT_EQ(CallByte("CreateForm", {Text("f"), Text("two")}), 1);
  // One living form after two creations means the replaced form was destroyed, not merely dropped
  // from the table.
  EXPECT_EQ(m_log.alive, 1);
  EXPECT_EQ(CallText("FormGetCtrlValueAsString", {Text("NAME")}), "");
  EXPECT_EQ(CallText("FormGetCtrlValueAsString", {Text("f"), Text("NAME")}), "");
  EXPECT_EQ(CallByte("DestroyForm", {Text("f")}), 1);
  EXPECT_EQ(m_log.alive, 0);
  // Destroying a name that is already gone still answers 1.
  EXPECT_EQ(CallByte("DestroyForm", {Text("f")}), 1);
  EXPECT_EQ(m_log.calls.front(), "load one");
}

// A value longer than any fixed buffer comes back whole, by name and without one.
TEST_F(FormBuiltinsTest, GettersReturnALongValueWhole) {
  UseFakeRuntime();
  ASSERT_EQ(CallByte("CreateForm", {Text("f"), Text("one")}), 1);
  ASSERT_EQ(CallInt("RunForm", {Text("f")}), 1);
  // The marker at the end would be lost first if the value were cut, so comparing the whole text
  // catches any truncation.
  const std::string longText = std::string(600, 'x') + "|end";
  ASSERT_EQ(CallByte("FormSetCtrlValueAsString", {Text("f"), Text("NOTE"), Text(longText.c_str())}), 1);
  EXPECT_EQ(CallText("FormGetCtrlValueAsString", {Text("f"), Text("NOTE")}), longText);
  EXPECT_EQ(CallText("FormGetCtrlValueAsString", {Text("NOTE")}), longText);
  // The digits that matter come after 300 zeros: a shortened text would read as 0, and reading the
  // leading zeros as octal would give 15 instead of 17.
  const std::string longNumber = std::string(300, '0') + "17";
  ASSERT_EQ(CallByte("FormSetCtrlValueAsString", {Text("f"), Text("N"), Text(longNumber.c_str())}), 1);
  EXPECT_EQ(CallInt("FormGetCtrlValueAsInteger", {Text("f"), Text("N")}), 17);
  EXPECT_DOUBLE_EQ(CallDouble("FormGetCtrlValueAsDouble", {Text("N")}), 17.0);
}

TEST_F(FormBuiltinsTest, TheRunGoesToTheHostWindowWhenThereIsOne) {
  UseFakeRuntime();
  int window = 0;
  // Any non-null pointer will do, because the fake runtime records it and tests it for null but
  // never reads through it.
  m_oMachine.m_hHostWindow = &window;
  ASSERT_EQ(CallByte("CreateForm", {Text("f"), Text("one")}), 1);
  EXPECT_EQ(CallInt("RunForm", {Text("f")}), 1);
  // Entry 0 is the load made by CreateForm, so the run is entry 1.
  EXPECT_EQ(m_log.calls[1], "run in window");
  // Only an in-place run makes the form current.
  EXPECT_EQ(CallText("FormGetCtrlValueAsString", {Text("NAME")}), "");
  // The machine belongs to the fixture and outlives the local variable, so the pointer is cleared
  // before it would dangle.
  m_oMachine.m_hHostWindow = nullptr;
}

TEST_F(FormBuiltinsTest, FormsLeftInTheTableGoWithTheMachine) {
  UseFakeRuntime();
  {
    // Declared before the machine, so at the end of the scope the machine and its forms are
    // destroyed while the interpreter still exists.
    VMInterpreter interpreter;
    VMVirtualOpSys machine;
    machine.SetInterpreter(&interpreter);
    interpreter.SetMachine(&machine);
    // The form goes straight into the table without CreateForm, so nothing but the machine's own
    // destruction is left to free it.
    machine.m_mapForms["a"] = m_oRuntime.MakeForm(nullptr, "");
    EXPECT_EQ(m_log.alive, 1);
  }
  EXPECT_EQ(m_log.alive, 0);
  // The local machine no longer exists, so the fixture's machine is made current again before the
  // fixture is torn down.
  VMVirtualMachine::SetCurrentMachine(&m_oMachine);
}

TEST_F(FormBuiltinsTest, SettersPassTheirTexts) {
  UseFakeRuntime();
  ASSERT_EQ(CallByte("CreateForm", {Text("f"), Text("one")}), 1);
  EXPECT_EQ(CallByte("FormSetCtrlValueAsString", {Text("f"), Text("NAME"), Text("Ann")}), 1);
  EXPECT_EQ(CallByte("FormSetCtrlValueAsInteger", {Text("f"), Text("N"), Int(-5)}), 1);
  // The text is cut, not rounded: 1234.5678 with two decimals arrives as 1234.56, where rounding
  // would give 1234.57.
  EXPECT_EQ(CallByte("FormSetCtrlValueAsDouble", {Text("f"), Text("D"), Dbl(1234.5678), Int(2)}), 1);
  // Without a current form the nameless setters change nothing.
  EXPECT_EQ(CallByte("FormSetCtrlValueAsString", {Text("NAME"), Text("lost")}), 1);
  // An infinite value is answered with 1 but never reaches the form. The exact log below proves
  // it, since it has no second entry for D.
  EXPECT_EQ(CallByte("FormSetCtrlValueAsDouble", {Text("f"), Text("D"), Dbl(1.0 / 0.0), Int(2)}), 1);
  EXPECT_EQ(m_log.calls, (std::vector<std::string>{"load one", "one: set NAME=Ann", "one: set N=-5", "one: set D=1234.56"}));
}

TEST_F(FormBuiltinsTest, NamelessOperationsActOnTheCurrentForm) {
  UseFakeRuntime();
  ASSERT_EQ(CallByte("CreateForm", {Text("f"), Text("one")}), 1);
  ASSERT_EQ(CallInt("RunForm", {Text("f")}), 1);
  // Drops the load, the run and the two values set by the run, so the comparison below sees just
  // the operations under test.
  m_log.calls.clear();
  EXPECT_EQ(CallByte("FormShowHideControl", {Text("a"), Byte(0)}), 1);
  // Any nonzero byte counts as true: the 7 reaches the form as a plain yes and is logged as 1.
  EXPECT_EQ(CallByte("FormEnableDisableControl", {Text("b"), Byte(7)}), 1);
  EXPECT_EQ(CallByte("FormSetFocus", {Text("c")}), 1);
  EXPECT_EQ(CallByte("FormSetFocusToControl", {Text("d")}), 1);
  EXPECT_EQ(CallByte("FormCheckButton", {Text("e"), Byte(1)}), 1);
  EXPECT_EQ(CallByte("FormCtrlValidateFail", {Text("g"), Text("bad")}), 1);
  EXPECT_EQ(m_log.calls, (std::vector<std::string>{"one: show a 0", "one: enable b 1", "one: focus c 1", "one: focus d 1",
                                                   "one: check e 1", "one: fail g bad"}));
  // The fake form never sets this flag, so it shows an effect of the built-in beyond the call to
  // ValidateFail.
  EXPECT_TRUE(m_oMachine.m_poCurrentForm->m_bScriptValidationFailed);
  // Each query is tried with a name that answers yes and one that answers no. Asking whether
  // "shown" is enabled also catches a built-in wired to the wrong query.
  const struct {
    const char* builtin;
    const char* control;
    uint8_t answer;
  } kQueries[] = {{"FormIsControlVisible", "shown", 1},     {"FormIsControlVisible", "x", 0},
                  {"FormIsControlEnabled", "enabled", 1},   {"FormIsControlEnabled", "shown", 0},
                  {"FormIsFormButtonChecked", "checked", 1}, {"FormIsFormButtonChecked", "x", 0}};
  for (const auto& q : kQueries) EXPECT_EQ(CallByte(q.builtin, {Text(q.control)}), q.answer) << q.builtin << " " << q.control;
}

TEST_F(FormBuiltinsTest, VectorTextsGoInOrderAndOtherElementsAreSkipped) {
  UseFakeRuntime();
  ASSERT_EQ(CallByte("CreateForm", {Text("f"), Text("one")}), 1);
  ASSERT_EQ(CallInt("RunForm", {Text("f")}), 1);
  VMValueCell vector = Call("Vector", {});
  // The same cell is passed to every call and the items pile up, so the cell refers to one shared
  // vector.
  Call("VectorAddItem", {vector, Text("a")});
  // The integer leaves no gap or placeholder behind: the list arrives as "a c".
  Call("VectorAddItem", {vector, Int(5)});
  Call("VectorAddItem", {vector, Text("c")});
  m_log.calls.clear();
  EXPECT_EQ(CallByte("FormSetListBoxStrings", {Text("L"), vector}), 1);
  EXPECT_EQ(m_log.calls, (std::vector<std::string>{"one: list L a c"}));
}

TEST_F(FormBuiltinsTest, MisuseNamesTheBuiltin) {
  UseFakeRuntime();
  e2e::StderrCapture capture;
  // The count is right but the second argument is an integer where a byte is required, so the
  // complaint is about the arguments and not their number.
  EXPECT_EQ(ErrorOf("FormCheckButton", {Text("e"), Int(1)}), "Function: FormCheckButton Bad Arguments.");
  EXPECT_EQ(ErrorOf("FormRemoveRecordFromListByIndex", {Text("e")}),
            "Function: FormRemoveRecordFromListByIndex Invalid Parameter Count.");
  // This getter takes a control name, with or without a form name before it, so three arguments
  // are one too many.
  EXPECT_EQ(ErrorOf("FormGetCtrlValueAsString", {Text("a"), Text("b"), Text("c")}),
            "Function: FormGetCtrlValueAsString Invalid Parameter Count.");
  EXPECT_EQ(ErrorOf("FormSetCtrlValueAsDouble", {Text("a"), Dbl(1)}),
            "Function: FormSetCtrlValueAsDouble Invalid Parameter Count.");
  // Three arguments are an accepted count for the form without a form name, but the number of
  // decimals must be an integer, so a double there is a bad argument.
  EXPECT_EQ(ErrorOf("FormSetCtrlValueAsDouble", {Text("a"), Dbl(1), Dbl(2)}),
            "Function: FormSetCtrlValueAsDouble Bad Arguments.");
  EXPECT_EQ(ErrorOf("CreateForm", {Text("a"), Int(1)}), "Function: CreateForm Bad Arguments.");
  EXPECT_EQ(ErrorOf("RunForm", {}), "Function: RunForm Invalid Parameter Count.");
  std::string err = capture.Take();
  EXPECT_NE(err.find("Too many arguments\r\n"), std::string::npos);
  EXPECT_NE(err.find("Too few arguments\r\n"), std::string::npos);
}

// The number is first brought to ten significant digits, so 12345678901 becomes 12345678900, and
// the decimals are then cut: -5.25 with one decimal gives -5.2. A zero before the point is
// dropped, as in .0125, though zero itself stays 0.0. Padding can stop short of the requested
// decimals, as 0.5 with three gives .50, and a negative count acts like none, so 7.5 gives "7.".
TEST(FormDoubleText, TenDigitsTrimmedAndCut) {
  const struct {
    double value;
    int decimals;
    const char* text;
  } kCases[] = {{12.5, 2, "12.50"},   {3.14159, 2, "3.14"},        {0.5, 3, ".50"},     {100, 0, "100."},
                {2.0, 1, "2.0"},      {1234.5678, 2, "1234.56"},   {-5.25, 1, "-5.2"},  {0.0125, 4, ".0125"},
                {0, 2, "0.0"},        {12345678901.0, 1, "12345678900."}, {7.5, -3, "7."}};
  for (const auto& c : kCases)
    EXPECT_EQ(builtins::forms::DoubleValueText(c.value, c.decimals), c.text) << c.value << " " << c.decimals;
  // A decimal-comma locale changes nothing.
  std::string saved = setlocale(LC_ALL, nullptr);
  // setlocale returns null when the locale is not installed, so this test needs de_DE.UTF-8 on the
  // machine. Going on without it would repeat the first pass and prove nothing.
  ASSERT_NE(setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  for (const auto& c : kCases)
    EXPECT_EQ(builtins::forms::DoubleValueText(c.value, c.decimals), c.text) << "de_DE " << c.value;
  // The locale belongs to the whole process, so it is put back for the tests that follow. The old
  // name was copied into a string because a later setlocale call may overwrite the storage it
  // returned.
  setlocale(LC_ALL, saved.c_str());
}

}  // namespace
