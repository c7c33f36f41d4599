/*
 * Paints one row and, by recursion, its expanded descendants, while keeping the rectangles that
 * later hit tests read. DrawItem works in unscrolled coordinates, subtracts the tree's scroll
 * offset to paint, and shows or hides editors according to whether their rows were reached. State
 * changes such as Select, Activate and CommitChanges set a flag and then call a virtual slot,
 * whose default passes the event to the notifier if one is set. The item owns its editor, and an
 * event filter on that widget reports focus changes back to the item. Hit testing needs a paint
 * first, because it reads the area DrawFlagButtons stored.
 */
#include "proptree/OptionTreeItem.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QString>

#include <functional>

#include "gdi/SysColor.h"
#include "proptree/OptionTree.h"
#include "ui/DrawShim.h"

using hx::ui::HostSysColor;

COptionTreeItem::COptionTreeItem()
    : m_crBackground(HostSysColor(COLOR_WINDOW)),
      m_crText(HostSysColor(COLOR_BTNTEXT)),
      m_crReadOnly(HostSysColor(COLOR_BTNFACE)),
      m_crLabelText(HostSysColor(COLOR_BTNTEXT)),
      m_crLabelBackground(HostSysColor(COLOR_WINDOW)) {}

// The notifier hears of the end before it is deleted, and it is deleted only when it was handed
// over as owned. The DestroyEditor call runs this class's version, since the derived parts are
// already gone by then.
COptionTreeItem::~COptionTreeItem() {
  if (m_pNotifyMediator) {
    m_pNotifyMediator->OnItemDestroyed(this);
    if (m_bOwnsMediator == 1) delete m_pNotifyMediator;
  }
  m_pNotifyMediator = nullptr;
  m_dwFlagButtons = 0;
  DestroyEditor();
}

// False without a tree. DrawItem treats rows directly under the tree's root item as categories:
// bold label, no value painted.
bool COptionTreeItem::IsRootLevel() const { return m_pTree && m_pParent == m_pTree->GetRootItem(); }

void COptionTreeItem::DrawValue(CDC*, const CRect&) {}

void COptionTreeItem::OnActivate() {
  if (m_pNotifyMediator) m_pNotifyMediator->OnActivate(this);
}
void COptionTreeItem::OnRefresh() {
  if (m_pNotifyMediator) m_pNotifyMediator->OnRefresh(this);
}
void COptionTreeItem::OnCommit() {
  if (m_pNotifyMediator) m_pNotifyMediator->OnCommit(this);
}
// Leaving a row also commits it. The notifier is called directly here, so an overridden OnCommit
// slot is not run and the tree sends no OTN_ITEMCHANGED, unlike in CommitChanges.
void COptionTreeItem::OnDeselect() {
  if (m_pNotifyMediator) {
    m_pNotifyMediator->OnDeselect(this);
    m_pNotifyMediator->OnCommit(this);
  }
}
void COptionTreeItem::OnSelect() {
  if (m_pNotifyMediator) m_pNotifyMediator->OnSelect(this);
}
void COptionTreeItem::OnExpand(bool expanded) {
  if (m_pNotifyMediator) m_pNotifyMediator->OnExpand(this, expanded);
}

namespace {

// Hands the editor's focus changes to its item, and keeps Return and Escape from a
// surrounding window's shortcuts: they are the editor's.
class CEditorFocusFilter : public QObject {
 public:
  // The editor is the filter's parent, so deleting the editor deletes the filter too.
  CEditorFocusFilter(COptionTreeItem* item, QWidget* editor) : QObject(editor), m_pItem(item) {}
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::FocusIn:
        m_pItem->OnEditorFocusIn();
        break;
      case QEvent::FocusOut: {
        // Qt has already switched the focus widget when FocusOut arrives, so this is the widget
        // gaining focus, or null when none in the application does.
        QWidget* next = QApplication::focusWidget();
        m_pItem->OnEditorFocusOut(next, static_cast<QFocusEvent*>(event)->reason(), m_pItem->IsInsideTree(next));
        break;
      }
      case QEvent::ShortcutOverride: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Accepting the override makes Qt deliver the key to the editor as an ordinary key press
        // instead of triggering a shortcut.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) event->accept();
        break;
      }
      default:
        break;
    }
    // Nothing is swallowed: the editor still handles each event itself after the item has been
    // told.
    return false;
  }

 private:
  COptionTreeItem* m_pItem;
};

}  // namespace

bool COptionTreeItem::IsInsideTree(const QWidget* widget) const {
  if (!widget || !m_pTree) return false;
  // A popup opened from an editor is a window of its own, so it counts as outside even when its
  // parent chain leads to the tree.
  return m_pTree->isAncestorOf(widget) && widget->window() == m_pTree->window();
}

// The pointer is cleared and the filter and connections removed before the delete, so the focus
// loss or signals it causes cannot re-enter the item. If Qt has already deleted the widget, the
// QPointer is null and the stale filter pointer is not touched.
void COptionTreeItem::DestroyEditor() {
  if (QWidget* editor = m_pEditor) {
    m_pEditor = nullptr;
    if (m_pEditorFilter) editor->removeEventFilter(m_pEditorFilter);
    m_pEditorFilter = nullptr;
    editor->removeEventFilter(editor);
    QObject::disconnect(editor, nullptr, nullptr, nullptr);
    delete editor;
  }
}

// Takes ownership. The previous editor is deleted first, so the argument must be a different
// widget from the current one.
void COptionTreeItem::SetEditor(QWidget* editor) {
  DestroyEditor();
  m_pEditor = editor;
  if (editor) {
    m_pEditorFilter = new CEditorFocusFilter(this, editor);
    editor->installEventFilter(m_pEditorFilter);
    editor->hide();
  }
}

void COptionTreeItem::HideEditor() {
  if (!m_pEditor) return;
  if (m_pTree && (m_pEditor->hasFocus() || m_pEditor->isAncestorOf(QApplication::focusWidget()))) {
    // setFocus delivers the focus-out synchronously, so the flag needs to be up only around this
    // call for OnEditorFocusOut handlers to recognise the tree's own move.
    m_bHidingEditor = true;
    m_pTree->GetListWindow()->setFocus(Qt::OtherFocusReason);
    m_bHidingEditor = false;
  }
  // Checked again because a focus handler may have destroyed the editor meanwhile.
  if (m_pEditor) m_pEditor->hide();
}

int COptionTreeItem::CountChange(int step) {
  // The count starts at -1, so the first positive step gives 0 and the second 1. Zero or a
  // negative step resets it to 0.
  m_nChangeCount = step > 0 ? m_nChangeCount + 1 : 0;
  return m_nChangeCount;
}

void COptionTreeItem::SetOption(uint32_t mask, int set) {
  // Exactly 1 sets the bits; any other value, including other nonzero ones, clears them.
  if (set == 1) m_dwOptions |= mask;
  else m_dwOptions &= ~mask;
}

int COptionTreeItem::GetHeight() const {
  // The text button sits below the small ones when both are present: its rectangle runs from 19 to
  // 33 below the row's top, which a 21-pixel row could not hold.
  if ((m_dwFlagButtons & OT_FLAG_TEXT) && (m_dwFlagButtons & (OT_FLAG_PLUS | OT_FLAG_MINUS | OT_FLAG_D)) &&
      m_nHeight < 36)
    return 36;
  return m_nHeight;
}

void COptionTreeItem::Select(bool select) {
  m_bSelected = select;
  if (select) OnSelect();
  else OnDeselect();
}

// Without a tree the request is dropped and the state stays as it was.
void COptionTreeItem::Expand(bool expand) {
  if (!m_pTree) return;
  m_bExpanded = expand;
  m_pTree->NotifyExpand(this, expand);
}

void COptionTreeItem::Activate() {
  // Set before the slot runs, so an override already sees the item as activated.
  m_bActivated = true;
  OnActivate();
}

// The activated flag falls even when nothing is to be announced. Otherwise the order matters: the
// commit slot and the tree's notification still see the change count, which is reset just before
// the refresh.
void COptionTreeItem::CommitChanges(bool notify) {
  m_bActivated = false;
  if (!m_pTree || !notify) return;
  OnCommit();
  m_pTree->Notify(OTN_ITEMCHANGED, this);
  m_nChangeCount = 0;
  m_pTree->RefreshItems(this);
}

// Flags are added to those already set, but the caption is replaced each time. A 21-pixel row
// given OT_FLAG_PLUS and OT_FLAG_TEXT is stored as 36 high, and the tree is refreshed because the
// rows below move.
void COptionTreeItem::SetFlagButtons(uint32_t flags, const std::string& text) {
  m_dwFlagButtons |= flags;
  m_strFlagButtonText = text;
  if (const int h = GetHeight(); h != m_nHeight) {
    m_nHeight = h;
    if (m_pTree) m_pTree->RefreshItems(this);
  }
}

void COptionTreeItem::ClearFlagButtons(uint32_t flags) {
  m_dwFlagButtons &= ~flags;
  if (const int h = GetHeight(); h != m_nHeight) {
    m_nHeight = h;
    if (m_pTree) m_pTree->RefreshItems(this);
  }
}

// Small buttons are 14 wide, packed from the right at a pitch of 16, and absent ones leave no gap.
// With r.right at 200, PLUS spans 184 to 198, MINUS beside it 168 to 182, and D beside both 152 to
// 166; D alone takes 184 to 198. The text button spans 151 to 198.
CRect COptionTreeItem::GetFlagButtonRect(const CRect& r, int button) const {
  const uint32_t f = m_dwFlagButtons;
  CRect b(r.right - 16, r.top + 3, r.right - 2, r.top + 17);
  switch (button) {
    case OT_FLAG_PLUS: return b;
    case OT_FLAG_MINUS:
      if (f & OT_FLAG_PLUS) b.OffsetRect(-16, 0);
      return b;
    case OT_FLAG_D:
      if (f & OT_FLAG_PLUS) b.OffsetRect(-16, 0);
      if (f & OT_FLAG_MINUS) b.OffsetRect(-16, 0);
      return b;
    case OT_FLAG_TEXT: {
      const int t = r.top + ((f & (OT_FLAG_PLUS | OT_FLAG_MINUS | OT_FLAG_D)) ? 19 : 3);
      return CRect(r.right - 49, t, r.right - 2, t + 14);
    }
    default: return CRect();
  }
}

int COptionTreeItem::GetFlagButtonsWidth() const {
  if (!m_dwFlagButtons) return 0;
  // The text button is 47 wide, from right - 49 to right - 2, and small buttons sit above it, so
  // they add nothing.
  if (m_dwFlagButtons & OT_FLAG_TEXT) return 47;
  int w = 0;
  for (uint32_t b : {OT_FLAG_PLUS, OT_FLAG_MINUS, OT_FLAG_D})
    if (m_dwFlagButtons & b) w += 16;
  return w;
}

COLORREF COptionTreeItem::FlagButtonColor(int button, bool hot) {
  switch (button) {
    case OT_FLAG_PLUS: return hot ? RGB(0, 190, 0) : RGB(0, 160, 0);
    case OT_FLAG_MINUS: return hot ? RGB(190, 0, 0) : RGB(160, 0, 0);
    case OT_FLAG_D: return hot ? RGB(64, 64, 84) : RGB(34, 34, 54);
    default: return hot ? RGB(40, 40, 150) : RGB(10, 10, 120);
  }
}

void COptionTreeItem::DrawFlagButton(const std::string& text, CDC* dc, COLORREF fill, const CRect& rect) {
  dc->FillSolidRect(rect, fill);
  dc->FrameRect(rect, CBrush(fill));
  CRect r = rect;
  dc->DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void COptionTreeItem::DrawFlagButtons(CDC* dc, const CRect& area, int which, bool hot) {
  // Stored before the early return, since HitFlagButton and TrackFlagButtons rebuild the button
  // rectangles from it. For a category, DrawItem passes the value area rather than the label.
  m_rcLabel = area;
  if (!m_dwFlagButtons || !m_pTree) return;
  const COLORREF oldText = dc->SetTextColor(RGB(255, 255, 255));
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  const CFont oldFont = dc->SelectObject(m_pTree->GetNormalFont());
  for (int b : {1, 2, 4, 8}) {
    // Here 15 is the mask of the four flags and means paint those set, with hotness taken from the
    // tracked button; any other value paints that one button, with hotness from the caller.
    if (!(m_dwFlagButtons & uint32_t(b)) || (which != 15 && which != b)) continue;
    const std::string caption = b == 1 ? "+" : b == 2 ? "-" : b == 4 ? "D" : m_strFlagButtonText;
    const bool isHot = which == 15 ? m_nHotFlagButton == b : hot;
    DrawFlagButton(caption, dc, FlagButtonColor(b, isHot), GetFlagButtonRect(area, b));
  }
  dc->SelectObject(oldFont);
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldText);
}

int COptionTreeItem::HitFlagButton(const CPoint& pt) const {
  if (!m_pTree || !m_dwFlagButtons) return 0;
  const uint32_t f = m_dwFlagButtons;
  auto firstOn = [f](std::initializer_list<int> order) {
    for (int b : order)
      if (f & uint32_t(b)) return b;
    return 0;
  };
  // GetFlagButtonRect gives a position even for an absent button, so each test asks which present
  // button occupies that slot. With PLUS and D set, the second slot matches the MINUS rectangle,
  // and the search from 2 onward returns D.
  if (GetFlagButtonRect(m_rcLabel, 1).PtInRect(pt)) return firstOn({1, 2, 4, 8});
  if (GetFlagButtonRect(m_rcLabel, 2).PtInRect(pt)) return firstOn({2, 4, 8});
  if (GetFlagButtonRect(m_rcLabel, 4).PtInRect(pt)) return firstOn({4, 8});
  if (GetFlagButtonRect(m_rcLabel, 8).PtInRect(pt)) return (f & 8) ? 8 : 0;
  return 0;
}

bool COptionTreeItem::TrackFlagButtons(const CPoint& pt) {
  if (!m_pTree || !m_dwFlagButtons) return false;
  int hot = 0;
  for (int b : {1, 2, 4, 8})
    if ((m_dwFlagButtons & uint32_t(b)) && GetFlagButtonRect(m_rcLabel, b).PtInRect(pt)) {
      hot = b;
      break;
    }
  // Repaints only when the hot button changes, so moving the mouse within one button costs
  // nothing.
  if (hot != m_nHotFlagButton) {
    m_nHotFlagButton = hot;
    m_pTree->GetListWindow()->viewport()->update();
  }
  return hot != 0;
}

// Judged by the value rectangle of the last paint, so the answer is stale until the tree paints
// again after a scroll.
bool COptionTreeItem::IsVisible() const {
  const int bottom = m_pTree ? m_pTree->GetListWindow()->ClientHeight() : 0;
  return m_rcValue.bottom >= 0 && m_rcValue.top <= bottom;
}

// Siblings are summed below an expanded parent only: a 21-pixel row with two 21-pixel leaves gives
// 63 expanded and 21 collapsed.
int COptionTreeItem::GetTotalHeight() const {
  int h = m_nHeight;
  if (m_bExpanded)
    for (const COptionTreeItem* c = m_pChild; c; c = c->m_pSibling) h += c->GetTotalHeight();
  return h;
}

std::string COptionTreeItem::ShortenText(CDC* dc, const std::string& text, int width, int spare) {
  if (text.empty() || dc->GetTextExtent(text).cx + spare <= width) return text;
  // Cutting by code points rather than bytes keeps a multi-byte UTF-8 character from being split.
  const QList<uint> chars = QString::fromUtf8(text.data(), int(text.size())).toUcs4();
  const int dots = dc->GetTextExtent("...").cx;
  for (int n = int(chars.size()) - 1; n >= 1; --n) {
    const std::string prefix = QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), n)
                                   .toUtf8()
                                   .toStdString();
    // With width 50, dots 9 wide and spare 1, the longest prefix at most 40 wide wins, as the loop
    // goes from long to short.
    if (dc->GetTextExtent(prefix).cx + dots + spare <= width) return prefix + "...";
  }
  // At least one character stays, even when it and the dots exceed the width.
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), 1).toUtf8().toStdString() + "...";
}

void COptionTreeItem::DrawHLine(CDC* dc, int x, int y, int length) {
  dc->FillSolidRect(CRect(x, y, x + length, y + 1), HostSysColor(COLOR_BTNSHADOW));
}
void COptionTreeItem::DrawVLine(CDC* dc, int x, int y, int length) {
  dc->FillSolidRect(CRect(x, y, x + 1, y + length), HostSysColor(COLOR_BTNSHADOW));
}

bool COptionTreeItem::IsBlankText(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

void COptionTreeItem::DrawExpandBox(CDC* dc, int left, int top, bool expanded, bool filled) {
  const COLORREF shadow = HostSysColor(COLOR_BTNSHADOW);
  if (filled) dc->FillSolidRect(CRect(left + 1, top + 1, left + 10, top + 10), HostSysColor(COLOR_WINDOW));
  dc->FrameRect(CRect(left, top, left + 11, top + 11), CBrush(shadow));
  dc->FillSolidRect(CRect(left + 2, top + 5, left + 9, top + 6), RGB(0, 0, 0));
  // The upright bar turns the minus into a plus for a collapsed row.
  if (!expanded) dc->FillSolidRect(CRect(left + 5, top + 2, left + 6, top + 9), RGB(0, 0, 0));
}

int COptionTreeItem::DrawItem(CDC* dc, const CRect& client, int x, int y) {
  if (!m_pTree) return 0;
  const int h = m_nHeight, pad = m_pTree->GetPadding(), col = m_pTree->GetColumn(), sy = m_pTree->GetScrollY();
  const bool category = IsRootLevel();
  m_ptLocation = CPoint(x, y);
  // The location stays unscrolled while this rectangle is in window coordinates. Its bottom stops
  // one pixel short to leave room for the grid line: y 100, height 21 and scroll 40 give 60 to 80,
  // with the line drawn at 80.
  m_rcValue = CRect(col + pad, y - sy, client.right, y + h - 1 - sy);
  const CRect valueBack(col, y - sy, client.right - 2, y + h - 1 - sy);
  auto hideEditors = [this] {
    ShowEditor(false);
    // The whole subtree: a deeper always-shown editor would stay over other rows.
    std::function<void(COptionTreeItem*)> hide = [&](COptionTreeItem* item) {
      for (COptionTreeItem* c = item->m_pChild; c; c = c->m_pSibling) {
        c->ShowEditor(false);
        c->m_bEditorShown = 0;
        hide(c);
      }
    };
    hide(this);
    m_bEditorShown = 0;
  };
  // A row below the window ends the descent here: its children are not visited, so the returned
  // height is this row's alone.
  if (m_rcValue.top >= client.bottom) {
    hideEditors();
    return h;
  }
  // Rows scrolled off the top skip painting, but the code below still walks their children, which
  // may be in view.
  if (m_rcValue.bottom > 0) {
    m_pTree->AppendVisible(this);
    const int ty = y - sy;
    const CRect label = category ? CRect(x + 16, ty, client.right, ty + h) : CRect(x + 16, ty, col, ty + h);
    const bool enabled = m_pTree->IsTreeEnabled();
    if (category) {
      const COLORREF fill = !m_pTree->IsShadeCategories() && enabled ? HostSysColor(COLOR_WINDOW) : m_crReadOnly;
      dc->FillSolidRect(CRect(client.left + 16, ty, client.left + 16 + client.Width() + 1, ty + h), fill);
    } else {
      dc->FillSolidRect(valueBack, m_crBackground);
    }
    if (m_pChild) {
      // Kept unscrolled, as HitExpandBox expects, while the box itself is drawn with the scroll
      // offset taken off.
      m_rcExpand = CRect(3, pad + y, 13, pad + y + 10);
      DrawExpandBox(dc, 3, pad + y - sy, m_bExpanded, !category);
    } else {
      m_rcExpand = CRect();
    }
    // Saves the clip region, so narrowing it to the label cell does not affect the lines and value
    // painted later.
    dc->SaveDC();
    if (!category) {
      dc->IntersectClipRect(label);
      dc->FillSolidRect(label, m_crLabelBackground);
    }
    CRect text = label;
    text.left += pad;
    if (!m_strLabel.empty()) {
      const CFont oldFont = dc->SelectObject(category ? m_pTree->GetBoldFont() : m_pTree->GetNormalFont());
      COLORREF color = m_crLabelText;
      const int oldMode = dc->SetBkMode(TRANSPARENT);
      if (m_bSelected) {
        dc->FillSolidRect(CRect(16, label.top, label.right + 5, label.bottom), HostSysColor(COLOR_HIGHLIGHT));
        color = HostSysColor(COLOR_BTNHIGHLIGHT);
      }
      // Comes after the highlight colour so that a disabled tree shows grey text even on the
      // selected row.
      if (!enabled) color = HostSysColor(COLOR_GRAYTEXT);
      const COLORREF oldColor = dc->SetTextColor(color);
      uint32_t format = DT_SINGLELINE | DT_NOPREFIX;
      if (m_bLabelOnTop) text.top += pad;
      else format |= DT_VCENTER;
      const std::string shown =
          m_pTree->IsAutoColumnWidth() ? m_strLabel : ShortenText(dc, m_strLabel, text.Width(), 1);
      CRect drawn = text;
      dc->DrawText(shown, &drawn, format);
      CRect measured = text;
      dc->DrawText(shown, &measured, format | DT_CALCRECT);
      SetLabelTextRect(measured);
      // Reports how far this label and its buttons reach. The text is measured as shown, so a
      // shortened label counts with its cut width.
      if (!category) m_pTree->TrackLabelRight(measured.right + GetFlagButtonsWidth());
      dc->SetTextColor(oldColor);
      dc->SetBkMode(oldMode);
      dc->SelectObject(oldFont);
    }
    dc->RestoreDC(-1);
    DrawHLine(dc, 16, ty + h - 1, client.right - 16);
    if (category) DrawHLine(dc, 16, ty - 1, client.right - 16);
    DrawVLine(dc, 16, 0, client.Height());
    if (!category) DrawVLine(dc, col, ty, h);
    if (!category) {
      dc->SaveDC();
      dc->IntersectClipRect(m_rcValue);
      DrawValue(dc, m_rcValue);
      dc->RestoreDC(-1);
    }
    DrawFlagButtons(dc, category ? valueBack : label, 15, false);
    // Runs after the geometry is updated, so a kind can place its editor by the current value
    // rectangle.
    ShowEditor(true);
    m_bEditorShown = 1;
  } else if (m_bEditorShown == 1) {
    hideEditors();
  }
  int total = h;
  if (m_pChild && !m_bExpanded) {
    // Collapsed rows are not painted: their editors must not stay over the rows below.
    std::function<void(COptionTreeItem*)> hide = [&](COptionTreeItem* item) {
      for (COptionTreeItem* c = item->m_pChild; c; c = c->m_pSibling) {
        // The shown flag starts at 1, so an editor in a collapsed branch that was never painted is
        // hidden on the first pass as well.
        if (c->m_bEditorShown) {
          c->ShowEditor(false);
          c->m_bEditorShown = 0;
        }
        hide(c);
      }
    };
    hide(this);
  }
  if (m_pChild && m_bExpanded) {
    // A category's children keep its indent and deeper levels add 16: from a category at 0,
    // children are at 0 and grandchildren at 16.
    const int cx = category ? x : x + 16;
    // The running total places each child directly below the subtree painted before it.
    for (COptionTreeItem* c = m_pChild; c; c = c->m_pSibling) total += c->DrawItem(dc, client, cx, y + total);
  }
  return total;
}
