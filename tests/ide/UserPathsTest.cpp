// The environment as a user drives it: keys, menus and clicks on the frame and its
// editor, each case a path that once went wrong.
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "IdeTestSupport.h"
#include "editor/view/ColorTextView.h"
#include "ide/OrvinScriptDoc.h"
#include "ui/CommandIds.h"
#include "ui/Document.h"
#include "ui/MdiChildWnd.h"

namespace {

class UserPathsTest : public IdeTest {
 protected:
  // File New as the user picks it: the first document type (script).
  CView* NewScript() {
    m_pApp->m_fnChooseDocType = [](const QStringList&) { return 0; };
    QTest::keyClick(Frame(), Qt::Key_N, Qt::ControlModifier);
    QCoreApplication::processEvents();
    CView* pView = Frame()->GetActiveView();
    if (pView) pView->setFocus();
    QCoreApplication::processEvents();
    return pView;
  }
};

TEST_F(UserPathsTest, AClickInTheEditorLeavesTheMouseFree) {
  const std::string sPath = WriteFile("click.orvin", "Debug()\r\n{\r\n  return 0;\r\n}\r\n");
  ASSERT_NE(m_pApp->OpenDocumentFile(QString::fromStdString(sPath)), nullptr);
  QCoreApplication::processEvents();
  auto* pView = dynamic_cast<CColorTextView*>(Frame()->GetActiveView());
  ASSERT_NE(pView, nullptr);
  // Clicks as the window system delivers them: through the frame's window, where a
  // widget holding the mouse takes every press and release.
  auto click = [&](CTextPosition pos) {
    const QPoint pt = pView->viewport()->mapTo(Frame(), pView->TextPosToPoint(pos) + QPoint(1, 2));
    QTest::mouseClick(Frame()->windowHandle(), Qt::LeftButton, {}, pt);
    QCoreApplication::processEvents();
  };
  click(CTextPosition(2, 2));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(pView->GetTextCursor().y, 2);
  // A second click elsewhere reaches the view and moves the caret there.
  click(CTextPosition(0, 0));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(pView->GetTextCursor().y, 0);
}

TEST_F(UserPathsTest, FileMenuShowsOnlyTheRecentFilesThereAre) {
  auto recentItems = [this] {
    QMenu* pFile = Frame()->GetMenu("File");
    emit pFile->aboutToShow();
    QStringList shown;
    for (unsigned nID = CMD_FILE_MRU_FIRST; nID <= CMD_FILE_MRU_LAST; ++nID) {
      QAction* pAction = Frame()->GetCommandAction(nID);
      if (pAction->isVisible()) shown << QString("%1%2").arg(pAction->isEnabled() ? "" : "-", pAction->text());
    }
    return shown.join(" | ").toStdString();
  };
  // An empty list: one greyed placeholder.
  EXPECT_EQ(recentItems(), "-Recent File");
  const std::string sOne = WriteFile("one.orvin", "Debug() { return 0; }\n");
  const std::string sTwo = WriteFile("two.orvin", "Debug() { return 0; }\n");
  ASSERT_NE(m_pApp->OpenDocumentFile(QString::fromStdString(sOne)), nullptr);
  ASSERT_NE(m_pApp->OpenDocumentFile(QString::fromStdString(sTwo)), nullptr);
  // Two files: their two items and no greyed rest.
  EXPECT_EQ(recentItems(), "&1 " + sTwo + " | &2 " + sOne);
}

// A new document saved under a name goes on the recent-file list, as an opened one
// does: a form design (File New "ORVIN Screen", then Save) and a script (Save As).
TEST_F(UserPathsTest, SavingUnderANameAddsTheFileToTheRecentList) {
  m_pApp->m_fnChooseDocType = [](const QStringList& names) { return int(names.indexOf("ORVIN Screen")); };
  QTest::keyClick(Frame(), Qt::Key_N, Qt::ControlModifier);
  QCoreApplication::processEvents();
  CDocument* pScreen = Frame()->GetActiveDocument();
  ASSERT_NE(pScreen, nullptr);
  const QString sScreen = QString::fromStdString(m_folder.File("screen1.form"));
  m_chooser.m_answers.push_back(sScreen);
  ASSERT_TRUE(Command(CMD_FILE_SAVE));
  ASSERT_TRUE(QFileInfo::exists(sScreen));
  ASSERT_FALSE(m_pApp->GetRecentFileList()->GetFiles().isEmpty());
  EXPECT_EQ(m_pApp->GetRecentFileList()->GetFiles().front(), pScreen->GetPathName());

  const std::string sOld = WriteFile("old.orvin", "Debug() { return 0; }\n");
  ASSERT_NE(m_pApp->OpenDocumentFile(QString::fromStdString(sOld)), nullptr);
  const QString sNew = QString::fromStdString(m_folder.File("new.orvin"));
  m_chooser.m_answers.push_back(sNew);
  ASSERT_TRUE(Command(CMD_FILE_SAVE_AS));
  EXPECT_EQ(m_pApp->GetRecentFileList()->GetFiles().front(), Frame()->GetActiveDocument()->GetPathName());
  EXPECT_TRUE(Frame()->GetActiveDocument()->GetPathName().endsWith("new.orvin"));
  // Kept where the profile keeps the list, so the next start shows it too.
  StopApp();
  StartApp();
  EXPECT_TRUE(m_pApp->GetRecentFileList()->GetFiles().join("|").contains("new.orvin"));
}

TEST_F(UserPathsTest, NewDocumentWindowsOpenInsideTheArea) {
  QMdiArea* pArea = Frame()->GetMdiArea();
  // Documents opened one after another, and a second window on the last one.
  for (const char* pszName : {"a.orvin", "b.orvin", "c.orvin", "d.orvin"})
    ASSERT_NE(m_pApp->OpenDocumentFile(QString::fromStdString(WriteFile(pszName, "Debug() { return 0; }\n"))), nullptr);
  ASSERT_TRUE(Command(CMD_WINDOW_NEW));
  QCoreApplication::processEvents();
  const QList<QMdiSubWindow*> windows = pArea->subWindowList();
  ASSERT_EQ(windows.size(), 5);
  QList<QPoint> corners;
  for (QMdiSubWindow* pWindow : windows) {
    EXPECT_TRUE(pArea->viewport()->rect().contains(pWindow->geometry())) << pWindow->windowTitle().toStdString();
    corners << pWindow->pos();
  }
  // Each new window is set off from the one before, so all their captions show.
  for (qsizetype n = 1; n < corners.size(); ++n) EXPECT_NE(corners[n], corners[n - 1]) << n;
}

}  // namespace
