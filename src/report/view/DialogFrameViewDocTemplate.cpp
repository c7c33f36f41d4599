/*
 * Hosts a document, its frame and its view inside a dialog, where a placeholder widget marks the
 * place. CreateFrameView builds the template from three factories and opens an untitled document.
 * The template makes the document first and then the frame, whose LoadFrame makes the view and
 * binds the document to it. Later calls of OpenDocumentFile reuse that document and frame once
 * SaveModified agrees. Commands go to the view first; the frame's New and Open lead back through
 * the document to the template.
 */
#include "report/view/DialogFrameViewDocTemplate.h"

#include <QDialog>
#include <QToolBar>
#include <QVBoxLayout>

#include "engine/host/HostServices.h"
#include "report/view/DialogFrameViewDocument.h"
#include "ui/CommandIds.h"
#include "ui/FileChooser.h"

namespace {

constexpr const char* kCannotCreateFrameText = "cannot load create the frame";
constexpr const char* kCannotCreateDocumentText = "Failed to create empty document.";

}  // namespace

// ---- the hosted frame

bool CDialogFrameViewFrameWnd::LoadFrame(unsigned resourceId, uint32_t style, const QRect& rect, QWidget* parent,
                                         uint32_t, CHostedCreateContext& context) {
  if (parent == nullptr || !context.fnNewView) return false;
  m_nResourceId = resourceId;
  setObjectName(QString::number(resourceId));
  setParent(parent);
  setGeometry(rect);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (style & kHostedFrameBorder) setFrameStyle(QFrame::Box | QFrame::Plain);
  // OnCreate needs the layout installed and the resource id stored, because CreateToolBar uses
  // both. It runs before the view is added, so a toolbar lands above the view.
  if (!OnCreate()) return false;
  QWidget* view = context.fnNewView();
  if (view == nullptr) return false;
  // As a child of the frame, the view is deleted along with it.
  view->setParent(this);
  layout->addWidget(view, 1);
  m_pView = view;
  m_pDocument = context.pDocument;
  // Binding happens while the frame loads, so the document has its view before OpenDocumentFile
  // calls OnNewDocument or OnOpenDocument.
  if (m_pDocument) m_pDocument->BindView(view);
  return true;
}

QToolBar* CDialogFrameViewFrameWnd::CreateToolBar() {
  m_pToolBar = new QToolBar(this);
  m_pToolBar->setObjectName(QString::number(m_nResourceId));
  m_pToolBar->setMovable(false);
  // The cast relies on the layout that LoadFrame installed, so this must not be called before
  // LoadFrame has reached OnCreate.
  static_cast<QVBoxLayout*>(layout())->addWidget(m_pToolBar);
  return m_pToolBar;
}

// The empty path asks for an untitled document; unsaved changes are dealt with by SaveModified
// inside OpenDocumentFile.
void CDialogFrameViewFrameWnd::OnFileNew() {
  if (m_pDocument && m_pDocument->GetHostTemplate()) m_pDocument->GetHostTemplate()->OpenDocumentFile(QString(), true);
}

void CDialogFrameViewFrameWnd::OnFileOpen() {
  if (m_pDocument == nullptr || m_pDocument->GetHostTemplate() == nullptr) return;
  CDialogFrameViewDocTemplate* hostTemplate = m_pDocument->GetHostTemplate();
  QString name;
  // The name is asked for first and SaveModified runs only afterwards, so a prompt that returns
  // false leaves the document as it was.
  if (m_pDocument->DoPromptFileName(name, true)) hostTemplate->OpenDocumentFile(name, true);
}

bool CDialogFrameViewFrameWnd::OnCommand(unsigned id) {
  // The view may take any command, even New and Open, before the frame sees it. A view that is not
  // a CCmdTarget is passed over.
  if (auto* target = dynamic_cast<CCmdTarget*>(m_pView); target && target->OnCommand(id)) return true;
  switch (id) {
    case CMD_FILE_NEW: OnFileNew(); return true;
    case CMD_FILE_OPEN: OnFileOpen(); return true;
    default: return false;
  }
}

bool CDialogFrameViewToolBarMainFrame::OnCreate() {
  QToolBar* toolbar = CreateToolBar();
  // The preview's toolbar holds one button, the print command.
  QAction* print = toolbar->addAction("Print");
  print->setData(int(CMD_FILE_PRINT));
  print->setToolTip("Print");
  // The switch in OnCommand has no case for printing, so the button depends on the view handling
  // it. With the frame as context object, the connection ends when the frame is destroyed.
  QObject::connect(print, &QAction::triggered, this, [this] { OnCommand(CMD_FILE_PRINT); });
  return true;
}

// ---- the template

CDialogFrameViewDocTemplate::CDialogFrameViewDocTemplate(unsigned resourceId, const QString& docString,
                                                         HostedDocumentFactory fnDocument, HostedFrameFactory fnFrame,
                                                         HostedViewFactory fnView)
    : CDocTemplate(resourceId, docString, nullptr, nullptr, nullptr),
      m_fnDocument(std::move(fnDocument)),
      m_fnFrame(std::move(fnFrame)),
      m_fnView(std::move(fnView)) {}

CDialogFrameViewDocTemplate::~CDialogFrameViewDocTemplate() = default;

// These values are read when CreateNewFrame runs, so they must be set before the first
// OpenDocumentFile; a frame that already exists is not moved.
void CDialogFrameViewDocTemplate::SetFrameRect(const QRect& rect, uint32_t style, uint32_t exStyle) {
  m_rectFrame = rect;
  m_uStyle = style;
  m_uExStyle = exStyle;
}

CDialogFrameViewFrameWnd* CDialogFrameViewDocTemplate::CreateNewFrame(CDialogFrameViewDocument* document) {
  CDialogFrameViewFrameWnd* frame = m_fnFrame ? m_fnFrame() : nullptr;
  bool loaded = false;
  if (frame) {
    CHostedCreateContext context{m_fnView, document, this};
    loaded = frame->LoadFrame(GetResourceId(), m_uStyle, m_rectFrame, m_pParent, m_uExStyle, context);
  }
  if (!loaded) {
    // A missing frame and one that failed halfway through LoadFrame both end here; deleting null
    // does nothing.
    delete frame;
    hx::Host().MessageBox(kCannotCreateFrameText, "", hx::MB_OK);
    return nullptr;
  }
  m_pFrame = frame;
  return frame;
}

// OpenDocumentFile calls this before it resets the document, so the frame and its view go before
// the document they are bound to.
void CDialogFrameViewDocTemplate::DestroyFrame() {
  delete m_pFrame.data();
  m_pFrame = nullptr;
}

CDialogFrameViewDocument* CDialogFrameViewDocTemplate::OpenDocumentFile(const QString& path, bool makeVisible) {
  // Tells whether this call made the document. A failure then takes down frame and document
  // together, while a document that was open before stays open.
  bool created = false;
  CDialogFrameViewFrameWnd* frame = nullptr;
  if (m_pDocument) {
    // A refusal returns before the title, path or contents have been touched.
    if (!m_pDocument->SaveModified()) return nullptr;
    frame = m_pFrame;
  } else {
    m_pDocument = m_fnDocument ? m_fnDocument() : nullptr;
    if (!m_pDocument) {
      hx::Host().MessageBox(kCannotCreateDocumentText, "", hx::MB_OK | hx::MB_ICONEXCLAMATION);
      return nullptr;
    }
    m_pDocument->SetDocTemplate(this);
    // The frame's New and Open find their way back to this template through this pointer.
    m_pDocument->SetHostTemplate(this);
    created = true;
    frame = CreateNewFrame(m_pDocument.get());
    if (frame == nullptr) {
      // No document stays open without its frame.
      m_pDocument.reset();
      return nullptr;
    }
  }
  CDialogFrameViewDocument* document = m_pDocument.get();
  if (path.isEmpty()) {
    const QString base = GetDocString(docName).isEmpty() ? QStringLiteral("Untitled") : GetDocString(docName);
    // The counter rises before the test, so the titles run "Untitled", "Untitled2", "Untitled3".
    // An attempt that fails afterwards has used up its number.
    document->SetTitle(++m_nUntitled == 1 ? base : base + QString::number(m_nUntitled));
    if (!document->OnNewDocument()) {
      if (created) {
        DestroyFrame();
        m_pDocument.reset();
      }
      return nullptr;
    }
  } else {
    if (!document->OnOpenDocument(path)) {
      if (created) {
        DestroyFrame();
        m_pDocument.reset();
      } else {
        // A failed read may have left half a file in the document.
        document->OnNewDocument();
      }
      return nullptr;
    }
    // Path and title are set only after the read succeeded, so a failed open does not put the new
    // file's name on the document.
    document->SetPathName(path);
    document->SetTitle(path.section('/', -1));
  }
  if (frame && makeVisible) frame->show();
  return document;
}

bool CDialogFrameViewDocTemplate::DoPromptFileName(QString& name, const QString& title, bool open) const {
  hx::ui::FileChooserRequest request;
  request.eKind = open ? hx::ui::FileChooserRequest::Open : hx::ui::FileChooserRequest::Save;
  request.sTitle = title;
  // This template's own filter first (the preselected one), then all files.
  const QString all = "All Files (*)";
  const QString own = GetFilter();
  // Qt separates the entries of a filter list with two semicolons.
  request.sFilter = own.isEmpty() ? all : own + ";;" + all;
  // The suffix is passed without its leading dot: ".abc" becomes "abc".
  request.sDefaultSuffix = GetFilterExt().startsWith('.') ? GetFilterExt().mid(1) : GetFilterExt();
  request.sInitialPath = name.left(260);
  QString chosen = hx::ui::FileChooser().Choose(request);
  // An empty result means nothing was chosen, and the caller's name stays as it was.
  if (chosen.isEmpty()) return false;
  name = chosen.left(260);
  return true;
}

// ---- the control

CDialogFrameViewCtrl::CDialogFrameViewCtrl() = default;
CDialogFrameViewCtrl::~CDialogFrameViewCtrl() = default;

bool CDialogFrameViewCtrl::CreateFrameView(QDialog* dialog, int controlId, int resourceId,
                                           const CDialogFrameViewDocTemplate::HostedDocumentFactory& makeDocument,
                                           const CDialogFrameViewDocTemplate::HostedFrameFactory& makeFrame,
                                           const ViewFactory& makeView, uint32_t style, uint32_t exStyle) {
  m_pDialog = dialog;
  // The dialog's widgets are found by object name, which has to be the control id in decimal.
  QWidget* placeholder = dialog ? dialog->findChild<QWidget*>(QString::number(controlId)) : nullptr;
  if (placeholder == nullptr) {
    hx::Host().MessageBox(kCannotCreateFrameText, "", hx::MB_OK);
    return false;
  }
  // The placeholder stays in the dialog, hidden, and only lends its rectangle. That is read once
  // below, so the dialog needs its final layout before this call.
  placeholder->hide();
  // The control owns the template and the template owns the document, so the control has to live
  // as long as the hosted view is in use.
  m_pTemplate = std::make_unique<CDialogFrameViewDocTemplate>(unsigned(resourceId), QString(), makeDocument,
                                                              makeFrame, makeView);
  m_pTemplate->SetParentDialog(dialog);
  // The placeholder's rectangle in the dialog's client coordinates.
  QRect rect(placeholder->mapTo(dialog, QPoint(0, 0)), placeholder->size());
  m_pTemplate->SetFrameRect(rect, style, exStyle);
  // The document is opened even without kHostedFrameVisible; the frame is then just not shown
  // here.
  return m_pTemplate->OpenDocumentFile(QString(), (style & kHostedFrameVisible) != 0) != nullptr;
}

// Supplies a plain document and the frame with the print toolbar, and leaves both styles to their
// declared defaults.
bool CDialogFrameViewCtrl::CreateFrameView(QDialog* dialog, int controlId, int resourceId,
                                           const ViewFactory& makeView) {
  return CreateFrameView(
      dialog, controlId, resourceId, [] { return std::make_unique<CBasicDocument>(); },
      [] { return new CDialogFrameViewToolBarMainFrame; }, makeView);
}
