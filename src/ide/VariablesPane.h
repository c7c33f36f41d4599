#pragma once
// The Variables pane: a tree with the columns "Symbol", "Data Type" and "Value" (260,
// 60 and 60 pixels, the last two right-aligned) under their header, a horizontal
// scroll bar once the pane is narrower than the columns, sorting by a clicked header
// (ascending, then descending) with CompareRows at every depth, and a tip with the full
// text of a cell that does not fit.
//
// Rows are added under a parent named by an id of the current fill: 0 is the root
// "Global Variables", -1 the root "Local Variables", any other id one that an earlier
// InsertRow of this fill returned. A row whose parent is unknown (a stale id, or one of
// an earlier fill) is dropped. ResetRoots starts a new fill. GUI thread only.
#include <QTreeWidget>

#include <cstdint>
#include <map>

#include "ide/TreeListRows.h"

class CTreeListCtrl : public QTreeWidget {
  Q_OBJECT

 public:
  static constexpr int kColumnWidths[3] = {260, 60, 60};

  explicit CTreeListCtrl(QWidget* pParent = nullptr);

  // Sorts the top level and every depth below it by a column.
  void SortByColumn(int nColumn, bool bAscending);
  // The header click: ascending unless the column already sorts ascending.
  void OnHeaderClicked(int nColumn);
  int GetSortColumn() const { return m_nSortColumn; }
  bool IsSortAscending() const { return m_bSortAscending; }
  // The tip for a viewport point: the cell's full text when it does not fit, else empty.
  QString CellTipAt(const QPoint& ptViewport) const;
  // Whether a column's text fits its cell (8 pixels of margin).
  bool CellTextFits(const QTreeWidgetItem* pItem, int nColumn) const;

 protected:
  bool viewportEvent(QEvent* pEvent) override;

 private:
  int m_nSortColumn = -1;
  bool m_bSortAscending = true;
};

class CVariablesPane : public QWidget {
  Q_OBJECT

 public:
  static constexpr intptr_t kGlobalRoot = 0;
  static constexpr intptr_t kLocalRoot = -1;

  explicit CVariablesPane(QWidget* pParent = nullptr);

  CTreeListCtrl* GetTree() const { return m_pTree; }
  // Empties the tree and adds the two roots, starting a new fill.
  void ResetRoots();
  // A row under a parent id of this fill; its id, or 0 when the parent is unknown.
  intptr_t InsertRow(intptr_t nParent, const QString& sName, const QString& sType, const QString& sValue);
  QTreeWidgetItem* GetRoot(intptr_t nRoot) const;
  QTreeWidgetItem* ItemOf(intptr_t nId) const;
  void SetRedraw(bool bOn);

 private:
  CTreeListCtrl* m_pTree;
  QTreeWidgetItem* m_pGlobals = nullptr;
  QTreeWidgetItem* m_pLocals = nullptr;
  std::map<intptr_t, QTreeWidgetItem*> m_rows;
  intptr_t m_nNextId = 1;
};
