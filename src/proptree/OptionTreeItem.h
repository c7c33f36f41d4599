#pragma once
// A row of the property tree: label, description, links in the hierarchy, colours and
// states, and the painting of everything of a row but its value (label column, highlight,
// expand box, grid lines, flag buttons). Item kinds paint the value and own the editor by
// overriding the slots below, in this order. The notifier reports an item's life to the
// owner of the property it shows.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <string>

#include "gdi/DC.h"

class COptionTree;
class COptionTreeItem;

// What an item tells the owner of its property. The designers' "apply" is OnCommit (slot
// 3); slot 8 is OnExpand (item, expanded), called from the item's OnExpand.
class CItemNotifyMediator {
 public:
  virtual ~CItemNotifyMediator() = default;                          // 1
  virtual void OnItemDestroyed(COptionTreeItem*) {}                  // 2
  virtual void OnCommit(COptionTreeItem* item) = 0;                  // 3
  virtual void OnRefresh(COptionTreeItem* item) = 0;                 // 4
  virtual void OnActivate(COptionTreeItem* item) = 0;                // 5
  virtual void OnDeselect(COptionTreeItem* item) = 0;                // 6
  virtual void OnSelect(COptionTreeItem* item) = 0;                  // 7
  virtual void OnExpand(COptionTreeItem* item, bool expanded) = 0;   // 8
};

// Flag buttons of a row.
enum : uint32_t { OT_FLAG_PLUS = 1, OT_FLAG_MINUS = 2, OT_FLAG_D = 4, OT_FLAG_TEXT = 8 };

class COptionTreeItem {
 public:
  COptionTreeItem();
  COptionTreeItem(const COptionTreeItem&) = delete;
  COptionTreeItem& operator=(const COptionTreeItem&) = delete;

  // ---- the slots, in order
  virtual void DrawValue(CDC* dc, const CRect& value);                         // 1
  virtual void DrawFlagButtons(CDC* dc, const CRect& area, int which, bool hot);  // 2
  virtual void OnActivate();                                                   // 3
  virtual void OnMove() {}                                                     // 4
  virtual void OnRefresh();                                                    // 5
  virtual void OnCommit();                                                     // 6
  virtual void DestroyEditor();                                                // 7
  virtual void OnDeselect();                                                   // 8
  virtual void OnSelect();                                                     // 9
  virtual void OnExpand(bool expanded);                                        // 10
  virtual void ShowEditor(bool) {}                                             // 11
  virtual int CountChange(int step);                                           // 12
  virtual bool GetOption(uint32_t mask) const { return (m_dwOptions & mask) != 0; }  // 13
  virtual void SetOption(uint32_t mask, int set);                              // 14
  virtual int GetHeight() const;                                               // 15
  virtual std::string GetValueText() const { return {}; }                      // 16
  virtual ~COptionTreeItem();                                                  // 17

  // ---- the editor's focus, handed to the kind with the widget taking it, Qt's reason
  // and whether that widget lies inside the tree's window (none, another top-level window
  // or a deactivated one does not). Popups' focus comes with Qt::PopupFocusReason.
  virtual void OnEditorFocusIn() {}
  virtual void OnEditorFocusOut(QWidget* /*next*/, Qt::FocusReason /*reason*/, bool /*inside*/) {}
  bool IsInsideTree(const QWidget* widget) const;

  // ---- text and identity
  void SetLabelText(const std::string& s) { m_strLabel = s; }
  const std::string& GetLabelText() const { return m_strLabel; }
  void SetInfoText(const std::string& s) { m_strInfoText = s; }
  const std::string& GetInfoText() const { return m_strInfoText; }
  void SetCtrlID(uint32_t id) { m_uCtrlID = id; }
  uint32_t GetCtrlID() const { return m_uCtrlID; }
  void SetTree(COptionTree* tree) { m_pTree = tree; }
  COptionTree* GetTree() const { return m_pTree; }
  void SetParent(COptionTreeItem* p) { m_pParent = p; }
  COptionTreeItem* GetParent() const { return m_pParent; }
  void SetSibling(COptionTreeItem* p) { m_pSibling = p; }
  COptionTreeItem* GetSibling() const { return m_pSibling; }
  void SetChild(COptionTreeItem* p) { m_pChild = p; }
  COptionTreeItem* GetChild() const { return m_pChild; }
  void SetNextVisible(COptionTreeItem* p) { m_pNextVisible = p; }
  COptionTreeItem* GetNextVisible() const { return m_pNextVisible; }
  bool IsRootLevel() const;

  // ---- states
  void Select(bool select);
  bool IsSelected() const { return m_bSelected; }
  void Expand(bool expand);
  bool IsExpanded() const { return m_bExpanded; }
  void Activate();
  bool IsActivated() const { return m_bActivated; }
  void CommitChanges(bool notify);
  void SetReadOnly(bool b) { m_bReadOnly = b; }
  bool IsReadOnly() const { return m_bReadOnly; }
  void SetItemKind(int kind) { m_nItemKind = kind; }
  int GetItemKind() const { return m_nItemKind; }
  void SetLabelOnTop(bool b) { m_bLabelOnTop = b; }
  bool IsLabelOnTop() const { return m_bLabelOnTop; }
  void SetItemHeight(int h) { m_nHeight = h; }
  int GetItemHeight() const { return m_nHeight; }
  void SetChildrenMovable(bool b) { m_bChildrenMovable = b ? 1 : 0; }
  bool AreChildrenMovable() const { return m_bChildrenMovable == 1; }
  int GetChangeCount() const { return m_nChangeCount; }

  // ---- colours
  void SetBackgroundColor(COLORREF c) { m_crBackground = c; }
  COLORREF GetBackgroundColor() const { return m_crBackground; }
  void SetTextColor(COLORREF c) { m_crText = c; }
  COLORREF GetTextColor() const { return m_crText; }
  void SetReadOnlyColor(COLORREF c) { m_crReadOnly = c; }
  COLORREF GetReadOnlyColor() const { return m_crReadOnly; }
  void SetLabelTextColor(COLORREF c) { m_crLabelText = c; }
  COLORREF GetLabelTextColor() const { return m_crLabelText; }
  void SetLabelBackgroundColor(COLORREF c) { m_crLabelBackground = c; }
  COLORREF GetLabelBackgroundColor() const { return m_crLabelBackground; }

  // ---- mediator
  void SetNotifyMediator(CItemNotifyMediator* mediator, bool owned) {
    m_pNotifyMediator = mediator;
    m_bOwnsMediator = owned ? 1 : 0;
  }
  CItemNotifyMediator* GetNotifyMediator() const { return m_pNotifyMediator; }

  // ---- flag buttons
  void SetFlagButtons(uint32_t flags, const std::string& text);
  void ClearFlagButtons(uint32_t flags);
  uint32_t GetFlagButtons() const { return m_dwFlagButtons; }
  int HitFlagButton(const CPoint& pt) const;
  // Marks the button under the point hot for the next paint; true when one is hot.
  bool TrackFlagButtons(const CPoint& pt);
  int GetHotFlagButton() const { return m_nHotFlagButton; }
  CRect GetFlagButtonRect(const CRect& area, int button) const;
  int GetFlagButtonsWidth() const;

  // ---- geometry of the last paint
  bool HitExpandBox(const CPoint& unscrolled) const { return m_rcExpand.PtInRect(unscrolled); }
  CPoint GetLocation() const { return m_ptLocation; }
  const CRect& GetValueRect() const { return m_rcValue; }
  const CRect& GetLabelRect() const { return m_rcLabel; }
  const CRect& GetExpandRect() const { return m_rcExpand; }
  void SetLabelTextRect(const CRect& r) { m_rcLabelText = r; }
  const CRect& GetLabelTextRect() const { return m_rcLabelText; }
  bool IsVisible() const;
  bool IsEditorShown() const { return m_bEditorShown != 0; }

  // Paints the row at an indent and unscrolled top, then its expanded children; the
  // height used.
  int DrawItem(CDC* dc, const CRect& client, int x, int y);
  int GetTotalHeight() const;

  // ---- the one editor of the item: a child of the tree's list, hidden when made
  void SetEditor(QWidget* editor);
  QWidget* GetEditor() const { return m_pEditor; }
  // Hides the editor; when it holds the focus the list takes it first (the tree's own
  // move, on which no kind commits).
  void HideEditor();
  // True while HideEditor moves the focus to the list: no kind commits on that loss.
  bool IsHidingEditor() const { return m_bHidingEditor; }

  // The text cut to a width with "..." (see the row painter).
  static std::string ShortenText(CDC* dc, const std::string& text, int width, int spare);
  static void DrawHLine(CDC* dc, int x, int y, int length);
  static void DrawVLine(CDC* dc, int x, int y, int length);
  static bool IsBlankText(const std::string& text);
  static void DrawExpandBox(CDC* dc, int left, int top, bool expanded, bool filled);

 protected:
  // The row's flag button colours (normal, hot).
  static COLORREF FlagButtonColor(int button, bool hot);
  void DrawFlagButton(const std::string& text, CDC* dc, COLORREF fill, const CRect& rect);

  std::string m_strLabel;
  std::string m_strInfoText;
  uint32_t m_uCtrlID = 0;
  COptionTreeItem* m_pParent = nullptr;
  COptionTreeItem* m_pSibling = nullptr;
  COptionTreeItem* m_pChild = nullptr;
  COptionTreeItem* m_pNextVisible = nullptr;
  CRect m_rcExpand;
  COptionTree* m_pTree = nullptr;
  CPoint m_ptLocation;
  CRect m_rcValue;
  CRect m_rcLabel;
  int m_nHeight = 21;
  CRect m_rcLabelText;
  bool m_bSelected = false;
  bool m_bExpanded = false;
  bool m_bActivated = false;
  bool m_bReadOnly = false;
  int m_nItemKind = 1;
  bool m_bLabelOnTop = false;
  COLORREF m_crBackground;
  COLORREF m_crText;
  COLORREF m_crReadOnly;
  COLORREF m_crLabelText;
  COLORREF m_crLabelBackground;
  uint8_t m_bChildrenMovable = 0;
  int m_nChangeCount = -1;
  uint32_t m_dwOptions = 0;
  CItemNotifyMediator* m_pNotifyMediator = nullptr;
  uint8_t m_bOwnsMediator = 0;
  uint32_t m_dwFlagButtons = 0;
  std::string m_strFlagButtonText;
  uint8_t m_bEditorShown = 1;
  int m_nHotFlagButton = 0;
  QPointer<QWidget> m_pEditor;
  bool m_bHidingEditor = false;
  QObject* m_pEditorFilter = nullptr;  // owned by the editor
};
