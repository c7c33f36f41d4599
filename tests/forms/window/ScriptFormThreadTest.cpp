// A script on a thread of its own runs a form: the form goes to the host window, which
// serves it on the GUI thread as the environment does; a user types and clicks OK; the
// script gets 1, the value typed and the named value the form's event function set.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

#include "engine/AppEnvField.h"
#include "engine/EngineWindowMessage.h"
#include "engine/VMFacade.h"
#include "formctl/FormChild.h"
#include "forms/window/FormFacade.h"
#include "forms/window/FormWindow.h"
#include "forms/window/ScriptFormRuntime.h"
#include "ui/GuiThread.h"

namespace {

// The real page engine, recording on which threads it compiles and runs.
struct CThreadRecordingEngine : IFormScriptEngine {
  bool CompileText(const std::string& text) override {
    compiledOn = std::this_thread::get_id();
    return real->CompileText(text);
  }
  bool RunEntry(const std::string& name) override {
    ranOnGui = ranOnGui && CGuiThread::IsGuiThread();
    ++runs;
    return real->RunEntry(name);
  }
  void PrepareCall(const FormScriptCall& call) override { real->PrepareCall(call); }
  void SetPageParameters(VMPageCreateParams* params) override { real->SetPageParameters(params); }

  std::shared_ptr<IFormScriptEngine> real = MakeFacadeFormEngine();
  static inline std::thread::id compiledOn;
  static inline std::atomic<bool> ranOnGui{true};
  static inline std::atomic<int> runs{0};
};

// The form: a name edit, OK, and a load function that sets a named value and the name.
const char kForm[] =
    "<SHEET> <PAGE name = 'Main' window.width = '220' window.height = '120' /> <CONTROLS> "
    "<CONTROL> <CTRL_TYPE value = 'edit.text' /> <CTRL_NAME value = 'NAME' /> "
    "<CTRL_LOCATION left = '10' top = '10' right = '150' bottom = '32' /> </CONTROL> "
    "<CONTROL> <CTRL_TYPE value = 'button' /> <CTRL_NAME value = 'IDOK' /> "
    "<CTRL_LOCATION left = '10' top = '60' right = '90' bottom = '85' /> </CONTROL> </CONTROLS> "
    "<DATA_TYPES> <DATA_TYPE control = 'NAME' as = 'as.string' /> </DATA_TYPES> <ACTIONS> "
    "<FORM_ACTION when = 'OnFormLoad' for.call = 'Load' script = 'Load() { SetAppEnvField(&dqt;loaded&dqt;, "
    "&dqt;yes&dqt;); FormSetCtrlValueAsString(&dqt;NAME&dqt;, &dqt;Ann&dqt;); return 0; }' /> </ACTIONS> "
    "</PAGE> </SHEET> ";

// The script: the form text put together in short lines, made, run, and read back.
std::string Script(const std::string& form = kForm, const std::string& before = "") {
  std::string script = "Main(; r, t)\r\n{\r\n" + before + "  t = \"\";\r\n";
  for (size_t at = 0; at < form.size(); at += 100) script += "  t = t + \"" + form.substr(at, 100) + "\";\r\n";
  return script +
         "  CreateForm(\"f\", t);\r\n"
         "  r = RunForm(\"f\");\r\n"
         "  SetAppEnvField(\"result\", r);\r\n"
         "  SetAppEnvField(\"name\", FormGetCtrlValueAsString(\"f\", \"NAME\"));\r\n"
         "  SetAppEnvField(\"form\", FormGetCtrlValueAsString(\"NAME\"));\r\n"
         "  return 0;\r\n}\r\n";
}

std::string Text(AppEnvFieldMap& values, const char* name) {
  auto it = values.find(name);
  if (it == values.end() || !it->second) return "(none)";
  std::string text(it->second->ValueToText(nullptr) + 1, '\0');
  text.resize(it->second->ValueToText(text.data()));
  return text;
}

CXMLFormWindow* ShownForm() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<CXMLFormWindow*>(w); form && form->isVisible()) return form;
  return nullptr;
}

TEST(ScriptFormThread, AThreadsFormIsServedOnTheGuiThreadAndAnsweredByTheUser) {
  hx::forms::RegisterFormRuntime([] { return std::make_shared<CThreadRecordingEngine>(); });
  std::vector<std::pair<int, intptr_t>> sent;
  bool servedOnGui = false;
  // The environment's way: the run-form message handed to the GUI thread.
  hx::forms::SetFormHostHandler([&](void*, int message, intptr_t wParam, IFormFacade* form) -> intptr_t {
    sent.emplace_back(message, wParam);
    intptr_t answer = 0;
    CGuiThread::Run([&] {
      servedOnGui = CGuiThread::IsGuiThread();
      answer = form->RunForm(false, true, true);
    });
    return answer;
  });

  AppEnvFieldMap values;
  std::thread::id scriptThread;
  std::atomic<bool> done{false};
  bool compiled = false, ran = false;
  std::thread worker([&] {
    scriptThread = std::this_thread::get_id();
    {
      // The engine and its forms go before the GUI thread stops serving hand-offs.
      VMFacade engine(false, nullptr);
      engine.AttachValueMap(&values, false);
      int window = 0;
      engine.GetCore().GetMachine().m_hHostWindow = &window;
      compiled = engine.CompileText(Script().c_str());
      ran = compiled && engine.RunEntry("Main");
    }
    done = true;
  });

  // The user: waits for the form, types a name and clicks OK.
  bool answered = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    CXMLFormWindow* form = answered ? nullptr : ShownForm();
    if (!form) return;
    answered = true;
    auto* edit = form->GetClient()->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "Ann");  // set by the load function
    edit->clear();
    QTest::keyClicks(edit, "Bob");
    QTest::mouseClick(findChildById(form->GetClient(), 1), Qt::LeftButton);
  });
  user.start(20);
  QElapsedTimer clock;
  clock.start();
  while (!done && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  worker.join();
  user.stop();

  EXPECT_TRUE(compiled);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(answered);
  EXPECT_TRUE(servedOnGui);
  EXPECT_EQ(sent, (std::vector<std::pair<int, intptr_t>>{{WM_ENGINE_RUN_FORM, ENGINE_RUN_FORM_WPARAM}}));
  EXPECT_EQ(Text(values, "result"), "1");
  EXPECT_EQ(Text(values, "name"), "Bob");
  // Sent to a window, the form is not this machine's current form.
  EXPECT_EQ(Text(values, "form"), "");
  // The page engine shares the script's named values.
  EXPECT_EQ(Text(values, "loaded"), "yes");
  EXPECT_EQ(CThreadRecordingEngine::compiledOn, scriptThread);
  EXPECT_GE(CThreadRecordingEngine::runs.load(), 1);
  EXPECT_TRUE(CThreadRecordingEngine::ranOnGui.load());
  hx::forms::UnregisterFormRuntime();
  for (auto& [name, value] : values) delete value;
}

// In place (no host window): the form runs on the script's own GUI thread. A button's
// event function sets the name through the nameless built-ins, reports a failed field
// (the next OK keeps the form open) and reads the directory the script had.
TEST(ScriptFormThread, InPlaceTheEventFunctionsReachTheirFormAndTheScriptsDirectory) {
  hx::forms::RegisterFormRuntime();
  std::string form = kForm;
  form.insert(form.find("</CONTROLS>"),
              "<CONTROL> <CTRL_TYPE value = 'button' /> <CTRL_NAME value = 'Check' /> "
              "<CTRL_LOCATION left = '100' top = '60' right = '180' bottom = '85' /> </CONTROL> ");
  form.insert(form.find("</ACTIONS>"),
              "<CTRL_ACTION on = 'check' for = 'OnButtonClick' do = 'Check' script = 'Check() { "
              "SetAppEnvField(&dqt;dir&dqt;, GetDirectory()); FormSetCtrlValueAsString(&dqt;NAME&dqt;, &dqt;Zed&dqt;); "
              "FormCtrlValidateFail(&dqt;NAME&dqt;, &dqt;Please check&dqt;); return 0; }' /> ");
  int clicks = 0;
  bool stayedOpen = false;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    CXMLFormWindow* shown = ShownForm();
    if (!shown || clicks >= 3) return;
    QWidget* client = shown->GetClient();
    if (clicks == 0) {
      for (QWidget* w : client->findChildren<QWidget*>())
        if (CFormChild* child = CFormChild::FromWidget(w); child && child->GetDlgCtrlID() > 2 && dynamic_cast<QAbstractButton*>(w))
          QTest::mouseClick(w, Qt::LeftButton);
    } else {
      QTest::mouseClick(findChildById(client, 1), Qt::LeftButton);
      if (clicks == 1) stayedOpen = ShownForm() != nullptr;
    }
    ++clicks;
  });
  user.start(20);
  AppEnvFieldMap values;
  {
    VMFacade engine(false, nullptr);
    engine.AttachValueMap(&values, false);
    ASSERT_TRUE(engine.CompileText(Script(form, "  SetDirectory(\"/tmp\");\r\n").c_str()));
    EXPECT_TRUE(engine.RunEntry("Main"));
  }
  user.stop();
  EXPECT_EQ(clicks, 3);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(Text(values, "result"), "1");
  EXPECT_EQ(Text(values, "name"), "Zed");
  // Run in place, the form is the machine's current form.
  EXPECT_EQ(Text(values, "form"), "Zed");
  EXPECT_EQ(Text(values, "dir"), "/tmp");
  hx::forms::UnregisterFormRuntime();
  for (auto& [name, value] : values) delete value;
}

}  // namespace
