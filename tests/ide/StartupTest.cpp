// The main window as start-up leaves it, and the documents it opens, saves and closes.
#include <QDockWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolBar>
#include <QUrl>

#include "IdeTestSupport.h"
#include "ide/ChildFrame.h"
#include "ide/IdeCommands.h"
#include "ide/OrvinScriptDoc.h"
#include "ide/OrvinScriptView.h"
#include "ui/CommandIds.h"
#include "ui/DocTemplate.h"
#include "ui/SplitterWnd.h"

namespace {

using StartupTest = IdeTest;

// Checks the fresh window first and then the life of documents in it: opening by key, path, drop
// or recent list, splitting, saving and closing. Each test gets its window from the IdeTest
// fixture, writes its files into the fixture's folder, and acts through keys, commands or direct
// calls. Answers for the chooser and the message boxes are queued in m_chooser and m_host before
// the action that needs them, and the boxes shown are read back from m_host afterwards.
TEST_F(StartupTest, WindowAsStartUpLeavesIt) {
  CMainFrame* pFrame = Frame();
  EXPECT_EQ(pFrame->windowTitle(), "Halvex");
  EXPECT_TRUE(pFrame->GetSingleStepBox()->isChecked());
  EXPECT_EQ(pFrame->GetSingleStepBox()->text(), "Single Step");
  EXPECT_EQ(pFrame->toolBarArea(pFrame->GetMainToolBar()), Qt::TopToolBarArea);
  EXPECT_EQ(pFrame->toolBarArea(pFrame->GetDesignToolBar()), Qt::TopToolBarArea);
  EXPECT_TRUE(pFrame->GetDesignToolBar()->isVisible());
  EXPECT_EQ(pFrame->dockWidgetArea(pFrame->GetPane(CMD_VIEW_WORKSPACE)), Qt::LeftDockWidgetArea);
  ASSERT_EQ(pFrame->GetWorkspaceTabs()->count(), 1);
  EXPECT_EQ(pFrame->GetWorkspaceTabs()->tabText(0), "Properties");
  const struct {
    unsigned nId;
    const char* pszTitle;
  } kBottom[] = {{CMD_VIEW_MESSAGES, "Messages"}, {CMD_VIEW_CALL_STACK, "Call Stack"}, {CMD_VIEW_VARIABLES, "Variables"}};
  for (const auto& pane : kBottom) {
    QDockWidget* pDock = pFrame->GetPane(pane.nId);
    ASSERT_NE(pDock, nullptr);
    EXPECT_EQ(pDock->windowTitle(), pane.pszTitle);
    EXPECT_EQ(pFrame->dockWidgetArea(pDock), Qt::BottomDockWidgetArea);
    EXPECT_TRUE(pDock->isVisible());
  }
  // No document at start, and the Debug menu has no Continue, Run On or Single Step.
  EXPECT_TRUE(pFrame->GetMdiArea()->subWindowList().isEmpty());
  QStringList debugItems;
  for (QAction* pAction : pFrame->GetMenu("Debug")->actions()) debugItems << pAction->text();
  // Compared as a whole list, so an extra item or a changed order fails too.
  EXPECT_EQ(debugItems, (QStringList{"Run Script...", "Debug Script..."}));
  EXPECT_EQ(pFrame->GetCallStackList()->headerItem()->text(0), "Call Stack");
}

TEST_F(StartupTest, CtrlOOpensAScriptInASplittableFrame) {
  std::string sText = "Debug()\r\n{\r\n  return 0;\r\n}\r\n";
  // Many lines and long ones, because both scroll bars need room to move once the view is a
  // quarter of the frame.
  for (int i = 0; i < 200; ++i) sText += "// a comment line long enough to scroll sideways in a quarter of the frame " + std::to_string(i) + "\r\n";
  const std::string sPath = WriteFile("one.orvin", sText);
  m_chooser.m_answers.push_back(QString::fromStdString(sPath));
  QTest::keyClick(Frame(), Qt::Key_O, Qt::ControlModifier);
  // The key must ask exactly once; the next line indexes the request, hence the ASSERT.
  ASSERT_EQ(m_chooser.m_requests.size(), 1u);
  EXPECT_TRUE(m_chooser.m_requests[0].sFilter.contains("ORVIN Script (*.orvin)"));
  ASSERT_EQ(Frame()->GetMdiArea()->subWindowList().size(), 1);
  auto* pChild = qobject_cast<CChildFrame*>(Frame()->GetMdiArea()->subWindowList().front());
  ASSERT_NE(pChild, nullptr);
  EXPECT_EQ(pChild->windowTitle(), "one.orvin");
  EXPECT_EQ(Frame()->windowTitle(), "Halvex - one.orvin");
  auto* pDocument = dynamic_cast<COrvinScriptDoc*>(pChild->GetActiveDocument());
  ASSERT_NE(pDocument, nullptr);
  // Four lines of code, 200 comments and the empty line after the last line break: 4 + 200 + 1 =
  // 205.
  EXPECT_EQ(pDocument->GetBuffer().CountLines(), 205);
  EXPECT_EQ(pDocument->GetBuffer().GetLineEndStyle(), LINE_END_CRLF);

  // The split boxes make a 2 x 2 grid of views on the one document.
  CSplitterWnd* pSplitter = pChild->GetSplitter();
  auto* pFirst = pSplitter->GetPane(0, 0);
  // The first click splits the one view into two rows, the second splits both rows into columns:
  // 1, 2, then 4 views.
  QTest::mouseClick(pFirst->findChild<QWidget*>("splitRowBox"), Qt::LeftButton);
  QTest::mouseClick(pFirst->findChild<QWidget*>("splitColumnBox"), Qt::LeftButton);
  ASSERT_EQ(pSplitter->GetRowCount(), 2);
  ASSERT_EQ(pSplitter->GetColumnCount(), 2);
  EXPECT_EQ(pDocument->GetViews().size(), 4u);
  // Panes of a row scroll vertically together, panes of a column horizontally.
  auto pane = [pSplitter](int r, int c) { return dynamic_cast<COrvinScriptView*>(pSplitter->GetPane(r, c)); };
  // Two single steps move the view by two lines.
  pane(1, 0)->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  pane(1, 0)->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_EQ(pane(1, 0)->GetTopLine(), 2);
  EXPECT_EQ(pane(1, 1)->GetTopLine(), 2);
  // The upper row must stay where it was; the two rows scroll independently.
  EXPECT_EQ(pane(0, 1)->GetTopLine(), 0);
  pane(0, 1)->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  EXPECT_GT(pane(0, 1)->GetOffsetChar(), 0);
  // Compared with the neighbour and not with a fixed number, since one step's width in characters
  // is not what matters here.
  EXPECT_EQ(pane(1, 1)->GetOffsetChar(), pane(0, 1)->GetOffsetChar());
  EXPECT_EQ(pane(0, 0)->GetOffsetChar(), 0);
  // Joining the rows again drops their views from the document.
  QTest::mouseClick(pSplitter->GetPane(0, 0)->findChild<QWidget*>("splitRowBox"), Qt::LeftButton);
  EXPECT_EQ(pSplitter->GetRowCount(), 1);
  // Views closed with deleteLater live until their deferred delete is delivered, and no event loop
  // is running here to do it. Without this call the document could still count all four.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(pDocument->GetViews().size(), 2u);
}

TEST_F(StartupTest, APathOpenedTwiceIsOneDocument) {
  const std::string sPath = WriteFile("twice.orvin", "Debug() { return 0; }\n");
  CDocument* pFirst = m_pApp->OpenDocumentFile(QString::fromStdString(sPath));
  ASSERT_NE(pFirst, nullptr);
  // Through another spelling of the same path.
  CDocument* pSecond = m_pApp->OpenDocumentFile(QString::fromStdString(m_folder.Path() + "/./twice.orvin"));
  EXPECT_EQ(pSecond, pFirst);
  EXPECT_EQ(Frame()->GetMdiArea()->subWindowList().size(), 1);
}

TEST_F(StartupTest, AFolderOrAMissingPathLeavesNoDocument) {
  for (const std::string& sPath : {m_folder.Path(), m_folder.File("missing.orvin")}) {
    EXPECT_EQ(m_pApp->OpenDocumentFile(QString::fromStdString(sPath)), nullptr) << sPath;
  }
  EXPECT_TRUE(Frame()->GetMdiArea()->subWindowList().isEmpty());
  // The window list alone would miss a document that was created but never got a frame.
  for (const auto& pTemplate : m_pApp->GetTemplates()) EXPECT_TRUE(pTemplate->GetDocuments().empty());
  const auto boxes = m_host.Boxes();
  // One box for each of the two paths; the text is checked for the folder, which comes first.
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].sText, "Failed to open document.");
}

TEST_F(StartupTest, SaveIntoARemovedFolderShowsTheErrorAndKeepsItModified) {
  const std::string sSub = m_folder.File("sub");
  std::filesystem::create_directory(sSub);
  const std::string sPath = sSub + "/gone.orvin";
  // The stream is a temporary, so the file is flushed and closed by the end of this statement,
  // before it is opened as a document.
  std::ofstream(sPath) << "Debug() { return 0; }\r\n";
  auto* pDocument = dynamic_cast<COrvinScriptDoc*>(m_pApp->OpenDocumentFile(QString::fromStdString(sPath)));
  ASSERT_NE(pDocument, nullptr);
  int nEndLine = 0, nEndChar = 0;
  pDocument->GetBuffer().InsertTextUndoable(nullptr, 0, 0, "// edit\r\n", nEndLine, nEndChar, 0);
  ASSERT_TRUE(pDocument->IsModified());
  // With its folder gone the file cannot be created again, so the save is bound to fail.
  std::filesystem::remove_all(sSub);
  QTest::keyClick(Frame(), Qt::Key_S, Qt::ControlModifier);
  ASSERT_FALSE(m_host.Boxes().empty());
  EXPECT_EQ(m_host.Boxes().back().sText, "Failed to save document.");
  // A failed save must not clear the flag, or the edit could later be closed away without a
  // question.
  EXPECT_TRUE(pDocument->IsModified());
  // The close prompt's Yes then fails the same way and keeps the frame and its edits.
  m_host.m_answers = {hx::IDYES};
  Frame()->GetMdiArea()->subWindowList().front()->close();
  // Delivers pending deletes, so that a frame wrongly accepted for closing is really gone before
  // the count.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Frame()->GetMdiArea()->subWindowList().size(), 1);
  EXPECT_TRUE(pDocument->IsModified());
}

TEST_F(StartupTest, SaveWritesTheBufferByteExact) {
  const std::string sText = "Debug()\n{\n  return 0;\n}\n";
  const std::string sPath = WriteFile("exact.orvin", sText);
  auto* pDocument = dynamic_cast<COrvinScriptDoc*>(m_pApp->OpenDocumentFile(QString::fromStdString(sPath)));
  ASSERT_NE(pDocument, nullptr);
  int nEndLine = 0, nEndChar = 0;
  // The inserted text ends in CRLF on purpose, while the file uses LF alone.
  pDocument->GetBuffer().InsertTextUndoable(nullptr, 2, 0, "  Echo(\"typed\");\r\n", nEndLine, nEndChar, 0);
  QTest::keyClick(Frame(), Qt::Key_S, Qt::ControlModifier);
  EXPECT_FALSE(pDocument->IsModified());
  // The typed line comes out with the file's own LF, and the other bytes are unchanged.
  EXPECT_EQ(hxtest::ReadAll(sPath), "Debug()\n{\n  Echo(\"typed\");\n  return 0;\n}\n");
}

// Opens five files, restarts the application and expects the newest four: r5, r4, r3, r2. The
// oldest, r1, has dropped off.
TEST_F(StartupTest, RecentFilesSurviveANewApplicationObject) {
  std::vector<std::string> paths;
  for (const char* pszName : {"r1.orvin", "r2.orvin", "r3.orvin", "r4.orvin", "r5.orvin"})
    paths.push_back(WriteFile(pszName, "Debug() { return 0; }\n"));
  for (const std::string& sPath : paths) ASSERT_NE(m_pApp->OpenDocumentFile(QString::fromStdString(sPath)), nullptr);
  // From here the old application is gone; documents and frames fetched earlier must not be used,
  // so everything below asks m_pApp and Frame() anew.
  StopApp();
  StartApp();
  const QStringList files = m_pApp->GetRecentFileList()->GetFiles();
  ASSERT_EQ(files.size(), 4);
  EXPECT_TRUE(files[0].endsWith("r5.orvin"));
  EXPECT_TRUE(files[3].endsWith("r2.orvin"));
  // The File menu shows them.
  const CCmdUI ui = Frame()->QueryCommand(CMD_FILE_MRU_FIRST);
  EXPECT_TRUE(ui.m_bEnabled);
  EXPECT_TRUE(ui.m_sText.endsWith("r5.orvin"));
  // The commands run on from the first by position: offset 3 is files[3], which is r2.
  EXPECT_TRUE(Command(CMD_FILE_MRU_FIRST + 3));
  EXPECT_TRUE(Frame()->windowTitle().endsWith("r2.orvin"));
}

TEST_F(StartupTest, FileNewOffersTheThreeTypesAndStartsAnEmptyScript) {
  QStringList offered;
  // Takes the place of the type dialog: it notes the names offered and returns the index of the
  // chosen one, 0 for "ORVIN Script".
  m_pApp->m_fnChooseDocType = [&offered](const QStringList& names) {
    offered = names;
    return 0;
  };
  QTest::keyClick(Frame(), Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(offered, (QStringList{"ORVIN Script", "ORVIN Screen", "ORVIN Report"}));
  auto* pDocument = dynamic_cast<COrvinScriptDoc*>(Frame()->GetActiveDocument());
  ASSERT_NE(pDocument, nullptr);
  // An empty document still has one line, of length 0.
  EXPECT_EQ(pDocument->GetBuffer().CountLines(), 1);
  EXPECT_EQ(pDocument->GetBuffer().LineLength(0), 0);
  EXPECT_EQ(pDocument->GetBuffer().GetLineEndStyle(), LINE_END_CRLF);
}

TEST_F(StartupTest, ReadOnlyTwiceShowsOneBox) {
  const std::string sPath = WriteFile("ro.orvin", "Debug() { return 0; }\n");
  auto* pDocument = dynamic_cast<COrvinScriptDoc*>(m_pApp->OpenDocumentFile(QString::fromStdString(sPath)));
  ASSERT_NE(pDocument, nullptr);
  // The command is a toggle. Switching on shows the box, switching off is silent, so one box
  // remains after both calls.
  EXPECT_TRUE(Command(CMD_READ_ONLY));
  EXPECT_TRUE(pDocument->GetBuffer().IsReadOnly());
  EXPECT_EQ(Frame()->QueryCommand(CMD_READ_ONLY).m_nCheck, 1);
  EXPECT_TRUE(Command(CMD_READ_ONLY));
  EXPECT_FALSE(pDocument->GetBuffer().IsReadOnly());
  const auto boxes = m_host.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].sText, "Document now read-only!");
}

TEST_F(StartupTest, ClosingAModifiedDocumentAsksAndCancelKeepsIt) {
  const std::string sPath = WriteFile("ask.orvin", "Debug() { return 0; }\n");
  auto* pDocument = dynamic_cast<COrvinScriptDoc*>(m_pApp->OpenDocumentFile(QString::fromStdString(sPath)));
  ASSERT_NE(pDocument, nullptr);
  // Sets the flag without an edit, which is enough to make closing ask.
  pDocument->SetModifiedFlag(true);
  m_host.m_answers = {hx::IDCANCEL};
  // Closes the main window, not the document; Cancel has to stop the whole close, so the window
  // stays visible and the document stays open.
  Frame()->close();
  EXPECT_TRUE(Frame()->isVisible());
  ASSERT_EQ(m_host.Boxes().size(), 1u);
  EXPECT_EQ(m_host.Boxes()[0].sText, "Save changes to ask.orvin?");
  EXPECT_EQ(Frame()->GetMdiArea()->subWindowList().size(), 1);
}

}  // namespace

namespace {

TEST_F(StartupTest, ADroppedScriptOpensAndDroppingItAgainActivatesIt) {
  const std::string sPath = WriteFile("drop.orvin", "Debug() { return 0; }\n");
  const std::string sOther = WriteFile("other.orvin", "Debug() { return 1; }\n");
  auto drop = [this](const std::string& sFile) {
    Frame()->OpenDroppedFiles({QUrl::fromLocalFile(QString::fromStdString(sFile))});
  };
  drop(sPath);
  ASSERT_EQ(Frame()->GetMdiArea()->subWindowList().size(), 1);
  EXPECT_NE(dynamic_cast<COrvinScriptDoc*>(Frame()->GetActiveDocument()), nullptr);
  // Brings another document to the front, so that the third drop has something to change.
  drop(sOther);
  ASSERT_EQ(Frame()->GetMdiArea()->subWindowList().size(), 2);
  EXPECT_TRUE(Frame()->GetActiveDocument()->GetPathName().endsWith("other.orvin"));
  drop(sPath);
  // Still two windows: the repeated drop found the open document and activated it.
  EXPECT_EQ(Frame()->GetMdiArea()->subWindowList().size(), 2);
  EXPECT_TRUE(Frame()->GetActiveDocument()->GetPathName().endsWith("drop.orvin"));
}

}  // namespace
