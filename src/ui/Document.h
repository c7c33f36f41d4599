#pragma once
// Documents and views. A document holds the data of one file and any number of views
// that show it; a view is a scrolling window on one document, and the active view is
// the first command target the router asks. The document owns nothing of its views:
// a view registers itself with AddView when it is bound and leaves with RemoveView when
// it is destroyed, so a document never points at a dead view. The templates that make
// documents with their frames and views, opening by path and the save prompts build on
// these two classes. GUI thread only.
//
// A document's life: its template makes it, then calls OnNewDocument or OnOpenDocument;
// DeleteContents empties it before each of those and before it goes. Saving goes through
// DoSave, which asks for a name when there is none and keeps the document modified when
// the write fails. SaveModified is the save-changes prompt (Yes, No, Cancel) that closing
// a frame or the application asks of a modified document.
#include <QAbstractScrollArea>
#include <QString>

#include <vector>

#include "ui/CmdTarget.h"

class CDocument;
class CDocTemplate;

class CView : public QAbstractScrollArea, public CCmdTarget {
  Q_OBJECT

 public:
  explicit CView(QWidget* pParent = nullptr);
  ~CView() override;

  CDocument* GetDocument() const { return m_pDocument; }

  // Called once after the view is bound to its document and before it is first shown.
  virtual void OnInitialUpdate() {}
  // The document changed; pSender is the view that changed it (or null).
  virtual void OnUpdate(CView* pSender, long lHint, void* pHint) {}
  // The view became (bActivate) or stopped being the active view of the main window.
  virtual void OnActivateView(bool bActivate) {}

 private:
  friend class CDocument;
  CDocument* m_pDocument = nullptr;
};

class CDocument : public CCmdTarget {
 public:
  CDocument() = default;
  virtual ~CDocument();
  CDocument(const CDocument&) = delete;
  CDocument& operator=(const CDocument&) = delete;

  void AddView(CView* pView);
  void RemoveView(CView* pView);
  const std::vector<CView*>& GetViews() const { return m_views; }
  CView* GetFirstView() const { return m_views.empty() ? nullptr : m_views.front(); }
  void UpdateAllViews(CView* pSender, long lHint = 0, void* pHint = nullptr);

  const QString& GetPathName() const { return m_sPathName; }
  virtual void SetPathName(const QString& sPath) { m_sPathName = sPath; }
  const QString& GetTitle() const { return m_sTitle; }
  virtual void SetTitle(const QString& sTitle) { m_sTitle = sTitle; }

  bool IsModified() const { return m_bModified; }
  virtual void SetModifiedFlag(bool bModified = true) { m_bModified = bModified; }

  CDocTemplate* GetDocTemplate() const { return m_pDocTemplate; }
  void SetDocTemplate(CDocTemplate* pTemplate) { m_pDocTemplate = pTemplate; }

  // Framework parts: empty the document and clear the modified flag. OnOpenDocument
  // fails (false) when the path is not a readable file; derived documents read it.
  virtual bool OnNewDocument();
  virtual bool OnOpenDocument(const QString& sPath);
  // Writes the document; the result is the write's. The base writes nothing.
  virtual bool OnSaveDocument(const QString& sPath);
  virtual void DeleteContents() {}
  // Saves under sPath (empty: ask for a name). False when cancelled or the write failed;
  // a failed write shows "Failed to save document." and leaves the document modified.
  bool DoSave(const QString& sPath, bool bReplace = true);
  bool DoFileSave();
  // The save-changes prompt of a modified document: true to go on (saved, or No).
  virtual bool SaveModified();

  // Save 57603, Save As 57604.
  bool OnCommand(unsigned nID) override;
  bool OnUpdateCommand(CCmdUI& ui) override;

 private:
  CDocTemplate* m_pDocTemplate = nullptr;
  std::vector<CView*> m_views;
  QString m_sPathName;
  QString m_sTitle;
  bool m_bModified = false;
};
