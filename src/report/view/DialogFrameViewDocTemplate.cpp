#include "report/view/DialogFrameViewDocTemplate.h"

#include <QDialog>
#include <QToolBar>
#include <QVBoxLayout>

#include "engine/host/HostServices.h"
#include "report/view/DialogFrameViewDocument.h"

CDialogFrameViewDocTemplate::CDialogFrameViewDocTemplate(int resourceId, DocumentFactory makeDocument,
                                                         ViewFactory makeView, bool withToolBar)
    : m_iResourceId(resourceId),
      m_fnDocument(std::move(makeDocument)),
      m_fnView(std::move(makeView)),
      m_bToolBar(withToolBar) {}

CDialogFrameViewDocTemplate::~CDialogFrameViewDocTemplate() = default;

QWidget* CDialogFrameViewDocTemplate::CreateNewFrame(CDialogFrameViewDocument*) {
  QWidget* view = m_pDialog && m_fnView ? m_fnView() : nullptr;
  if (view == nullptr) {
    hx::Host().MessageBox("cannot load create the frame", "", hx::MB_OK);
    return nullptr;
  }
  m_pFrame = new QWidget(m_pDialog);
  m_pFrame->setObjectName(QString::number(m_iResourceId));
  m_pFrame->setGeometry(m_rcFrame);
  auto* layout = new QVBoxLayout(m_pFrame);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  if (m_bToolBar) {
    m_pToolBar = new QToolBar(m_pFrame);
    m_pToolBar->setObjectName(QString::number(m_iResourceId));
    layout->addWidget(m_pToolBar);
  }
  view->setParent(m_pFrame);
  layout->addWidget(view, 1);
  m_pView = view;
  return m_pFrame;
}

void CDialogFrameViewDocTemplate::DestroyFrame() {
  delete m_pFrame;
  m_pFrame = nullptr;
  m_pView = nullptr;
  m_pToolBar = nullptr;
}

CDialogFrameViewDocument* CDialogFrameViewDocTemplate::OpenDocumentFile(const QString& path) {
  bool created = false;
  if (m_pDocument) {
    if (!m_pDocument->SaveModified()) return nullptr;
  } else {
    m_pDocument = m_fnDocument ? m_fnDocument() : nullptr;
    if (!m_pDocument) {
      hx::Host().MessageBox("Failed to create empty document.", "Halvex", hx::MB_OK | hx::MB_ICONEXCLAMATION);
      return nullptr;
    }
    if (CreateNewFrame(m_pDocument.get()) == nullptr) {
      m_pDocument.reset();
      return nullptr;
    }
    created = true;
  }
  const bool ok = path.isEmpty() ? m_pDocument->OnNewDocument() : m_pDocument->OnOpenDocument(path);
  if (!ok) {
    if (created) {
      DestroyFrame();
      m_pDocument.reset();
    } else {
      // A failed open may have damaged the document: it starts again empty.
      m_pDocument->OnNewDocument();
    }
    return nullptr;
  }
  m_pFrame->show();
  return m_pDocument.get();
}

CDialogFrameViewDocument* CDialogFrameViewDocTemplate::OnFileOpen() {
  if (!m_pDocument) return nullptr;
  QString name;
  if (!m_pDocument->DoPromptFileName(name, true)) return nullptr;
  return OpenDocumentFile(name);
}
