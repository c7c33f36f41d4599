/*
 * Keeps the items of one design surface in a vector whose order is the drawing order, and builds
 * editing, undo, the header text and the XML fragments on that list. Paste at a point, Duplicate
 * and undo bring clones in through Add, which sets the parent, settles form names and feeds the
 * tab-order table; deletion goes through RemoveAt or RemoveAll. Undo and redo are two stacks of
 * cloned states, so Snapshot has to run before the change it is meant to reverse. Restoring a
 * state replaces the item objects, and item pointers kept from before it are dead afterwards.
 */
#include "designer/model/DiagramEntityContainer.h"

#include <algorithm>
#include <new>

#include "designer/model/DesignLineTokenizer.h"
#include "designer/model/DesignMath.h"
#include "designer/model/DesignText.h"
#include "designer/model/DiagramClipboardHandler.h"
#include "designer/model/DiagramEntity.h"
#include "engine/host/HostServices.h"
#include "gdi/SysColor.h"
#include "platform/Numbers.h"

namespace {

const char kDefaultFormText[] = "Dynanmic Query";
// Shared by all containers in the process: the number of coming NewSnapshot calls that report
// failure.
int32_t g_iFailingSnapshots = 0;

CUndoItem* NewSnapshot() {
  if (g_iFailingSnapshots > 0) {
    --g_iFailingSnapshots;
    return nullptr;
  }
  // A null result, instead of an exception, lets Push drop old steps and try again.
  return new (std::nothrow) CUndoItem();
}

}  // namespace

// Sorts by slot rather than by comparison: each included name goes to the slot of its position,
// then the list is cut to the number included. A at 2, B at 0 and C at 1 give B, C, A. The
// included positions must therefore run from 0 without gaps or repeats.
std::vector<std::string> CTabOrderTable::IncludedByPosition() const {
  std::vector<std::string> slots(kMaxRecords);
  size_t included = 0;
  // The table can be edited from outside through GetTabOrder, so the count is held to the array
  // bounds before it is used as a limit.
  int count = std::clamp<int>(nCount, 0, kMaxRecords);
  for (int i = 0; i < count; ++i) {
    const CTabOrderRecord& record = vRecords[size_t(i)];
    if (!record.bIncluded) continue;
    ++included;
    if (record.iPosition >= 0 && record.iPosition < kMaxRecords) slots[size_t(record.iPosition)] = record.sName;
  }
  slots.resize(included);
  return slots;
}

CUndoItem::~CUndoItem() {
  for (CDiagramEntity* item : m_vItems) delete item;
}

void CDiagramEntityContainer::FailSnapshotAllocations(int32_t count) { g_iFailingSnapshots = count; }

CDiagramEntityContainer::CDiagramEntityContainer(CDiagramClipboardHandler* clipboard, int32_t mode)
    : m_crBackground(hx::Host().GetSysColor(COLOR_BTNFACE)),
      m_crText(hx::Host().GetSysColor(COLOR_BTNTEXT)),
      m_pClipboard(clipboard),
      m_sFormName(kDefaultFormText),
      m_sFormCaption(kDefaultFormText),
      m_iMode(mode) {
  // Virtual calls made from here resolve to this class, since no derived part exists yet.
  Clear();
}

CDiagramEntityContainer::~CDiagramEntityContainer() {
  // The clipboard handler is borrowed, possibly shared by the whole process, and is not deleted
  // here.
  RemoveAll();
  ClearUndo();
  ClearRedo();
}

// The choice is stored in m_pClipboard. PasteAt and GetClipboardData only look at that field, so
// they see the shared clipboard once a call has passed through here.
CDiagramClipboardHandler& CDiagramEntityContainer::Clipboard() {
  if (m_pClipboard == nullptr) m_pClipboard = &hx::DesignClipboard();
  return *m_pClipboard;
}

// ---- header line

std::string CDiagramEntityContainer::GetHeaderLine() const {
  std::vector<std::string> names = m_tabOrder.IncludedByPosition();
  // A form of 800 by 600 with black text and two tab names reads
  // "form:800,600,<background>,0,<name>,<caption>,2,ID,NAME;". Only included records are counted
  // and written, in tab position order.
  std::string line = hx::CFormat("form:%i,%i,%d,%d,", m_szPaper.cx, m_szPaper.cy, int32_t(m_crBackground),
                                 int32_t(m_crText));
  // Escaped like item texts: a "," or ":" in a name must not cost the whole header.
  line += hx::EscapeDesignText(m_sFormName) + "," + hx::EscapeDesignText(m_sFormCaption) + "," +
          hx::CFormat("%d", int32_t(names.size()));
  if (names.empty()) return line + ";";
  for (const std::string& name : names) {
    line += ',';
    line += hx::EscapeDesignText(name);
  }
  return line + ";";
}

// Every check that can reject the line comes before the first assignment, so a false result leaves
// the container unchanged. A line with only the two sizes is accepted and keeps the present
// colours, names and tab order.
bool CDiagramEntityContainer::ParseHeaderLine(const std::string& line) {
  CDesignLineTokenizer parts(line, ':');
  if (parts.GetSize() != 2) return false;
  if (hx::TrimBlanks(parts.GetFields()[0]) != "form") return false;
  // Trimmed first, so that the character dropped next is the closing ";" and not a trailing blank.
  std::string rest = hx::TrimBlanks(parts.GetFields()[1]);
  if (!rest.empty()) rest.pop_back();  // the writer's ";", whatever stands there
  CDesignLineTokenizer fields(rest, ',');
  if (fields.GetSize() < 2) return false;
  m_szPaper = CSize(fields.Int(0), fields.Int(1));
  if (fields.GetSize() > 2) {
    m_crBackground = fields.DWord(2);
    m_crText = fields.DWord(3);
    m_sFormName = hx::UnescapeDesignText(fields.String(4));
    m_sFormCaption = hx::UnescapeDesignText(fields.String(5));
  }
  if (fields.GetSize() > 6) {
    int16_t count;
    fields.GetShort(6, count);
    // A negative count becomes 0 and one above the table size is cut, which keeps the loop inside
    // vRecords.
    int records = std::clamp<int>(count, 0, CTabOrderTable::kMaxRecords);
    m_tabOrder.nCount = int16_t(records);
    for (int k = 0; k < records; ++k) {
      CTabOrderRecord& record = m_tabOrder.vRecords[size_t(k)];
      record.sName = hx::UnescapeDesignText(fields.String(7 + k));
      // The writer puts the names out in position order, so the index in the line is the position.
      record.iPosition = k;
      record.bIncluded = true;
    }
  }
  return true;
}

// Writes the tab order as a ring in which each entry names its neighbours. A, B, C give the
// entries B (after A, before C), C (after B, before A) and last A (after C, before B). Fewer than
// three records write nothing.
void CDiagramEntityContainer::WriteTabOrderXml(std::vector<std::string>& lines) const {
  if (m_tabOrder.nCount < 3) return;
  std::vector<std::string> names = m_tabOrder.IncludedByPosition();
  size_t n = names.size();
  // nCount also counts records that are not included, so n can be smaller. Below 2 the unsigned n
  // - 2 would wrap and index outside the vector.
  if (n < 2) return;
  // Upper case first, then escaped: the reader lower-cases names and finds an attribute's
  // first occurrence anywhere, so a lower-case "ref" or "next" inside a name would be read
  // as that attribute.
  for (std::string& name : names) name = hx::XmlAttributeEscape(hx::AsciiUpper(name));
  auto entry = [&](size_t prev, size_t ref, size_t next) {
    lines.push_back("      <TAB_DEFN prev = '" + names[prev] + "'  ref = '" + names[ref] + "' next = '" + names[next] +
                    "' />  ");
  };
  for (size_t k = 1; k + 1 < n; ++k) entry(k - 1, k, k + 1);
  entry(n - 2, n - 1, 0);
  entry(n - 1, 0, 1);
}

void CDiagramEntityContainer::ExportControls(std::vector<std::string>& lines, bool dhtml) const {
  // One line per item even when its text is empty, unlike the three exports below.
  for (const CDiagramEntity* item : m_vItems) lines.push_back(item->WriteControlXml(dhtml));
}

namespace {
// Runs the writer over the items in drawing order and drops empty results, so items with nothing
// to declare leave no blank entries in the section.
template <typename Writer>
void ExportNonEmpty(const std::vector<CDiagramEntity*>& items, std::vector<std::string>& lines, Writer writer) {
  for (const CDiagramEntity* item : items) {
    std::string text = writer(item);
    if (!text.empty()) lines.push_back(text);
  }
}
}  // namespace

void CDiagramEntityContainer::ExportDataTypes(std::vector<std::string>& lines) const {
  ExportNonEmpty(m_vItems, lines, [](const CDiagramEntity* item) { return item->WriteDataTypeXml(); });
}

void CDiagramEntityContainer::ExportActions(std::vector<std::string>& lines) const {
  ExportNonEmpty(m_vItems, lines, [](const CDiagramEntity* item) { return item->WriteActionXml(); });
}

void CDiagramEntityContainer::ExportValidations(std::vector<std::string>& lines) const {
  ExportNonEmpty(m_vItems, lines, [](const CDiagramEntity* item) { return item->WriteValidateXml(); });
}

// ---- clipboard

void CDiagramEntityContainer::Paste() { Clipboard().Paste(this); }

void CDiagramEntityContainer::CopyAllSelected() { Clipboard().CopyAllSelected(this); }

// Counts by the same mode test that PasteAt applies, so held items of the other mode are not
// promised to the user interface.
int32_t CDiagramEntityContainer::ObjectsInPaste() {
  int32_t count = 0;
  for (const CDiagramEntity* held : Clipboard().GetData())
    if (held->GetMode() == m_iMode) ++count;
  return count;
}

void CDiagramEntityContainer::ClearPaste() { Clipboard().ClearPaste(); }

const std::vector<CDiagramEntity*>* CDiagramEntityContainer::GetClipboardData() const {
  return m_pClipboard ? &m_pClipboard->GetData() : nullptr;
}

// Moves the held items as one block, keeping their distances. Items with left-top (10,20) and
// (50,40) pasted at (100,100) shift by (90,80) and land at (100,100) and (140,120).
void CDiagramEntityContainer::PasteAt(const CPoint& point) {
  if (m_pClipboard == nullptr) return;
  std::vector<const CDiagramEntity*> held;
  for (const CDiagramEntity* item : m_pClipboard->GetData())
    if (item->GetMode() == m_iMode) held.push_back(item);
  if (held.empty()) return;
  int64_t minLeft = INT32_MAX;
  int64_t minTop = INT32_MAX;
  for (const CDiagramEntity* item : held) {
    CRect r = item->GetRect();
    minLeft = std::min<int64_t>(minLeft, r.left);
    minTop = std::min<int64_t>(minTop, r.top);
  }
  // The shift is computed in 64 bits, because the difference of two 32-bit coordinates may not fit
  // in 32. The results are then clamped, so far-off items stop at the limit instead of wrapping to
  // the other side.
  int64_t dx = point.x - minLeft;
  int64_t dy = point.y - minTop;
  auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
  for (const CDiagramEntity* item : held) {
    CDiagramEntity* clone = item->Clone();
    clone->SetParent(this);
    CRect r = item->GetRect();
    // SetRectNormalized is virtual: a CDiagramLine overrides it to keep its direction.
    clone->SetRectNormalized(CRect(clamp(r.left + dx), clamp(r.top + dy), clamp(r.right + dx), clamp(r.bottom + dy)));
    // Through Add: the tab order learns the names, and closing asks to save the paste.
    Add(clone);
  }
}

// ---- items

CDiagramEntity* CDiagramEntityContainer::GetAt(int32_t index) const {
  if (index < 0 || index >= GetSize()) return nullptr;
  return m_vItems[size_t(index)];
}

// The item itself is skipped in the comparison, so this works whether or not it is already in the
// list. Names are compared within this container only.
void CDiagramEntityContainer::MakeNameUnique(CDiagramEntity* item) {
  auto taken = [&](const std::string& name) {
    for (const CDiagramEntity* other : m_vItems)
      if (other != item && other->GetMode() == kFormMode && hx::AsciiEqualNoCase(other->GetName(), name)) return true;
    return false;
  };
  if (!taken(item->GetName())) return;
  std::string name;
  // Each try takes a fresh default name, so the loop ends once the counter passes every
  // name in use.
  do {
    name = hx::MakeDefaultControlName(item->GetControlKind());
  } while (taken(name));
  item->SetName(name);
}

// Removing items leaves their records in the table. A name that comes back through Restore is
// found here and keeps its old place in the tab order. The comparison is case-sensitive, unlike
// the one in MakeNameUnique.
void CDiagramEntityContainer::RecordTabName(const std::string& name) {
  int count = std::clamp<int>(m_tabOrder.nCount, 0, CTabOrderTable::kMaxRecords);
  for (int i = 0; i < count; ++i)
    if (m_tabOrder.vRecords[size_t(i)].sName == name) return;
  if (count >= CTabOrderTable::kMaxRecords) return;  // a full table records nothing
  m_tabOrder.vRecords[size_t(count)].sName = name;
  m_tabOrder.nCount = int16_t(count + 1);
}

// Takes ownership; null is ignored. The item must not be in the list already, or it would be
// deleted twice. The name is recorded only after MakeNameUnique, so the table learns the final
// name and not the one that clashed.
void CDiagramEntityContainer::Add(CDiagramEntity* item) {
  if (item == nullptr) return;
  item->SetParent(this);
  if (item->GetMode() == kFormMode) MakeNameUnique(item);
  m_vItems.push_back(item);
  m_bModified = true;
  if (item->GetMode() == kFormMode) RecordTabName(item->GetName());
}

void CDiagramEntityContainer::RemoveAt(int32_t index) {
  if (index < 0 || index >= GetSize()) return;
  CDiagramEntity* item = m_vItems[size_t(index)];
  // Taken out before the delete, so the list holds no dead pointer while the destructor runs.
  m_vItems.erase(m_vItems.begin() + index);
  delete item;
  m_bModified = true;
}

void CDiagramEntityContainer::RemoveAll() {
  if (m_vItems.empty()) return;
  std::vector<CDiagramEntity*> items;
  // The list is emptied before the first delete, for the same reason as in RemoveAt. An already
  // empty container returns earlier and is not marked modified.
  items.swap(m_vItems);
  for (CDiagramEntity* item : items) delete item;
  m_bModified = true;
}

void CDiagramEntityContainer::RemoveAllSelected() {
  // Runs backwards because RemoveAt moves the later items down by one; going forwards would skip
  // the item after each one removed.
  for (int32_t i = GetSize() - 1; i >= 0; --i)
    if (m_vItems[size_t(i)]->IsSelected()) RemoveAt(i);
}

void CDiagramEntityContainer::Remove(CDiagramEntity* item) {
  int32_t index = Find(item);
  if (index >= 0) RemoveAt(index);
}

void CDiagramEntityContainer::SelectAll() {
  for (int32_t i = 0; i < GetSize(); ++i) SelectAt(i, true);
}

void CDiagramEntityContainer::UnselectAll() {
  for (int32_t i = 0; i < GetSize(); ++i) SelectAt(i, false);
}

void CDiagramEntityContainer::Select(CDiagramEntity* item, bool selected) {
  if (item != nullptr) item->Select(selected);
}

void CDiagramEntityContainer::SelectAt(int32_t index, bool selected) {
  // A negative index is caught by GetAt, whose null result Select ignores.
  if (index < GetSize()) Select(GetAt(index), selected);
}

void CDiagramEntityContainer::SetSelectedGroups(int32_t group) {
  for (CDiagramEntity* item : m_vItems) {
    if (!item->IsSelected() || item->GetGroup() == group) continue;
    item->SetGroup(group);
    m_bModified = true;
  }
}

// Selected items that already belong to a group are moved to the new number, so groups do not
// nest.
void CDiagramEntityContainer::Group() { SetSelectedGroups(hx::NextGroupNumber()); }

void CDiagramEntityContainer::Ungroup() { SetSelectedGroups(0); }

// Null and items of other containers are refused by Find. If the form clone carries the original's
// name, Add gives it a new one.
void CDiagramEntityContainer::Duplicate(CDiagramEntity* item) {
  if (Find(item) < 0) return;
  CDiagramEntity* clone = item->Clone();
  clone->SetRect(clone->GetLeft() + 10, clone->GetTop() + 10, clone->GetRight() + 10, clone->GetBottom() + 10);
  Add(clone);
}

void CDiagramEntityContainer::Cut(CDiagramEntity* item) {
  // Copy has to come first, since Remove deletes the item.
  Copy(item);
  Remove(item);
}

void CDiagramEntityContainer::Copy(CDiagramEntity* item) {
  if (item != nullptr) Clipboard().Copy(item);
}

// One step towards the end of the list, which is drawn later and so lies higher. The topmost item
// stays where it is.
void CDiagramEntityContainer::Up(CDiagramEntity* item) {
  int32_t index = Find(item);
  if (index < 0 || index + 1 >= GetSize()) return;
  std::swap(m_vItems[size_t(index)], m_vItems[size_t(index + 1)]);
  m_bModified = true;
}

void CDiagramEntityContainer::Down(CDiagramEntity* item) {
  int32_t index = Find(item);
  if (index <= 0) return;
  std::swap(m_vItems[size_t(index)], m_vItems[size_t(index - 1)]);
  m_bModified = true;
}

void CDiagramEntityContainer::Front(CDiagramEntity* item) {
  int32_t index = Find(item);
  if (index < 0) return;
  m_vItems.erase(m_vItems.begin() + index);
  // The same pointer is put back directly instead of through Add, as ownership, name and tab
  // record do not change.
  m_vItems.push_back(item);
  m_bModified = true;
}

void CDiagramEntityContainer::Bottom(CDiagramEntity* item) {
  int32_t index = Find(item);
  if (index < 0) return;
  m_vItems.erase(m_vItems.begin() + index);
  m_vItems.insert(m_vItems.begin(), item);
  m_bModified = true;
}

int32_t CDiagramEntityContainer::SendMessageToObjects(uint32_t command, bool selectedOnly, CDiagramEntity* sender,
                                                      void* extra, bool setModified) {
  // By index: a command may add items (duplicate) or delete the one that acts (cut), and
  // nothing is visited after an item has acted.
  for (int32_t i = 0; i < GetSize(); ++i) {
    CDiagramEntity* item = m_vItems[size_t(i)];
    if (selectedOnly && !item->IsSelected()) continue;
    bool acted = item->OnObjectCommand(command, sender, extra);
    // Set for each item asked, whether or not it acted. The item may have been deleted by its own
    // command, so it must not be touched after the call above.
    if (setModified) m_bModified = true;
    if (acted) break;
  }
  return GetSize();
}

// ---- undo

void CDiagramEntityContainer::Push(std::vector<CUndoItem*>& stack) {
  CUndoItem* snapshot = NewSnapshot();
  // With three steps held and two failing allocations, the two oldest are dropped and the new one
  // is added, leaving two. If the stack runs empty first, nothing is saved.
  while (snapshot == nullptr) {
    if (stack.empty()) return;
    delete stack.front();
    stack.erase(stack.begin());
    snapshot = NewSnapshot();
  }
  // Only the paper size and the items are saved; colours, form name, caption and tab order are not
  // part of a step.
  snapshot->m_szPaper = m_szPaper;
  for (const CDiagramEntity* item : m_vItems) snapshot->m_vItems.push_back(item->Clone());
  stack.push_back(snapshot);
}

void CDiagramEntityContainer::Restore(std::vector<CUndoItem*>& stack) {
  if (stack.empty()) return;
  CUndoItem* snapshot = stack.back();
  stack.pop_back();
  // The current items must go before the clones are added. Otherwise Add would find their names
  // taken and rename the restored form items.
  RemoveAll();
  for (const CDiagramEntity* item : snapshot->m_vItems) Add(item->Clone());
  m_szPaper = snapshot->m_szPaper;
  delete snapshot;
}

void CDiagramEntityContainer::ClearStack(std::vector<CUndoItem*>& stack) {
  for (CUndoItem* snapshot : stack) delete snapshot;
  stack.clear();
}

// A limit of 0 turns undo off, a negative one means no limit. With a limit of 3 and three steps
// held, the oldest is deleted and the new one makes three again.
void CDiagramEntityContainer::Snapshot() {
  if (m_iUndoLimit == 0) return;
  // A new edit starts from the present state, so the states that had been undone no longer follow
  // from it.
  ClearRedo();
  if (m_iUndoLimit > 0) {
    // A loop, because SetUndoStackSize does not trim and a lowered limit can leave several steps
    // too many.
    while (GetUndoCount() >= m_iUndoLimit && !m_vUndo.empty()) {
      delete m_vUndo.front();
      m_vUndo.erase(m_vUndo.begin());
    }
  }
  Push(m_vUndo);
}

void CDiagramEntityContainer::Undo() {
  if (m_iUndoLimit == 0) return;
  // The current state must be saved before Restore, which deletes the items it is cloned from.
  Push(m_vRedo);
  Restore(m_vUndo);
}

void CDiagramEntityContainer::Redo() {
  if (m_iUndoLimit == 0) return;
  Push(m_vUndo);  // never capped
  Restore(m_vRedo);
}

void CDiagramEntityContainer::ClearUndo() { ClearStack(m_vUndo); }
void CDiagramEntityContainer::ClearRedo() { ClearStack(m_vRedo); }

// Forgets the newest step without restoring it. Redo steps that Snapshot cleared do not come back.
void CDiagramEntityContainer::DropNewestUndo() {
  if (m_vUndo.empty()) return;
  delete m_vUndo.back();
  m_vUndo.pop_back();
}

// ---- the rest

void CDiagramEntityContainer::Clear() {
  RemoveAll();
  ClearUndo();
  ClearRedo();
  // The records keep their old contents; the zero count is what hides them. Paper size, colours,
  // form name and caption are kept as well.
  m_tabOrder.nCount = 0;
  // Has to come last, because RemoveAll sets the flag when it deletes items.
  m_bModified = false;
}

// Compares pointers, not names or contents, and gives -1 when the item is not in the list.
int32_t CDiagramEntityContainer::Find(const CDiagramEntity* item) const {
  for (int32_t i = GetSize() - 1; i >= 0; --i)
    if (m_vItems[size_t(i)] == item) return i;
  return -1;
}

// Bypasses Add, so the name is neither made unique nor recorded in the tab order. The caller must
// fetch the old item with GetAt beforehand, as its pointer is overwritten here.
void CDiagramEntityContainer::SetAt(int32_t index, CDiagramEntity* item) {
  if (index < 0 || index >= GetSize() || item == nullptr) return;
  m_vItems[size_t(index)] = item;
  item->SetParent(this);
  m_bModified = true;
}

int32_t CDiagramEntityContainer::GetSelectCount() const {
  return int32_t(std::count_if(m_vItems.begin(), m_vItems.end(), [](const CDiagramEntity* i) { return i->IsSelected(); }));
}

namespace {
// The extreme x and y over every edge of every item, starting from a bound: the smallest
// with std::min from 2000, the largest with std::max from 0.
template <typename Pick>
std::pair<double, double> Extreme(const std::vector<CDiagramEntity*>& items, double start, Pick pick) {
  double x = start;
  double y = start;
  for (const CDiagramEntity* item : items) {
    // Both edges are compared because a line may run from right to left or upwards, with left
    // greater than right.
    x = pick(x, pick(item->GetLeft(), item->GetRight()));
    y = pick(y, pick(item->GetTop(), item->GetBottom()));
  }
  return {x, y};
}
}  // namespace

CPoint CDiagramEntityContainer::GetStartPoint() const {
  // The starting value is also an upper bound: with no items the result is (2000, 2000).
  auto [x, y] = Extreme(m_vItems, 2000.0, [](double a, double b) { return std::min(a, b); });
  return CPoint(hx::RoundToInt(x), hx::RoundToInt(y));
}

CSize CDiagramEntityContainer::GetTotalSize() const {
  auto [x, y] = Extreme(m_vItems, 0.0, [](double a, double b) { return std::max(a, b); });
  CPoint start = GetStartPoint();
  // For one item from (100,50) to (300,120) the start is (100,50) and the size (200,70).
  return CSize(hx::RoundToInt(x - start.x), hx::RoundToInt(y - start.y));
}

void CDiagramEntityContainer::EditTabOrder() {
  const TabOrderEditor& editor = hx::GetTabOrderEditor();
  // Without a registered editor nothing happens.
  if (editor && editor(m_tabOrder)) m_bModified = true;
}
