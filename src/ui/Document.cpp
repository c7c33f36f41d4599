/*
 * Ties views to documents and carries out the new, open, save and close-prompt steps. AddView and
 * RemoveView change the document's list and the view's back pointer together, and both destructors
 * use that link to leave no dangling pointer. The save commands and SaveModified end in DoSave,
 * which finds a name, lets OnSaveDocument write and then passes a new name to the template and the
 * recent-file list.
 */
#include "ui/Document.h"

#include <QFileInfo>

#include <algorithm>

#include "engine/host/HostServices.h"
#include "ui/CommandIds.h"
#include "ui/DocTemplate.h"
#include "ui/FileChooser.h"
#include "ui/WinApp.h"

CView::CView(QWidget* pParent) : QAbstractScrollArea(pParent) {}

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

CDocument::~CDocument() {
  // Views outlive their document only during teardown; unbind them so none points here.
  for (CView* pView : m_views) pView->m_pDocument = nullptr;
}

void CDocument::AddView(CView* pView) {
  // Binding again to the same document does nothing, so the list holds no duplicates; a view bound
  // elsewhere leaves that document first.
  if (!pView || pView->m_pDocument == this) return;
  if (pView->m_pDocument) pView->m_pDocument->RemoveView(pView);
  m_views.push_back(pView);
  pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView) {
  auto it = std::find(m_views.begin(), m_views.end(), pView);
  if (it == m_views.end()) return;
  m_views.erase(it);
  pView->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* pSender, long lHint, void* pHint) {
  // A view may close itself in OnUpdate: walk a copy.
  const std::vector<CView*> views = m_views;
  for (CView* pView : views)
    if (pView != pSender) pView->OnUpdate(pSender, lHint, pHint);
}

// ---- life and saving ---------------------------------------------------------------------

bool CDocument::OnNewDocument() {
  // Emptying comes first, so a modified mark set by DeleteContents is cleared as well.
  DeleteContents();
  SetModifiedFlag(false);
  return true;
}

bool CDocument::OnOpenDocument(const QString& sPath) {
  // A folder or a missing file is refused before the document is touched.
  const QFileInfo info(sPath);
  if (!info.exists() || !info.isFile() || !info.isReadable()) return false;
  DeleteContents();
  SetModifiedFlag(false);
  return true;
}

bool CDocument::OnSaveDocument(const QString& sPath) { return true; }

bool CDocument::DoSave(const QString& sPath, bool bReplace) {
  QString sName = sPath;
  if (sName.isEmpty()) {
    hx::ui::FileChooserRequest request;
    request.eKind = hx::ui::FileChooserRequest::Save;
    request.sTitle = QStringLiteral("Save As");
    request.sInitialPath = m_sPathName.isEmpty() ? m_sTitle : m_sPathName;
    if (m_pDocTemplate) {
      request.sFilter = m_pDocTemplate->GetFilter();
      // Drops the leading dot: ".txt" becomes "txt", and an empty extension stays empty.
      request.sDefaultSuffix = m_pDocTemplate->GetFilterExt().mid(1);
    }
    sName = hx::ui::FileChooser().Choose(request);
    // A cancelled choice leaves before anything is written, with name and modified flag unchanged.
    if (sName.isEmpty()) return false;
  }
  if (!OnSaveDocument(sName)) {
    hx::Host().MessageBox("Failed to save document.", "Halvex", hx::MB_OK | hx::MB_ICONEXCLAMATION);
    SetModifiedFlag(true);
    return false;
  }
  // With bReplace false the document keeps its old name and title, as for saving a copy. Success
  // does not touch the modified flag here; that is left to OnSaveDocument.
  if (bReplace) {
    SetPathName(QFileInfo(sName).absoluteFilePath());
    SetTitle(QFileInfo(sName).fileName());
    if (m_pDocTemplate) m_pDocTemplate->OnDocumentRenamed(this);
    // Saved under a name, the file goes on the recent-file list as an opened one does.
    if (CWinApp* pApp = CWinApp::Get()) pApp->AddToRecentFileList(GetPathName());
  }
  return true;
}

bool CDocument::DoFileSave() {
  const QFileInfo info(m_sPathName);
  // An existing file that cannot be written leads to the name prompt; a path whose file has
  // disappeared is written again without asking.
  if (m_sPathName.isEmpty() || (info.exists() && !info.isWritable())) return DoSave(QString());
  return DoSave(m_sPathName);
}

bool CDocument::SaveModified() {
  if (!IsModified()) return true;
  const QString sName = m_sTitle.isEmpty() ? QStringLiteral("Untitled") : m_sTitle;
  const QByteArray text = QStringLiteral("Save changes to %1?").arg(sName).toUtf8();
  switch (hx::Host().MessageBox(text.constData(), "Halvex", hx::MB_YESNOCANCEL | hx::MB_ICONEXCLAMATION)) {
    // Yes counts only if the save succeeds: a cancelled name prompt or a failed write returns
    // false and holds up the close, as Cancel does.
    case hx::IDYES: return DoFileSave();
    case hx::IDNO: return true;
    default: return false;
  }
}

bool CDocument::OnCommand(unsigned nID) {
  switch (nID) {
    // True means handled, not saved; false would send the command on to the next target.
    case CMD_FILE_SAVE: DoFileSave(); return true;
    case CMD_FILE_SAVE_AS: DoSave(QString()); return true;
    default: return false;
  }
}

bool CDocument::OnUpdateCommand(CCmdUI& ui) {
  // Leaves ui as it came, so both commands stay enabled for an unmodified document too.
  return ui.m_nID == CMD_FILE_SAVE || ui.m_nID == CMD_FILE_SAVE_AS;
}
