/*
 * COptionTree holds the shared state: the root item, the chain of visible rows, the focused item,
 * the divider column, the scroll offset and the lock counts. COptionTreeList is the scroll area
 * that takes mouse, wheel and key events and draws the rows, and it reaches that state through its
 * pointer to the tree. News for the host travels as an NMOPTIONTREE to the sink's OnNotify; an
 * editor's command enters at OnItemCommand, which turns the running number into an item and calls
 * Notify. The update and notification locks are counters, so each lock call needs its own unlock.
 */
#pragma once
// The property tree: a scrolling list of rows (label left of a movable divider, value
// right) over a hierarchy of items under an invisible root, with an optional title and
// description pane below, and notifications to a host sink.
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

#include "gdi/GdiObjects.h"
#include "proptree/OptionTreeItem.h"

// Independent bits, combined with |: the constructor's default of OTO_GREYMARGIN and
// OTO_GREYCATEGORIES gives 0x18, which leaves the info pane and notification off.
enum : uint32_t { OTO_INFOPANE = 0x01, OTO_NOTIFY = 0x02, OTO_GREYMARGIN = 0x08, OTO_GREYCATEGORIES = 0x10 };
// The numbering has gaps (-1103, -1104 and -1106 are absent), so code must use the names and not
// loop over a range.
enum : int32_t {
  OTN_INSERTITEM = -1101,
  OTN_DELETEITEM = -1102,
  OTN_ITEMCHANGED = -1105,
  OTN_SELCHANGED = -1107,
  OTN_ITEMEXPANDING = -1108,
  OTN_COLUMNCLICK = -1109,
  OTN_ITEMACTIVATING = -1110,
  OTN_ITEMCOMMAND = -1111,
};
// No code here is zero, not even OTH_NOWHERE, so a hit result has to be compared by name and
// cannot be tested as true or false.
enum : int32_t { OTH_LABEL = 2024, OTH_DIVIDER = 2025, OTH_EXPANDBOX = 2026, OTH_VALUE = 2027, OTH_NOWHERE = 2028 };
// 0x0400 is 1024, where Windows starts the message numbers free for private use, so the value is
// 2029.
constexpr uint32_t WM_OT_UPDATECOLUMNWIDTH = 0x0400 + 1005;

class COptionTree;

struct NMOPTIONTREE {
  COptionTree* hwndFrom = nullptr;
  uint32_t idFrom = 0;
  int32_t code = 0;
  // A plain pointer with no ownership; a host that keeps a copy of the struct must not use it
  // after the item is deleted.
  COptionTreeItem* pItem = nullptr;
};

// The host's end: notifications (sent, a direct call) and click reports.
class COptionTreeNotifySink : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  virtual intptr_t OnNotify(const NMOPTIONTREE& nm) = 0;
  virtual void OnClickReport(uint32_t message, int button, COptionTreeItem* item) = 0;
};

// A read-only pane below the list: the title (one bold line) or the description.
class COptionTreeInfo : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit COptionTreeInfo(QWidget* parent = nullptr);
  // The constructor takes only the parent widget, so the owner tree stays null until this is
  // called.
  void SetOwnerTree(COptionTree* tree) { m_pOwnerTree = tree; }
  void ShowItemText(COptionTreeItem* item, bool label);
  // Appends a line (a timing line) without setting the whole text again.
  void AppendLine(const std::string& line);
  std::string Text() const { return toPlainText().toUtf8().toStdString(); }

 private:
  COptionTree* m_pOwnerTree = nullptr;
};

class COptionTreeList : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit COptionTreeList(COptionTree* tree, QWidget* parent);
  void UpdateScrollRange();
  void ScrollTo(int position);
  void DropHiddenFocus();
  bool IsDividerDragging() const { return m_bDividerDrag; }
  int GetDividerX() const { return m_nDividerX; }
  // The geometry pass: what a paint records, without drawing.
  void RunGeometry();
  // Draws the whole list on a context (the paint's drawing pass).
  void DrawAll(CDC& dc);
  // Measured on the viewport, not on the scroll area itself, so the frame and any scroll bar shown
  // are left out of both height and width.
  int ClientHeight() const { return viewport()->height(); }
  int ClientWidth() const { return viewport()->width(); }

 protected:
  // In a QAbstractScrollArea the paint, mouse, wheel and resize handlers receive the viewport's
  // events: positions are in viewport coordinates, and a painter must be opened on viewport().
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Sees the viewport's events before the handlers above get them, whereas event() below serves
  // the scroll area widget itself.
  bool viewportEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  // Qt calls this when a scroll bar value changes; the base version just updates the whole
  // viewport.
  void scrollContentsBy(int dx, int dy) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  bool InputBlocked() const;
  void OnScrollAction(int action);
  void FitColumn();
  void ToggleExpand(COptionTreeItem* row);
  void Repaint();

  COptionTree* m_pOptionTree;
  bool m_bDividerDrag = false;
  // Starts at -1, which is no column inside the viewport, so it cannot be mistaken for a real
  // divider position.
  int m_nDividerX = -1;
  bool m_bItemDrag = false;
  // Not owned and not reset by itself, so it must not be left pointing at an item that has been
  // deleted.
  COptionTreeItem* m_pDragItem = nullptr;
  int m_nTotal = 0;  // the height of all expanded rows
};

class COptionTree : public QWidget {
  Q_OBJECT
 public:
  explicit COptionTree(QWidget* parent = nullptr, uint32_t options = OTO_GREYMARGIN | OTO_GREYCATEGORIES,
                       uint32_t id = 0);
  ~COptionTree() override;

  // ---- panes and options
  void ShowInfoWindow(bool show);
  // Answers from the option bit, not from the widgets' visibility: with options 0x18 the mask
  // gives 0 and so false. The pane reads as shown even while the whole tree is hidden.
  bool IsInfoWindowShown() const { return m_dwTreeOptions & OTO_INFOPANE; }
  void ClearInfoTitle() { m_otiTitle->clear(); }
  void ClearInfoText() { m_otiInfo->clear(); }
  void SetShadeMargin(bool b);
  bool IsShadeMargin() const { return m_dwTreeOptions & OTO_GREYMARGIN; }
  void SetShadeCategories(bool b);
  bool IsShadeCategories() const { return m_dwTreeOptions & OTO_GREYCATEGORIES; }
  void SetNotify(bool on, COptionTreeNotifySink* sink, uint32_t clickMessage, uint8_t send);
  bool IsNotifyOn() const { return m_dwTreeOptions & OTO_NOTIFY; }
  void SetAutoColumnWidth(bool b);
  bool IsAutoColumnWidth() const { return m_bAutoColumnWidth; }
  void SetInputLock(bool b);
  bool IsInputLocked() const { return m_bInputLocked; }
  // The tree's own enabled flag (a disabled parent from the input lock does not count).
  bool IsTreeEnabled() const { return parentWidget() ? isEnabledTo(parentWidget()) : isEnabled(); }

  const CFont& GetNormalFont() const { return m_fontNormal; }
  const CFont& GetBoldFont() const { return m_fontBold; }
  const QFont& GetNormalQFont() const { return m_qfontNormal; }
  COptionTreeList* GetListWindow() const { return m_otlList; }
  COptionTreeInfo* GetTitlePane() const { return m_otiTitle; }
  COptionTreeInfo* GetInfoPane() const { return m_otiInfo; }
  // The root is a member of the tree, not a heap object: the pointer is never null, must not be
  // deleted and ends with the tree.
  COptionTreeItem* GetRootItem() { return &m_otiRoot; }
  COptionTreeItem* GetFocusedItem() const { return m_pFocused; }
  COptionTreeItem* GetVisibleHead() const { return m_pVisibleHead; }
  int GetColumn() const { return m_nColumn; }
  int GetScrollY() const { return m_nScrollY; }
  int GetPadding() const { return m_nPadding; }
  void SetPadding(int p) { m_nPadding = p; }
  int GetItemCount() const { return m_nItemCount; }
  uint32_t GetCtrlID() const { return m_uID; }

  // ---- items
  COptionTreeItem* InsertItem(COptionTreeItem* item, COptionTreeItem* parent = nullptr);
  void DeleteItem(COptionTreeItem* item);
  void DeleteAllItems();
  void DeleteAllItemsLocked();
  void MoveItem(COptionTreeItem* item, COptionTreeItem* before);
  using EnumCallback = std::function<bool(COptionTree*, COptionTreeItem*)>;
  bool EnumItems(COptionTreeItem* start, const EnumCallback& callback);
  COptionTreeItem* FindItemByID(uint32_t id);
  COptionTreeItem* FindItemByText(const std::string& text, uint32_t flags, COptionTreeItem* after);
  COptionTreeItem* FindItemAtPoint(const CPoint& pt) const;
  int HitTest(const CPoint& pt) const;

  // ---- focus, selection, expansion
  void SetFocusedItem(COptionTreeItem* item);
  void EnsureVisible(COptionTreeItem* item);
  void SelectItems(COptionTreeItem* item, bool select);
  COptionTreeItem* SelectFirst();
  COptionTreeItem* SelectLast();
  COptionTreeItem* SelectPrevious();
  COptionTreeItem* SelectNext();
  void ExpandAllItems();
  void NotifyExpand(COptionTreeItem* item, bool expanded);

  // ---- layout and painting
  void SetColumn(int x);
  // Stores the offset alone, without a range check, a new layout or a repaint; those are left to
  // the caller.
  void SetScrollY(int y) { m_nScrollY = y; }
  void RefreshLayout();
  void RefreshItems(COptionTreeItem* item);
  void MoveEditors();
  void InvalidateItem(COptionTreeItem* item, uint32_t flags);
  bool UpdateColumnWidth(int width, uint8_t lock);
  void ClearVisibleChain();
  void AppendVisible(COptionTreeItem* item);
  bool IsInVisibleChain(COptionTreeItem* item) const;
  void ClearLabelTextRects();
  CRect GetLargestVisibleLabel(bool recompute);
  void TrackLabelRight(const int& right);
  // Puts back the same right edge of 41 that the member starts with, so the two numbers must
  // change together; the other three sides are kept.
  void ResetLargestLabel() { m_rcLargestLabel.right = 41; }
  void SetLargestLabel(const CRect& r) { m_rcLargestLabel = r; }

  // ---- locks and notification
  virtual void LockUpdate() { ++m_nLockUpdate; }
  // An override of these lock methods must still call the base version, because the counters are
  // private and IsUpdateLocked reads the count directly.
  virtual void UnlockUpdate();
  virtual void LockNotification() { ++m_nLockNotify; }
  virtual void UnlockNotification();
  virtual void Invalidate(bool erase);
  virtual void UpdateWindow();
  bool IsUpdateLocked() const { return m_nLockUpdate > 0; }
  intptr_t Notify(int code, COptionTreeItem* item);
  bool ReportClick(COptionTreeItem* item, int button);
  // A command from an editor of the list (a button's click): OTN_ITEMCOMMAND for the item
  // of that running number.
  void OnItemCommand(uint32_t id) { Notify(OTN_ITEMCOMMAND, FindItemByID(id)); }
  void PostUpdateColumnWidth(int width);

  // ---- for tests
  void LayoutChildren(int width, int height);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void CreateTreeFonts();
  void SelectRow(COptionTreeItem* row);

  // Has no initial value here, like m_uID, so the constructor must set both before any option
  // getter runs.
  uint32_t m_dwTreeOptions;
  uint32_t m_uID;
  COptionTreeInfo* m_otiTitle = nullptr;
  COptionTreeInfo* m_otiInfo = nullptr;
  // Members are destroyed before the QWidget base, which deletes the remaining child widgets, so a
  // child still alive at that point must not touch the root or its items.
  COptionTreeItem m_otiRoot;
  // This and the next four pointers refer to items without owning them. Nothing clears them
  // automatically, so deleting an item has to reset each one that refers to it.
  COptionTreeItem* m_pVisibleHead = nullptr;
  COptionTreeItem* m_pVisibleTail = nullptr;
  COptionTreeItem* m_pFocused = nullptr;
  COptionTreeItem* m_pFindStart = nullptr;
  COptionTreeItem* m_pFindResume = nullptr;
  uint32_t m_dwFindFlags = 1;
  int m_nColumn = 150;
  int m_nScrollY = 0;
  COptionTreeList* m_otlList = nullptr;
  bool m_bInputLocked = false;
  uint32_t m_uNextCtrlID = 0;
  // The host keeps ownership; QPointer turns null when the sink is destroyed, so it has to be
  // checked before every call.
  QPointer<COptionTreeNotifySink> m_pNotifyWnd;
  int m_nLockUpdate = 0;
  int m_nLockNotify = 0;
  int m_nItemCount = 0;
  uint32_t m_uClickMessage = 0;
  uint8_t m_bSendClick = 0;
  bool m_bAutoColumnWidth = false;
  int m_nPadding = 2;
  CRect m_rcLargestLabel{0, 0, 41, 0};
  // The same two faces are held twice, as CFont for drawing on a CDC and as QFont for Qt widgets;
  // a change to one kind must be made to the other or text measured with one will not fit the
  // other.
  CFont m_fontNormal;
  CFont m_fontBold;
  QFont m_qfontNormal;
  QFont m_qfontBold;
  bool m_bDestroying = false;
};
