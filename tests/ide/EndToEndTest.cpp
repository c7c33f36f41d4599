// The real main window made by the start-up, driven with keys, menus and the chooser:
// colours, caret keys, copy, bookmarks, the breakpoint, typing, saving and running.
#include <QClipboard>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QToolBar>

#include "IdeTestSupport.h"
#include "editor/TextBufferTypes.h"
#include "ide/DebuggerBridge.h"
#include "ide/IdeCommands.h"
#include "ide/OrvinScriptDoc.h"
#include "ide/OrvinScriptView.h"
#include "ide/ScriptRun.h"
#include "ide/VariablesPane.h"

namespace {

// Drives the main window as a user would, with key presses, menu items and mouse clicks, and
// judges the outcome by painted pixels, the clipboard, the saved file and the lists. A test opens
// its script with OpenWithCtrlO, which also gives the view the focus that later keys need, and the
// run tests then use StartFromDebugMenu and WaitEnded. File choices are queued in m_chooser before
// the action that asks for them. m_nEnded counts ended runs and is not reset, so it tells only of
// the first end in a test.
class EndToEndTest : public IdeTest {
 protected:
  // Returns null when the active view is not a script view. Focus is set and events are handled
  // before returning, so that keys sent next arrive in a view that is ready for them.
  COrvinScriptView* OpenWithCtrlO(const std::string& sPath) {
    m_chooser.m_answers.push_back(QString::fromStdString(sPath));
    QTest::keyClick(Frame(), Qt::Key_O, Qt::ControlModifier);
    auto* pView = dynamic_cast<COrvinScriptView*>(Frame()->GetActiveView());
    if (pView) {
      pView->setFocus();
      QApplication::processEvents();
    }
    return pView;
  }
  // Whether any pixel of the line's band has the colour.
  static bool LineHasColour(COrvinScriptView* pView, int nLine, QColor colour) {
    const QImage image = pView->viewport()->grab().toImage();
    const int nHeight = pView->GetLineHeight();
    for (int y = (nLine - pView->GetTopLine()) * nHeight; y < (nLine - pView->GetTopLine() + 1) * nHeight; ++y)
      for (int x = 0; x < image.width(); ++x)
        if (y >= 0 && y < image.height() && image.pixelColor(x, y) == colour) return true;
    return false;
  }
  QAction* MenuAction(const QString& sMenu, const QString& sText) {
    QMenu* pMenu = Frame()->GetMenu(sMenu);
    if (!pMenu) return nullptr;
    // Announces the menu as if it were opening, so that items filled in or enabled at that moment
    // are up to date. The text must then match in full, the dots of "Debug Script..." included.
    emit pMenu->aboutToShow();
    for (QAction* pAction : pMenu->actions())
      if (pAction->text() == sText) return pAction;
    return nullptr;
  }
  // Debug > the command, the chooser answering the script; false when the item is missing.
  bool StartFromDebugMenu(const QString& sText, const std::string& sPath) {
    // Set before the action is triggered, so that even a very short run is counted when it ends.
    Frame()->m_fnRunEnded = [this] { ++m_nEnded; };
    m_chooser.m_answers.push_back(QString::fromStdString(sPath));
    QAction* pAction = MenuAction("Debug", sText);
    if (!pAction) return false;
    pAction->trigger();
    return true;
  }
  bool WaitEnded() { return PumpUntil([this] { return m_nEnded > 0 && CRunRegistry::ActiveRuns() == 0; }, 20000); }
  int m_nEnded = 0;
};

TEST_F(EndToEndTest, ColoursCaretKeysCopyBookmarksAndBreakpoint) {
  const std::string sPath = WriteFile("colours.orvin",
                                      "// a comment\r\nDebug()\r\n{\r\n  Echo(\"text\");\r\n  return 0;\r\n}\r\nlast line here\r\n");
  COrvinScriptView* pView = OpenWithCtrlO(sPath);
  ASSERT_NE(pView, nullptr);
  EXPECT_TRUE(LineHasColour(pView, 0, QColor(128, 128, 128)));  // the comment
  EXPECT_TRUE(LineHasColour(pView, 3, QColor(255, 0, 0)));      // the string
  EXPECT_TRUE(LineHasColour(pView, 4, QColor(0, 0, 255)));      // return, a keyword
  // Ctrl+End, Shift+Home, Ctrl+C copy the last line's text.
  QTest::keyClick(pView, Qt::Key_End, Qt::ControlModifier);
  // The file ends with a line break, so Ctrl+End lands on an empty last line; one step up reaches
  // "last line here".
  QTest::keyClick(pView, Qt::Key_Up);
  QTest::keyClick(pView, Qt::Key_End);
  QTest::keyClick(pView, Qt::Key_Home, Qt::ShiftModifier);
  QTest::keyClick(pView, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "last line here");
  // Ctrl+2 on line 3, Ctrl+Home, Alt+2 return to line 3 (not the Variables toggle).
  pView->SetTextCursor(CTextPosition{0, 2});
  QTest::keyClick(pView, Qt::Key_2, Qt::ControlModifier);
  QTest::keyClick(pView, Qt::Key_Home, Qt::ControlModifier);
  // The caret must really have left line index 2, or the jump back below would prove nothing.
  ASSERT_EQ(pView->GetTextCursor().y, 0);
  const bool bVariablesBefore = Frame()->GetPane(2780)->isVisible();
  QTest::keyClick(pView, Qt::Key_2, Qt::AltModifier);
  EXPECT_EQ(pView->GetTextCursor().y, 2);
  EXPECT_EQ(Frame()->GetPane(2780)->isVisible(), bVariablesBefore);
  // Edit > "Toggle BreakPoint" paints the line navy.
  pView->SetTextCursor(CTextPosition{0, 4});
  QAction* pToggle = MenuAction("Edit", "Toggle BreakPoint");
  ASSERT_NE(pToggle, nullptr);
  ASSERT_TRUE(pToggle->isEnabled());
  pToggle->trigger();
  auto* pDocument = dynamic_cast<COrvinScriptDoc*>(Frame()->GetActiveDocument());
  // The flag word can hold other marks too, so only the breakpoint bit is compared.
  EXPECT_EQ(pDocument->GetBuffer().GetLineFlagWord(4) & LINE_BREAK_POINT, uint32_t(LINE_BREAK_POINT));
  EXPECT_TRUE(LineHasColour(pView, 4, QColor(0, 0, 128)));
}

TEST_F(EndToEndTest, TypeSaveAndRunHello) {
  // Works on a copy of the example, so that saving leaves the one in the source tree as it is.
  const std::string sPath = WriteFile("hello.orvin", hxtest::ReadAll(HX_SOURCE_DIR "/examples/hello.orvin"));
  COrvinScriptView* pView = OpenWithCtrlO(sPath);
  ASSERT_NE(pView, nullptr);
  auto* pDocument = dynamic_cast<COrvinScriptDoc*>(Frame()->GetActiveDocument());
  ASSERT_NE(pDocument, nullptr);
  CColorTextBuffer& buffer = pDocument->GetBuffer();
  int nReturn = -1;
  // Keeps the last line that matches, while the expected text further down is changed at the first
  // match. The two agree as long as the example has a single such line.
  for (int i = 0; i < buffer.CountLines(); ++i)
    if (buffer.LineView(i).find("return 0;") != std::string_view::npos) nReturn = i;
  ASSERT_GT(nReturn, 0);
  EXPECT_TRUE(LineHasColour(pView, nReturn, QColor(0, 0, 255)));
  // A new line before the return, typed.
  pView->SetTextCursor(CTextPosition{0, nReturn});
  QTest::keyClick(pView, Qt::Key_Home);
  QTest::keyClicks(pView, "Echo(\"typed\");");
  QTest::keyClick(pView, Qt::Key_Return);
  ASSERT_TRUE(pDocument->IsModified());
  QTest::keyClick(pView, Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(pDocument->IsModified());
  std::string sExpected = hxtest::ReadAll(HX_SOURCE_DIR "/examples/hello.orvin");
  const size_t nAt = sExpected.find("  return 0;");
  ASSERT_NE(nAt, std::string::npos);
  // The typed line takes the indent the caret stood at; the return keeps its own.
  std::string sTyped(buffer.LineView(nReturn));
  // The expected file is the example plus one line ahead of the return. Comparing the whole text
  // also shows that saving changed no other byte, line ends included.
  sExpected.insert(nAt, sTyped + "\n");
  EXPECT_EQ(hxtest::ReadAll(sPath), sExpected);
  EXPECT_NE(sTyped.find("Echo(\"typed\");"), std::string::npos);

  ASSERT_TRUE(StartFromDebugMenu("Run Script...", sPath));
  ASSERT_TRUE(WaitEnded());
  // Handles events still waiting after the run's end before the log is read.
  QCoreApplication::processEvents();
  std::vector<std::string> rows = Frame()->GetMessagesView()->GetLog().GetRows();
  // The row "typed" comes last, which shows that the run used the saved text with the new line in
  // it.
  EXPECT_EQ(rows, (std::vector<std::string>{">: Function 'Debug'", ">: \"Hello from Tarvel!\"",
                                             ">: \"Tarvel is 6 characters long\"", ">: \"typed\""}));
  // After the run the variables tree keeps its two top rows, and the call stack is empty.
  EXPECT_EQ(Frame()->GetVariablesPane()->GetTree()->topLevelItemCount(), 2);
  EXPECT_EQ(Frame()->GetCallStackList()->topLevelItemCount(), 0);
  if (const char* pszDir = getenv("HX_GRAB_DIR")) Frame()->grab().save(QString(pszDir) + "/hello-run.png");
}

// The debugger as a user drives it: Ctrl+O, caret keys, Edit > "Toggle BreakPoint", the
// "Single Step" box, Debug > "Debug Script...", the stop as painted and listed, and the
// toolbar's Continue button.
TEST_F(EndToEndTest, DebugScriptStopsAtTheBreakpointAndContinueRunsOn) {
  const std::string sPath = WriteFile("stop.orvin",
                                      "Inner(; x)\r\n{\r\n  x = 5;\r\n  Echo(\"in inner\");\r\n  return x;\r\n}\r\n"
                                      "Debug()\r\n{\r\n  Inner();\r\n  Echo(\"after\");\r\n  return 0;\r\n}\r\n");
  COrvinScriptView* pView = OpenWithCtrlO(sPath);
  ASSERT_NE(pView, nullptr);
  QTest::keyClick(pView, Qt::Key_Home, Qt::ControlModifier);
  for (int i = 0; i < 3; ++i) QTest::keyClick(pView, Qt::Key_Down);
  ASSERT_EQ(pView->GetTextCursor().y, 3);  // the line after x's assignment
  QAction* pToggle = MenuAction("Edit", "Toggle BreakPoint");
  ASSERT_NE(pToggle, nullptr);
  pToggle->trigger();
  QTest::mouseClick(Frame()->GetSingleStepBox(), Qt::LeftButton);
  ASSERT_FALSE(Frame()->GetSingleStepBox()->isChecked());
  ASSERT_TRUE(StartFromDebugMenu("Debug Script...", sPath));
  ASSERT_TRUE(PumpUntil([&] { return Frame()->GetBridge()->IsStopped(); }, 20000));
  QApplication::processEvents();

  // The stopped line: green band, white text, the yellow arrow in the margin.
  auto* pDocument = dynamic_cast<COrvinScriptDoc*>(Frame()->GetActiveDocument());
  ASSERT_NE(pDocument, nullptr);
  EXPECT_EQ(pDocument->GetBuffer().LineOfSingleFlag(LINE_EXEC_POINT), 3);
  EXPECT_TRUE(LineHasColour(pView, 3, QColor(0, 128, 0)));
  EXPECT_TRUE(LineHasColour(pView, 3, QColor(255, 255, 255)));
  EXPECT_TRUE(LineHasColour(pView, 3, QColor(255, 255, 0)));
  if (const char* pszDir = getenv("HX_GRAB_DIR")) Frame()->grab().save(QString(pszDir) + "/debug-e2e-stop.png");
  QTreeWidgetItem* pLocals = Frame()->GetVariablesPane()->GetRoot(CVariablesPane::kLocalRoot);
  ASSERT_NE(pLocals, nullptr);
  EXPECT_EQ(pLocals->text(0), "Local Variables");
  // Stays empty when no row is named x, so a missing variable fails the comparison below.
  QStringList x;
  for (int i = 0; i < pLocals->childCount(); ++i)
    if (pLocals->child(i)->text(0) == "x") x = {pLocals->child(i)->text(1), pLocals->child(i)->text(2)};
  EXPECT_EQ(x, (QStringList{"Integer", "5"}));
  QTreeWidget* pStack = Frame()->GetCallStackList();
  ASSERT_EQ(pStack->topLevelItemCount(), 2);
  EXPECT_EQ(pStack->topLevelItem(0)->text(0), "Inner");
  EXPECT_EQ(pStack->topLevelItem(1)->text(0), "Debug");

  // The button is looked up through its action and gives null if the toolbar does not carry it.
  // Clicking it tests the button itself, not just the command.
  QWidget* pContinue = Frame()->GetMainToolBar()->widgetForAction(Frame()->GetCommandAction(CMD_DEBUG_CONTINUE));
  ASSERT_NE(pContinue, nullptr);
  ASSERT_TRUE(pContinue->isEnabled());
  QTest::mouseClick(pContinue, Qt::LeftButton);
  ASSERT_TRUE(WaitEnded());
  QCoreApplication::processEvents();
  const std::vector<std::string> rows = Frame()->GetMessagesView()->GetLog().GetRows();
  // At least two rows are needed before size() - 2 is used, as the unsigned subtraction would
  // otherwise wrap round.
  ASSERT_GE(rows.size(), 2u);
  EXPECT_EQ(rows[rows.size() - 2], ">: \"in inner\"");
  EXPECT_EQ(rows.back(), ">: \"after\"");
  EXPECT_FALSE(Frame()->GetBridge()->IsStopped());
}

}  // namespace

namespace {

TEST_F(EndToEndTest, StatusPanesAndPrintCommandsFollowTheView) {
  const std::string sPath = WriteFile("status.orvin", "Debug()\r\n{\r\n  return 0;\r\n}\r\n");
  COrvinScriptView* pView = OpenWithCtrlO(sPath);
  ASSERT_NE(pView, nullptr);
  QTest::keyClick(pView, Qt::Key_Down);
  QTest::keyClick(pView, Qt::Key_Right);
  Frame()->UpdateAllCommands();
  auto* pPosition = Frame()->findChild<QLabel*>("pane37903");
  auto* pStyle = Frame()->findChild<QLabel*>("pane37902");
  ASSERT_NE(pPosition, nullptr);
  ASSERT_NE(pStyle, nullptr);
  EXPECT_EQ(pPosition->text(), "Ln 2, Col 2");
  EXPECT_EQ(pStyle->text(), "DOS");
  // Printing belongs to the view: enabled with one, disabled without.
  for (unsigned nID : {57605u, 57607u, 57608u, 57609u}) EXPECT_TRUE(IsEnabled(nID)) << nID;
  Frame()->GetMdiArea()->closeAllSubWindows();
  // Qt puts off the deletion of closed windows. Sending those delete events now makes sure the
  // view is gone before the commands are updated again.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Frame()->UpdateAllCommands();
  for (unsigned nID : {57605u, 57607u, 57608u, 57609u}) EXPECT_FALSE(IsEnabled(nID)) << nID;
  EXPECT_EQ(pPosition->text(), "");
}

}  // namespace
