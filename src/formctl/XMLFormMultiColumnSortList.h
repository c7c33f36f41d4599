#pragma once
// The report list of the forms (kind 14): rows of the runtime (CXMLFormRowDataInfo), owned
// by the list, newest first. It shows the newest 49 rows added one by one (or one page of
// 50 after paging), takes every cell's text and colours from its row, and sorts by a
// clicked header, by several columns with Ctrl (stable passes, the earlier columns staying
// the primary keys). The header draws the sort arrow; a right click on an item's label can
// open a context menu of a CXMLFormMixinContextMenu. Validation never fails.
// GUI thread only.
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formctl/FormFocusFrame.h"
#include "formctl/XMLFormControl.h"
#include "formctl/XMLVariantData.h"

class CXMLFormMultiColumnSortList;

class CXMLFormMenuCommandHandler {
 public:
  virtual ~CXMLFormMenuCommandHandler() = default;
  virtual bool OnMenuCommand(QWidget* window, uint32_t command, intptr_t value1, intptr_t value2) = 0;
};

// What an update handler may change on one item before the menu shows.
struct CXMLFormMenuUpdateRecord {
  uint32_t uId = 0;
  bool bEnabled = true;
  bool bChecked = false;
  std::string strText;
};

class CXMLFormMenuUpdateHandler {
 public:
  virtual ~CXMLFormMenuUpdateHandler() = default;
  virtual void OnUpdateMenuItem(CXMLFormMenuUpdateRecord& item) = 0;
};

class CXMLFormMixinContextMenu {
 public:
  // Runs a built menu at a screen point and answers the chosen action (null: none); tests
  // replace it so that no nested loop runs.
  using Runner = std::function<QAction*(QMenu& menu, const QPoint& screen)>;

  CXMLFormMixinContextMenu();
  ~CXMLFormMixinContextMenu();

  void AddMenuItem(int32_t context, uint32_t command, const std::string& text, CXMLFormMenuCommandHandler* handler,
                   bool owned);
  bool RemoveMenuItem(int32_t context, uint32_t command);
  bool RemoveContext(int32_t context);
  bool SetItemHidden(int32_t context, uint32_t command, bool hidden);
  void SetUpdateHandler(CXMLFormMenuUpdateHandler* handler) { m_pUpdate = handler; }
  void SetRunner(Runner runner) { m_runner = std::move(runner); }
  bool ShowContextMenu(QWidget* window, int32_t context, int32_t x, int32_t y, intptr_t value1, intptr_t value2);

 private:
  struct Item {
    bool bOwned = false;
    CXMLFormMenuCommandHandler* pHandler = nullptr;
    uint32_t uId = 0;
    std::string strText;
    bool bHidden = false;
  };
  static void Release(Item& item);
  std::map<int32_t, std::map<uint32_t, Item>> m_contexts;
  CXMLFormMenuUpdateHandler* m_pUpdate = nullptr;
  Runner m_runner;
};

class CXMLFormSortableHeaderCtrl : public QHeaderView {
 public:
  explicit CXMLFormSortableHeaderCtrl(QWidget* parent = nullptr);
  void SetSortArrow(int column, bool up);
  void RemoveSortArrow(int column);
  void RemoveAllSortArrows();
  int GetLastSortedColumn() const { return m_iLastColumn; }
  int GetSortArrow(int column) const { return column >= 0 && column < 255 ? m_arrows[size_t(column)] : 0; }
  // A column becomes owner-drawn (button frame, "  " + text, arrow square) at its first sort
  // arrow and stays so; the others keep the header's own look.
  bool IsOwnerDrawn(int column) const { return column >= 0 && column < 255 && m_ownerDrawn[size_t(column)]; }

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

 private:
  int m_iLastColumn = -1;
  std::array<int, 255> m_arrows{};
  std::array<bool, 255> m_ownerDrawn{};
};

class CXMLFormSortListModel : public QAbstractTableModel {
 public:
  // Parented to its list, so the list takes it along when it goes.
  explicit CXMLFormSortListModel(CXMLFormMultiColumnSortList* list);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void Reset(std::function<void()> change) {
    beginResetModel();
    change();
    endResetModel();
  }

 private:
  CXMLFormMultiColumnSortList* m_pList;
};

class CXMLFormMultiColumnSortList : public QTableView, public CXMLFormControl {
 public:
  static constexpr int kPageSize = 50;

  explicit CXMLFormMultiColumnSortList(QWidget* parent = nullptr);
  ~CXMLFormMultiColumnSortList() override;

  bool Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id, uint32_t exStyle = 0);
  const char* GetWindowClassName() const override { return "SysListView32"; }
  void AttachToolTip() override;
  void SetValidationRule(XmlFormValidationRule* rule) override { m_pRule = rule; }
  void SetSecondarySetting(const XmlFormDataTypeEntry* entry) override { m_pSecondary = entry; }
  intptr_t OnValidate(QWidget* previous, int* result) override;

  void SetColumns(const std::vector<std::string>& titles);
  int GetColumnCount() const { return int(m_vColumns.size()); }
  const std::string& GetColumnTitle(int column) const { return m_vColumns[size_t(column)]; }

  void AddRow(std::unique_ptr<CXMLFormRowDataInfo> row);
  void DeleteAllRows();
  // The shown item at index and its row record; another index changes nothing.
  void RemoveRow(int index);
  int GetItemCount() const { return int(m_vShown.size()); }
  CXMLFormRowDataInfo* GetItemRow(int index) const { return m_vShown[size_t(index)]; }
  std::string GetItemText(int index, int column) const { return m_vShown[size_t(index)]->GetCellText(column); }
  std::vector<int> GetSelectedItems() const;
  size_t GetRowCount() const { return m_vRows.size(); }

  bool SetTextColor(COLORREF color);
  bool SetBackColor(COLORREF color);
  bool m_bGridLines = true;

  void SortColumn(int column, bool multiColumn);
  bool IsSorting() const { return m_bSorting; }
  void NextPage();
  void PreviousPage();
  int GetPageCount() const { return std::max(1, int(m_vRows.size() / kPageSize)); }
  int GetPageNumber() const { return m_iPage + 1; }
  void AddNumericColumn(int column);
  int RemoveNumericColumn(int column);
  bool IsNumericColumn(int column) const;
  CXMLFormSortableHeaderCtrl* GetHeader() const { return m_pHeader; }
  // The larger of the content and content-and-header widths, kept between 70 and 70: 70.
  void AutoSizeColumn(int column);

  void SetContextMenu(CXMLFormMixinContextMenu* menu, int32_t context) {
    m_pMenu = menu;
    m_iContext = context;
  }
  bool ShowContextMenu(const QPoint& client);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void RepaintFocusRows();
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void ShowPage();
  void SortPass(int column, bool ascending);

  std::vector<std::unique_ptr<CXMLFormRowDataInfo>> m_vRows;  // every row, newest first
  std::vector<CXMLFormRowDataInfo*> m_vShown;                 // the list's items
  std::vector<std::string> m_vColumns;
  std::vector<int> m_vSortColumns;
  uint64_t m_uDirections = 0;
  std::vector<unsigned> m_vNumeric;
  bool m_bSorting = false;
  int m_iPage = 0;
  CXMLFormMixinContextMenu* m_pMenu = nullptr;
  int32_t m_iContext = 0;
  COLORREF m_crText, m_crBack;
  bool m_bFocused = false;
  CFormFocusFrame m_frame;
  CXMLFormSortListModel* m_pModel;
  CXMLFormSortableHeaderCtrl* m_pHeader;
  friend class CXMLFormSortListModel;
};
