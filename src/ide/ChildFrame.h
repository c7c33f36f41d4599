#pragma once
// The script document's frame: a dynamic splitter of up to 2 x 2 script views (minimum
// pane 30 x 30). On its first showing it opens maximised when the application's option
// byte asks for it (bit 0x10). GUI thread only.
#include "editor/view/ColorTextView.h"
#include "ui/MdiChildWnd.h"

class CSplitterWnd;

// The frame is the views' pane grid: they find their siblings through it and scroll them.
class CChildFrame : public CMDIChildWnd, public IPaneGrid {
  Q_OBJECT

 public:
  static constexpr unsigned kFirstPaneId = 0xE900;

  explicit CChildFrame(QWidget* pParent = nullptr);
  CSplitterWnd* GetSplitter() const { return m_pSplitter; }
  CView* GetActiveView() const override;

  int GetRowCount() const override;
  int GetColumnCount() const override;
  QWidget* GetPane(int nRow, int nColumn) const override;
  bool FindPane(const QWidget* pView, int& nRow, int& nColumn) const override;

  // Window > Split: splits into rows, then columns.
  bool OnCommand(unsigned nID) override;
  bool OnUpdateCommand(CCmdUI& ui) override;

 protected:
  bool OnCreateClient(CCreateContext& context) override;
  void showEvent(QShowEvent* pEvent) override;

 private:
  CSplitterWnd* m_pSplitter = nullptr;
  CCreateContext m_oContext;
  bool m_bFirstShow = true;
  bool m_bLoaded = false;
};
