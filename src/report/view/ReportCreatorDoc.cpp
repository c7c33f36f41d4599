/*
 * Keeps the items' own modified state and the document's flag in step around loading and saving. A
 * successful load or save clears both, and SaveModified copies the items' state to the document
 * before the base class uses it.
 */
#include "report/view/ReportCreatorDoc.h"

#include "designer/model/DesignFile.h"
#include "report/model/ReportEntities.h"
#include "report/view/ReportDocType.h"

CReportCreatorDoc::CReportCreatorDoc(CDiagramClipboardHandler* clipboard) : m_objs(clipboard, 1) {}

CReportCreatorDoc::~CReportCreatorDoc() = default;

bool CReportCreatorDoc::OnNewDocument() {
  if (!CDocument::OnNewDocument()) return false;
  m_objs.Clear();
  return true;
}

bool CReportCreatorDoc::OnOpenDocument(const QString& sPath) {
  if (!CDocument::OnOpenDocument(sPath)) return false;
  std::string error;
  // A load can fail after some items were added, so the container is emptied before the failure is
  // returned.
  if (!hx::LoadDesignFile(m_objs, sPath.toStdString(), CreateReportEntityFromString, &error)) {
    m_objs.Clear();
    return false;
  }
  m_objs.SetModified(false);
  SetModifiedFlag(false);
  return true;
}

bool CReportCreatorDoc::OnSaveDocument(const QString& sPath) {
  std::string error;
  if (!hx::StoreDesignFile(m_objs, sPath.toStdString(), &error)) return false;
  m_objs.SetModified(false);
  SetModifiedFlag(false);
  return true;
}

bool CReportCreatorDoc::SaveModified() {
  SetModifiedFlag(m_objs.IsModified());
  return CDocument::SaveModified();
}

namespace hx::report {

std::unique_ptr<CDocument> MakeReportDocument(CDiagramClipboardHandler* clipboard) {
  return std::make_unique<CReportCreatorDoc>(clipboard);
}

}  // namespace hx::report
