// Documents of a hosted frame: Save As through the faked file chooser, the proposed name,
// the removal of a half-written new file, File New and File Open of the edit document.
#include <gtest/gtest.h>

#include <QFile>
#include <QPlainTextEdit>

#include "../../common/TempFolder.h"
#include "report/view/DialogFrameViewDocument.h"
#include "ui/FileChooser.h"

namespace {

class ChooserScope {
 public:
  ChooserScope() { hx::ui::SetFileChooser(&fake); }
  ~ChooserScope() { hx::ui::SetFileChooser(nullptr); }
  hx::ui::CFakeFileChooser fake;
};

// A document whose save always fails after creating its file.
class CFailingDocument : public CDialogFrameViewDocument {
 public:
  using CDialogFrameViewDocument::CDialogFrameViewDocument;
  bool OnSaveDocument(const QString& path) override {
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("partial");
    return false;
  }
};

TEST(DialogFrameViewDocument, SaveAsProposesTheTitleAndKeepsThePath) {
  hxtest::TempFolder dir("hostdoc");
  ChooserScope chooser;
  QPlainTextEdit edit;
  CBasicDocument doc("Text Files", ".txt");
  doc.SetEditView(&edit);
  doc.SetTitle("My report;1");
  edit.setPlainText("line one\nline two");
  QString target = QString::fromStdString(dir.File("saved.txt"));
  chooser.fake.m_answers.push_back(target);
  ASSERT_TRUE(doc.DoSave(QString()));
  ASSERT_EQ(chooser.fake.m_requests.size(), 1u);
  const auto& request = chooser.fake.m_requests[0];
  EXPECT_EQ(request.eKind, hx::ui::FileChooserRequest::Save);
  EXPECT_EQ(request.sInitialPath, "My.txt");  // cut before the first blank
  EXPECT_EQ(request.sFilter, "Text Files (*.txt);;All Files (*)");
  EXPECT_EQ(request.sDefaultSuffix, "txt");
  EXPECT_EQ(doc.GetPathName(), target);
  EXPECT_EQ(hxtest::ReadAll(target.toStdString()), "line one\nline two");
  // A copy does not change the path name; a cancelled prompt saves nothing.
  QString copy = QString::fromStdString(dir.File("copy.txt"));
  EXPECT_TRUE(doc.DoSave(copy, false));
  EXPECT_EQ(doc.GetPathName(), target);
  CBasicDocument unnamed("Text Files", ".txt");
  EXPECT_FALSE(unnamed.DoSave(QString()));  // the fake's queue is empty: a cancel
}

TEST(DialogFrameViewDocument, FailedSaveRemovesTheNewFile) {
  hxtest::TempFolder dir("hostdoc");
  ChooserScope chooser;
  CFailingDocument doc("Text Files", ".txt");
  QString asked = QString::fromStdString(dir.File("asked.txt"));
  chooser.fake.m_answers.push_back(asked);
  EXPECT_FALSE(doc.DoSave(QString()));
  EXPECT_FALSE(QFile::exists(asked));
  QString given = QString::fromStdString(dir.File("given.txt"));
  EXPECT_FALSE(doc.DoSave(given));
  EXPECT_TRUE(QFile::exists(given));  // a path the caller gave is left alone
}

TEST(DialogFrameViewDocument, FileNewAndOpenOfTheEditDocument) {
  hxtest::TempFolder dir("hostdoc");
  ChooserScope chooser;
  std::string path = dir.File("in.txt");
  hxtest::WriteAll(path, "raw text");
  QPlainTextEdit edit;
  CBasicDocument doc("Text Files", ".txt");
  doc.SetEditView(&edit);
  chooser.fake.m_answers.push_back(QString::fromStdString(path));
  ASSERT_TRUE(doc.FileOpen());
  EXPECT_EQ(chooser.fake.m_requests.back().eKind, hx::ui::FileChooserRequest::Open);
  EXPECT_EQ(edit.toPlainText(), "raw text");
  EXPECT_EQ(doc.GetPathName(), QString::fromStdString(path));
  ASSERT_TRUE(doc.FileNew());  // the one document is reused
  EXPECT_EQ(edit.toPlainText(), "");
  EXPECT_TRUE(doc.GetPathName().isEmpty());
  EXPECT_FALSE(doc.FileOpen());  // cancelled
}

}  // namespace
