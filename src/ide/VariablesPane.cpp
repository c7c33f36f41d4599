/*
 * Builds a three-column tree with a global and a local root, and fills it through row ids.
 * InsertRow hands out an id that later calls use as the parent, so a parent goes in before its
 * children. ResetRoots starts over and invalidates the ids given out before. The tree control
 * sorts on header clicks and shows a tooltip only for a cell whose text is cut off.
 */
#include "ide/VariablesPane.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

// Items order by CompareRows on the tree's sort column.
class CTreeListItem : public QTreeWidgetItem {
 public:
  using QTreeWidgetItem::QTreeWidgetItem;
  bool operator<(const QTreeWidgetItem& other) const override {
    const int nColumn = treeWidget() ? treeWidget()->sortColumn() : 0;
    // Kept in named variables because the string views below point into their bytes.
    const QByteArray a = text(nColumn).toUtf8();
    const QByteArray b = other.text(nColumn).toUtf8();
    return CompareRows(std::string_view(a.constData(), a.size()), std::string_view(b.constData(), b.size())) < 0;
  }
};

}  // namespace

CTreeListCtrl::CTreeListCtrl(QWidget* pParent) : QTreeWidget(pParent) {
  setColumnCount(3);
  setHeaderLabels({QStringLiteral("Symbol"), QStringLiteral("Data Type"), QStringLiteral("Value")});
  header()->setStretchLastSection(false);
  header()->setSectionsClickable(true);
  header()->setSortIndicatorShown(false);
  for (int i = 0; i < 3; ++i) setColumnWidth(i, kColumnWidths[i]);
  headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  headerItem()->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  horizontalScrollBar()->setSingleStep(6);
  setTextElideMode(Qt::ElideRight);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setObjectName(QStringLiteral("variablesTree"));
  connect(header(), &QHeaderView::sectionClicked, this, &CTreeListCtrl::OnHeaderClicked);
}

void CTreeListCtrl::SortByColumn(int nColumn, bool bAscending) {
  m_nSortColumn = nColumn;
  m_bSortAscending = bAscending;
  // Qt sorts the children of every item too.
  sortItems(nColumn, bAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  header()->setSortIndicatorShown(true);
  header()->setSortIndicator(nColumn, bAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CTreeListCtrl::OnHeaderClicked(int nColumn) {
  // A first click on a column sorts ascending, a second descending, a third ascending again;
  // another column starts ascending.
  const bool bAscending = !(m_nSortColumn == nColumn && m_bSortAscending);
  SortByColumn(nColumn, bAscending);
}

bool CTreeListCtrl::CellTextFits(const QTreeWidgetItem* pItem, int nColumn) const {
  const QFontMetrics metrics(font());
  int nRoom = columnWidth(nColumn) - 8;
  if (nColumn == 0) {
    int nDepth = 0;
    for (const QTreeWidgetItem* p = pItem->parent(); p; p = p->parent()) ++nDepth;
    // Column 0 loses one indentation per ancestor and one for the root's expander. At width 100
    // and indentation 20, a row directly under a root has 100 - 8 - 40 = 52 pixels.
    nRoom -= (nDepth + (rootIsDecorated() ? 1 : 0)) * indentation();
  }
  return metrics.horizontalAdvance(pItem->text(nColumn)) <= nRoom;
}

QString CTreeListCtrl::CellTipAt(const QPoint& ptViewport) const {
  const QTreeWidgetItem* pItem = itemAt(ptViewport);
  if (!pItem) return QString();
  const int nColumn = columnAt(ptViewport.x());
  // An empty result means no tip: there is no column at that point, or the text fits.
  if (nColumn < 0 || CellTextFits(pItem, nColumn)) return QString();
  return pItem->text(nColumn);
}

bool CTreeListCtrl::viewportEvent(QEvent* pEvent) {
  if (pEvent->type() == QEvent::ToolTip) {
    auto* pHelp = static_cast<QHelpEvent*>(pEvent);
    const QString sTip = CellTipAt(pHelp->pos());
    if (sTip.isEmpty()) {
      // Removes the tip of a cell the mouse has left.
      QToolTip::hideText();
      pEvent->ignore();
    } else {
      QToolTip::showText(pHelp->globalPos(), sTip, viewport());
    }
    return true;
  }
  return QTreeWidget::viewportEvent(pEvent);
}

CVariablesPane::CVariablesPane(QWidget* pParent) : QWidget(pParent), m_pTree(new CTreeListCtrl(this)) {
  auto* pLayout = new QVBoxLayout(this);
  pLayout->setContentsMargins(0, 0, 0, 0);
  pLayout->addWidget(m_pTree);
  // Creates the roots at once, so rows can be inserted without an earlier reset.
  ResetRoots();
}

void CVariablesPane::ResetRoots() {
  m_pTree->clear();
  // clear() has deleted the items, so the map's pointers must go too. Ids restart at 1, and an old
  // id may then name a new row.
  m_rows.clear();
  m_nNextId = 1;
  m_pGlobals = new CTreeListItem(m_pTree, QStringList{QStringLiteral("Global Variables")});
  m_pLocals = new CTreeListItem(m_pTree, QStringList{QStringLiteral("Local Variables")});
}

QTreeWidgetItem* CVariablesPane::GetRoot(intptr_t nRoot) const {
  return nRoot == kGlobalRoot ? m_pGlobals : nRoot == kLocalRoot ? m_pLocals : nullptr;
}

QTreeWidgetItem* CVariablesPane::ItemOf(intptr_t nId) const {
  // Roots are tried first, so a root's id must never equal a row's id.
  if (QTreeWidgetItem* pRoot = GetRoot(nId)) return pRoot;
  auto it = m_rows.find(nId);
  return it == m_rows.end() ? nullptr : it->second;
}

intptr_t CVariablesPane::InsertRow(intptr_t nParent, const QString& sName, const QString& sType, const QString& sValue) {
  QTreeWidgetItem* pParent = ItemOf(nParent);
  // An unknown parent adds nothing and returns 0, which is never a row id because counting starts
  // at 1.
  if (!pParent) return 0;
  auto* pItem = new CTreeListItem(pParent, QStringList{sName, sType, sValue});
  pItem->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  pItem->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
  const intptr_t nId = m_nNextId++;
  m_rows[nId] = pItem;
  return nId;
}

void CVariablesPane::SetRedraw(bool bOn) {
  m_pTree->setUpdatesEnabled(bOn);
  if (bOn) {
    // New roots start collapsed, so turning redraw back on after a refill opens both.
    m_pTree->expandItem(m_pGlobals);
    m_pTree->expandItem(m_pLocals);
  }
}
