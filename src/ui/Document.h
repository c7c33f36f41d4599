#pragma once
// Documents and views. A document holds the data of one file and any number of views
// that show it; a view is a scrolling window on one document, and the active view is
// the first command target the router asks. The document owns nothing of its views:
// a view registers itself with AddView when it is bound and leaves with RemoveView when
// it is destroyed, so a document never points at a dead view. The templates that make
// documents with their frames and views, opening by path and the save prompts build on
// these two classes. GUI thread only.
#include <QAbstractScrollArea>
#include <QString>

#include <vector>

#include "ui/CmdTarget.h"

class CDocument;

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

 private:
  std::vector<CView*> m_views;
  QString m_sPathName;
  QString m_sTitle;
  bool m_bModified = false;
};
