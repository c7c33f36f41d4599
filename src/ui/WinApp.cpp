/*
 * Keeps the recent-file list and opens, creates and closes documents through the registered
 * templates. The Open command and the recent-file commands both end in OpenDocumentFile, which
 * returns a document already open or hands the path to one template and then records the new
 * document's path in the profile. The recent list exists only after LoadStdProfileSettings, so the
 * code here tests it for null before use. Templates hold the documents, and closing everything
 * therefore deletes the frames first and the documents after them.
 */
#include "ui/WinApp.h"

#include <QApplication>
#include <QFileInfo>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "ui/CommandIds.h"
#include "ui/DocTemplate.h"
#include "ui/Document.h"
#include "ui/FileChooser.h"
#include "ui/MdiChildWnd.h"
#include "ui/MdiFrameWnd.h"
#include "ui/Profile.h"

namespace {

CWinApp* g_pApp = nullptr;
const QString kRecentSection = QStringLiteral("Recent File List");

}  // namespace

// ---- recent files ------------------------------------------------------------------------

void CRecentFileList::Add(const QString& sPath) {
  if (sPath.isEmpty()) return;
  // Taking out an equal path first prevents duplicates and moves a reopened file to the top:
  // adding B to A, B, C gives B, A, C. The comparison is exact, so spellings that differ in case
  // count as two files.
  m_files.removeAll(sPath);
  m_files.prepend(sPath);
  while (m_files.size() > m_nSize) m_files.removeLast();
}

void CRecentFileList::Remove(int nIndex) {
  if (nIndex >= 0 && nIndex < m_files.size()) m_files.removeAt(nIndex);
}

void CRecentFileList::ReadList() {
  m_files.clear();
  for (int i = 0; i < m_nSize; ++i) {
    const QString sPath = hx::ui::GetProfileString(kRecentSection, QStringLiteral("File%1").arg(i + 1));
    // Empty slots are skipped and the rest close up: with File1 and File3 set and File2 empty, the
    // files get indexes 0 and 1.
    if (!sPath.isEmpty()) m_files.append(sPath);
  }
}

// Writes every slot, with an empty string past the end of the list, so that entries of a formerly
// longer list do not come back at the next ReadList. With a size of 4 and two files, File3 and
// File4 are blanked.
void CRecentFileList::WriteList() const {
  for (int i = 0; i < m_nSize; ++i)
    hx::ui::WriteProfileString(kRecentSection, QStringLiteral("File%1").arg(i + 1), i < m_files.size() ? m_files[i] : QString());
}

// ---- the application -------------------------------------------------------------------------

CWinApp::CWinApp() { g_pApp = this; }

CWinApp::~CWinApp() {
  // A later application object may have taken the pointer over, so it is cleared only while it
  // still points here.
  if (g_pApp == this) g_pApp = nullptr;
}

CWinApp* CWinApp::Get() { return g_pApp; }

void CWinApp::LoadStdProfileSettings(int nMaxMRU) {
  m_pRecentFiles = std::make_unique<CRecentFileList>(nMaxMRU);
  m_pRecentFiles->ReadList();
}

void CWinApp::SaveStdProfileSettings() {
  if (m_pRecentFiles) m_pRecentFiles->WriteList();
}

void CWinApp::AddDocTemplate(std::unique_ptr<CDocTemplate> pTemplate) { m_templates.push_back(std::move(pTemplate)); }

CDocument* CWinApp::OpenDocumentFile(const QString& sPath) {
  if (m_templates.empty() || sPath.isEmpty()) return nullptr;
  const QFileInfo info(sPath);
  // Resolves links and relative parts, so two spellings of one file meet in the same document. The
  // result is empty for a file that does not exist; such a path skips the search and goes straight
  // to a template.
  const QString sCanonical = info.canonicalFilePath();
  if (!sCanonical.isEmpty()) {
    for (const auto& pTemplate : m_templates) {
      if (CDocument* pOpen = pTemplate->FindDocument(sCanonical)) {
        // Climbs from each view through its parents to the first child frame and activates that
        // one. A document without such a frame is still returned. Either way the recent-file list
        // keeps its order, as only a newly opened document is added below.
        for (CView* pView : pOpen->GetViews())
          for (QWidget* p = pView; p; p = p->parentWidget())
            if (auto* pFrame = qobject_cast<CMDIChildWnd*>(p)) {
              pFrame->ActivateFrame();
              return pOpen;
            }
        return pOpen;
      }
    }
  }
  CDocTemplate* pChosen = m_templates.front().get();
  for (const auto& pTemplate : m_templates)
    if (pTemplate->MatchesExtension(sPath)) {
      pChosen = pTemplate.get();
      break;
    }
  CDocument* pDocument = pChosen->OpenDocumentFile(sPath);
  if (pDocument) AddToRecentFileList(pDocument->GetPathName());
  return pDocument;
}

void CWinApp::AddToRecentFileList(const QString& sPath) {
  if (!m_pRecentFiles) return;
  m_pRecentFiles->Add(sPath);
  m_pRecentFiles->WriteList();
}

void CWinApp::OnFileNew() {
  if (m_templates.empty()) return;
  int nIndex = 0;
  if (m_templates.size() > 1) {
    QStringList names;
    for (const auto& pTemplate : m_templates) names.append(pTemplate->GetDocString(CDocTemplate::fileNewName));
    if (m_fnChooseDocType) {
      nIndex = m_fnChooseDocType(names);
    } else {
      bool bOk = false;
      const QString sChosen = QInputDialog::getItem(QApplication::activeWindow(), QStringLiteral("New"),
                                                    QStringLiteral("&New"), names, 0, false, &bOk);
      nIndex = bOk ? static_cast<int>(names.indexOf(sChosen)) : -1;
    }
  }
  // Catches the -1 of a cancelled choice as well as a chooser's answer beyond the list. With a
  // single template nothing is asked and index 0 stands.
  if (nIndex < 0 || nIndex >= static_cast<int>(m_templates.size())) return;
  m_templates[nIndex]->OpenDocumentFile(QString());
}

void CWinApp::OnFileOpen() {
  hx::ui::FileChooserRequest request;
  request.eKind = hx::ui::FileChooserRequest::Open;
  request.sTitle = QStringLiteral("Open");
  QStringList filters;
  for (const auto& pTemplate : m_templates)
    if (!pTemplate->GetFilter().isEmpty()) filters.append(pTemplate->GetFilter());
  filters.append(QStringLiteral("All Files (*)"));
  request.sFilter = filters.join(QStringLiteral(";;"));
  const QString sPath = hx::ui::FileChooser().Choose(request);
  if (!sPath.isEmpty()) OpenDocumentFile(sPath);
}

// Stops at the first refusal: documents asked before it may already be saved, and those after it
// are not asked.
bool CWinApp::SaveAllModified() {
  for (const auto& pTemplate : m_templates)
    for (const auto& pDocument : pTemplate->GetDocuments())
      if (!pDocument->SaveModified()) return false;
  return true;
}

void CWinApp::CloseAllDocuments() {
  if (m_pMainWnd) {
    // Frames go first so that no view outlives its document's frame; each frame's going
    // closes its document. A closed frame waiting for its deferred deletion is no longer
    // in the area's list but still holds its views: it goes now too, while its document
    // and template are alive.
    QMdiArea* pArea = m_pMainWnd->GetMdiArea();
    const QList<QMdiSubWindow*> listed = pArea->subWindowList();
    // A QPointer turns null when its frame is destroyed, so a frame that goes as a side effect of
    // deleting another is skipped and not deleted twice.
    QList<QPointer<QMdiSubWindow>> frames;
    for (QMdiSubWindow* pSub : pArea->findChildren<QMdiSubWindow*>()) frames.append(pSub);
    for (const QPointer<QMdiSubWindow>& pSub : frames) {
      if (!pSub) continue;
      // removeSubWindow accepts only windows the area still lists, and it takes the window out
      // without destroying it, hence the delete that follows for both sorts.
      if (listed.contains(pSub.data())) pArea->removeSubWindow(pSub);
      delete pSub.data();
    }
  }
  // Picks up documents that had no frame to close them. The front one is taken anew each time
  // because a removal changes the list, which would break an iterator over it.
  for (const auto& pTemplate : m_templates)
    while (!pTemplate->GetDocuments().empty()) pTemplate->RemoveDocument(pTemplate->GetDocuments().front().get());
}

bool CWinApp::PumpOneMessage() {
  if (m_bQuitting || QCoreApplication::closingDown()) return false;
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
  return !QCoreApplication::closingDown();
}

bool CWinApp::OnCommand(unsigned nID) {
  if (nID == CMD_FILE_NEW) {
    OnFileNew();
    return true;
  }
  if (nID == CMD_FILE_OPEN) {
    OnFileOpen();
    return true;
  }
  // Without a recent list these ids fall through and count as not handled; with one, an index past
  // its end is handled by doing nothing.
  if (nID >= CMD_FILE_MRU_FIRST && nID <= CMD_FILE_MRU_LAST && m_pRecentFiles) {
    const int nIndex = static_cast<int>(nID - CMD_FILE_MRU_FIRST);
    if (nIndex < m_pRecentFiles->GetFiles().size()) {
      // A copy, because opening the file can reorder the list and a reference into it would no
      // longer hold.
      const QString sPath = m_pRecentFiles->GetFiles()[nIndex];
      if (!OpenDocumentFile(sPath)) {
        // A failed open adds nothing to the list, so nIndex still names the same entry.
        m_pRecentFiles->Remove(nIndex);
        m_pRecentFiles->WriteList();
      }
    }
    return true;
  }
  return false;
}

bool CWinApp::OnUpdateCommand(CCmdUI& ui) {
  if (ui.m_nID == CMD_FILE_NEW || ui.m_nID == CMD_FILE_OPEN) return true;
  if (ui.m_nID >= CMD_FILE_MRU_FIRST && ui.m_nID <= CMD_FILE_MRU_LAST) {
    const int nIndex = static_cast<int>(ui.m_nID - CMD_FILE_MRU_FIRST);
    const bool bHave = m_pRecentFiles && nIndex < m_pRecentFiles->GetFiles().size();
    ui.Enable(bHave);
    // The third entry reads "&3" and the path, with the digit as its mnemonic. The path is filled
    // in last, so a "%1" within a file name is not taken for a placeholder.
    ui.SetText(bHave ? QStringLiteral("&%1 %2").arg(nIndex + 1).arg(m_pRecentFiles->GetFiles()[nIndex])
                     : QStringLiteral("Recent File"));
    return true;
  }
  return false;
}
