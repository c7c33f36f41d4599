// The application going while a document frame's close is still pending (its deletion
// deferred): the frame must go before its document and template, or leave them alone
// when they went first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "ui/DocTemplate.h"
#include "ui/Document.h"
#include "ui/MdiChildWnd.h"
#include "ui/MdiFrameWnd.h"
#include "ui/WinApp.h"

namespace {

std::vector<std::string> g_events;

class TrackedDocument : public CDocument {
 public:
  ~TrackedDocument() override { g_events.push_back("document"); }
};

class TrackedView : public CView {
 public:
  // Whether the view's document was still bound when the view went.
  ~TrackedView() override { g_events.push_back(GetDocument() ? "view, document alive" : "view, no document"); }
};

struct Shell {
  std::unique_ptr<CWinApp> app = std::make_unique<CWinApp>();
  CMDIFrameWnd* frame = new CMDIFrameWnd;
  QPointer<QMdiSubWindow> child;

  Shell() {
    g_events.clear();
    app->m_pMainWnd = frame;
    app->AddDocTemplate(std::make_unique<CDocTemplate>(
        1, QStringLiteral("\nDoc\nDoc\nDocs\n.doc\nDoc.Document\nDoc Document"),
        [] { return std::make_unique<TrackedDocument>(); }, [] { return new CMDIChildWnd; },
        [] { return new TrackedView; }));
  }
  ~Shell() {
    app.reset();
    delete frame;
  }
  // A new document in a frame, then the frame closed as the user would: its deletion is
  // deferred, and it has left the area's list of frames.
  void OpenAndClose() {
    ASSERT_NE(app->GetTemplates().front()->OpenDocumentFile(QString()), nullptr);
    ASSERT_EQ(frame->GetMdiArea()->subWindowList().size(), 1);
    child = frame->GetMdiArea()->subWindowList().front();
    ASSERT_TRUE(child->close());
    ASSERT_FALSE(child.isNull());
    ASSERT_TRUE(frame->GetMdiArea()->subWindowList().isEmpty());
  }
};

TEST(WinAppExit, CloseAllDocumentsTakesAFrameWhoseDeletionIsPending) {
  Shell shell;
  shell.OpenAndClose();
  shell.app->CloseAllDocuments();
  // The frame went at once, its view while the document was alive, then the document.
  EXPECT_TRUE(shell.child.isNull());
  EXPECT_EQ(g_events, (std::vector<std::string>{"view, document alive", "document"}));
  EXPECT_TRUE(shell.app->GetTemplates().front()->GetDocuments().empty());
}

TEST(WinAppExit, PendingFrameOutlivingTheApplicationLeavesTemplateAndDocumentAlone) {
  // The application (templates, documents) goes first; the main window and the closed
  // frame later. The frame must touch neither its freed template nor its freed document.
  Shell shell;
  shell.OpenAndClose();
  shell.app.reset();
  EXPECT_EQ(g_events, (std::vector<std::string>{"document"}));
  ASSERT_FALSE(shell.child.isNull());
  delete shell.child.data();
  EXPECT_EQ(g_events, (std::vector<std::string>{"document", "view, no document"}));
}

TEST(WinAppExit, FrameDeletedLaterStillClosesItsDocument) {
  // The ordinary path: the deferred deletion runs and the last frame closes its document.
  Shell shell;
  shell.OpenAndClose();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shell.child.isNull());
  EXPECT_EQ(g_events, (std::vector<std::string>{"view, document alive", "document"}));
  EXPECT_TRUE(shell.app->GetTemplates().front()->GetDocuments().empty());
}

}  // namespace
