// "Run Script..." on a script that runs a form: the form comes up modally over the
// disabled main window on the GUI thread, the user answers it, and Messages shows what
// the script read back.
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "IdeTestSupport.h"
#include "forms/window/FormFacade.h"
#include "forms/window/FormWindow.h"
#include "ide/ScriptRun.h"

namespace {

// The script (lines kept short: the compiler's line limit), its form with a name edit,
// an age edit and OK.
const char kScript[] =
    "Debug(; r, t)\r\n{\r\n"
    "  t = \"<SHEET> <PAGE name = 'Main' window.width = '220' window.height = '140' /> <CONTROLS> \";\r\n"
    "  t = t + \"<CONTROL> <CTRL_TYPE value = 'edit.text' /> <CTRL_NAME value = 'NAME' /> \";\r\n"
    "  t = t + \"<CTRL_LOCATION left = '10' top = '10' right = '150' bottom = '32' /> </CONTROL> \";\r\n"
    "  t = t + \"<CONTROL> <CTRL_TYPE value = 'edit.text' /> <CTRL_NAME value = 'AGE' /> \";\r\n"
    "  t = t + \"<CTRL_LOCATION left = '10' top = '40' right = '150' bottom = '62' /> </CONTROL> \";\r\n"
    "  t = t + \"<CONTROL> <CTRL_TYPE value = 'button' /> <CTRL_NAME value = 'IDOK' /> \";\r\n"
    "  t = t + \"<CTRL_LOCATION left = '10' top = '90' right = '90' bottom = '115' /> </CONTROL> </CONTROLS> \";\r\n"
    "  t = t + \"<DATA_TYPES> <DATA_TYPE control = 'NAME' as = 'as.string' /> \";\r\n"
    "  t = t + \"<DATA_TYPE control = 'AGE' as = 'as.integer' /> </DATA_TYPES> </PAGE> </SHEET> \";\r\n"
    "  CreateForm(\"f\", t);\r\n"
    "  r = RunForm(\"f\");\r\n"
    "  Echo(StringFormat(\"result %d\", r));\r\n"
    "  Echo(FormGetCtrlValueAsString(\"f\", \"NAME\"));\r\n"
    "  Echo(FormGetCtrlValueAsInteger(\"f\", \"AGE\") + 1);\r\n"
    "  return 0;\r\n}\r\n";

// Drives one script whose form needs a user while the test itself is waiting for the run to end. A
// repeating timer plays that user from inside the event loop: it finds the form, types, clicks OK
// and notes what it saw in locals, and the test body checks those once the run is over. The class
// adds nothing to IdeTest.
class RunFormScriptTest : public IdeTest {};

TEST_F(RunFormScriptTest, RunScriptShowsTheFormModallyAndMessagesShowTheValues) {
  const std::string sPath = WriteFile("form.orvin", kScript);
  // The timer fills these in. bFrameDisabled starts out true, so its check means something only
  // together with bAnswered.
  bool bAnswered = false, bOnGui = false, bFrameDisabled = true, bModal = false;
  std::string sResult;
  // Declared after the locals its handler captures by reference, so it is destroyed before them
  // even when an ASSERT returns early.
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (bAnswered) return;
    CXMLFormWindow* pForm = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = dynamic_cast<CXMLFormWindow*>(w); p && p->isVisible()) pForm = p;
    if (!pForm) return;
    // Set before the typing, so that a tick arriving while the input is handled, or later, returns
    // at once.
    bAnswered = true;
    bOnGui = CGuiThread::IsGuiThread();
    bModal = pForm->IsModal();
    bFrameDisabled = !Frame()->isEnabled();
    QList<QLineEdit*> edits = pForm->GetClient()->findChildren<QLineEdit*>();
    ASSERT_GE(edits.size(), 2);
    QTest::keyClicks(edits[0], "Bob");
    QTest::keyClicks(edits[1], "41");
    // Fetched before the click; once OK is pressed the form is not touched again, and the result
    // is read through the facade.
    auto* pFacade = dynamic_cast<CXMLFormFacade*>(pForm->m_poObserver);
    // Id 1 is the button named IDOK, and the script echoes the same 1 as RunForm's result.
    QTest::mouseClick(findChildById(pForm->GetClient(), 1), Qt::LeftButton);
    if (pFacade) sResult = pFacade->GetResultString();
  });
  user.start(20);

  int nEnded = 0;
  Frame()->m_fnRunEnded = [&nEnded] { ++nEnded; };
  m_chooser.m_answers.push_back(QString::fromStdString(sPath));
  QMenu* pDebug = Frame()->GetMenu("Debug");
  // QMenu sends this signal when it pops up; here the menu is never shown, so the test sends it.
  emit pDebug->aboutToShow();
  QAction* pRun = nullptr;
  for (QAction* pAction : pDebug->actions())
    if (pAction->text() == "Run Script...") pRun = pAction;
  ASSERT_NE(pRun, nullptr);
  pRun->trigger();
  // Waits for both the end callback and an empty registry; the 20000 bounds the wait if the form
  // is never answered.
  ASSERT_TRUE(PumpUntil([&] { return nEnded > 0 && CRunRegistry::ActiveRuns() == 0; }, 20000));
  QCoreApplication::processEvents();
  // The callback refers to the local nEnded, so it must not stay behind after the test.
  Frame()->m_fnRunEnded = nullptr;
  user.stop();

  EXPECT_TRUE(bAnswered);
  EXPECT_TRUE(bOnGui);
  EXPECT_TRUE(bModal);
  EXPECT_TRUE(bFrameDisabled);
  EXPECT_TRUE(Frame()->isEnabled());
  // AGE comes before NAME although the script declares NAME first, and each pair ends with a bar.
  EXPECT_EQ(sResult, "FORM=Main|AGE=41|NAME=Bob|");
  QStringList rows;
  for (const std::string& s : Frame()->GetMessagesView()->GetLog().GetRows()) rows << QString::fromStdString(s);
  EXPECT_TRUE(rows.contains(">: \"result 1\"")) << rows.join("\n").toStdString();
  EXPECT_TRUE(rows.contains(">: \"Bob\"")) << rows.join("\n").toStdString();
  // The typed 41 plus 1: the addition shows that AGE came back as a number, and numbers are echoed
  // without quotes.
  EXPECT_TRUE(rows.contains(">: 42")) << rows.join("\n").toStdString();
}

}  // namespace
