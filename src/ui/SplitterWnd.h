#pragma once
// The dynamic splitter of a document frame: a grid of at most two rows and two columns
// of views on one document. It starts with one pane; each pane has its own scroll bars,
// and a split box at the start of each scroll bar splits the grid (the vertical bar's
// box into two rows, the horizontal bar's into two columns) or, once split that way,
// joins it again. Panes of one row scroll vertically together and panes of one column
// horizontally (views that scroll their siblings themselves switch that off with
// SetSyncScrollBars). New panes come from the factory the frame gives; the grid deletes
// the panes it removes. GUI thread only.
#include <QSize>
#include <QWidget>

#include <functional>
#include <vector>

class QSplitter;
class QAbstractScrollArea;
class CView;

class CSplitterWnd : public QWidget {
  Q_OBJECT

 public:
  explicit CSplitterWnd(QWidget* pParent = nullptr);
  ~CSplitterWnd() override;

  // The first pane; false when the factory gives none.
  bool CreateDynamic(int nMaxRows, int nMaxCols, QSize minPane, std::function<CView*(QWidget*)> fnMakePane);

  int GetRowCount() const { return static_cast<int>(m_panes.size()); }
  int GetColumnCount() const { return m_panes.empty() ? 0 : static_cast<int>(m_panes.front().size()); }
  CView* GetPane(int nRow, int nCol) const;
  bool FindPane(const QWidget* pView, int& nRow, int& nCol) const;

  void SetSyncScrollBars(bool bOn) { m_bSyncScrollBars = bOn; }

  bool SplitRow();
  bool SplitColumn();
  // Removes the last row (column); the grid keeps at least one.
  bool DeleteRow();
  bool DeleteColumn();

 private:
  CView* MakePane(const CView* pLike);
  void Wire(CView* pPane);
  void Relayout();
  void FollowScroll(CView* pSource, bool bVertical);

  int m_nMaxRows = 2;
  int m_nMaxCols = 2;
  QSize m_minPane{30, 30};
  std::function<CView*(QWidget*)> m_fnMakePane;
  std::vector<std::vector<CView*>> m_panes;
  QSplitter* m_pRows = nullptr;
  bool m_bSyncing = false;
  bool m_bSyncScrollBars = true;
};
