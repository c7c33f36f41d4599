// Commands of the frame and the application: which are disabled, pane toggles, the
// about box, print setup and the view's context menu.
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "IdeTestSupport.h"
#include "ide/AboutDlg.h"
#include "ide/IdeCommands.h"
#include "ide/OrvinScriptView.h"
#include "ui/CommandIds.h"
#include "ui/DocTemplate.h"
#include "ui/FormFacade.h"
#include "ui/MdiChildWnd.h"

namespace {

using CommandTest = IdeTest;

TEST_F(CommandTest, CommandsNobodyHandlesAreDisabled) {
  const std::string sPath = WriteFile("c.orvin", "Debug() { return 0; }\n");
  ASSERT_NE(m_pApp->OpenDocumentFile(QString::fromStdString(sPath)), nullptr);
  for (unsigned nID : {2806u, 2830u, 2833u, 3029u}) {
    // Starts as true so that the false expected below proves the query wrote to it.
    bool bHandled = true;
    EXPECT_FALSE(Frame()->QueryCommand(nID, &bHandled).m_bEnabled) << nID;
    EXPECT_FALSE(bHandled) << nID;
    EXPECT_FALSE(Command(nID)) << nID;
  }
  // The menu items that show them are disabled once their menu opens.
  QMenu* pEdit = Frame()->GetMenu("Edit");
  // Emitting the signal by hand runs the update that opening the menu would trigger, without
  // showing a popup.
  emit pEdit->aboutToShow();
  for (QAction* pAction : pEdit->actions())
    if (pAction->text() == "Backspace at start of line" || pAction->text() == "Drag-and-drop text editing")
      EXPECT_FALSE(pAction->isEnabled());
  // Commands outside an opened menu get their enabled state from this pass.
  Frame()->UpdateAllCommands();
  EXPECT_FALSE(Frame()->GetCommandAction(CMD_TOOL_UNHANDLED)->isEnabled());
}

TEST_F(CommandTest, MenuBarFollowsWhetherADocumentIsOpen) {
  // Collects the titles in menu bar order and skips hidden actions, so a menu that exists but is
  // hidden for the current state does not count.
  auto shownTitles = [this] {
    QStringList titles;
    for (QAction* pAction : Frame()->menuBar()->actions())
      if (pAction->isVisible()) titles << pAction->text();
    return titles;
  };
  const QStringList frameMenu{"&File", "&View", "&Debug", "&Help"};
  const QStringList documentMenu{"&File", "&Edit", "&View", "&Debug", "&Window", "&Help"};
  EXPECT_EQ(shownTitles(), frameMenu);
  const std::string sPath = WriteFile("m.orvin", "Debug() { return 0; }\n");
  ASSERT_NE(m_pApp->OpenDocumentFile(QString::fromStdString(sPath)), nullptr);
  // Pending events are handled first, so any part of the menu change that was queued is done
  // before the titles are read.
  QCoreApplication::processEvents();
  EXPECT_EQ(shownTitles(), documentMenu);
  // The Edit popup holds the editor's items.
  QStringList editItems;
  for (QAction* pAction : Frame()->GetMenu("Edit")->actions()) editItems << pAction->text();
  EXPECT_TRUE(editItems.contains("Toggle BreakPoint"));
  // Closing the last document brings the frame's own menu back.
  m_pApp->CloseAllDocuments();
  QCoreApplication::processEvents();
  EXPECT_EQ(shownTitles(), frameMenu);
}

TEST_F(CommandTest, ToolbarButtonsShowImagesAndTheRestTheirLabels) {
  QToolBar* pBar = Frame()->GetMainToolBar();
  for (unsigned nID : {unsigned(CMD_FILE_NEW), unsigned(CMD_FILE_OPEN), unsigned(CMD_FILE_SAVE), unsigned(CMD_APP_ABOUT),
                       unsigned(CMD_DEBUG_CONTINUE), unsigned(CMD_DEBUG_RUN_ON)}) {
    // The cast yields null when the action has no tool button on this bar, so the assertion below
    // also checks that the command is on the toolbar.
    auto* pButton = qobject_cast<QToolButton*>(pBar->widgetForAction(Frame()->GetCommandAction(nID)));
    ASSERT_NE(pButton, nullptr) << nID;
    EXPECT_FALSE(pButton->icon().isNull()) << nID;
    EXPECT_FALSE(pButton->toolTip().isEmpty()) << nID;
  }
  // A pane toggle has no image; its button keeps its label so it is not blank.
  auto* pWorkspace = qobject_cast<QToolButton*>(pBar->widgetForAction(Frame()->GetCommandAction(CMD_TOOL_WORKSPACE)));
  ASSERT_NE(pWorkspace, nullptr);
  EXPECT_TRUE(pWorkspace->icon().isNull());
  EXPECT_EQ(pWorkspace->text(), "Workspace");
}

TEST_F(CommandTest, PaneTogglesFollowTheirPanes) {
  QDockWidget* pMessages = Frame()->GetPane(CMD_VIEW_MESSAGES);
  ASSERT_TRUE(pMessages->isVisible());
  // Alt+1 from inside a pane.
  Frame()->GetMessagesView()->setFocus();
  // The key goes to the view inside the pane, not to the frame, so the shortcut has to work while
  // a pane has the focus.
  QTest::keyClick(Frame()->GetMessagesView(), Qt::Key_1, Qt::AltModifier);
  EXPECT_FALSE(pMessages->isVisible());
  // The pane was toggled by key, yet the toolbar command must report it as unchecked. The check
  // under the view command further down covers the opposite direction, so both commands reflect
  // the one pane.
  EXPECT_EQ(Frame()->QueryCommand(CMD_TOOL_MESSAGES).m_nCheck, 0);
  // The toolbar button does the same.
  Frame()->UpdateAllCommands();
  Frame()->GetCommandAction(CMD_TOOL_MESSAGES)->trigger();
  EXPECT_TRUE(pMessages->isVisible());
  EXPECT_EQ(Frame()->QueryCommand(CMD_VIEW_MESSAGES).m_nCheck, 1);
  for (unsigned nID : {unsigned(CMD_VIEW_WORKSPACE), unsigned(CMD_VIEW_VARIABLES), unsigned(CMD_VIEW_CALL_STACK)}) {
    // The starting visibility is read rather than assumed: the command must flip it, whichever way
    // it was.
    const bool bBefore = Frame()->GetPane(nID)->isVisible();
    EXPECT_TRUE(Command(nID));
    EXPECT_NE(Frame()->GetPane(nID)->isVisible(), bBefore) << nID;
  }
  // The Call Stack has no key and no toolbar button.
  EXPECT_TRUE(Frame()->GetCommandAction(CMD_VIEW_CALL_STACK)->shortcuts().isEmpty());
  for (QAction* pAction : Frame()->GetMainToolBar()->actions())
    EXPECT_NE(pAction, Frame()->GetCommandAction(CMD_VIEW_CALL_STACK));
}

TEST_F(CommandTest, AboutBoxHasItsTwoLinks) {
  bool bShown = false;
  // The hook stands in for running the dialog, so the test can inspect the box without a modal
  // loop waiting for a user.
  m_pApp->m_fnRunAbout = [&bShown](CAboutDlg& dialog) {
    // Set before the checks, because a failing ASSERT leaves just this lambda. The flag tells the
    // test whether the hook ran at all.
    bShown = true;
    EXPECT_EQ(dialog.windowTitle(), "About Halvex Development Studio");
    QLabel* pMail = dialog.GetLink(CAboutDlg::kMailLinkId);
    QLabel* pWeb = dialog.GetLink(CAboutDlg::kWebLinkId);
    ASSERT_NE(pMail, nullptr);
    ASSERT_NE(pWeb, nullptr);
    EXPECT_TRUE(pMail->text().contains("href=\"mailto:"));
    EXPECT_TRUE(pWeb->text().contains("href=\"https://"));
    EXPECT_TRUE(pMail->openExternalLinks());
  };
  Frame()->GetCommandAction(CMD_APP_ABOUT)->trigger();
  EXPECT_TRUE(bShown);
}

TEST_F(CommandTest, PrintSetupOrientationIsReadBack) {
  ASSERT_EQ(m_pApp->GetDefaultOrientation(), 1);
  // The hook plays the user: it changes the printer's orientation and returns true for OK. The
  // application's default must then go from 1 to 2.
  Frame()->m_fnPrintSetupDialog = [](QPrinter& printer) {
    printer.setPageOrientation(QPageLayout::Landscape);
    return true;
  };
  EXPECT_TRUE(Command(CMD_FILE_PRINT_SETUP));
  EXPECT_EQ(m_pApp->GetDefaultOrientation(), 2);
  // Cancel changes nothing.
  Frame()->m_fnPrintSetupDialog = [](QPrinter& printer) {
    // The printer is changed even though the dialog is then cancelled. Copying the orientation
    // back without looking at the return value would turn the default into 1 and fail the check
    // below.
    printer.setPageOrientation(QPageLayout::Portrait);
    return false;
  };
  Command(CMD_FILE_PRINT_SETUP);
  EXPECT_EQ(m_pApp->GetDefaultOrientation(), 2);
  EXPECT_TRUE(m_pApp->SetDefaultOrientation(1));
  // An orientation of 3 is refused, and the 1 set just before must survive.
  EXPECT_FALSE(m_pApp->SetDefaultOrientation(3));
  EXPECT_EQ(m_pApp->GetDefaultOrientation(), 1);
  // The call returns 1, the orientation in force before it, while the default read afterwards is
  // 2.
  EXPECT_EQ(m_pApp->ApplyDefaultOrientation(true), 1);
  EXPECT_EQ(m_pApp->GetDefaultOrientation(), 2);
}

TEST_F(CommandTest, ContextMenuOfTheScriptViewIsABox) {
  const std::string sPath = WriteFile("menu.orvin", "Debug() { return 0; }\n");
  ASSERT_NE(m_pApp->OpenDocumentFile(QString::fromStdString(sPath)), nullptr);
  CView* pView = Frame()->GetActiveView();
  ASSERT_NE(pView, nullptr);
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), pView->viewport()->mapToGlobal(QPoint(10, 10)));
  // sendEvent delivers the event before it returns, so the box is already recorded on the next
  // line and the event can live on the stack.
  QApplication::sendEvent(pView->viewport(), &event);
  ASSERT_EQ(m_host.Boxes().size(), 1u);
  EXPECT_EQ(m_host.Boxes()[0].sText, "Build your own context menu!");
  // The mask keeps the bits for the button set, so an icon flag would not affect the comparison.
  EXPECT_EQ(m_host.Boxes()[0].nFlags & hx::MB_TYPEMASK, hx::MB_OK);
}

}  // namespace

namespace {

// A view that can also supply a form, which lets the command find a design without a real form
// editor. The XML comes in three pieces, and the test expects them joined with nothing in between.
class CFakeDesignView : public CView, public IXmlFormSource {
 public:
  std::vector<std::string> BuildXmlForm() override { return {"<FORM>", "<EDIT/>", "</FORM>"}; }
};

// Replaces the real form: it shows nothing, answers with a preset result and passes the loaded XML
// out. The XML goes through a pointer to the test's own string, so it can still be read once the
// form is destroyed; that string must outlive the form.
class CRecordingForm : public IFormFacade {
 public:
  CRecordingForm(int nResult, std::string sResult, std::string* pLoaded) : m_nResult(nResult), m_sResult(std::move(sResult)), m_pLoaded(pLoaded) {}
  bool LoadForm(const std::string& sXml) override {
    *m_pLoaded = sXml;
    return true;
  }
  // Only a modal run gives the preset result. A modeless one gives -1, which none of the cases
  // uses, so running the form the wrong way would not pass unnoticed.
  int RunForm(bool, bool bModal, bool) override { return bModal ? m_nResult : -1; }
  std::string GetResultString() const override { return m_sResult; }
  int m_nResult;
  std::string m_sResult;
  std::string* m_pLoaded;
};

TEST_F(CommandTest, ViewXmlFormRunsTheActiveDesign) {
  m_pApp->AddDocTemplate(std::make_unique<CDocTemplate>(
      999, "\nFake\nFake\nFake\n.fakeform\nFake.Document\nFake Document", [] { return std::make_unique<CDocument>(); },
      [] { return new CMDIChildWnd; }, []() -> CView* { return new CFakeDesignView; }));
  std::string sLoaded;
  int nResult = 1;
  std::string sResult;
  // The factory captures the locals by reference and reads them each time a form is made. Changing
  // nResult and sResult before a command is therefore enough to script the next answer.
  hx::ui::SetFormFacadeFactory([&](QWidget*) { return std::make_unique<CRecordingForm>(nResult, sResult, &sLoaded); });
  // Without a design view nothing happens.
  const std::string sScript = WriteFile("s.orvin", "Debug() { return 0; }\n");
  ASSERT_NE(m_pApp->OpenDocumentFile(QString::fromStdString(sScript)), nullptr);
  // The command counts as handled with a script view active, but no form is loaded and no box
  // appears.
  EXPECT_TRUE(Command(3031));
  EXPECT_TRUE(m_host.Boxes().empty());
  EXPECT_TRUE(sLoaded.empty());
  // Opening a file with the fake extension makes a design view, which the following commands use
  // as their source.
  ASSERT_NE(m_pApp->OpenDocumentFile(QString::fromStdString(WriteFile("d.fakeform", ""))), nullptr);
  const struct {
    int nResult;
    const char* pszResult;
    const char* pszBox;
  } kCases[] = {{1, "", "User Said: "}, {1, "yes", "User Said: yes"}, {2, "ignored", "User Said 'Cancel'"}};
  for (const auto& c : kCases) {
    nResult = c.nResult;
    sResult = c.pszResult;
    EXPECT_TRUE(Command(3031));
    EXPECT_EQ(sLoaded, "<FORM><EDIT/></FORM>");
    ASSERT_FALSE(m_host.Boxes().empty());
    EXPECT_EQ(m_host.Boxes().back().sText, c.pszBox);
    EXPECT_EQ(m_host.Boxes().back().sCaption, "Testing XML Forms");
  }
  // The factory refers to locals of this test, so it is removed before they go out of scope; a
  // later form request would otherwise use dangling references.
  hx::ui::SetFormFacadeFactory(nullptr);
}

}  // namespace
