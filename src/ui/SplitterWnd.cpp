/*
 * Shows one to four views as a grid of at most two rows by two columns that the user can split and
 * join. m_panes holds the grid by row and is the source of truth: splitting or deleting changes it
 * first, then Relayout rebuilds the nested splitters from it. CreateDynamic has to succeed first,
 * because the split methods refuse an empty grid. New panes come from the caller's factory and are
 * wired so that panes in a row scroll vertically together and panes in a column horizontally.
 */
#include "ui/SplitterWnd.h"

#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "ui/Document.h"

CSplitterWnd::CSplitterWnd(QWidget* pParent) : QWidget(pParent) {
  auto* pLayout = new QVBoxLayout(this);
  pLayout->setContentsMargins(0, 0, 0, 0);
  m_pRows = new QSplitter(Qt::Vertical, this);
  // Keeps a row from being dragged down to nothing; rows go away through DeleteRow.
  m_pRows->setChildrenCollapsible(false);
  pLayout->addWidget(m_pRows);
}

CSplitterWnd::~CSplitterWnd() = default;

bool CSplitterWnd::CreateDynamic(int nMaxRows, int nMaxCols, QSize minPane, std::function<CView*(QWidget*)> fnMakePane) {
  // The limits are forced into 1 to 2, so 0 becomes 1 and 5 becomes 2.
  m_nMaxRows = std::clamp(nMaxRows, 1, 2);
  m_nMaxCols = std::clamp(nMaxCols, 1, 2);
  m_minPane = minPane;
  m_fnMakePane = std::move(fnMakePane);
  CView* pFirst = MakePane(nullptr);
  if (!pFirst) return false;
  m_panes = {{pFirst}};
  Relayout();
  return true;
}

CView* CSplitterWnd::GetPane(int nRow, int nCol) const {
  if (nRow < 0 || nRow >= GetRowCount() || nCol < 0 || nCol >= GetColumnCount()) return nullptr;
  return m_panes[nRow][nCol];
}

// nRow and nCol are written only when the view is found. The pointer is only compared, so a pane
// not yet in the grid simply gives false.
bool CSplitterWnd::FindPane(const QWidget* pView, int& nRow, int& nCol) const {
  for (int r = 0; r < GetRowCount(); ++r)
    for (int c = 0; c < GetColumnCount(); ++c)
      if (m_panes[r][c] == pView) {
        nRow = r;
        nCol = c;
        return true;
      }
  return false;
}

CView* CSplitterWnd::MakePane(const CView* pLike) {
  if (!m_fnMakePane) return nullptr;
  CView* pPane = m_fnMakePane(this);
  if (!pPane) return nullptr;
  pPane->setMinimumSize(m_minPane);
  pPane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pPane->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Wire(pPane);
  // The new pane starts at the scroll position of the one it was split from. It is not in m_panes
  // yet, so FollowScroll ignores these changes and the other panes do not move.
  if (pLike) {
    pPane->verticalScrollBar()->setValue(pLike->verticalScrollBar()->value());
    pPane->horizontalScrollBar()->setValue(pLike->horizontalScrollBar()->value());
  }
  return pPane;
}

// Both boxes are children of the pane and go away with it. Each one toggles: it splits while there
// is a single row or column and joins again when there are two.
void CSplitterWnd::Wire(CView* pPane) {
  auto* pRowBox = new QToolButton(pPane);
  pRowBox->setObjectName(QStringLiteral("splitRowBox"));
  pRowBox->setFixedSize(14, 6);
  pRowBox->setToolTip(QStringLiteral("Split"));
  connect(pRowBox, &QToolButton::clicked, this, [this] {
    if (GetRowCount() > 1) DeleteRow(); else SplitRow();
  });
  pPane->addScrollBarWidget(pRowBox, Qt::AlignTop);
  auto* pColBox = new QToolButton(pPane);
  pColBox->setObjectName(QStringLiteral("splitColumnBox"));
  pColBox->setFixedSize(6, 14);
  pColBox->setToolTip(QStringLiteral("Split"));
  connect(pColBox, &QToolButton::clicked, this, [this] {
    if (GetColumnCount() > 1) DeleteColumn(); else SplitColumn();
  });
  pPane->addScrollBarWidget(pColBox, Qt::AlignLeft);
  // The pane is captured as a raw pointer; the connection ends when its scroll bar is destroyed
  // along with it.
  connect(pPane->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, pPane] { FollowScroll(pPane, true); });
  connect(pPane->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, pPane] { FollowScroll(pPane, false); });
}

void CSplitterWnd::FollowScroll(CView* pSource, bool bVertical) {
  int nRow = 0, nCol = 0;
  if (!m_bSyncScrollBars || m_bSyncing || !FindPane(pSource, nRow, nCol)) return;
  // Setting another pane's scroll bar emits valueChanged and comes back here; the flag stops that
  // from echoing between the panes.
  m_bSyncing = true;
  if (bVertical) {
    const int nValue = pSource->verticalScrollBar()->value();
    for (CView* pPane : m_panes[nRow])
      if (pPane != pSource) pPane->verticalScrollBar()->setValue(nValue);
  } else {
    const int nValue = pSource->horizontalScrollBar()->value();
    // The same column in each row shares its horizontal position, just as the panes of one row
    // share the vertical one.
    for (auto& row : m_panes)
      if (row[nCol] != pSource) row[nCol]->horizontalScrollBar()->setValue(nValue);
  }
  m_bSyncing = false;
}

bool CSplitterWnd::SplitRow() {
  if (GetRowCount() >= m_nMaxRows || m_panes.empty()) return false;
  std::vector<CView*> row;
  // One new pane is made for each column, copying the position of the pane above it.
  for (CView* pAbove : m_panes.back()) {
    CView* pPane = MakePane(pAbove);
    if (!pPane) {
      // These panes never entered the grid, so deleting them at once leaves the layout unchanged.
      for (CView* pMade : row) delete pMade;
      return false;
    }
    row.push_back(pPane);
  }
  m_panes.push_back(row);
  Relayout();
  return true;
}

bool CSplitterWnd::SplitColumn() {
  if (GetColumnCount() >= m_nMaxCols || m_panes.empty()) return false;
  std::vector<CView*> column;
  for (auto& row : m_panes) {
    CView* pPane = MakePane(row.back());
    if (!pPane) {
      for (CView* pMade : column) delete pMade;
      return false;
    }
    column.push_back(pPane);
  }
  // The rows are extended only after all the new panes exist, so a failure above cannot leave rows
  // of different lengths.
  for (size_t r = 0; r < m_panes.size(); ++r) {
    // A pane of the new column scrolls vertically with its row.
    column[r]->verticalScrollBar()->setValue(m_panes[r].front()->verticalScrollBar()->value());
    m_panes[r].push_back(column[r]);
  }
  Relayout();
  return true;
}

bool CSplitterWnd::DeleteRow() {
  if (GetRowCount() <= 1) return false;
  // The click that leads here can come from a button inside one of these panes, so deletion waits
  // for the event loop; deleting at once would destroy the button during its own signal.
  for (CView* pPane : m_panes.back()) pPane->deleteLater();
  for (CView* pPane : m_panes.back()) pPane->hide();
  m_panes.pop_back();
  Relayout();
  return true;
}

bool CSplitterWnd::DeleteColumn() {
  if (GetColumnCount() <= 1) return false;
  for (auto& row : m_panes) {
    // Hidden right away, since the deferred deletion would otherwise leave the pane visible for a
    // while.
    row.back()->hide();
    row.back()->deleteLater();
    row.pop_back();
  }
  Relayout();
  return true;
}

void CSplitterWnd::Relayout() {
  // Panes move into fresh row splitters; the old ones go once empty.
  std::vector<QSplitter*> oldRows;
  // Collected before the new rows are added, so that only the previous ones are discarded.
  for (int i = 0; i < m_pRows->count(); ++i)
    if (auto* p = qobject_cast<QSplitter*>(m_pRows->widget(i))) oldRows.push_back(p);
  std::vector<QSplitter*> rows;
  for (auto& row : m_panes) {
    auto* pRow = new QSplitter(Qt::Horizontal);
    pRow->setChildrenCollapsible(false);
    for (CView* pPane : row) {
      // addWidget reparents the pane out of its old row splitter. This must happen before the old
      // rows are deleted, or they would take the surviving panes with them.
      pRow->addWidget(pPane);
      pPane->show();
    }
    rows.push_back(pRow);
  }
  for (QSplitter* pOld : oldRows) {
    pOld->hide();
    pOld->setParent(nullptr);
    pOld->deleteLater();
  }
  // Added in grid order, so the first row of m_panes is at the top.
  for (QSplitter* pRow : rows) m_pRows->addWidget(pRow);
  // The columns of both rows stay aligned.
  for (QSplitter* pRow : rows)
    connect(pRow, &QSplitter::splitterMoved, this, [pRow, rows] {
      // setSizes does not emit splitterMoved, so the rows do not trigger each other in a loop.
      for (QSplitter* pOther : rows)
        if (pOther != pRow) pOther->setSizes(pRow->sizes());
    });
}
