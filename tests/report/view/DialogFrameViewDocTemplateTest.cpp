// The dialog-hosted single-document template: one document and one frame, reused by File
// New; failed opens and frames that cannot be made.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPlainTextEdit>
#include <QToolBar>

#include "../../common/RecordingHost.h"
#include "../../common/TempFolder.h"
#include "report/view/DialogFrameViewDocTemplate.h"
#include "report/view/DialogFrameViewDocument.h"
#include "ui/FileChooser.h"

namespace {

class DialogFrameViewDocTemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_host.Register();
    hx::ui::SetFileChooser(&m_files);
    m_dialog.resize(400, 300);
  }
  void TearDown() override {
    hx::ui::SetFileChooser(nullptr);
    m_host.Unregister();
  }
  std::unique_ptr<CDialogFrameViewDocTemplate> Make(bool withView = true) {
    auto t = std::make_unique<CDialogFrameViewDocTemplate>(
        344, [this] {
          ++m_iDocuments;
          return std::make_unique<CBasicDocument>("Text Files", ".txt");
        },
        withView ? CDialogFrameViewDocTemplate::ViewFactory([] { return new QPlainTextEdit; })
                 : CDialogFrameViewDocTemplate::ViewFactory());
    t->SetParentDialog(&m_dialog);
    t->SetFrameRect(QRect(10, 20, 300, 200));
    return t;
  }

  CRecordingHost m_host;
  hx::ui::CFakeFileChooser m_files;
  QDialog m_dialog;
  int m_iDocuments = 0;
};

TEST_F(DialogFrameViewDocTemplateTest, FileNewReusesTheOneDocumentAndFrame) {
  auto t = Make();
  CDialogFrameViewDocument* first = t->OpenDocumentFile(QString());
  ASSERT_NE(first, nullptr);
  QWidget* frame = t->GetFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->parentWidget(), &m_dialog);
  EXPECT_EQ(frame->geometry(), QRect(10, 20, 300, 200));
  ASSERT_NE(t->GetToolBar(), nullptr);
  EXPECT_EQ(t->GetToolBar()->objectName(), "344");
  EXPECT_EQ(t->OnFileNew(), first);
  EXPECT_EQ(t->GetFrame(), frame);
  EXPECT_EQ(m_iDocuments, 1);
}

TEST_F(DialogFrameViewDocTemplateTest, FailedOpensResetOrLeaveNothing) {
  hxtest::TempFolder dir("dlgtemplate");
  // A failed first open goes with the frame made for it.
  auto t = Make();
  EXPECT_EQ(t->OpenDocumentFile(QString::fromStdString(dir.File("missing.txt"))), nullptr);
  EXPECT_EQ(t->GetDocument(), nullptr);
  EXPECT_EQ(t->GetFrame(), nullptr);
  EXPECT_TRUE(m_dialog.findChildren<QPlainTextEdit*>().isEmpty());
  // A failed later open resets the document to a new one.
  const std::string file = dir.File("a.txt");
  hxtest::WriteAll(file, "text");
  ASSERT_NE(t->OpenDocumentFile(QString::fromStdString(file)), nullptr);
  EXPECT_EQ(t->GetDocument()->GetPathName().toStdString(), file);
  m_files.m_answers.push_back(QString::fromStdString(dir.File("gone.txt")));
  EXPECT_EQ(t->OnFileOpen(), nullptr);
  ASSERT_NE(t->GetDocument(), nullptr);
  EXPECT_TRUE(t->GetDocument()->GetPathName().isEmpty());
  EXPECT_NE(t->GetFrame(), nullptr);
  ASSERT_EQ(m_files.m_requests.size(), 1u);
  EXPECT_TRUE(m_files.m_requests[0].sFilter.contains("Text Files (*.txt)"));
}

TEST_F(DialogFrameViewDocTemplateTest, NoFrameNoDocument) {
  auto t = Make(false);
  m_host.ClearLog();
  EXPECT_EQ(t->OpenDocumentFile(QString()), nullptr);
  EXPECT_EQ(t->GetDocument(), nullptr);
  ASSERT_EQ(m_host.Log().size(), 1u);
  EXPECT_NE(m_host.Log()[0].find("cannot load create the frame"), std::string::npos);
}

}  // namespace
