/*
 * Keeps a QListWidget lying over the value column of a tree row, with or without tick boxes.
 * CreateList makes the widget a child of the tree's viewport and hands it to the row as its
 * editor; the other methods reach it through GetEditor and leave it alone when there is none. The
 * widget does not follow the row by itself, so the drawing, moving and refreshing slots copy the
 * value rectangle to it again. Focus and the last expand state together decide whether a move
 * leaves it visible.
 */
#include "proptree/OptionTreeItemListBox.h"

#include "proptree/FocusRelay.h"
#include "proptree/OptionTree.h"

COptionTreeItemListBoxBase::COptionTreeItemListBoxBase(bool checkable) : m_bCheckable(checkable) { SetItemKind(13); }

bool COptionTreeItemListBoxBase::CreateList(uint32_t, int height) {
  if (!GetTree() || GetEditor()) return false;
  auto* list = new QListWidget(GetTree()->GetListWindow()->viewport());
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setFont(GetTree()->GetNormalQFont());
  list->installEventFilter(new CFocusRelay<COptionTreeItemListBoxBase>(this, list));
  // A selection change the user makes commits at once.
  QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this] { CommitChanges(true); });
  SetEditor(list);
  // A height of 21 or less counts as not given: 21 becomes 105, while 22 stays 22.
  SetItemHeight(height > 21 ? height : 105);
  PlaceWindow();
  list->show();
  return true;
}

int COptionTreeItemListBoxBase::AddString(const std::string& text) {
  QListWidget* list = GetListWidget();
  if (!list) return -1;
  auto* entry = new QListWidgetItem(QString::fromUtf8(text.data(), int(text.size())), list);
  // Qt draws a tick box only for an entry that has a check state, so one is set here even though
  // it is unticked.
  if (m_bCheckable) {
    entry->setFlags(entry->flags() | Qt::ItemIsUserCheckable);
    entry->setCheckState(Qt::Unchecked);
  }
  return list->count() - 1;
}

void COptionTreeItemListBoxBase::SetCheck(int index, bool check) {
  QListWidget* list = GetListWidget();
  if (m_bCheckable && list && index >= 0 && index < list->count())
    list->item(index)->setCheckState(check ? Qt::Checked : Qt::Unchecked);
}

bool COptionTreeItemListBoxBase::GetCheck(int index) const {
  QListWidget* list = GetListWidget();
  return m_bCheckable && list && index >= 0 && index < list->count() && list->item(index)->checkState() == Qt::Checked;
}

int COptionTreeItemListBoxBase::GetCount() const { return GetListWidget() ? GetListWidget()->count() : 0; }

void COptionTreeItemListBoxBase::PlaceWindow() {
  if (QWidget* w = GetEditor()) {
    const CRect& v = GetValueRect();
    // A value column squeezed to a negative width gives a size of 0.
    w->setGeometry(v.left, v.top, std::max(0, v.Width()), std::max(0, v.Height()));
  }
}

void COptionTreeItemListBoxBase::DrawValue(CDC*, const CRect&) {
  if (!m_bFocus && GetTree() && GetEditor()) PlaceWindow();
}

void COptionTreeItemListBoxBase::OnActivate() {
  COptionTreeItem::OnActivate();
  if (QWidget* w = GetEditor()) {
    w->show();
    PlaceWindow();
    w->setFocus(Qt::OtherFocusReason);
  }
}

void COptionTreeItemListBoxBase::OnMove() {
  QWidget* w = GetEditor();
  if (!w) return;
  PlaceWindow();
  // The focused list stays visible whatever the expand state; otherwise the row, its parent and
  // the last OnExpand must all agree.
  const bool shown = m_bFocus || (GetParent() && IsExpanded() && m_bExpandShown == 1 && GetParent()->IsExpanded());
  w->setVisible(shown);
}

void COptionTreeItemListBoxBase::OnRefresh() {
  COptionTreeItem::OnRefresh();
  PlaceWindow();
}

void COptionTreeItemListBoxBase::DestroyEditor() {
  // The check list's ticks are applied once more while the list still exists.
  if (m_bCheckable && GetEditor()) COptionTreeItem::OnCommit();
  m_bFocus = false;
  COptionTreeItem::DestroyEditor();
}

void COptionTreeItemListBoxBase::OnExpand(bool expanded) {
  if (QWidget* w = GetEditor())
    w->setVisible(expanded && IsExpanded() && GetParent() && GetParent()->IsExpanded());
  // Recorded even without a list, since OnMove reads it later.
  m_bExpandShown = expanded ? 1 : 0;
}

void COptionTreeItemListBoxBase::ShowEditor(bool show) {
  if (QWidget* w = GetEditor()) w->setVisible(show);
}

void COptionTreeItemListBoxBase::FocusLost(QWidget* next, Qt::FocusReason reason) {
  // A popup, such as a menu, takes the focus only for a while and ends nothing.
  if (reason == Qt::PopupFocusReason || IsHidingEditor() || !GetTree()) return;
  // A tick is not a selection change, so the signal connected in CreateList does not report it; it
  // is applied here.
  if (m_bCheckable) COptionTreeItem::OnCommit();
  if (next && GetTree()->isAncestorOf(next) && next->window() == GetTree()->window()) {
    m_bFocus = false;
    CommitChanges(true);
  }
}
