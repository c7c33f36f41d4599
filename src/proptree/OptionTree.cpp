/*
 * Keeps option rows as a tree of first-child and next-sibling links under m_otiRoot and shows them
 * in a scrolling list with a movable column divider. One routine, COptionTreeList::DrawAll, both
 * paints and measures: it rebuilds the chain of visible rows, their positions and the widest
 * label, and RunGeometry runs it on a recording context when only the measures are needed. Hit
 * tests, keyboard movement and scrolling read that chain, so changes to the rows must be followed
 * by RefreshLayout or Repaint. Update and notification locks are counted, and work under them is
 * skipped rather than queued.
 */
#include "proptree/OptionTree.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

#include "gdi/RecordingDC.h"
#include "gdi/SysColor.h"
#include "platform/DebugOutput.h"
#include "proptree/StopWatch.h"
#include "ui/DrawShim.h"
#include "ui/QtDC.h"
#include "ui/ShellSeams.h"

using hx::ui::HostSysColor;

// ---------------------------------------------------------------- the panes

COptionTreeInfo::COptionTreeInfo(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setFrameShape(QFrame::NoFrame);
  document()->setDocumentMargin(0);
}

void COptionTreeInfo::ShowItemText(COptionTreeItem* item, bool label) {
  // A null item leaves the previous text standing, so clearing the row focus does not empty the
  // panes.
  if (!item) return;
  const std::string& t = label ? item->GetLabelText() : item->GetInfoText();
  setPlainText(QString::fromUtf8(t.data(), int(t.size())));
}

void COptionTreeInfo::AppendLine(const std::string& line) {
  // The insertion goes through the document, which the read-only setting of the widget does not
  // stop. Lines pile up until ShowItemText replaces the whole text.
  QTextCursor cursor(document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(QStringLiteral("\n") + QString::fromUtf8(line.data(), int(line.size())));
}

// ---------------------------------------------------------------- the tree

COptionTree::COptionTree(QWidget* parent, uint32_t options, uint32_t id)
    : QWidget(parent), m_dwTreeOptions(options), m_uID(id) {
  setObjectName(QStringLiteral("OptionTree"));
  CreateTreeFonts();
  m_otiTitle = new COptionTreeInfo(this);
  m_otiTitle->SetOwnerTree(this);
  m_otiTitle->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_otiTitle->setFont(m_qfontBold);
  m_otiInfo = new COptionTreeInfo(this);
  m_otiInfo->SetOwnerTree(this);
  m_otiInfo->setFont(m_qfontNormal);
  m_otlList = new COptionTreeList(this, this);
  m_otlList->setObjectName(QStringLiteral("OptionTreeList"));
  m_otiTitle->setVisible(m_dwTreeOptions & OTO_INFOPANE);
  m_otiInfo->setVisible(m_dwTreeOptions & OTO_INFOPANE);
}

COptionTree::~COptionTree() {
  // Emptied under the notification lock: the host may be going away around us.
  m_bDestroying = true;
  LockNotification();
  // The child widgets are destroyed only after this body, so the panes and the list can still be
  // used while the rows are deleted.
  DeleteItem(nullptr);
}

void COptionTree::CreateTreeFonts() {
  QFont menu = QApplication::font("QMenu");
  const int dpi = hx::ui::ScreenLogPixelsY();
  // The same menu font is kept in two forms: a logical font for drawing through a device context
  // and a QFont for the panes and editors.
  LOGFONT lf = hx::ui::QFontToLogFont(menu, dpi);
  m_fontNormal.CreateFontIndirect(lf);
  lf.lfWeight = 700;
  m_fontBold.CreateFontIndirect(lf);
  m_qfontNormal = menu;
  m_qfontBold = menu;
  m_qfontBold.setBold(true);
  // The constructor calls this before it makes the panes and then sets their fonts itself.
  if (m_otiTitle) m_otiTitle->setFont(m_qfontBold);
  if (m_otiInfo) m_otiInfo->setFont(m_qfontNormal);
}

void COptionTree::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ApplicationFontChange || event->type() == QEvent::PaletteChange) {
    CreateTreeFonts();
    EnumItems(&m_otiRoot, [this](COptionTree*, COptionTreeItem* item) {
      if (QWidget* e = item->GetEditor()) e->setFont(m_qfontNormal);
      return true;
    });
    Invalidate(true);
    UpdateWindow();
  } else if (event->type() == QEvent::EnabledChange) {
    Invalidate(true);
    UpdateWindow();
  }
  QWidget::changeEvent(event);
}

void COptionTree::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutChildren(width(), height());
}

void COptionTree::LayoutChildren(int w, int h) {
  if (w <= 0 || h <= 0) return;
  if (m_dwTreeOptions & OTO_INFOPANE) {
    // With a height of 200 the list covers 0 to 150, the title 150 to 164 and the info text 164 to
    // 200.
    m_otiTitle->setGeometry(0, h - 50, w, 14);
    m_otiInfo->setGeometry(0, h - 36, w, 36);
    m_otlList->setGeometry(0, 0, w, h - 50);
  } else {
    m_otlList->setGeometry(0, 0, w, h);
  }
  Invalidate(true);
  UpdateWindow();
}

void COptionTree::ShowInfoWindow(bool show) {
  if (show) m_dwTreeOptions |= OTO_INFOPANE;
  else m_dwTreeOptions &= ~OTO_INFOPANE;
  m_otiTitle->setVisible(show);
  m_otiInfo->setVisible(show);
  LayoutChildren(width(), height());
}

void COptionTree::SetShadeMargin(bool b) {
  if (b) m_dwTreeOptions |= OTO_GREYMARGIN;
  else m_dwTreeOptions &= ~OTO_GREYMARGIN;
  LayoutChildren(width(), height());
}

void COptionTree::SetShadeCategories(bool b) {
  if (b) m_dwTreeOptions |= OTO_GREYCATEGORIES;
  else m_dwTreeOptions &= ~OTO_GREYCATEGORIES;
  LayoutChildren(width(), height());
}

void COptionTree::SetNotify(bool on, COptionTreeNotifySink* sink, uint32_t clickMessage, uint8_t send) {
  m_bSendClick = send;
  m_uClickMessage = clickMessage;
  m_pNotifyWnd = sink;
  // This option gates Notify only. ReportClick looks just at the sink, so clicks are still
  // reported with notifications off.
  if (on) m_dwTreeOptions |= OTO_NOTIFY;
  else m_dwTreeOptions &= ~OTO_NOTIFY;
  LayoutChildren(width(), height());
}

void COptionTree::SetAutoColumnWidth(bool b) {
  m_bAutoColumnWidth = b;
  // Width 0 is raised to the minimum of 41 by UpdateColumnWidth; later paints then ask for the
  // width of the widest label.
  if (b) PostUpdateColumnWidth(0);
}

void COptionTree::PostUpdateColumnWidth(int w) {
  // Queued on this object, so Qt drops the call if the tree is destroyed first.
  QMetaObject::invokeMethod(this, [this, w] { UpdateColumnWidth(w, 1); }, Qt::QueuedConnection);
}

void COptionTree::SetInputLock(bool b) {
  m_bInputLocked = b;
  // The whole parent window is disabled, not just the tree.
  if (parentWidget()) parentWidget()->setEnabled(!b);
}

// ---- items

namespace {

// Takes an item out of its parent's list of children.
void Unlink(COptionTreeItem* parent, COptionTreeItem* item) {
  // The removed item keeps its own sibling link; a caller that puts it back into a list has to set
  // it anew.
  if (parent->GetChild() == item) {
    parent->SetChild(item->GetSibling());
    return;
  }
  for (COptionTreeItem* p = parent->GetChild(); p; p = p->GetSibling())
    if (p->GetSibling() == item) {
      p->SetSibling(item->GetSibling());
      return;
    }
}

}  // namespace

// Appends the item as the last child of the parent, or of the root when parent is null. From here
// on the tree owns it: DeleteItem frees it with delete, so it must come from new.
COptionTreeItem* COptionTree::InsertItem(COptionTreeItem* item, COptionTreeItem* parent) {
  if (!item) return nullptr;
  if (!parent) parent = &m_otiRoot;
  if (!parent->GetChild()) {
    parent->SetChild(item);
  } else {
    COptionTreeItem* last = parent->GetChild();
    while (last->GetSibling()) last = last->GetSibling();
    last->SetSibling(item);
  }
  // Raised before use: after DeleteAllItems resets the counter to 1, the next item gets 2.
  m_uNextCtrlID += 1;
  item->SetCtrlID(m_uNextCtrlID);
  ++m_nItemCount;
  item->SetParent(parent);
  item->SetTree(this);
  // Sent once the item is linked, numbered and has its tree, so the sink can look it up from
  // within the call.
  Notify(OTN_INSERTITEM, item);
  RefreshLayout();
  return item;
}

// Deletes the subtree from the bottom up: each child is removed by a recursive call before the
// item itself is unlinked and freed. A null item stands for the root, whose children go while the
// root stays.
void COptionTree::DeleteItem(COptionTreeItem* item) {
  // The chain holds plain pointers to rows, so it is dropped before the deletion begins.
  ClearVisibleChain();
  // The row is still whole at this point; the sink must not keep the pointer, which is freed
  // below.
  Notify(OTN_DELETEITEM, item);
  COptionTreeItem* target = item ? item : &m_otiRoot;
  for (COptionTreeItem* c = target->GetChild(); c;) {
    // Read beforehand, because c no longer exists after the recursive call.
    COptionTreeItem* next = c->GetSibling();
    DeleteItem(c);
    if (!m_bDestroying) RefreshLayout();
    c = next;
  }
  if (COptionTreeItem* parent = target->GetParent()) Unlink(parent, target);
  // The root is a member of the tree and must not be passed to delete.
  if (target == &m_otiRoot) return;
  if (m_pFocused == target) SetFocusedItem(nullptr);
  // The editor goes before its row, because an editor window calls back into the row through a
  // plain pointer.
  target->DestroyEditor();
  delete target;
  --m_nItemCount;
}

void COptionTree::DeleteAllItems() {
  DeleteItem(nullptr);
  RefreshLayout();
  m_uNextCtrlID = 1;
}

void COptionTree::DeleteAllItemsLocked() {
  LockUpdate();
  LockNotification();
  DeleteAllItems();
  UnlockNotification();
  UnlockUpdate();
}

// Reorders siblings only; items of different parents are left alone, as is an item already
// directly in front of before. Moving D before B in A B C D first gives A B C, then links A to D
// and D to B: A D B C.
void COptionTree::MoveItem(COptionTreeItem* item, COptionTreeItem* before) {
  if (!item || !before || item->GetSibling() == before || !item->GetParent()) return;
  COptionTreeItem* parent = item->GetParent();
  if (before->GetParent() != parent || before == item) return;
  Unlink(parent, item);
  // Link in front of before.
  if (parent->GetChild() == before) {
    parent->SetChild(item);
  } else {
    for (COptionTreeItem* p = parent->GetChild(); p; p = p->GetSibling())
      if (p->GetSibling() == before) {
        p->SetSibling(item);
        break;
      }
  }
  // This replaces the link to the old neighbour that Unlink left in place; until then the list of
  // children is inconsistent.
  item->SetSibling(before);
  RefreshLayout();
}

// Visits a parent before its children, and the root itself is not passed to the callback. A false
// answer skips that item's children and makes the result false, but the siblings are still
// visited. The sibling link is read after the callback, so the callback must not delete the item.
bool COptionTree::EnumItems(COptionTreeItem* start, const EnumCallback& callback) {
  if (!start || !callback) return false;
  if (start != &m_otiRoot && !callback(this, start)) return false;
  bool result = true;
  for (COptionTreeItem* c = start->GetChild(); c; c = c->GetSibling())
    if (!EnumItems(c, callback)) result = false;
  return result;
}

COptionTreeItem* COptionTree::FindItemByID(uint32_t id) {
  COptionTreeItem* found = nullptr;
  EnumItems(&m_otiRoot, [&](COptionTree*, COptionTreeItem* item) {
    // EnumItems goes on with siblings after a false answer, so this test keeps the first match.
    if (found) return false;
    if (item->GetCtrlID() == id) {
      found = item;
      return false;
    }
    return true;
  });
  return found;
}

// Searches in tree order, collapsed rows included, and ignores case. With flag 1 it compares
// labels, otherwise values. While m_pFindResume is set, rows are passed over until after is met,
// and after itself is not tested; passing the last hit therefore finds the next one. If after is
// not in the tree, nothing is found.
COptionTreeItem* COptionTree::FindItemByText(const std::string& text, uint32_t flags, COptionTreeItem* after) {
  m_dwFindFlags = flags;
  m_pFindStart = m_pFindResume = after;
  const QString wanted = QString::fromUtf8(text.data(), int(text.size())).toUpper();
  COptionTreeItem* found = nullptr;
  std::function<bool(COptionTreeItem*)> walk = [&](COptionTreeItem* item) -> bool {
    if (item != &m_otiRoot) {
      if (m_pFindResume) {
        if (item == m_pFindResume) m_pFindResume = nullptr;
      } else if (item != m_pFindStart) {
        const std::string s = (m_dwFindFlags & 1) ? item->GetLabelText() : item->GetValueText();
        if (QString::fromUtf8(s.data(), int(s.size())).toUpper().contains(wanted)) {
          found = item;
          m_pFindStart = item;
          return false;
        }
      }
    }
    for (COptionTreeItem* c = item->GetChild(); c; c = c->GetSibling())
      if (!walk(c)) return false;
    return true;
  };
  walk(&m_otiRoot);
  return found;
}

COptionTreeItem* COptionTree::FindItemAtPoint(const CPoint& pt) const {
  for (COptionTreeItem* i = m_pVisibleHead; i; i = i->GetNextVisible()) {
    const int top = i->GetLocation().y;
    // Row positions are measured from the top of the contents, so the scroll offset is added to
    // the point: at offset 42 a click at 10 means 52, inside a row that starts at 42 and is 21
    // high.
    if (top <= pt.y + m_nScrollY && pt.y + m_nScrollY < top + i->GetItemHeight()) return i;
  }
  return nullptr;
}

int COptionTree::HitTest(const CPoint& pt) const {
  COptionTreeItem* row = FindItemAtPoint(pt);
  if (!row) return OTH_NOWHERE;
  // With the column at 100, x from 95 to 105 is the divider and anything above 105 the value.
  // Root-level rows have no divider, so there the same strip counts as expand box or label.
  if (!row->IsRootLevel() && m_nColumn - 5 <= pt.x && pt.x <= m_nColumn + 5) return OTH_DIVIDER;
  if (pt.x > m_nColumn + 5) return OTH_VALUE;
  if (row->HitExpandBox(CPoint(pt.x, pt.y + m_nScrollY))) return OTH_EXPANDBOX;
  return OTH_LABEL;
}

// ---- focus, selection, expansion

void COptionTree::SetFocusedItem(COptionTreeItem* item) {
  m_pFocused = item;
  m_otiTitle->ShowItemText(item, true);
  m_otiInfo->ShowItemText(item, false);
  EnsureVisible(item);
  Invalidate(true);
  UpdateWindow();
}

void COptionTree::EnsureVisible(COptionTreeItem* item) {
  if (!item) return;
  if (!IsInVisibleChain(item)) {
    // A row outside the chain has no current position. Its ancestors are opened and the layout is
    // run before the position is read below.
    for (COptionTreeItem* p = item->GetParent(); p && p != &m_otiRoot; p = p->GetParent()) p->Expand(true);
    RefreshLayout();
    UpdateWindow();
  }
  const int clientH = m_otlList->ClientHeight();
  const int h = item->GetItemHeight();
  // The view is shortened by the row's height, so a top edge inside it means that the whole row
  // fits. With a view of 200 at offset 0 and a row of 20, the range is 0 to 180; a row at 190
  // scrolls to 190 - 180 + 20 = 30 and then lies within 30 to 230.
  CRect view(0, m_nScrollY, m_otlList->ClientWidth(), m_nScrollY + clientH - h);
  const CPoint loc = item->GetLocation();
  if (view.PtInRect(loc)) return;
  const int top = loc.y;
  const int target = top < view.top ? top : top - view.Height() + h;
  m_otlList->ScrollTo(target);
}

void COptionTree::SelectItems(COptionTreeItem* item, bool select) {
  EnumItems(item ? item : &m_otiRoot, [select](COptionTree*, COptionTreeItem* i) {
    i->Select(select);
    return true;
  });
  Invalidate(true);
  UpdateWindow();
}

// Makes the row the only selected one and reports the change only if the focus really moved. A
// null row keeps the present focus and selects it again.
void COptionTree::SelectRow(COptionTreeItem* row) {
  COptionTreeItem* previous = m_pFocused;
  if (row) SetFocusedItem(row);
  if (m_pFocused) {
    SelectItems(nullptr, false);
    m_pFocused->Select(true);
  }
  if (m_pFocused != previous) Notify(OTN_SELCHANGED, m_pFocused);
}

COptionTreeItem* COptionTree::SelectFirst() {
  COptionTreeItem* row = m_pVisibleHead;
  SelectRow(row);
  return row;
}

COptionTreeItem* COptionTree::SelectLast() {
  COptionTreeItem* row = m_pVisibleTail;
  if (!row) return nullptr;
  SelectRow(row);
  return row;
}

COptionTreeItem* COptionTree::SelectPrevious() {
  COptionTreeItem* row = nullptr;
  if (!m_pFocused) {
    row = m_pVisibleTail;
  } else {
    row = m_pFocused;
    // The chain is linked forwards only, so the predecessor is found by walking from the head. The
    // first row, or a row outside the chain, finds none and stays the choice.
    for (COptionTreeItem* i = m_pVisibleHead; i; i = i->GetNextVisible())
      if (i->GetNextVisible() == m_pFocused) {
        row = i;
        break;
      }
  }
  SelectRow(row);
  return row;
}

COptionTreeItem* COptionTree::SelectNext() {
  COptionTreeItem* row = nullptr;
  if (!m_pFocused) row = m_pVisibleHead;
  else row = m_pFocused->GetNextVisible() && IsInVisibleChain(m_pFocused) ? m_pFocused->GetNextVisible() : m_pFocused;
  SelectRow(row);
  return row;
}

void COptionTree::ExpandAllItems() {
  EnumItems(&m_otiRoot, [](COptionTree*, COptionTreeItem* i) {
    i->Expand(true);
    return true;
  });
  RefreshLayout();
}

void COptionTree::NotifyExpand(COptionTreeItem* item, bool expanded) {
  EnumItems(item, [expanded](COptionTree*, COptionTreeItem* i) {
    i->OnExpand(expanded);
    return true;
  });
}

// ---- layout and painting

void COptionTree::SetColumn(int x) {
  // A tree not shown yet has no client area of its own (its size is Qt's default).
  const int w = isVisible() ? width() : 0;
  // Without a width only the lower limit can apply; UpdateScrollRange sets the column again later,
  // which applies the upper one.
  if (w <= 0) {
    m_nColumn = std::max(x, 16);
  } else {
    const int c = std::max(x, 16);
    // At a width of 200 the column stays between 16 and 184: 5 becomes 16 and 190 becomes 184.
    m_nColumn = c >= w - 16 ? w - 16 : c;
  }
  Invalidate(true);
  UpdateWindow();
}

// The scroll range comes first, because it may pull the scroll offset back and the geometry
// depends on that. Under an update lock each of the steps does nothing.
void COptionTree::RefreshLayout() {
  m_otlList->UpdateScrollRange();
  Invalidate(true);
  UpdateWindow();
}

void COptionTree::RefreshItems(COptionTreeItem* item) {
  EnumItems(item ? item : &m_otiRoot, [](COptionTree*, COptionTreeItem* i) {
    i->OnRefresh();
    return true;
  });
  RefreshLayout();
}

void COptionTree::MoveEditors() {
  std::function<void(COptionTreeItem*)> walk = [&](COptionTreeItem* item) {
    for (COptionTreeItem* c = item->GetChild(); c; c = c->GetSibling())
      if (c->IsVisible()) {
        c->OnMove();
        walk(c);
      }
  };
  walk(&m_otiRoot);
}

void COptionTree::InvalidateItem(COptionTreeItem* item, uint32_t flags) {
  if (!item || !m_otlList) return;
  if (m_nLockUpdate > 0) return;
  // Only the row's part is repainted: its label (flag 1), its value (flag 2) or both.
  m_otlList->RunGeometry();
  const CRect& v = item->GetValueRect();
  QRect part;
  if (flags & 1) part |= QRect(0, v.top, std::max(0, v.left), std::max(0, v.Height()));
  if (flags & 2) part |= QRect(v.left, v.top, std::max(0, v.Width()), std::max(0, v.Height()));
  if (part.isEmpty()) return;
  m_otlList->viewport()->update(part);
}

// Works only with automatic column width and outside an update lock. A negative width stands for
// the widest label measured so far, and anything below 41 becomes 41.
bool COptionTree::UpdateColumnWidth(int w, uint8_t lock) {
  if (m_nLockUpdate > 0 || !m_bAutoColumnWidth) return true;
  CStopWatch watch(true);
  if (w < 0) w = m_rcLargestLabel.right;
  if (w <= 41) w = 41;
  // With the lock, SetColumn stores the value without redrawing. UnlockUpdate then reaches zero
  // and calls UpdateScrollRange, which sets the column again and redraws once.
  if (lock == 1) {
    LockUpdate();
    LockNotification();
  }
  SetColumn(w);
  MoveEditors();
  if (lock == 1) {
    UnlockNotification();
    UnlockUpdate();
  }
  watch.Stop();
  m_otiInfo->AppendLine("COptionTree::UpdateColumnWidth: " + watch.FormatElapsed());
  return true;
}

void COptionTree::ClearVisibleChain() {
  for (COptionTreeItem* i = m_pVisibleHead; i;) {
    COptionTreeItem* next = i->GetNextVisible();
    // The link is cleared in each row too, so a row that is hidden afterwards does not point to a
    // former neighbour.
    i->SetNextVisible(nullptr);
    i = next;
  }
  m_pVisibleHead = m_pVisibleTail = nullptr;
}

void COptionTree::AppendVisible(COptionTreeItem* item) {
  item->SetNextVisible(nullptr);
  if (!m_pVisibleHead) m_pVisibleHead = item;
  else m_pVisibleTail->SetNextVisible(item);
  m_pVisibleTail = item;
}

bool COptionTree::IsInVisibleChain(COptionTreeItem* item) const {
  for (COptionTreeItem* i = m_pVisibleHead; i; i = i->GetNextVisible())
    if (i == item) return true;
  return false;
}

void COptionTree::ClearLabelTextRects() {
  EnumItems(&m_otiRoot, [](COptionTree*, COptionTreeItem* i) {
    i->SetLabelTextRect(CRect());
    return true;
  });
}

// Only the direct parent is tested for being open. That suffices because DrawAll empties the label
// rectangles before drawing, and an empty rectangle, with right edge 0, never wins.
CRect COptionTree::GetLargestVisibleLabel(bool recompute) {
  if (recompute) {
    CRect widest;
    EnumItems(&m_otiRoot, [&](COptionTree*, COptionTreeItem* i) {
      if (!i->IsRootLevel() && i->GetParent() && i->GetParent()->IsExpanded() &&
          i->GetLabelTextRect().right > widest.right)
        widest = i->GetLabelTextRect();
      return true;
    });
    m_rcLargestLabel = widest;
  }
  return m_rcLargestLabel;
}

void COptionTree::TrackLabelRight(const int& right) {
  if (right > m_rcLargestLabel.right) m_rcLargestLabel.right = right;
}

// ---- locks and notification

void COptionTree::UnlockUpdate() {
  // Locks nest, so only the outermost unlock refreshes. One unlock too many is logged and the
  // count put back to 0; a negative count would let the next lock go without effect.
  if (--m_nLockUpdate < 0) {
    hx::OutputDebugString("\nWARNING: COptionTree::UnlockUpdate asymmetric call of LockUpdate/UnLockUpdate");
    m_nLockUpdate = 0;
  }
  if (m_nLockUpdate == 0) m_otlList->UpdateScrollRange();
}

void COptionTree::UnlockNotification() {
  if (--m_nLockNotify < 0) {
    hx::OutputDebugString(
        "\nWARNING: COptionTree::UnlocNotification asymmetric call of LockNotification/UnlocNotification");
    m_nLockNotify = 0;
  }
}

void COptionTree::Invalidate(bool) {
  if (m_nLockUpdate <= 0) m_otlList->viewport()->update();
}

void COptionTree::UpdateWindow() {
  if (m_nLockUpdate > 0) return;
  // The geometry is made current now; the pixels follow with the next paint.
  m_otlList->RunGeometry();
  m_otlList->viewport()->update();
}

intptr_t COptionTree::Notify(int code, COptionTreeItem* item) {
  // A 0 for a suppressed notification reads as no objection: callers take a non-zero answer to the
  // expanding, activating and column-click codes as a refusal.
  if (m_nLockNotify > 0 || !(m_dwTreeOptions & OTO_NOTIFY) || !m_pNotifyWnd) return 0;
  if (code < OTN_ITEMCOMMAND || code > OTN_INSERTITEM || code == -1104) return 0;
  NMOPTIONTREE nm;
  nm.hwndFrom = this;
  nm.idFrom = m_uID;
  nm.code = code;
  nm.pItem = item;
  // The record lives on the stack and the call is direct, so the sink has to copy what it wants to
  // keep.
  return m_pNotifyWnd->OnNotify(nm);
}

bool COptionTree::ReportClick(COptionTreeItem* item, int button) {
  // Button 0 means that no flag button was hit, so callers can pass HitFlagButton's result without
  // testing it.
  if (button == 0 || !m_pNotifyWnd || !item) return true;
  if (m_bSendClick == 1) {
    m_pNotifyWnd->OnClickReport(m_uClickMessage, button, item);
  } else {
    // Posted: the running number travels and is resolved on arrival.
    const uint32_t id = item->GetCtrlID(), message = m_uClickMessage;
    QPointer<COptionTree> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, id, message, button] {
          // If the row has been deleted in the meantime the lookup gives null, so the sink must
          // accept a report without an item.
          if (self && self->m_pNotifyWnd) self->m_pNotifyWnd->OnClickReport(message, button, self->FindItemByID(id));
        },
        Qt::QueuedConnection);
  }
  return true;
}

// ---------------------------------------------------------------- the list

COptionTreeList::COptionTreeList(COptionTree* tree, QWidget* parent) : QAbstractScrollArea(parent), m_pOptionTree(tree) {
  setFrameShape(QFrame::NoFrame);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  // DrawAll fills the whole client area, so Qt need not erase it first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  // Moves without a pressed button are needed for the cursor shapes and the flag buttons.
  viewport()->setMouseTracking(true);
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &COptionTreeList::OnScrollAction);
}

// Fits the scroll bar, the scroll offset and the column to the present rows and size. With 500
// pixels of rows in a view of 200 the bar's range is 0 to 300, the page step 201, and the offset
// is held within 0 to 299.
void COptionTreeList::UpdateScrollRange() {
  if (!m_pOptionTree || m_pOptionTree->IsUpdateLocked()) return;
  int total = 0;
  for (COptionTreeItem* c = m_pOptionTree->GetRootItem()->GetChild(); c; c = c->GetSibling())
    total += c->GetTotalHeight();
  const int client = ClientHeight();
  QScrollBar* bar = verticalScrollBar();
  // Setting the bar must not send value changes back into the scroll area while the offset is
  // still being worked out.
  const QSignalBlocker block(bar);
  bar->setRange(0, std::max(0, total - client));
  bar->setPageStep(client + 1);
  m_nTotal = total;
  if (total < client + 1) m_pOptionTree->SetScrollY(0);
  m_pOptionTree->SetScrollY(std::clamp(m_pOptionTree->GetScrollY(), 0, std::max(0, total - client - 1)));
  bar->setValue(m_pOptionTree->GetScrollY());
  // Setting the column to itself applies the limits for the current width again and also triggers
  // the redraw.
  m_pOptionTree->SetColumn(m_pOptionTree->GetColumn());
}

void COptionTreeList::ScrollTo(int position) {
  // Taking the keyboard focus can end an edit that is open in one of the rows.
  setFocus(Qt::OtherFocusReason);
  QScrollBar* bar = verticalScrollBar();
  // Clamped to the range; never above the top even when the rows are shorter than the view.
  position = std::max(0, std::min(position, m_nTotal - ClientHeight() - 1));
  m_pOptionTree->SetScrollY(position);
  const QSignalBlocker block(bar);
  bar->setValue(position);
  Repaint();
}

// Qt sends this signal before the bar takes over its new value, so the offset is worked out here
// and the slider is placed to match. With 500 pixels of rows in a view of 200, a step down from
// 290 gives 311 and is held at 299.
void COptionTreeList::OnScrollAction(int action) {
  setFocus(Qt::OtherFocusReason);
  QScrollBar* bar = verticalScrollBar();
  int y = m_pOptionTree->GetScrollY();
  const int page = ClientHeight() + 1;
  switch (action) {
    case QAbstractSlider::SliderSingleStepSub: y -= 21; break;
    case QAbstractSlider::SliderSingleStepAdd: y += 21; break;
    case QAbstractSlider::SliderPageStepSub: y -= page; break;
    case QAbstractSlider::SliderPageStepAdd: y += page; break;
    case QAbstractSlider::SliderMove: y = bar->sliderPosition(); break;
    default: break;
  }
  y = std::clamp(y, 0, std::max(0, m_nTotal - page));
  m_pOptionTree->SetScrollY(y);
  bar->setSliderPosition(y);
  Repaint();
}

void COptionTreeList::scrollContentsBy(int, int) { viewport()->update(); }

void COptionTreeList::Repaint() {
  RunGeometry();
  viewport()->update();
}

// Serves painting and measuring alike, so its order matters: the chain, the label rectangles and
// the widest label are reset first, then the rows are drawn from top to bottom and supply them
// again.
void COptionTreeList::DrawAll(CDC& dc) {
  COptionTree* t = m_pOptionTree;
  t->ClearVisibleChain();
  t->ClearLabelTextRects();
  const CRect client(0, 0, ClientWidth(), ClientHeight());
  const bool enabled = t->IsTreeEnabled();
  dc.FillSolidRect(client, HostSysColor(COLOR_BTNFACE));
  CRect inner = client;
  inner.DeflateRect(2, 2);
  dc.FillSolidRect(inner, HostSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  dc.FillSolidRect(CRect(0, 0, 16, client.bottom),
                   HostSysColor(t->IsShadeMargin() || !enabled ? COLOR_BTNFACE : COLOR_WINDOW));
  dc.SaveDC();
  dc.IntersectClipRect(client);
  t->ResetLargestLabel();
  int y = 0;
  // Each row returns the height it used, open children included, which gives the next top-level
  // row its position. The positions count from the top of the contents, not of the view.
  for (COptionTreeItem* c = t->GetRootItem()->GetChild(); c; c = c->GetSibling()) y += c->DrawItem(&dc, client, 0, y);
  dc.RestoreDC(-1);
  COptionTreeItem::DrawVLine(&dc, 16, 0, client.Height());
  DrawEdge(dc, client, BDR_SUNKENOUTER, BF_RECT);
  // The band is 4 pixels wide, 98 to 102 for a divider at 100. It is laid over a fresh picture
  // each time, so the old band needs no erasing.
  if (m_bDividerDrag) InvertHalftone(dc, CRect(m_nDividerX - 2, 0, m_nDividerX + 2, client.bottom), CPoint(m_nDividerX - 2, 0));
}

void COptionTreeList::RunGeometry() {
  if (!m_pOptionTree || m_pOptionTree->IsUpdateLocked()) return;
  CRecordingDC dc;
  // The widest label is put back afterwards, so that paintEvent, which compares the widths before
  // and after its own drawing, still notices a change.
  const CRect saved = m_pOptionTree->GetLargestVisibleLabel(false);
  DrawAll(dc);
  m_pOptionTree->SetLargestLabel(saved);
}

void COptionTreeList::paintEvent(QPaintEvent*) {
  if (!m_pOptionTree || m_pOptionTree->IsUpdateLocked()) return;
  CStopWatch watch(true);
  const CRect saved = m_pOptionTree->GetLargestVisibleLabel(false);
  {
    QPainter painter(viewport());
    CQtDC dc(&painter);
    DrawAll(dc);
  }
  watch.Stop();
  m_pOptionTree->GetInfoPane()->AppendLine("TreeList::OnPaint: " + watch.FormatElapsed());
  const CRect now = m_pOptionTree->GetLargestVisibleLabel(false);
  if (now != saved || saved.right != m_pOptionTree->GetColumn()) {
    QPointer<COptionTree> tree(m_pOptionTree);
    // Changing the column moves editors and asks for another paint, which does not belong inside a
    // paint event, so it waits for the event loop. With a fixed column the call returns at once.
    QTimer::singleShot(0, this, [tree] {
      if (tree) tree->UpdateColumnWidth(-1, 0);
    });
  }
}

void COptionTreeList::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  if (!m_pOptionTree) return;
  // The editors move under the locks; the last unlock then fits the scroll range and the column to
  // the new size.
  m_pOptionTree->LockUpdate();
  m_pOptionTree->LockNotification();
  m_pOptionTree->MoveEditors();
  m_pOptionTree->UnlockNotification();
  m_pOptionTree->UnlockUpdate();
}

void COptionTreeList::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  Repaint();
}

bool COptionTreeList::InputBlocked() const {
  return !m_pOptionTree || m_pOptionTree->IsInputLocked() || !m_pOptionTree->IsTreeEnabled();
}

void COptionTreeList::ToggleExpand(COptionTreeItem* row) {
  COptionTree* t = m_pOptionTree;
  // A non-zero answer from the sink refuses the change.
  if (t->Notify(OTN_ITEMEXPANDING, row)) return;
  t->LockUpdate();
  t->LockNotification();
  row->Expand(!row->IsExpanded());
  t->UnlockNotification();
  t->UnlockUpdate();
  // This rebuilds the chain that DropHiddenFocus tests, so the two must stay in this order.
  Repaint();
  DropHiddenFocus();
}

void COptionTreeList::DropHiddenFocus() {
  COptionTree* t = m_pOptionTree;
  COptionTreeItem* f = t->GetFocusedItem();
  // Closing a branch can hide the focused row. The focus is then dropped, not moved to the parent,
  // and the sink is told with a null item.
  if (!f || t->IsInVisibleChain(f)) return;
  f->Select(false);
  t->SetFocusedItem(nullptr);
  t->Notify(OTN_SELCHANGED, nullptr);
  Repaint();
}

void COptionTreeList::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (InputBlocked() || event->button() != Qt::LeftButton) return;
  // A press an editor left alone ends here too.
  if (viewport()->childAt(event->position().toPoint())) return;
  COptionTree* t = m_pOptionTree;
  m_bItemDrag = false;
  m_pDragItem = nullptr;
  setFocus(Qt::MouseFocusReason);
  const CPoint pt(event->position().toPoint().x(), event->position().toPoint().y());
  const int hit = t->HitTest(pt);
  COptionTreeItem* row = t->FindItemAtPoint(pt);
  if (hit == OTH_EXPANDBOX) {
    if (row && row->GetChild()) ToggleExpand(row);
    return;
  }
  if (hit == OTH_DIVIDER) {
    // The divider does not start to move if the sink refuses or the column width is automatic.
    if (!t->Notify(OTN_COLUMNCLICK, nullptr) && !t->IsAutoColumnWidth()) {
      m_bDividerDrag = true;
      m_nDividerX = t->GetColumn();
      Repaint();
    }
    return;
  }
  if (hit == OTH_LABEL && row) {
    m_pDragItem = row;
    // Dragging needs a parent that lets its children move, and a press on a flag button counts as
    // a click instead. A null m_pDragItem makes the release report a click.
    if (row->GetParent() && row->GetParent()->AreChildrenMovable() && !row->HitFlagButton(pt)) m_bItemDrag = true;
    else m_pDragItem = nullptr;
  }
  if (row) {
    COptionTreeItem* previous = t->GetFocusedItem();
    t->SelectItems(nullptr, false);
    row->Select(true);
    // Sent before SetFocusedItem, so during this call GetFocusedItem still gives the previous row.
    if (row != previous) t->Notify(OTN_SELCHANGED, row);
    // The focus first: scrolling the row into view afterwards would take the focus from
    // the editor just opened.
    t->SetFocusedItem(row);
    // The tests run from left to right: the sink is asked about a read-only row as well, but such
    // a row is not opened.
    if (hit == OTH_VALUE && !row->IsRootLevel() && !t->Notify(OTN_ITEMACTIVATING, row) && !row->IsReadOnly())
      row->Activate();
  } else {
    t->SelectItems(nullptr, false);
    t->SetFocusedItem(nullptr);
    t->Notify(OTN_SELCHANGED, nullptr);
  }
  Repaint();
}

void COptionTreeList::mouseReleaseEvent(QMouseEvent* event) {
  event->accept();
  if (!m_pOptionTree || event->button() != Qt::LeftButton) return;
  COptionTree* t = m_pOptionTree;
  const CPoint pt(event->position().toPoint().x(), event->position().toPoint().y());
  // Handled before the input check, so a drag in progress ends even if input was locked meanwhile.
  if (m_bDividerDrag) {
    m_bDividerDrag = false;
    // The column ends between 41 and 25 pixels short of the right edge: in a width of 300, 20
    // becomes 41 and 290 becomes 275.
    int x = pt.x < 41 ? 41 : pt.x;
    x = std::min(x, ClientWidth() - 25);
    t->SetColumn(x);
    t->MoveEditors();
    Repaint();
    return;
  }
  if (InputBlocked()) return;
  const int hit = t->HitTest(pt);
  COptionTreeItem* row = t->FindItemAtPoint(pt);
  if (hit == OTH_LABEL) {
    if (m_pDragItem) {
      // The dragged row lands in front of the row under the pointer, and only among its own
      // siblings.
      if (row && row != m_pDragItem && row->GetParent() == m_pDragItem->GetParent()) t->MoveItem(m_pDragItem, row);
      if (row) {
        m_bItemDrag = false;
        m_pDragItem = nullptr;
      }
    } else if (row) {
      t->ReportClick(row, row->HitFlagButton(pt));
    }
  } else if (hit == OTH_VALUE && row && row->IsRootLevel()) {
    t->ReportClick(row, row->HitFlagButton(pt));
  }
  unsetCursor();
}

void COptionTreeList::FitColumn() {
  COptionTree* t = m_pOptionTree;
  const CRect widest = t->GetLargestVisibleLabel(true);
  t->SetColumn(std::min(widest.right + t->GetPadding(), ClientWidth() - 25));
  t->MoveEditors();
  Repaint();
}

// Qt delivers the second press of a double click here and not to mousePressEvent. Toggling on the
// expand box therefore lets two quick clicks open and close the row again.
void COptionTreeList::mouseDoubleClickEvent(QMouseEvent* event) {
  event->accept();
  if (InputBlocked() || event->button() != Qt::LeftButton) return;
  COptionTree* t = m_pOptionTree;
  const CPoint pt(event->position().toPoint().x(), event->position().toPoint().y());
  const int hit = t->HitTest(pt);
  COptionTreeItem* row = t->FindItemAtPoint(pt);
  if (row && row->GetChild()) {
    if (hit == OTH_DIVIDER) {
      FitColumn();
      return;
    }
    // The first click has already dealt with the value, so the branch is left as it is.
    if (hit == OTH_VALUE && !row->IsRootLevel()) return;
    if (hit != OTH_EXPANDBOX && hit != OTH_VALUE) {
      COptionTreeItem* previous = t->GetFocusedItem();
      t->SelectItems(nullptr, false);
      t->SetFocusedItem(row);
      row->Select(true);
      if (row != previous) t->Notify(OTN_SELCHANGED, row);
    }
    ToggleExpand(row);
  } else if (hit == OTH_DIVIDER) {
    FitColumn();
  }
}

void COptionTreeList::mouseMoveEvent(QMouseEvent* event) {
  if (!m_pOptionTree) return;
  COptionTree* t = m_pOptionTree;
  const CPoint pt(event->position().toPoint().x(), event->position().toPoint().y());
  if (m_bItemDrag) {
    viewport()->setCursor(Qt::DragMoveCursor);
    return;
  }
  if (m_bDividerDrag) {
    viewport()->setCursor(Qt::SplitHCursor);
    m_nDividerX = pt.x;
    // Only the band follows the pointer; the column itself changes on release.
    Repaint();
    return;
  }
  const int hit = t->HitTest(pt);
  COptionTreeItem* row = t->FindItemAtPoint(pt);
  if (row) row->TrackFlagButtons(pt);
  if (hit == OTH_DIVIDER) {
    if (!t->IsAutoColumnWidth()) viewport()->setCursor(Qt::SplitHCursor);
  } else if (hit == OTH_EXPANDBOX || ((hit == OTH_LABEL || hit == OTH_VALUE) && row && row->HitFlagButton(pt))) {
    viewport()->setCursor(Qt::PointingHandCursor);
  } else {
    viewport()->unsetCursor();
  }
}

void COptionTreeList::wheelEvent(QWheelEvent* event) {
  event->accept();
  if (m_nTotal < ClientHeight()) return;
  setFocus(Qt::MouseFocusReason);
  // One wheel event moves one step of 21 pixels, whatever its angle.
  OnScrollAction(event->angleDelta().y() < 0 ? QAbstractSlider::SliderSingleStepAdd
                                             : QAbstractSlider::SliderSingleStepSub);
}

bool COptionTreeList::viewportEvent(QEvent* event) {
  // The viewport never holds the focus: a key reaching it is one an editor left alone
  // (Up and Down in a line edit, a Return that ended the edit). It ends here; passed on,
  // the list would move the row focus or open the row again, a dialog would close.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
    event->accept();
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

bool COptionTreeList::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // QWidget::event would use Tab to move to the next widget before keyPressEvent sees it. Caught
    // here, it moves from row to row.
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

void COptionTreeList::keyPressEvent(QKeyEvent* event) {
  event->accept();
  if (InputBlocked()) return;
  // A key an editor left alone ends here: the row under the editor must not move.
  if (QWidget* focus = QApplication::focusWidget(); focus && focus != viewport() && viewport()->isAncestorOf(focus))
    return;
  COptionTree* t = m_pOptionTree;
  COptionTreeItem* f = t->GetFocusedItem();
  auto activatable = [](COptionTreeItem* i) { return i && !i->IsRootLevel() && !i->IsReadOnly(); };
  switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      if (f && !f->IsRootLevel()) {
        if (event->key() == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier)) t->SelectPrevious();
        else t->SelectNext();
        // Tab opens the row it reaches, so a user can edit one value after another; read-only and
        // root-level rows are only selected.
        if (activatable(t->GetFocusedItem())) t->GetFocusedItem()->Activate();
        Repaint();
      }
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (activatable(f)) f->Activate();
      break;
    case Qt::Key_Home:
      if (t->SelectFirst()) Repaint();
      break;
    case Qt::Key_End:
      if (t->SelectLast()) Repaint();
      break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
      if (!f) break;
      const bool left = event->key() == Qt::Key_Left;
      // Left closes an open row and Right opens a closed one. In other cases, such as a row
      // without children or a refusal by the sink, the key moves the selection to the previous or
      // next row.
      if (!t->Notify(OTN_ITEMEXPANDING, f) && f->GetChild() && f->IsExpanded() == left) {
        t->LockUpdate();
        t->LockNotification();
        f->Expand(!left);
        t->UnlockNotification();
        t->UnlockUpdate();
        Repaint();
        DropHiddenFocus();
      } else if ((left ? t->SelectPrevious() : t->SelectNext())) {
        Repaint();
      }
      break;
    }
    case Qt::Key_Up:
      if (t->SelectPrevious()) Repaint();
      break;
    case Qt::Key_Down:
      if (t->SelectNext()) Repaint();
      break;
    // Takes back the acceptance from the top of the method, so that a parent can use the key.
    default: event->ignore(); break;
  }
}
