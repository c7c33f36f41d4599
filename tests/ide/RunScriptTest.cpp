// Run Script end to end on the real main window: the chooser, the worker, the rows in
// Messages, the reset panes, compile errors marking their line; and halvex as a process.
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "IdeTestSupport.h"
#include "editor/TextBufferTypes.h"
#include "forms/window/FormFacade.h"
#include "forms/window/FormWindow.h"
#include "ide/IdeCommands.h"
#include "ide/OrvinScriptDoc.h"
#include "ide/OrvinScriptView.h"
#include "ide/ScriptRun.h"
#include "ide/VariablesPane.h"
#include "platform/SystemActions.h"
#include "ui/DocTemplate.h"

namespace {

// Runs scripts and templates through the frame's own commands and reads the outcome back from the
// panes, the documents and the files written. RunThroughMenu queues the chooser's answer, triggers
// the menu item and returns when the worker is done, after which Rows gives a copy of Messages to
// compare. The template tests send their command straight to the frame and wait in the same way.
// The HalvexProcess tests use no fixture: they start the built program through the shell and judge
// its exit status and output.
class RunScriptTest : public IdeTest {
 protected:
  // Debug > "Run Script..." with the chooser answering sPath; waits for the run's end.
  void RunThroughMenu(const std::string& sPath) {
    int nEnded = 0;
    Frame()->m_fnRunEnded = [&nEnded] { ++nEnded; };
    // Queued before the trigger, because the chooser asks for its answer while the command is
    // being handled.
    m_chooser.m_answers.push_back(QString::fromStdString(sPath));
    QMenu* pDebug = Frame()->GetMenu("Debug");
    emit pDebug->aboutToShow();
    QAction* pRun = nullptr;
    for (QAction* pAction : pDebug->actions())
      if (pAction->text() == "Run Script...") pRun = pAction;
    // An ASSERT in here leaves only this helper; the calling test carries on and its own checks
    // run as well.
    ASSERT_NE(pRun, nullptr);
    ASSERT_TRUE(pRun->isEnabled());
    pRun->trigger();
    // The callback alone is not enough: the run must also have left the registry, so that the next
    // run or the teardown does not meet one still active.
    ASSERT_TRUE(PumpUntil([&] { return nEnded > 0 && CRunRegistry::ActiveRuns() == 0; }, 20000));
    // One more pass delivers events still queued for the GUI thread before the caller reads the
    // panes.
    QCoreApplication::processEvents();
    // nEnded dies with this call, so the callback that refers to it is taken out first.
    Frame()->m_fnRunEnded = nullptr;
  }
  QStringList Rows() const {
    QStringList rows;
    for (const std::string& s : Frame()->GetMessagesView()->GetLog().GetRows()) rows << QString::fromStdString(s);
    return rows;
  }
};

TEST_F(RunScriptTest, HelloFillsMessagesAndResetsThePanes) {
  // Works on a copy in the test's folder, so the example in the source tree is not the file that
  // gets opened.
  const std::string sPath = WriteFile("hello.orvin", hxtest::ReadAll(HX_SOURCE_DIR "/examples/hello.orvin"));
  // What an earlier run left behind goes.
  Frame()->OnEngineOutput("old\r\n");
  VariableRowInfo row{0, 0, "old", "", ""};
  Frame()->OnVariablesUpdate(0, &row);
  // The list is the item's parent and owns it; clearing the list deletes it.
  new QTreeWidgetItem(Frame()->GetCallStackList(), QStringList{"old"});
  RunThroughMenu(sPath);
  // The whole list is compared, so a surviving "old" row would fail here. The first row comes from
  // the compiler, the other two from the script.
  EXPECT_EQ(Rows(), (QStringList{">: Function 'Debug'", ">: \"Hello from Tarvel!\"", ">: \"Tarvel is 6 characters long\""}));
  CTreeListCtrl* pTree = Frame()->GetVariablesPane()->GetTree();
  // The reset keeps the two root items and drops what hangs below them.
  ASSERT_EQ(pTree->topLevelItemCount(), 2);
  EXPECT_EQ(pTree->topLevelItem(0)->text(0), "Global Variables");
  EXPECT_EQ(pTree->topLevelItem(1)->text(0), "Local Variables");
  EXPECT_EQ(pTree->topLevelItem(0)->childCount(), 0);
  EXPECT_EQ(Frame()->GetCallStackList()->topLevelItemCount(), 0);
  // The script is open in the editor and on the recent-file list.
  ASSERT_NE(Frame()->GetActiveDocument(), nullptr);
  EXPECT_TRUE(Frame()->GetActiveDocument()->GetPathName().endsWith("hello.orvin"));
  // The newest file stands at the front of the list.
  EXPECT_TRUE(m_pApp->GetRecentFileList()->GetFiles().front().endsWith("hello.orvin"));
}

// A script running a form (lines kept short: the compiler's line limit), its form with a name edit,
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

TEST_F(RunScriptTest, AFormScriptShowsTheFormModallyAndMessagesShowTheValues) {
  const std::string sPath = WriteFile("form.orvin", kScript);
  bool bAnswered = false, bOnGui = false, bFrameDisabled = true, bModal = false;
  std::string sResult;
  QTimer user;
  // RunThroughMenu does not return until the form has been answered, so the answering has to
  // happen in a timer tick within its wait.
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (bAnswered) return;
    CXMLFormWindow* pForm = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* p = dynamic_cast<CXMLFormWindow*>(w); p && p->isVisible()) pForm = p;
    if (!pForm) return;
    // Marks the form as taken before any input is sent, so that later ticks do not type a second
    // time.
    bAnswered = true;
    bOnGui = CGuiThread::IsGuiThread();
    bModal = pForm->IsModal();
    bFrameDisabled = !Frame()->isEnabled();
    QList<QLineEdit*> edits = pForm->GetClient()->findChildren<QLineEdit*>();
    // Guards the two indexes below. It leaves only this handler, not the test.
    ASSERT_GE(edits.size(), 2);
    QTest::keyClicks(edits[0], "Bob");
    QTest::keyClicks(edits[1], "41");
    auto* pFacade = dynamic_cast<CXMLFormFacade*>(pForm->m_poObserver);
    QTest::mouseClick(findChildById(pForm->GetClient(), 1), Qt::LeftButton);
    // Read after the click, when the typed values have been taken over into the result.
    if (pFacade) sResult = pFacade->GetResultString();
  });
  // Must be running before the run starts; a tick that finds no visible form simply waits for the
  // next.
  user.start(20);

  RunThroughMenu(sPath);
  user.stop();

  EXPECT_TRUE(bAnswered);
  EXPECT_TRUE(bOnGui);
  EXPECT_TRUE(bModal);
  EXPECT_TRUE(bFrameDisabled);
  EXPECT_TRUE(Frame()->isEnabled());
  // FORM carries the page's name; the two controls follow, AGE ahead of NAME.
  EXPECT_EQ(sResult, "FORM=Main|AGE=41|NAME=Bob|");
  const QStringList rows = Rows();
  EXPECT_TRUE(rows.contains(">: \"result 1\"")) << rows.join("\n").toStdString();
  EXPECT_TRUE(rows.contains(">: \"Bob\"")) << rows.join("\n").toStdString();
  // 41 + 1, computed in the script from the edit's text read as an integer.
  EXPECT_TRUE(rows.contains(">: 42")) << rows.join("\n").toStdString();
}

TEST_F(RunScriptTest, CancelledChooserRunsNothing) {
  // A row to lose: the panes may be cleared only after a file has been chosen. No answer is queued
  // in m_chooser, which makes the chooser come back cancelled.
  Frame()->OnEngineOutput("kept\r\n");
  // The command counts as handled even though nothing was run.
  EXPECT_TRUE(Command(CMD_RUN_SCRIPT));
  EXPECT_EQ(CRunRegistry::ActiveRuns(), 0);
  // The line break that ended the output is not part of the row, and the row gets the prefix.
  EXPECT_EQ(Rows(), (QStringList{">: kept"}));
}

TEST_F(RunScriptTest, ScriptWithoutDebugShowsOnlyTheCompilerLines) {
  const std::string sPath = WriteFile("nodebug.orvin", "Other()\r\n{\r\n  Echo(\"never\");\r\n  return 0;\r\n}\r\n");
  RunThroughMenu(sPath);
  // The function is compiled, which gives its row, but without a Debug function nothing is
  // executed and "never" does not appear.
  EXPECT_EQ(Rows(), (QStringList{">: Function 'Other'"}));
}

TEST_F(RunScriptTest, UnsavedEditsAreNotRun) {
  const std::string sPath = WriteFile("disk.orvin", "Debug()\r\n{\r\n  Echo(\"disk\");\r\n  return 0;\r\n}\r\n");
  auto* pDocument = dynamic_cast<COrvinScriptDoc*>(m_pApp->OpenDocumentFile(QString::fromStdString(sPath)));
  ASSERT_NE(pDocument, nullptr);
  int nEndLine = 0, nEndChar = 0;
  pDocument->GetBuffer().InsertTextUndoable(nullptr, 2, 0, "  Echo(\"unsaved\");\r\n", nEndLine, nEndChar, 0);
  RunThroughMenu(sPath);
  // The run takes its text from the file. Had it used the buffer, an "unsaved" row would stand
  // before "disk".
  EXPECT_EQ(Rows(), (QStringList{">: Function 'Debug'", ">: \"disk\""}));
  // Nor does running save the document: the edit is still pending.
  EXPECT_TRUE(pDocument->IsModified());
}

TEST_F(RunScriptTest, ACompileErrorAddsErrorRowsAndPaintsItsLine) {
  const std::string sPath = WriteFile("broken.orvin", "Debug()\r\n{\r\n  Echo(\"a\";\r\n  return 0;\r\n}\r\n");
  RunThroughMenu(sPath);
  bool bErrorRow = false;
  for (const QString& sRow : Rows()) bErrorRow |= sRow.startsWith(">: Error:[");
  EXPECT_TRUE(bErrorRow) << Rows().join("|").toStdString();
  auto* pDocument = dynamic_cast<COrvinScriptDoc*>(Frame()->GetActiveDocument());
  ASSERT_NE(pDocument, nullptr);
  const int nMarked = pDocument->GetBuffer().FirstLineWithFlag(LINE_ERROR_MARK);
  // Either the broken line or the one after it may carry the mark, since a parser can notice a
  // missing token late.
  ASSERT_GE(nMarked, 2);
  ASSERT_LE(nMarked, 3);
  // The marked line paints white on red.
  auto* pView = dynamic_cast<COrvinScriptView*>(Frame()->GetActiveView());
  ASSERT_NE(pView, nullptr);
  const QImage image = pView->viewport()->grab().toImage();
  const int y = nMarked * pView->GetLineHeight() + pView->GetLineHeight() / 2;
  // Five pixels from the right edge the short line has no text, so this samples the background.
  EXPECT_EQ(image.pixelColor(image.width() - 5, y), QColor(255, 0, 0));
  // With the variable set, a picture of the window is kept for looking at; the test's result does
  // not depend on it.
  if (const char* pszDir = getenv("HX_GRAB_DIR")) Frame()->grab().save(QString(pszDir) + "/run-error.png");
}

// ---- halvex as a process -------------------------------------------------------------------

struct ProcessResult {
  // Stays -1 for a process that did not exit by itself, for instance one ended by a signal.
  int nStatus = -1;
  std::string sOut;
  std::string sErr;
};

// Runs a shell line and collects both streams through files in the folder. A second call with the
// same folder overwrites them, which is fine because the contents are read into the result first.
// In a line of the form "cd x && y" the redirections belong to y alone.
ProcessResult RunCommand(const std::string& sCommand, const hxtest::TempFolder& folder) {
  const std::string sOut = folder.File("out.txt");
  const std::string sErr = folder.File("err.txt");
  ProcessResult result;
  const int nRaw = std::system((sCommand + " >" + sOut + " 2>" + sErr).c_str());
  // system() returns a wait status, not the exit code: on Linux an exit code of 1 arrives as 256
  // and has to be unpacked.
  result.nStatus = WIFEXITED(nRaw) ? WEXITSTATUS(nRaw) : -1;
  result.sOut = hxtest::ReadAll(sOut);
  result.sErr = hxtest::ReadAll(sErr);
  return result;
}

TEST(HalvexProcess, SelfTestWritesHellosRowsAndExits) {
  hxtest::TempFolder folder("hxproc");
  // The temporary folder serves as the configuration directory, so the user's own settings are
  // neither read nor changed. The timeout turns a hang into a failure: it ends the program and
  // exits with 124.
  const ProcessResult result = RunCommand(std::string("cd " HX_SOURCE_DIR " && XDG_CONFIG_HOME=") + folder.Path() +
                                              " QT_QPA_PLATFORM=offscreen HALVEX_SELFTEST=examples/hello.orvin timeout 60 " HX_BIN_DIR "/halvex",
                                          folder);
  EXPECT_EQ(result.nStatus, 0) << result.sErr;
  EXPECT_EQ(result.sOut, ">: Function 'Debug'\n>: \"Hello from Tarvel!\"\n>: \"Tarvel is 6 characters long\"\n");
}

TEST(HalvexProcess, SelfTestUnderARealXServer) {
  hxtest::TempFolder folder("hxproc");
  // The xcb platform needs an X server; xvfb-run starts a virtual one, and -a lets it pick a free
  // display number, so parallel runs do not collide.
  const ProcessResult result =
      RunCommand(std::string("cd " HX_SOURCE_DIR " && XDG_CONFIG_HOME=") + folder.Path() +
                     " HALVEX_SELFTEST=examples/hello.orvin QT_QPA_PLATFORM=xcb timeout 90 xvfb-run -a scripts/run.sh " HX_BIN_DIR "/..",
                 folder);
  EXPECT_EQ(result.nStatus, 0) << result.sErr;
  EXPECT_EQ(result.sOut, ">: Function 'Debug'\n>: \"Hello from Tarvel!\"\n>: \"Tarvel is 6 characters long\"\n");
}

TEST(HalvexProcess, WithoutADisplayHalvexSaysSoAndRunShRunsHello) {
  hxtest::TempFolder folder("hxproc");
  // The test process may itself have been started with a display or a platform set, and children
  // inherit that; env -u removes the variables for the command.
  const std::string sClear = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
  const ProcessResult halvex = RunCommand(sClear + HX_BIN_DIR "/halvex", folder);
  EXPECT_EQ(halvex.nStatus, 1);
  EXPECT_EQ(halvex.sErr, "halvex: no display (set DISPLAY or WAYLAND_DISPLAY, or QT_QPA_PLATFORM=offscreen)\n");
  // run.sh whatever QT_QPA_PLATFORM says.
  const ProcessResult run = RunCommand("cd " HX_SOURCE_DIR " && env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb scripts/run.sh " +
                                           std::string(HX_BIN_DIR "/.."),
                                       folder);
  EXPECT_EQ(run.nStatus, 0) << run.sErr;
  // Matches the start of the message only; what follows "with" is left open.
  EXPECT_NE(run.sOut.find("make run: no display (DISPLAY and WAYLAND_DISPLAY are unset); running examples/hello.orvin with"),
            std::string::npos);
  // In this mode the script's text is looked for on the error stream, unlike in the self tests
  // above, where it arrives on standard output.
  EXPECT_NE(run.sErr.find("Hello from Tarvel!"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(RunScriptTest, RunTemplateExpandsItAndOpensBothFiles) {
  const std::string sPath = WriteFile("page.tpl", "first line\n\nsecond line\n");
  int nEnded = 0;
  Frame()->m_fnRunEnded = [&nEnded] { ++nEnded; };
  m_chooser.m_answers.push_back(QString::fromStdString(sPath));
  // Menus 143 and 145 carry it; no template shows them, so the router reaches it.
  ASSERT_TRUE(IsEnabled(3027));
  ASSERT_TRUE(Command(3027));
  ASSERT_TRUE(PumpUntil([&] { return nEnded > 0 && CRunRegistry::ActiveRuns() == 0; }, 20000));
  CDocument* pOutput = nullptr;
  // The run's end does not yet mean that the expansion is open, so its document gets a wait of its
  // own.
  ASSERT_TRUE(PumpUntil([&] {
    pOutput = Frame()->GetActiveDocument();
    return pOutput && pOutput->GetPathName().endsWith(".tmp");
  }));
  auto* pScript = dynamic_cast<COrvinScriptDoc*>(pOutput);
  ASSERT_NE(pScript, nullptr);
  // Empty lines are dropped by the expansion.
  ASSERT_EQ(pScript->GetBuffer().CountLines(), 3);
  EXPECT_EQ(pScript->GetBuffer().LineView(0), "first line");
  EXPECT_EQ(pScript->GetBuffer().LineView(1), "second line");
  bool bTemplateOpen = false;
  // The expansion is the active document, so the template has to be looked for among all open
  // ones.
  for (const auto& pTemplate : m_pApp->GetTemplates())
    for (const auto& pDocument : pTemplate->GetDocuments()) bTemplateOpen |= pDocument->GetPathName().endsWith("page.tpl");
  EXPECT_TRUE(bTemplateOpen);
  // The fixture's WriteFile did not create this file, so the test deletes it.
  std::filesystem::remove(pOutput->GetPathName().toStdString());
}

}  // namespace

namespace {

// The expansion goes to the desktop's opener, the path its one argument; an opener that
// cannot start leaves it to the editor.
TEST_F(RunScriptTest, RunTemplateHandsTheExpansionToTheDesktopOpener) {
  const std::string sPath = WriteFile("shown.tpl", "only line\n");
  const std::string sOpener = WriteFile("opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.args\"\n");
  // Without the execute permission the script could not be started, and the first case would
  // behave like the second.
  std::filesystem::permissions(sOpener, std::filesystem::perms::owner_all);
  struct Case {
    const char* pszName;
    std::string sOpener;
    bool bInEditor;
  } const kCases[] = {{"opener runs", sOpener, false}, {"opener missing", m_folder.File("no-such-opener"), true}};
  for (const Case& c : kCases) {
    hx::SystemActions actions;
    actions.m_sOpener = c.sOpener;
    // Installs a pointer to a local of this loop pass, so it has to be taken back before the pass
    // ends.
    hx::SetActions(&actions);
    int nEnded = 0;
    Frame()->m_fnRunEnded = [&nEnded] { ++nEnded; };
    m_chooser.m_answers.push_back(QString::fromStdString(sPath));
    ASSERT_TRUE(Command(3027)) << c.pszName;
    ASSERT_TRUE(PumpUntil([&] { return nEnded > 0 && CRunRegistry::ActiveRuns() == 0; }, 20000)) << c.pszName;
    hx::SetActions(nullptr);
    Frame()->m_fnRunEnded = nullptr;
    // Finds the expansion among the open documents by its ending. The template keeps ownership;
    // the pointer is valid while the document stays open.
    auto OpenOutput = [&]() -> CDocument* {
      for (const auto& pTemplate : m_pApp->GetTemplates())
        for (const auto& pDocument : pTemplate->GetDocuments())
          if (pDocument->GetPathName().endsWith(".tmp")) return pDocument.get();
      return nullptr;
    };
    if (c.bInEditor) {
      ASSERT_TRUE(PumpUntil([&] { return OpenOutput() != nullptr; })) << c.pszName;
      std::filesystem::remove(OpenOutput()->GetPathName().toStdString());
    } else {
      // Absence cannot be waited for, so a wrongly opened document gets a short time to show up
      // before the check.
      QTest::qWait(50);
      EXPECT_EQ(OpenOutput(), nullptr) << c.pszName;
      const std::string sArgs = hxtest::ReadAll(sOpener + ".args");
      const size_t nBreak = sArgs.find('\n');
      ASSERT_NE(nBreak, std::string::npos);
      // One argument: the path was passed whole and nothing else came with it.
      EXPECT_EQ(sArgs.substr(0, nBreak), "1");
      // Cuts out the second line without its line break. For "1\n/tmp/a.tmp\n" the size is 13 and
      // nBreak is 1, so 13 - 1 - 2 = 10 characters are taken: "/tmp/a.tmp".
      const std::string sOutput = sArgs.substr(nBreak + 1, sArgs.size() - nBreak - 2);
      EXPECT_TRUE(sOutput.ends_with(".tmp")) << sOutput;
      EXPECT_NE(hxtest::ReadAll(sOutput).find("only line"), std::string::npos);
      // Deleted last, because its content has just been read to prove that the opener was given
      // the expansion.
      std::filesystem::remove(sOutput);
    }
  }
}

}  // namespace
