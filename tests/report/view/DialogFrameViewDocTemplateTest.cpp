// The dialog-hosted single-document template offscreen: the frame on the placeholder's
// rectangle, its one document reused by File New, File Open through the template's own
// filter, and the failures (no frame, no document, a failed open).
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>

#include "../../common/RecordingHost.h"
#include "../../common/TempFolder.h"
#include "report/view/DialogFrameViewDocTemplate.h"
#include "report/view/DialogFrameViewDocument.h"
#include "ui/CommandIds.h"
#include "ui/FileChooser.h"

namespace {

// Each test gets its own dialog, placeholder and folder. The message host and the file chooser are
// registered globally, so they are set here and taken back in TearDown before the members they
// point to are destroyed.
class HostedTemplate : public ::testing::Test {
 protected:
  void SetUp() override {
    m_host.Register();
    hx::ui::SetFileChooser(&m_chooser);
    m_hole = new QLabel("IDC_HOLE", &m_dialog);
    // The object name is the control id in decimal. CreateEditFrame passes the same 1109, and the
    // frame takes this label's rectangle.
    m_hole->setObjectName("1109");
    m_hole->setGeometry(12, 40, 300, 200);
    m_dialog.resize(340, 260);
  }
  void TearDown() override {
    hx::ui::SetFileChooser(nullptr);
    m_host.Unregister();
  }
  // A basic document with an edit view in a plain frame.
  bool CreateEditFrame(CDialogFrameViewCtrl& control) {
    // The three factories run only when the template needs them. The document comes as a
    // unique_ptr, while frame and view are plain pointers, as is usual for Qt widgets that end up
    // under a parent.
    return control.CreateFrameView(
        &m_dialog, 1109, 344, [] { return std::make_unique<CBasicDocument>(); },
        [] { return new CDialogFrameViewMainFrame; }, [] { return new QPlainTextEdit; });
  }
  // Null when there is no view or it is of another class, so tests assert on it once before they
  // use it.
  QPlainTextEdit* Edit(const CDialogFrameViewCtrl& control) { return qobject_cast<QPlainTextEdit*>(control.View()); }

  CRecordingHost m_host;
  // Answers are taken from a queue and every request is recorded. An empty queue counts as a
  // cancelled prompt.
  hx::ui::CFakeFileChooser m_chooser;
  // Controls and templates are locals of the tests, so they are destroyed before this dialog,
  // which is the parent of their frames.
  QDialog m_dialog;
  QLabel* m_hole = nullptr;
  hxtest::TempFolder m_dir{"hosttemplate"};
};

TEST_F(HostedTemplate, FrameTakesThePlaceholdersPlaceAndMovesWithTheDialog) {
  CDialogFrameViewCtrl control;
  ASSERT_TRUE(CreateEditFrame(control));
  // isHidden is used because the dialog is not shown yet: isVisible would be false for every
  // child, hidden or not.
  EXPECT_TRUE(m_hole->isHidden());
  CDialogFrameViewFrameWnd* frame = control.Frame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->parentWidget(), &m_dialog);
  EXPECT_EQ(frame->geometry(), QRect(12, 40, 300, 200));
  EXPECT_EQ(frame->frameShape(), QFrame::Box);  // the border style
  EXPECT_EQ(control.ToolBar(), nullptr);        // this kind has none
  ASSERT_NE(Edit(control), nullptr);
  CDialogFrameViewDocTemplate* hosted = control.Template();
  ASSERT_NE(hosted->GetDocument(), nullptr);
  EXPECT_EQ(hosted->GetDocument()->GetDocTemplate(), hosted);
  m_dialog.move(100, 100);
  m_dialog.show();
  // isVisible needs all parents to be shown, so the visibility checks below have to come after
  // this wait.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_dialog));
  EXPECT_EQ(frame->mapTo(&m_dialog, QPoint(0, 0)), QPoint(12, 40));
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(Edit(control)->isVisible());
  m_dialog.move(160, 130);
  // The difference of the two global positions is independent of where the window system really
  // puts the dialog.
  EXPECT_EQ(frame->mapToGlobal(QPoint(0, 0)) - m_dialog.mapToGlobal(QPoint(0, 0)), QPoint(12, 40));
  // With HX_GRAB_DIR set, a picture of the dialog is kept for looking at. Without it nothing is
  // written.
  if (const char* folder = getenv("HX_GRAB_DIR")) m_dialog.grab().save(QString(folder) + "/hosted-frame.png");
}

TEST_F(HostedTemplate, FileNewReusesTheOneDocumentAndFileOpenUsesTheTemplatesFilter) {
  CDialogFrameViewCtrl control;
  ASSERT_TRUE(CreateEditFrame(control));
  CDialogFrameViewDocTemplate* hosted = control.Template();
  CDialogFrameViewDocument* document = hosted->GetDocument();
  CDialogFrameViewFrameWnd* frame = control.Frame();
  std::string path = m_dir.File("in.txt");
  hxtest::WriteAll(path, "raw text");
  // The answer must be queued before the command, because the chooser is asked while OnCommand
  // runs.
  m_chooser.m_answers.push_back(QString::fromStdString(path));
  EXPECT_TRUE(frame->OnCommand(CMD_FILE_OPEN));
  ASSERT_EQ(m_chooser.m_requests.size(), 1u);
  EXPECT_EQ(m_chooser.m_requests[0].eKind, hx::ui::FileChooserRequest::Open);
  EXPECT_EQ(m_chooser.m_requests[0].sTitle, "Open");
  EXPECT_EQ(m_chooser.m_requests[0].sFilter, "All Files (*)");  // the control's template has no filter
  // The pointers are compared, not only the contents: opening loads into the existing document and
  // frame and creates no second pair.
  EXPECT_EQ(hosted->GetDocument(), document);
  EXPECT_EQ(control.Frame(), frame);
  EXPECT_EQ(Edit(control)->toPlainText(), "raw text");
  EXPECT_EQ(document->GetPathName(), QString::fromStdString(path));
  EXPECT_EQ(document->GetTitle(), "in.txt");
  EXPECT_TRUE(frame->OnCommand(CMD_FILE_NEW));
  EXPECT_EQ(hosted->GetDocument(), document);  // the same document, emptied
  EXPECT_EQ(control.Frame(), frame);
  EXPECT_EQ(Edit(control)->toPlainText(), "");
  EXPECT_TRUE(document->GetPathName().isEmpty());
  // A cancelled Open changes nothing.
  Edit(control)->setPlainText("kept");
  // True means that the command was handled, not that a file was opened. The queue is empty by
  // now, so the prompt is cancelled.
  EXPECT_TRUE(frame->OnCommand(CMD_FILE_OPEN));
  EXPECT_EQ(Edit(control)->toPlainText(), "kept");
  EXPECT_FALSE(frame->OnCommand(CMD_FILE_PRINT));  // neither the edit view nor the frame prints
}

TEST_F(HostedTemplate, PromptsAndSaveAsUseTheTemplatesOwnFilter) {
  // The string holds seven parts separated by line breaks. The fourth and fifth, "Text Files" and
  // ".txt", give the filter, the default suffix and the extension of the proposed name.
  CDialogFrameViewDocTemplate hosted(
      344, "Text\nText\nText\nText Files\n.txt\nText.Document\nText Document",
      [] { return std::make_unique<CBasicDocument>(); }, [] { return new CDialogFrameViewMainFrame; },
      [] { return new QPlainTextEdit; });
  // The parent and the rectangle have to be known before OpenDocumentFile, which creates the
  // frame.
  hosted.SetParentDialog(&m_dialog);
  hosted.SetFrameRect(QRect(0, 0, 200, 100), kHostedFrameChild | kHostedFrameVisible, 0);
  // An empty path asks for a new document instead of a file.
  CDialogFrameViewDocument* document = hosted.OpenDocumentFile(QString());
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(hosted.GetFrame()->frameShape(), QFrame::NoFrame);  // no border asked
  auto* edit = qobject_cast<QPlainTextEdit*>(hosted.GetFrame()->GetActiveView());
  ASSERT_NE(edit, nullptr);
  edit->setPlainText("saved text");
  document->SetTitle("Week report");
  QString target = QString::fromStdString(m_dir.File("week.txt"));
  m_chooser.m_answers.push_back(target);
  ASSERT_TRUE(document->DoSave(QString()));
  // This refers to an element of the request list. The next DoSave adds another request and may
  // move the elements, so the last check calls back() again.
  const auto& request = m_chooser.m_requests.back();
  EXPECT_EQ(request.eKind, hx::ui::FileChooserRequest::Save);
  EXPECT_EQ(request.sTitle, "Save As");
  EXPECT_EQ(request.sInitialPath, "Week.txt");  // the title cut at the blank, the template's extension
  EXPECT_EQ(request.sFilter, "Text Files (*.txt);;All Files (*)");
  EXPECT_EQ(request.sDefaultSuffix, "txt");
  EXPECT_EQ(hxtest::ReadAll(target.toStdString()), "saved text");
  EXPECT_FALSE(document->DoSave(QString(), false));  // a copy: asked, then cancelled
  EXPECT_EQ(m_chooser.m_requests.back().sTitle, "Save Copy As");
}

TEST_F(HostedTemplate, FailuresLeaveNoDocumentOpen) {
  struct Case {
    const char* name;
    bool noDocument, noFrame, noView;
    const char* message;
  } cases[] = {
      {"no view", false, false, true, "cannot load create the frame"},
      {"no frame class", false, true, false, "cannot load create the frame"},
      {"no document", true, false, false, "Failed to create empty document."},
  };
  for (const Case& c : cases) {
    m_host.ClearLog();
    CDialogFrameViewCtrl control;
    // A factory that is left empty stands for the missing document or frame class. A missing view
    // is a factory that returns null.
    CDialogFrameViewDocTemplate::HostedDocumentFactory makeDocument;
    if (!c.noDocument) makeDocument = [] { return std::make_unique<CBasicDocument>(); };
    CDialogFrameViewDocTemplate::HostedFrameFactory makeFrame;
    if (!c.noFrame) makeFrame = [] { return new CDialogFrameViewToolBarMainFrame; };
    EXPECT_FALSE(control.CreateFrameView(&m_dialog, 1109, 344, makeDocument, makeFrame,
                                         [&] { return c.noView ? nullptr : new QPlainTextEdit; }))
        << c.name;
    EXPECT_EQ(control.Frame(), nullptr) << c.name;
    // The template outlives the failure, so it can still be asked for its document.
    ASSERT_NE(control.Template(), nullptr) << c.name;
    EXPECT_EQ(control.Template()->GetDocument(), nullptr) << c.name;
    // One failure gives one message. The log is cleared at the start of each case, so earlier
    // cases do not count.
    ASSERT_EQ(m_host.Log().size(), 1u) << c.name;
    EXPECT_NE(m_host.Log()[0].find(c.message), std::string::npos) << c.name << ": " << m_host.Log()[0];
  }
  // No event loop runs in this test, so a frame merely waiting for deleteLater would still be
  // found here.
  EXPECT_TRUE(m_dialog.findChildren<CDialogFrameViewFrameWnd*>().isEmpty());  // no frame was left behind
}

// A document whose reads fail after they have changed it.
class CDamagingDocument : public CBasicDocument {
 public:
  // The path is changed before the failure so that a reset can be told from a document that was
  // simply left alone.
  bool OnOpenDocument(const QString& path) override {
    ++m_iOpens;
    SetPathName("half read");
    return false;
  }
  bool OnNewDocument() override {
    ++m_iNews;
    return m_bNewWorks && CBasicDocument::OnNewDocument();
  }
  int m_iOpens = 0;
  int m_iNews = 0;
  bool m_bNewWorks = true;
};

TEST_F(HostedTemplate, FailedOpenResetsTheDocumentAndAFailedFirstDocumentClosesItsFrame) {
  CDamagingDocument* made = nullptr;
  CDialogFrameViewDocTemplate hosted(
      344, QString(),
      [&] {
        auto document = std::make_unique<CDamagingDocument>();
        // The template owns the document and this is only a view of it. After the first open fails
        // the pointer is stale until the factory runs again for the next document.
        made = document.get();
        return document;
      },
      [] { return new CDialogFrameViewMainFrame; }, [] { return new QPlainTextEdit; });
  hosted.SetParentDialog(&m_dialog);
  // The first document cannot open its file: its frame goes with it.
  EXPECT_EQ(hosted.OpenDocumentFile("x.txt"), nullptr);
  EXPECT_EQ(hosted.GetDocument(), nullptr);
  EXPECT_EQ(hosted.GetFrame(), nullptr);
  EXPECT_TRUE(m_dialog.findChildren<CDialogFrameViewFrameWnd*>().isEmpty());
  // A document that is open already is made new again after a failed open.
  ASSERT_NE(hosted.OpenDocumentFile(QString()), nullptr);
  CDialogFrameViewFrameWnd* frame = hosted.GetFrame();
  ASSERT_NE(frame, nullptr);
  // The counter belongs to the second document, since the first one was destroyed. The failed open
  // of y.txt then resets this same document, which raises the count to 2.
  EXPECT_EQ(made->m_iNews, 1);
  EXPECT_EQ(hosted.OpenDocumentFile("y.txt"), nullptr);
  EXPECT_EQ(made->m_iNews, 2);
  EXPECT_TRUE(made->GetPathName().isEmpty());
  EXPECT_EQ(hosted.GetDocument(), made);  // kept, in its frame
  EXPECT_EQ(hosted.GetFrame(), frame);
}

TEST_F(HostedTemplate, FailedFileOpensOfADocumentWithItsOwnFilter) {
  // A template without a filter of its own asks with the document's.
  CDialogFrameViewDocTemplate hosted(
      344, QString(), [] { return std::make_unique<CBasicDocument>("Text Files", ".txt"); },
      [] { return new CDialogFrameViewToolBarMainFrame; }, [] { return new QPlainTextEdit; });
  hosted.SetParentDialog(&m_dialog);
  hosted.SetFrameRect(QRect(10, 20, 300, 200), kHostedFrameChild | kHostedFrameVisible, 0);
  // A missing file on the first open: the frame made for it goes too.
  EXPECT_EQ(hosted.OpenDocumentFile(QString::fromStdString(m_dir.File("missing.txt"))), nullptr);
  EXPECT_EQ(hosted.GetDocument(), nullptr);
  // The edit view is a child of its frame, so it has to disappear together with it.
  EXPECT_TRUE(m_dialog.findChildren<QPlainTextEdit*>().isEmpty());
  const std::string file = m_dir.File("a.txt");
  hxtest::WriteAll(file, "text");
  // The same template works again after a failure, and the rectangle set before the failure still
  // applies to the new frame.
  ASSERT_NE(hosted.OpenDocumentFile(QString::fromStdString(file)), nullptr);
  ASSERT_NE(hosted.GetFrame(), nullptr);
  EXPECT_EQ(hosted.GetFrame()->geometry(), QRect(10, 20, 300, 200));
  ASSERT_NE(hosted.GetFrame()->GetToolBar(), nullptr);
  // The tool bar is named after the template's id, in decimal.
  EXPECT_EQ(hosted.GetFrame()->GetToolBar()->objectName(), "344");
  EXPECT_EQ(hosted.GetDocument()->GetPathName().toStdString(), file);
  // File Open of a file that is gone: the document is made new again, in its frame.
  m_chooser.m_answers.push_back(QString::fromStdString(m_dir.File("gone.txt")));
  hosted.GetFrame()->OnFileOpen();
  ASSERT_NE(hosted.GetDocument(), nullptr);
  // The path is empty and not a.txt: after a failed open the earlier file is not kept either.
  EXPECT_TRUE(hosted.GetDocument()->GetPathName().isEmpty());
  EXPECT_NE(hosted.GetFrame(), nullptr);
  // Only OnFileOpen asked. The OpenDocumentFile calls above were given their paths and need no
  // prompt.
  ASSERT_EQ(m_chooser.m_requests.size(), 1u);
  EXPECT_EQ(m_chooser.m_requests[0].sFilter, "Text Files (*.txt);;All Files (*)");
}

}  // namespace
