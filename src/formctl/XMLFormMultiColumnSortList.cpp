/*
 * Shows runtime rows in a table that can be sorted and paged, with a header that draws sort arrows
 * and a context menu built from registered commands. The list owns its rows in m_vRows, while
 * m_vShown holds raw pointers to the ones on display. The model keeps no copy and reads m_vShown
 * and m_vColumns on demand, so changes to either run inside its Reset. A header click goes through
 * SortColumn to SortPass, which reorders m_vShown alone. A right click on a label selects the row,
 * then passes through the list to the menu object, which calls the chosen command's handler.
 */
#include "formctl/XMLFormMultiColumnSortList.h"

#include <QApplication>
#include <QFocusEvent>
#include <QSet>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include <algorithm>

#include "engine/FastString.h"
#include "engine/host/HostServices.h"
#include "formctl/FormKeys.h"
#include "formctl/FormQt.h"
#include "platform/Numbers.h"

namespace {
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
// Upper bound on the keys remembered in m_vSortColumns; SortColumn drops the oldest key when a new
// one would pass it.
constexpr size_t kMaxSortColumns = 64;
}  // namespace

// ---- context menu ----

CXMLFormMixinContextMenu::CXMLFormMixinContextMenu()
    : m_runner([](QMenu& menu, const QPoint& screen) { return menu.exec(screen); }) {}

// Handlers added as owned die with the menu object; the others must be deleted by whoever made
// them.
CXMLFormMixinContextMenu::~CXMLFormMixinContextMenu() {
  for (auto& [context, items] : m_contexts)
    for (auto& [id, item] : items) Release(item);
}

// Ends an item's hold on its handler: deletes it only when owned, and clears the pointer either
// way. Each path that drops or replaces an item calls this first, because Item has no destructor
// of its own to do it.
void CXMLFormMixinContextMenu::Release(Item& item) {
  if (item.bOwned) delete item.pHandler;
  item.pHandler = nullptr;
}

// Adds the command, creating the context on first use. A command id already present in the context
// is replaced and its old handler released. With owned set, the handler is deleted on replacement,
// removal or destruction, so a handler may be owned by one item only.
void CXMLFormMixinContextMenu::AddMenuItem(int32_t context, uint32_t command, const std::string& text,
                                           CXMLFormMenuCommandHandler* handler, bool owned) {
  auto& items = m_contexts[context];
  if (auto it = items.find(command); it != items.end()) Release(it->second);
  items[command] = Item{owned, handler, command, text, false};
}

// Answers false when the context or the command is unknown. The context itself stays, even when
// its last item goes.
bool CXMLFormMixinContextMenu::RemoveMenuItem(int32_t context, uint32_t command) {
  auto c = m_contexts.find(context);
  if (c == m_contexts.end()) return false;
  auto it = c->second.find(command);
  if (it == c->second.end()) return false;
  Release(it->second);
  c->second.erase(it);
  return true;
}

bool CXMLFormMixinContextMenu::RemoveContext(int32_t context) {
  auto c = m_contexts.find(context);
  if (c == m_contexts.end()) return false;
  for (auto& [id, item] : c->second) Release(item);
  m_contexts.erase(c);
  return true;
}

bool CXMLFormMixinContextMenu::SetItemHidden(int32_t context, uint32_t command, bool hidden) {
  auto c = m_contexts.find(context);
  if (c == m_contexts.end()) return false;
  auto it = c->second.find(command);
  if (it == c->second.end()) return false;
  it->second.bHidden = hidden;
  return true;
}

// Builds a fresh menu for one context, runs it, and hands the chosen command to its handler
// together with value1 and value2. The point is in the window's coordinates, or the screen's when
// window is null. False means an unknown context, nothing chosen, no handler, or a handler that
// answered false itself.
bool CXMLFormMixinContextMenu::ShowContextMenu(QWidget* window, int32_t context, int32_t x, int32_t y, intptr_t value1,
                                               intptr_t value2) {
  auto c = m_contexts.find(context);
  if (c == m_contexts.end()) return false;
  QMenu menu(window);
  // A map keeps the command ids in ascending order.
  for (auto& [id, item] : c->second) {
    if (item.bHidden) continue;
    // The record is a copy, so what the update handler changes holds for this showing only and the
    // stored item keeps its text. A changed uId has no effect, since the action takes its id from
    // the map.
    CXMLFormMenuUpdateRecord record{id, true, false, item.strText};
    // Without an update handler every item stays enabled: a control cannot reach the main
    // window's command routing.
    if (m_pUpdate) m_pUpdate->OnUpdateMenuItem(record);
    QAction* action = menu.addAction(QString::fromUtf8(record.strText.data(), int(record.strText.size())));
    action->setData(QVariant::fromValue<uint>(id));
    action->setEnabled(record.bEnabled);
    // Checkable follows checked, so an unchecked item shows as a plain one.
    action->setCheckable(record.bChecked);
    action->setChecked(record.bChecked);
  }
  const QPoint screen = window ? window->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
  QAction* chosen = m_runner(menu, screen);
  if (!chosen) return false;
  const uint32_t command = chosen->data().toUInt();
  auto it = c->second.find(command);
  if (it == c->second.end() || !it->second.pHandler) return false;
  return it->second.pHandler->OnMenuCommand(window, command, value1, value2);
}

// ---- header ----

CXMLFormSortableHeaderCtrl::CXMLFormSortableHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
  // A header made by hand is not clickable by default, and without this sectionClicked would never
  // reach the list's sorting.
  setSectionsClickable(true);
  setSectionsMovable(true);
}

// Records the arrow as 1 for up or -1 for down, 0 being none. The last sorted column is noted here
// and survives the removal of the arrows.
void CXMLFormSortableHeaderCtrl::SetSortArrow(int column, bool up) {
  if (column < 0 || column >= 255) return;  // the arrows past column 254 are ignored
  m_arrows[size_t(column)] = up ? 1 : -1;
  m_ownerDrawn[size_t(column)] = true;
  m_iLastColumn = column;
  viewport()->update();
}

void CXMLFormSortableHeaderCtrl::RemoveSortArrow(int column) {
  if (column >= 0 && column < 255) m_arrows[size_t(column)] = 0;
  viewport()->update();
}

void CXMLFormSortableHeaderCtrl::RemoveAllSortArrows() {
  m_arrows.fill(0);
  viewport()->update();
}

// Columns that never had an arrow go to the base class. For the rest, the style draws the empty
// frame, then the text and the arrow are painted over it, the text cut to 254 characters after its
// two leading spaces.
void CXMLFormSortableHeaderCtrl::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  if (!IsOwnerDrawn(logicalIndex)) {
    QHeaderView::paintSection(painter, rect, logicalIndex);
    return;
  }
  QStyleOptionHeader option;
  initStyleOption(&option);
  option.rect = rect;
  option.section = logicalIndex;
  style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
  QString text = model() ? model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString() : QString();
  text = QStringLiteral("  ") + text.left(254);
  painter->save();
  painter->setPen(Qt::black);
  painter->drawText(rect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
  const int arrow = GetSortArrow(logicalIndex);
  if (arrow) {
    // The arrow's box sits at the right end of the section. With a height of 21 and a right edge
    // at 99, it starts at 78 and is 20 wide and 19 high, leaving two pixels free on its right.
    const QRect square(rect.right() + 1 - rect.height() - 1, rect.top() + 1, rect.height() - 1, rect.height() - 2);
    QStyleOption glyph;
    glyph.rect = square;
    glyph.palette = palette();
    style()->drawPrimitive(arrow > 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown, &glyph, painter, this);
  }
  painter->restore();
}

// ---- model ----

int CXMLFormSortListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells have no children: the table is flat. The same holds for
  // the columns.
  return parent.isValid() ? 0 : int(m_pList->m_vShown.size());
}
int CXMLFormSortListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(m_pList->m_vColumns.size());
}

// Asks the row for its text and colours each time a cell is needed, so nothing is cached here. The
// colour pair holds the text colour first and the background second; other roles answer empty and
// leave the view its defaults.
QVariant CXMLFormSortListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(m_pList->m_vShown.size())) return {};
  const CXMLFormRowDataInfo* row = m_pList->m_vShown[size_t(index.row())];
  switch (role) {
    case Qt::DisplayRole: {
      const std::string text = row->GetCellText(index.column());
      return QString::fromUtf8(text.data(), int(text.size()));
    }
    case Qt::ForegroundRole: return ToQColor(row->GetCellColors(index.column()).first);
    case Qt::BackgroundRole: return ToQColor(row->GetCellColors(index.column()).second);
    default: return {};
  }
}

QVariant CXMLFormSortListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= int(m_pList->m_vColumns.size()))
    return {};
  return QString::fromStdString(m_pList->m_vColumns[size_t(section)]);
}

// ---- list ----

CXMLFormSortListModel::CXMLFormSortListModel(CXMLFormMultiColumnSortList* list)
    : QAbstractTableModel(list), m_pList(list) {}

CXMLFormMultiColumnSortList::CXMLFormMultiColumnSortList(QWidget* parent)
    : QTableView(parent),
      CXMLFormControl(this),
      m_crText(hx::Host().GetSysColor(COLOR_WINDOWTEXT)),
      m_crBack(hx::Host().GetSysColor(COLOR_WINDOW)),
      m_pModel(new CXMLFormSortListModel(this)),
      m_pHeader(new CXMLFormSortableHeaderCtrl(this)) {
  setHorizontalHeader(m_pHeader);
  setModel(m_pModel);
  verticalHeader()->hide();
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The signal carries the logical column, which stays the same when the user drags sections into
  // another order. Ctrl is read at the moment of the click and asks for a sort by several columns.
  connect(m_pHeader, &QHeaderView::sectionClicked, this, [this](int column) {
    SortColumn(column, QApplication::keyboardModifiers() & Qt::ControlModifier);
  });
}

CXMLFormMultiColumnSortList::~CXMLFormMultiColumnSortList() = default;

bool CXMLFormMultiColumnSortList::Create(uint32_t style, const CRect& rect, QWidget* parent, int32_t id,
                                         uint32_t exStyle) {
  // The grid setting is read only here, so m_bGridLines has to be set before Create.
  setShowGrid(m_bGridLines);
  return CreateFormChild(this, parent, rect, id, style, exStyle);
}

void CXMLFormMultiColumnSortList::AttachToolTip() { CreateToolTip(CXMLFormCtrlToolTip::kBelow); }

intptr_t CXMLFormMultiColumnSortList::OnValidate(QWidget*, int* result) {
  if (result) *result = 1;
  return 1;
}

void CXMLFormMultiColumnSortList::SetColumns(const std::vector<std::string>& titles) {
  m_pModel->Reset([&] { m_vColumns = titles; });
}

// Takes ownership and puts the row first in m_vRows; null is ignored. Away from the first page the
// row is only stored, and the display stays as it is until a page is shown again.
void CXMLFormMultiColumnSortList::AddRow(std::unique_ptr<CXMLFormRowDataInfo> row) {
  if (!row) return;
  CXMLFormRowDataInfo* raw = row.get();
  m_vRows.insert(m_vRows.begin(), std::move(row));
  if (m_iPage != 0) return;
  m_pModel->Reset([&] {
    // The size already counts the new row. Adding the 50th row therefore drops one of the 49 shown
    // before inserting, and the display stays at 49.
    if (m_vRows.size() >= size_t(kPageSize) && !m_vShown.empty()) m_vShown.pop_back();
    m_vShown.insert(m_vShown.begin(), raw);
  });
}

void CXMLFormMultiColumnSortList::DeleteAllRows() {
  m_pModel->Reset([&] {
    // The raw pointers go before the rows they point to, so the model has nothing dangling to
    // read.
    m_vShown.clear();
    m_vRows.clear();
    m_iPage = 0;
  });
}

// The index counts shown items, not m_vRows. The item leaves the display first and the row is
// freed after the reset, so the view cannot ask a deleted row for its text. The search always
// finds it, because m_vShown only holds pointers taken from m_vRows.
void CXMLFormMultiColumnSortList::RemoveRow(int index) {
  if (index < 0 || index >= int(m_vShown.size())) return;
  CXMLFormRowDataInfo* row = m_vShown[size_t(index)];
  m_pModel->Reset([&] { m_vShown.erase(m_vShown.begin() + index); });
  m_vRows.erase(std::find_if(m_vRows.begin(), m_vRows.end(), [row](const auto& r) { return r.get() == row; }));
}

// Gives shown indexes in ascending order, whatever order they were selected in. To remove several,
// keep this result and go from the highest down: with 1 and 4 selected, removing 1 first turns 4
// into 3, and each removal resets the model, which clears the selection.
std::vector<int> CXMLFormMultiColumnSortList::GetSelectedItems() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

bool CXMLFormMultiColumnSortList::SetTextColor(COLORREF color) {
  if (color != m_crText) {
    m_crText = color;
    viewport()->update();
  }
  return true;
}

bool CXMLFormMultiColumnSortList::SetBackColor(COLORREF color) {
  if (color != m_crBack) {
    m_crBack = color;
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, ToQColor(color));
    setPalette(palette);
  }
  return true;
}

// Marks a column to be compared as numbers, each column at most once. The mark takes effect at the
// next sort; rows already shown are not reordered.
void CXMLFormMultiColumnSortList::AddNumericColumn(int column) {
  if (!IsNumericColumn(column)) m_vNumeric.push_back(unsigned(column));
}

// Answers the column when it was marked numeric, otherwise -1.
int CXMLFormMultiColumnSortList::RemoveNumericColumn(int column) {
  auto it = std::find(m_vNumeric.begin(), m_vNumeric.end(), unsigned(column));
  if (it == m_vNumeric.end()) return -1;
  m_vNumeric.erase(it);
  return column;
}

bool CXMLFormMultiColumnSortList::IsNumericColumn(int column) const {
  return std::find(m_vNumeric.begin(), m_vNumeric.end(), unsigned(column)) != m_vNumeric.end();
}

// One stable pass over the shown items; m_vRows keeps its newest-first order, so showing a page
// again undoes the sort. In a numeric column "9" comes before "12", while as text "12" comes
// first.
void CXMLFormMultiColumnSortList::SortPass(int column, bool ascending) {
  const bool numeric = IsNumericColumn(column);
  m_pModel->Reset([&] {
    std::stable_sort(m_vShown.begin(), m_vShown.end(), [&](const CXMLFormRowDataInfo* a, const CXMLFormRowDataInfo* b) {
      const std::string ta = a->GetCellText(column), tb = b->GetCellText(column);
      int order;
      if (numeric) {
        // Saturating where atoi's overflow is undefined.
        const int32_t na = hx::CAtoi(ta.c_str()), nb = hx::CAtoi(tb.c_str());
        order = na == nb ? 0 : (na > nb ? 1 : -1);
      } else {
        order = FastString(ta.c_str()).CompareNoCase(tb.c_str());
      }
      // Descending tests for greater instead of negating less. Equal rows must compare false both
      // ways, or the ordering would be invalid for stable_sort and earlier passes would be lost.
      return ascending ? order < 0 : order > 0;
    });
  });
}

// Sorts by a column and turns its direction for the next time. Each direction bit says whether the
// column was last sorted ascending. On a first click the bit is 0: the pass is ascending, the
// arrow points down and the bit becomes 1. The second click sorts descending with an up arrow and
// clears it. A plain click forgets the other key columns but not their direction bits.
void CXMLFormMultiColumnSortList::SortColumn(int column, bool multiColumn) {
  if (column < 0) return;
  m_bSorting = true;
  auto bit = [&](int c) { return (m_uDirections >> (unsigned(c) % 32)) & 1u; };
  auto flip = [&](int c) { m_uDirections ^= uint64_t(1) << (unsigned(c) % 32); };
  if (!multiColumn) {
    m_pHeader->RemoveAllSortArrows();
    m_vSortColumns.assign(1, column);
    const bool d = bit(column);
    SortPass(column, !d);
    m_pHeader->SetSortArrow(column, d);
    flip(column);
  } else {
    // A column that is already a key moves to the end, so clicking it again with Ctrl makes it the
    // least significant one.
    auto it = std::find(m_vSortColumns.begin(), m_vSortColumns.end(), column);
    if (it != m_vSortColumns.end()) m_vSortColumns.erase(it);
    if (m_vSortColumns.size() >= kMaxSortColumns) m_vSortColumns.erase(m_vSortColumns.begin());
    m_vSortColumns.push_back(column);
    // Passes run from the last key to the first, and stability keeps the earlier results among
    // equal rows. With keys 2 then 0, column 0 is sorted first and column 2 last, so column 2
    // rules and column 0 orders its ties.
    for (size_t i = m_vSortColumns.size(); i-- > 0;) {
      const int c = m_vSortColumns[i];
      if (i == m_vSortColumns.size() - 1) {
        const bool d = bit(c);
        SortPass(c, !d);
        m_pHeader->SetSortArrow(c, d);
        flip(c);
      } else {
        // An earlier key repeats its last direction: its bit was flipped after that sort and now
        // reads 1 for ascending. It is not flipped again, so only the clicked column turns round.
        SortPass(c, bit(c));
      }
    }
  }
  m_bSorting = false;
}

// Refills the display with the current page straight from m_vRows. That order is unsorted, so the
// arrows and the keys are cleared with it. Page index 1 covers rows 50 to 99, or fewer when the
// rows run out.
void CXMLFormMultiColumnSortList::ShowPage() {
  m_pHeader->RemoveAllSortArrows();
  m_vSortColumns.clear();
  m_pModel->Reset([&] {
    m_vShown.clear();
    for (size_t i = size_t(m_iPage) * kPageSize; i < m_vRows.size() && i < size_t(m_iPage + 1) * kPageSize; ++i)
      m_vShown.push_back(m_vRows[i].get());
  });
}

void CXMLFormMultiColumnSortList::NextPage() {
  if (m_iPage + 1 == GetPageCount()) return;
  ++m_iPage;
  ShowPage();
}

void CXMLFormMultiColumnSortList::PreviousPage() {
  if (m_iPage == 0) return;
  --m_iPage;
  ShowPage();
}

void CXMLFormMultiColumnSortList::AutoSizeColumn(int column) {
  if (column < 0 || column >= GetColumnCount()) return;
  setUpdatesEnabled(false);
  // Updates are off because the column briefly takes its content width, just so that columnWidth
  // can read it.
  resizeColumnToContents(column);
  const int content = columnWidth(column);
  const int withHeader = std::max(content, m_pHeader->sectionSizeHint(column));
  setColumnWidth(column, std::clamp(std::max(content, withHeader), 70, 70));
  setUpdatesEnabled(true);
}

bool CXMLFormMultiColumnSortList::ShowContextMenu(const QPoint& client) {
  if (!m_pMenu) return false;
  return m_pMenu->ShowContextMenu(this, m_iContext, client.x(), client.y(), 0, 0);
}

// Other buttons get the view's usual handling. A right press never reaches the base class, so a
// press outside a label leaves the selection alone and opens no menu.
void CXMLFormMultiColumnSortList::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::RightButton) {
    QTableView::mousePressEvent(event);
    return;
  }
  const QModelIndex index = indexAt(event->position().toPoint());
  // Only the label (the first column's text) counts, as in the system's report view.
  if (!index.isValid() || index.column() != 0) return;
  const QString text = index.data().toString();
  const QRect cell = visualRect(index);
  // The label ends 6 pixels past its text: with the cell at 0 and a text 40 wide, x 46 still
  // counts and 47 does not.
  const int labelRight = cell.left() + fontMetrics().horizontalAdvance(text) + 6;
  if (event->position().toPoint().x() > labelRight) return;
  selectRow(index.row());
  // Mouse positions are relative to the viewport, but the menu maps its point from the list, so
  // without this step it would be off by the header's height.
  ShowContextMenu(viewport()->mapTo(this, event->position().toPoint()));
}

// Tab has to be caught here, since QWidget's own event handling would use it to move the focus
// before keyPressEvent runs. The key goes to the window sink as character 9 with its modifiers,
// and is consumed even when there is no sink.
bool CXMLFormMultiColumnSortList::event(QEvent* event) {
  if (event->type() == QEvent::KeyPress && CFormKeys::IsTab(static_cast<QKeyEvent*>(event))) {
    if (CXMLFormWindowSink* sink = CXMLFormWindowSink::Of(this))
      sink->OnChar(this, 9, static_cast<QKeyEvent*>(event)->modifiers());
    return true;
  }
  return QTableView::event(event);
}

void CXMLFormMultiColumnSortList::RepaintFocusRows() {
  // Selected rows change their look with the focus: repaint them and the current row whole.
  QSet<int> rows;
  if (currentIndex().isValid()) rows.insert(currentIndex().row());
  if (selectionModel())
    for (const QModelIndex& index : selectionModel()->selectedRows()) rows.insert(index.row());
  if (!model()) return;
  const int last = model()->columnCount() - 1;
  for (int row : rows)
    if (last >= 0)
      viewport()->update(visualRect(model()->index(row, 0)).united(visualRect(model()->index(row, last))));
}

// Regaining focus from a popup, such as the context menu, is not a new gain. m_bFocused pairs each
// Gain with one Lose, and is set before NotifyFocus so that code called from there sees the new
// state.
void CXMLFormMultiColumnSortList::focusInEvent(QFocusEvent* event) {
  QTableView::focusInEvent(event);
  RepaintFocusRows();
  if (event->reason() == Qt::PopupFocusReason || m_bFocused) return;
  if (GetToolTip()) GetToolTip()->HideTip();
  m_frame.Gain(*this, CFormFocusFrame::kPlain);
  m_bFocused = true;
  NotifyFocus(true);
}

void CXMLFormMultiColumnSortList::focusOutEvent(QFocusEvent* event) {
  QTableView::focusOutEvent(event);
  RepaintFocusRows();
  QWidget* now = QApplication::focusWidget();
  // Focus moving to the list's own parts (its header) is no loss.
  if (event->reason() == Qt::PopupFocusReason || !m_bFocused || (now && isAncestorOf(now))) return;
  m_frame.Lose(*this, CFormFocusFrame::kPlain);
  m_bFocused = false;
  NotifyFocus(false);
}
