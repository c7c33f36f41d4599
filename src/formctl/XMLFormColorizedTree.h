#pragma once
// The tree of the forms (CXMLFormColorizedTree): items built and found by "/" paths, an
// own background colour with per-item fonts and colours, four check states per item that
// summarise the checked state of the descendants, text search, depth-first walks, a
// multiple selection of sibling leaves, drag and drop that moves branches, label editing
// of leaves, item tips and the form controls' focus frame, tip and validation.
//
// Item state lives in data roles of the QTreeWidgetItem, apart from Qt's selection: the
// check state as raw state-image bits (state << 12), the multiple-selection mark, the drop
// highlight, the bold flag, the item data and the two image numbers. The caret is Qt's
// current item. Qt's own press, selection, drag, edit and key handling never runs: every
// mouse and key rule is ours, so the tree behaves the same whatever the style.
//
// Item styles are keyed by item address. Qt reuses addresses of deleted items, so every
// removal forgets the styles of all the items it deletes (never those of other items).
// The TreeItemColorInfo records belong to the caller and must outlive the items that point
// to them. GUI thread only.
#include <QPointer>
#include <QTreeWidget>

#include <map>
#include <string>
#include <vector>

#include "formctl/FormFocusFrame.h"
#include "formctl/FormStyles.h"
#include "formctl/XMLFormControl.h"
#include "gdi/GdiObjects.h"

class QLabel;

// Item state bits, with the system's values.
enum : uint32_t {
  TVIS_SELECTED = 0x0002,
  TVIS_DROPHILITED = 0x0008,
  TVIS_BOLD = 0x0010,
  TVIS_EXPANDED = 0x0020,
  TVIS_STATEIMAGEMASK = 0xF000,
};

// Notification codes the tree passes to its form.
enum : uint32_t { TVN_BEGINDRAG = uint32_t(-456) };

// The message a double click on a coloured level-2 leaf sends to the form: wParam the
// colour record's value, lParam the item's top-down path (valid during the call).
constexpr uint32_t WM_XMLFORM_TREEDBLCLK = 1091;

// 1 unchecked, 2 checked, 3 unchecked with a checked descendant, 4 checked with one;
// 0 no check state.
enum TreeCheckState { TREE_CHECK_NONE = 0, TREE_UNCHECKED = 1, TREE_CHECKED = 2, TREE_UNCHECKED_SOME = 3, TREE_CHECKED_SOME = 4 };

struct TreeItemColorInfo {
  COLORREF m_crColor = 0;  // 0: no colour
  bool m_bBackground = false;  // the colour is the text background, not the text colour
  uint32_t m_dwValue = 0;  // goes with the double-click message
};

struct TreeItemStyle {
  LOGFONT m_font{};  // an empty face name: no font of its own
  TreeItemColorInfo* m_pColor = nullptr;
};

class CXMLFormColorizedTree : public QTreeWidget, public CXMLFormControl, public CFormKeyTarget {
  friend class CColorizedTreeDelegate;

 public:
  // What a point of the viewport lies on.
  enum HitPart { kNowhere, kButton, kIndent, kStateIcon, kIcon, kLabel, kRightOfLabel };
  struct Hit {
    QTreeWidgetItem* item = nullptr;
    HitPart part = kNowhere;
  };
  static constexpr COLORREF kDefaultBackColor = 0x00C0FFFF;
  static constexpr int kImageSize = 16;

  explicit CXMLFormColorizedTree(QWidget* parent = nullptr);
  ~CXMLFormColorizedTree() override;

  bool Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id, uint32_t exStyle = 0);
  const char* GetWindowClassName() const override { return "SysTreeView32"; }
  void AttachToolTip() override;
  void SetValidationRule(XmlFormValidationRule* rule) override { m_pRule = rule; }
  void SetSecondarySetting(const XmlFormDataTypeEntry* entry) override { m_pSecondary = entry; }
  intptr_t OnValidate(QWidget* previous, int* result) override;
  // The tree shows message tips of its own (ShowTip), never the form's 1619 text.
  intptr_t OnShowTip(const char*) override { return 0; }
  bool PreTranslateKey(QWidget* focus, QKeyEvent* event) override;

  // Options; each answers the flag.
  bool EnableLabelEdit(bool on) { return m_bLabelEdit = on; }
  bool EnableDragDrop(bool on) { return m_bDragDrop = on; }
  bool EnableItemTips(bool on) { return m_bItemTips = on; }
  bool SetSameLevelDrop(bool on) { return m_bSameLevel = on; }
  bool EnableMultiSelect(bool on) { return m_bMultiSelect = on; }
  bool EnableCheckBoxes(bool on) { return m_bCheckBoxes = on; }
  bool SetLeafOnly(bool on) { return m_bLeafOnly = on; }
  void SetBackColor(COLORREF color);
  COLORREF GetBackColor() const { return m_crBack; }
  // Two lists of 16-pixel pictures side by side, white transparent.
  void SetImageLists(const QImage& normal, const QImage& state);

  virtual void ShowTip(const std::string& text);
  virtual bool RemoveItem(QTreeWidgetItem* item);
  virtual void OnItemCopied(QTreeWidgetItem*, QTreeWidgetItem*) {}
  virtual bool CanDragItem(QTreeWidgetItem* item) const;
  virtual void OnItemContextMenu(QPoint point);
  virtual bool AcceptFoundItem(QTreeWidgetItem*) { return true; }
  virtual QTreeWidgetItem* GetDropTarget(QTreeWidgetItem* item) const;
  virtual QWidget* CreateItemDragImage(QTreeWidgetItem* item);
  virtual bool CanEditLabel(QTreeWidgetItem* item) const;
  virtual bool IsChecked(QTreeWidgetItem* item) const;
  virtual QTreeWidgetItem* GetFirstCheckedItem() const;
  virtual QTreeWidgetItem* GetNextCheckedItem(QTreeWidgetItem* item) const;
  virtual QTreeWidgetItem* GetPrevCheckedItem(QTreeWidgetItem* item) const;

  // Items. parent null: a top-level item. Always appended as the last child.
  QTreeWidgetItem* InsertItem(QTreeWidgetItem* parent, const std::string& text, int image, int selectedImage,
                              intptr_t data);
  std::string GetItemText(const QTreeWidgetItem* item) const;
  intptr_t GetItemData(const QTreeWidgetItem* item) const;
  void SetItemData(QTreeWidgetItem* item, intptr_t data);
  uint32_t GetItemState(const QTreeWidgetItem* item, uint32_t mask) const;
  void SetItemState(QTreeWidgetItem* item, uint32_t state, uint32_t mask);
  int GetItemImage(const QTreeWidgetItem* item) const;
  void SetItemFont(QTreeWidgetItem* item, const LOGFONT& font);
  bool GetItemFont(QTreeWidgetItem* item, LOGFONT* font) const;
  void SetItemColor(QTreeWidgetItem* item, TreeItemColorInfo* info);
  COLORREF GetItemColor(QTreeWidgetItem* item) const;
  void SetItemBold(QTreeWidgetItem* item, bool bold);
  bool GetItemBold(QTreeWidgetItem* item) const;
  bool HasStyle(QTreeWidgetItem* item) const { return m_styles.count(item) != 0; }
  bool DeleteChildItems(QTreeWidgetItem* item);
  QTreeWidgetItem* CopyItem(QTreeWidgetItem* item, QTreeWidgetItem* parent, QTreeWidgetItem* after);
  QTreeWidgetItem* CopyBranch(QTreeWidgetItem* item, QTreeWidgetItem* parent, QTreeWidgetItem* after);

  // Paths ("/" separated, compared exactly).
  static std::vector<std::string> SplitPath(const std::string& text, char separator = '/');
  void AddPath(const std::string& path);
  QTreeWidgetItem* FindPath(QTreeWidgetItem* start, const std::string& path) const;
  void GetItemPath(const QTreeWidgetItem* item, std::string& text, bool topDown) const;

  // Walks and search.
  QTreeWidgetItem* GetNextItemInOrder(QTreeWidgetItem* item) const;
  QTreeWidgetItem* GetPrevItemInOrder(QTreeWidgetItem* item) const;
  QTreeWidgetItem* GetLastItem(QTreeWidgetItem* item) const;
  QTreeWidgetItem* FindItem(const std::string& text, bool matchCase, bool forward, bool wholeWord,
                            QTreeWidgetItem* start);
  QTreeWidgetItem* FindItemData(QTreeWidgetItem* item, intptr_t data) const;
  static int GetItemLevel(const QTreeWidgetItem* item);
  QTreeWidgetItem* GetFirstSelectedItem() const;
  QTreeWidgetItem* GetNextSelectedItem(QTreeWidgetItem* item) const;
  QTreeWidgetItem* GetPrevSelectedItem(QTreeWidgetItem* item) const;
  void ExpandBranch(QTreeWidgetItem* item);
  void CollapseBranch(QTreeWidgetItem* item);
  void CollapseAll();
  // The caret (Qt's current item).
  QTreeWidgetItem* GetSelectedItem() const { return currentItem(); }
  void SelectItem(QTreeWidgetItem* item);

  // Check states: action 0 check, 1 uncheck, 2 toggle, 3 refresh. 0 for no item, else 1.
  int SetCheck(QTreeWidgetItem* item, int action);
  int GetCheck(const QTreeWidgetItem* item) const { return int(GetItemState(item, TVIS_STATEIMAGEMASK) >> 12); }

  // Multiple selection.
  void ClearSelection();
  static bool IsSameParent(const QTreeWidgetItem* a, const QTreeWidgetItem* b);
  int SelectRange(QTreeWidgetItem* anchor, QTreeWidgetItem* item);
  const std::vector<QTreeWidgetItem*>& GetSelectionSet() const { return m_selection; }
  void ShowContextMenu(QPoint point);

  // Point of the viewport to (item, part).
  Hit HitTest(QPoint point) const;
  // The rectangle of an item's text in viewport coordinates.
  QRect GetItemTextRect(QTreeWidgetItem* item) const;
  bool IsDragging() const { return m_bDragging; }
  bool IsEditingLabel() const { return state() == QAbstractItemView::EditingState; }
  QTreeWidgetItem* GetDropHighlight() const { return m_pDropTarget; }
  QWidget* GetDragImage() const { return m_pDragImage; }

 protected:
  bool event(QEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The checked walk from an item (the item itself first).
  QTreeWidgetItem* CheckedFrom(QTreeWidgetItem* item) const;
  void Forget(QTreeWidgetItem* item);
  void Join(QTreeWidgetItem* item);
  void SetDropHighlight(QTreeWidgetItem* item);
  void PressLeft(QMouseEvent* event);
  bool BeginDrag(QTreeWidgetItem* item, QPoint globalPos);
  void EndDrag();
  void Drop();
  void StartLabelEdit(QTreeWidgetItem* item);
  QPixmap Picture(bool state, int index) const;

  std::map<QTreeWidgetItem*, TreeItemStyle> m_styles;
  std::vector<QTreeWidgetItem*> m_selection;
  bool m_bLabelEdit = false;
  bool m_bDragDrop = false;
  bool m_bItemTips = false;
  bool m_bSameLevel = true;
  bool m_bMultiSelect = true;
  bool m_bLeafOnly = true;
  bool m_bCheckBoxes = false;
  COLORREF m_crBack = kDefaultBackColor;
  QPointer<QWidget> m_pDragImage;
  bool m_bDragging = false;
  QTreeWidgetItem* m_pDragItem = nullptr;
  QTreeWidgetItem* m_pDropTarget = nullptr;
  uint32_t m_dwLastPress = 0;
  bool m_bPressed = false;
  bool m_bDragChecked = false;
  QPoint m_pressPos;
  QTreeWidgetItem* m_pContextItem = nullptr;
  QTreeWidgetItem* m_pAnchor = nullptr;
  bool m_bHasFocus = false;
  QImage m_normal, m_state;
  bool m_bHasImages = false;
  QString m_typed;
  uint32_t m_dwLastTyped = 0;
  CFormFocusFrame m_frame;
};
