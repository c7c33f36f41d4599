#pragma once
// A document's child frame inside the main window's MDI area. The frame makes its views
// in OnCreateClient (one view by default; the script frame makes a splitter of views)
// and binds each to the document. Closing the last frame of a modified document asks
// the save-changes prompt first; Cancel keeps the frame. When a frame goes, its template
// closes the document unless another frame still shows it. GUI thread only.
#include <QMdiSubWindow>

#include <functional>
#include <memory>

#include "ui/CmdTarget.h"

class CDocument;
class CDocTemplate;
class CView;

struct CCreateContext {
  CDocument* m_pCurrentDoc = nullptr;
  CDocTemplate* m_pTemplate = nullptr;
  std::function<CView*()> m_fnNewView;
};

class CMDIChildWnd : public QMdiSubWindow, public CCmdTarget {
  Q_OBJECT

 public:
  explicit CMDIChildWnd(QWidget* pParent = nullptr);
  ~CMDIChildWnd() override;

  // Makes the client (OnCreateClient) and calls each view's OnInitialUpdate.
  bool LoadFrame(CCreateContext& context);
  // A new view of the context's kind bound to its document (parent: this frame's client).
  CView* CreateView(CCreateContext& context, QWidget* pParent);

  CDocument* GetActiveDocument() const { return m_pDocument; }
  // The view with the focus, else the first view of this frame.
  virtual CView* GetActiveView() const;
  // The frame's views, in creation order.
  QList<CView*> GetViews() const;
  virtual void ActivateFrame();
  void OnUpdateFrameTitle();

 protected:
  // Makes the frame's client; false fails the frame. The default is one view.
  virtual bool OnCreateClient(CCreateContext& context);
  void closeEvent(QCloseEvent* pEvent) override;
  // Moves a frame about to be shown for the first time to its cascade place.
  void CascadeIntoArea();

  CDocument* m_pDocument = nullptr;
  CDocTemplate* m_pTemplate = nullptr;
  // The template's life: a frame destroyed after its template (or its document) went
  // touches neither.
  std::weak_ptr<const int> m_templateLife;
};
