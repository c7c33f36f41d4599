/*
 * Creates documents together with their frames and views, and removes them when the last frame
 * closes. OpenDocumentFile has the factory make a document, lets it start empty or load its file,
 * takes it into m_documents and asks CreateNewFrame for an MDI child. OnFrameClosing leads the
 * other way, to RemoveDocument. Both directions depend on m_documents, which owns the open
 * documents.
 */
#include "ui/DocTemplate.h"

#include <QFileInfo>
#include <QMdiArea>

#include <algorithm>

#include "engine/host/HostServices.h"
#include "ui/Document.h"
#include "ui/MdiChildWnd.h"
#include "ui/MdiFrameWnd.h"
#include "ui/WinApp.h"

CDocTemplate::CDocTemplate(unsigned nIDResource, const QString& sDocString, DocumentFactory fnDocument,
                           FrameFactory fnFrame, ViewFactory fnView)
    : m_nIDResource(nIDResource),
      m_fields(sDocString.split(QLatin1Char('\n'))),
      m_fnDocument(std::move(fnDocument)),
      m_fnFrame(std::move(fnFrame)),
      m_fnView(std::move(fnView)) {}

CDocTemplate::~CDocTemplate() = default;

QString CDocTemplate::GetDocString(DocStringIndex index) const {
  // A document string with too few fields reads as if the rest were empty: with two fields,
  // filterExt (4) gives an empty string.
  return index < m_fields.size() ? m_fields[index] : QString();
}

QString CDocTemplate::GetFilter() const {
  const QString sExt = GetFilterExt();
  if (sExt.isEmpty()) return QString();
  return QStringLiteral("%1 (*%2)").arg(GetDocString(filterName), sExt);
}

bool CDocTemplate::MatchesExtension(const QString& sPath) const {
  const QString sExt = GetFilterExt();
  // The empty test matters because every path ends with an empty string and would match.
  return !sExt.isEmpty() && sPath.endsWith(sExt, Qt::CaseInsensitive);
}

CDocument* CDocTemplate::FindDocument(const QString& sCanonicalPath) const {
  for (const auto& pDocument : m_documents)
    if (!pDocument->GetPathName().isEmpty() && pDocument->GetPathName() == sCanonicalPath) return pDocument.get();
  return nullptr;
}

// Makes a new document even if the path is already open; FindDocument answers that question. Until
// the move into m_documents, pOwned deletes the document on each early return.
CDocument* CDocTemplate::OpenDocumentFile(const QString& sPath, bool bMakeVisible) {
  std::unique_ptr<CDocument> pOwned = m_fnDocument();
  if (!pOwned) return nullptr;
  CDocument* pDocument = pOwned.get();
  pDocument->SetDocTemplate(this);
  if (sPath.isEmpty()) {
    const QString sBase = GetDocString(docName).isEmpty() ? QStringLiteral("Untitled") : GetDocString(docName);
    // The number is used up even if OnNewDocument then fails. A document name of "Report" gives
    // "Report1", then "Report2".
    pDocument->SetTitle(sBase + QString::number(++m_nUntitledCount));
    if (!pDocument->OnNewDocument()) return nullptr;
  } else {
    if (!pDocument->OnOpenDocument(sPath)) {
      hx::Host().MessageBox("Failed to open document.", "Halvex", hx::MB_OK | hx::MB_ICONEXCLAMATION);
      return nullptr;
    }
    const QFileInfo info(sPath);
    pDocument->SetPathName(info.canonicalFilePath());
    pDocument->SetTitle(info.fileName());
  }
  // Owned before the frame is made, so HoldsDocument already answers true while the frame loads,
  // and RemoveDocument can undo the step.
  m_documents.push_back(std::move(pOwned));
  CMDIChildWnd* pFrame = CreateNewFrame(pDocument);
  if (!pFrame) {
    RemoveDocument(pDocument);
    return nullptr;
  }
  if (bMakeVisible) pFrame->ActivateFrame();
  return pDocument;
}

CMDIChildWnd* CDocTemplate::CreateNewFrame(CDocument* pDocument) {
  CWinApp* pApp = CWinApp::Get();
  if (!pApp || !pApp->m_pMainWnd) return nullptr;
  CMDIChildWnd* pFrame = m_fnFrame();
  CCreateContext context;
  context.m_pCurrentDoc = pDocument;
  context.m_pTemplate = this;
  context.m_fnNewView = m_fnView;
  if (!pFrame->LoadFrame(context)) {
    delete pFrame;
    return nullptr;
  }
  // Until this call the frame belongs to this function, hence the delete above; afterwards the MDI
  // area is its parent.
  pApp->m_pMainWnd->GetMdiArea()->addSubWindow(pFrame);
  return pFrame;
}

void CDocTemplate::OnFrameClosing(CMDIChildWnd* pFrame, CDocument* pDocument) {
  // Another frame on the same document keeps it open.
  for (CView* pView : pDocument->GetViews()) {
    QWidget* pOwner = pView;
    while (pOwner && pOwner != pFrame) pOwner = pOwner->parentWidget();
    if (!pOwner) return;
  }
  RemoveDocument(pDocument);
}

bool CDocTemplate::HoldsDocument(const CDocument* pDocument) const {
  return std::any_of(m_documents.begin(), m_documents.end(), [pDocument](const auto& p) { return p.get() == pDocument; });
}

void CDocTemplate::RemoveDocument(CDocument* pDocument) {
  auto it = std::find_if(m_documents.begin(), m_documents.end(),
                         [pDocument](const auto& p) { return p.get() == pDocument; });
  if (it == m_documents.end()) return;
  // Taken off the list before it is emptied, so calls made during DeleteContents no longer find
  // the document and a repeated removal does nothing.
  std::unique_ptr<CDocument> pGoing = std::move(*it);
  m_documents.erase(it);
  pGoing->DeleteContents();
}

void CDocTemplate::OnDocumentRenamed(CDocument* pDocument) {
  CWinApp* pApp = CWinApp::Get();
  if (!pApp || !pApp->m_pMainWnd) return;
  for (QMdiSubWindow* pSub : pApp->m_pMainWnd->GetMdiArea()->subWindowList())
    if (auto* pFrame = qobject_cast<CMDIChildWnd*>(pSub); pFrame && pFrame->GetActiveDocument() == pDocument)
      pFrame->OnUpdateFrameTitle();
  pApp->m_pMainWnd->OnUpdateFrameTitle();
}
