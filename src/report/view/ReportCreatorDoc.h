#pragma once
// The report designer's document: the report items in one container (report mode), which
// uses the application's one clipboard so cut and paste work across reports. A file is the
// shared design file (header line, then one line per item); a file none of whose lines is
// a report item (a form, an export) is refused rather than opened empty. GUI thread only.
#include "designer/model/DiagramEntityContainer.h"
#include "ui/Document.h"

class CReportCreatorDoc : public CDocument {
 public:
  explicit CReportCreatorDoc(CDiagramClipboardHandler* clipboard = nullptr);
  ~CReportCreatorDoc() override;

  CDiagramEntityContainer* GetData() { return &m_objs; }

  bool OnNewDocument() override;
  bool OnOpenDocument(const QString& sPath) override;
  bool OnSaveDocument(const QString& sPath) override;
  // The document is modified when its items are.
  bool SaveModified() override;

 private:
  CDiagramEntityContainer m_objs;
};
