#pragma once
// The tab-order dialog ("Select and Sort Controls") and its sortable list.
//
// The dialog works on a form's tab-order table: the records not in the tab order are in
// the select list (left), the included ones in the sort list (right) ordered by their
// positions. Include, Select All, Exclude and double clicks move items between the lists;
// the sort list reorders by dragging, by Alt with an arrow key and by the header's Move
// Up / Move Down buttons. OK writes inclusion and positions back; Cancel changes nothing.
// Every item carries its record's index, so a moved item keeps its record. Delete in the
// sort list, like the header's Delete, returns the item to the select list, so no record
// is ever dropped from both lists.
//
// The list can also edit items in place (F2 or a double click, Enter accepts, Escape
// cancels, an emptied text deletes the item); the dialog's list is made with editing off.
// GUI thread only.
#include <QDialog>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>

struct CTabOrderTable;
class CBitmapTextButton;

// Takes over a header button's click: true when the owner handled it.
class CClickListener {
 public:
  virtual ~CClickListener() = default;
  virtual bool OnClick(int button) = 0;
};

// The tag of the item drawn as "--- Last Item".
inline constexpr int kLastItemTag = 0x45424558;

class CSortControlsListBoxExtension : public QListWidget {
 public:
  CSortControlsListBoxExtension(bool editAllowed, bool moveAllowed, QWidget* parent = nullptr);

  virtual bool CanEditItem(int) { return true; }
  virtual bool EndEditItem(int, bool) { return true; }
  virtual void OnBrowse(int) {}

  // Starts editing (index -1: the current item; past the end: a new empty item).
  void BeginEdit(int index);
  void AddNewItem() { BeginEdit(count()); }
  void EndEdit(bool cancel);
  bool IsEditing() const { return m_nEditedItem >= 0; }
  QLineEdit* GetEditWindow() const { return m_pEdit; }

  void SwapItems(int a, int b);
  void MoveUp(int index);
  void MoveDown(int index);
  int GetSelectedIndex() const;

  // The Delete key's item goes to the owner when one is set (the dialog returns it to
  // the select list); without one it is deleted.
  std::function<void(int)> m_fnOnDelete;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  bool m_bEditAllowed;
  bool m_bMoveAllowed;
  int m_nCurrentItem = -1;
  int m_nEditedItem = -1;
  QLineEdit* m_pEdit = nullptr;
};

class CExtendedListBox : public CSortControlsListBoxExtension {
 public:
  using CSortControlsListBoxExtension::CSortControlsListBoxExtension;
  void OnBrowse(int) override {}
};

// Draws the sort list's items: selected in the active-caption colour with a focus frame,
// others on the window colour, text 8 pixels in, the tag item as "--- Last Item".
class CSortListDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The bar above the sort list: its text on the left, the Delete, Move Up and Move Down
// buttons (22 x 20 each) at the right edge.
class CSortControlsListBoxHeaderControl : public QWidget {
 public:
  explicit CSortControlsListBoxHeaderControl(QWidget* parent = nullptr);
  void SetList(CSortControlsListBoxExtension* list) { m_pList = list; }
  void SetListener(CClickListener* listener) { m_pListener = listener; }
  // 0 to 2 for a button under the point, 3 for none.
  int HitButton(const QPoint& point) const;
  QRect ButtonRect(int index) const;
  // What a click of a button does (the listener first).
  void Click(int index);
  int GetHotButton() const { return m_nHot; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  CSortControlsListBoxExtension* m_pList = nullptr;
  CClickListener* m_pListener = nullptr;
  int m_nHot = 3;
  bool m_bPressed = false;
};

enum : int {
  IDC_TAB_EXCLUDE = 822,
  IDC_TAB_INCLUDE = 820,
  IDC_TAB_SORT_LIST = 815,
  IDC_TAB_SELECT_ALL = 821,
  IDC_TAB_SELECT_LIST = 819,
  IDC_TAB_HEADER = 816,
};

class CSortControlsSelector : public QDialog, public CClickListener {
 public:
  explicit CSortControlsSelector(CTabOrderTable* table, QWidget* parent = nullptr);

  bool OnClick(int button) override;
  void OnSelectAll();
  void OnInclude();
  void OnExclude();
  void OnSelectListDoubleClick();
  void OnOK();

  QListWidget* SelectList() const { return m_pSelect; }
  CExtendedListBox* SortList() const { return m_pSort; }
  CSortControlsListBoxHeaderControl* Header() const { return m_pHeader; }

  // The modal run (a seam: tests answer without a modal loop). Default: exec.
  using Runner = std::function<int(CSortControlsSelector&)>;
  static void SetRunner(Runner runner);
  static bool Run(CTabOrderTable& table, QWidget* parent);

 private:
  void Fill();
  // Moves a row of one list to the end of the other.
  static void MoveRow(QListWidget* from, int row, QListWidget* to);

  CTabOrderTable* m_pTable;
  QListWidget* m_pSelect = nullptr;
  CExtendedListBox* m_pSort = nullptr;
  CSortControlsListBoxHeaderControl* m_pHeader = nullptr;
};
