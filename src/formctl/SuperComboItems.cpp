/*
 * Keeps a combo box's items in one vector and works out where its drop-down goes. Two things stand
 * for the selection: an index that insertions, deletions and sorting shift so that it stays on its
 * item, and a text that SetCurSel copies from the item. GetCurSel searches by text, so the two can
 * disagree after a deletion or an edit. Operations on an index check it first and answer -1 or do
 * nothing when it is out of range. PlaceDropDown stands apart and uses none of this state.
 */
#include "formctl/SuperComboItems.h"

#include <algorithm>

int CSuperComboItems::AddString(const std::string& text) {
  auto byText = [](const ComboItem& a, const ComboItem& b) { return a.strText < b.strText; };
  // The order is checked because InsertString or a late SetSorted can leave the items unsorted,
  // and a binary search needs them in order.
  if (m_bSorted && m_vItems.size() >= 1 && std::is_sorted(m_vItems.begin(), m_vItems.end(), byText)) {
    // Already in order (the usual case): the stable sort of all items puts the new one
    // after its equals, which one insertion does without sorting again.
    auto at = std::upper_bound(m_vItems.begin(), m_vItems.end(), ComboItem{text, 0, 0, 0}, byText);
    const int index = int(at - m_vItems.begin());
    m_vItems.insert(at, ComboItem{text, 0, 0, 0});
    // With "a", "c", "e" and current 1, adding "b" lands at 1 and moves the current index to 2,
    // still on "c". No selection (-1) stays -1.
    if (m_iCurrent >= index) ++m_iCurrent;
    return FindString(-1, text);
  }
  m_vItems.push_back(ComboItem{text, 0, 0, 0});
  if (!m_bSorted || m_vItems.size() < 2) return int(m_vItems.size()) - 1;
  // Keep the current index on its item across the sort (it named another before).
  const ComboItem* current = Valid(m_iCurrent) ? &m_vItems[size_t(m_iCurrent)] : nullptr;
  // Sorts positions rather than items, so the items stay at their addresses until the current one
  // has been recognised.
  std::vector<size_t> order(m_vItems.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return m_vItems[a].strText < m_vItems[b].strText; });
  std::vector<ComboItem> sorted;
  sorted.reserve(m_vItems.size());
  int newCurrent = -1;
  for (size_t i = 0; i < order.size(); ++i) {
    // Compares addresses, not texts, so duplicates of the current item are not mistaken for it.
    if (current && &m_vItems[order[i]] == current) newCurrent = int(i);
    sorted.push_back(std::move(m_vItems[order[i]]));
  }
  m_vItems = std::move(sorted);
  if (current) m_iCurrent = newCurrent;
  return FindString(-1, text);
}

// A negative index appends too. Appending needs no shift of the current index, since nothing
// before the new item moves.
int CSuperComboItems::InsertString(int index, const std::string& text) {
  // At the item count, as above it, the item is appended.
  if (index < 0 || index >= int(m_vItems.size())) {
    m_vItems.push_back(ComboItem{text, 0, 0, 0});
    return int(m_vItems.size()) - 1;
  }
  m_vItems.insert(m_vItems.begin() + index, ComboItem{text, 0, 0, 0});
  if (m_iCurrent >= index) ++m_iCurrent;
  return index;
}

// Answers the number of items left. The current text is not changed, so GetCurSel without an edit
// may still find a duplicate of the deleted item.
int CSuperComboItems::DeleteString(int index) {
  if (!Valid(index)) return -1;
  m_vItems.erase(m_vItems.begin() + index);
  // The current index keeps naming the current item, or none when that one went.
  if (m_iCurrent == index)
    m_iCurrent = -1;
  else if (m_iCurrent > index)
    --m_iCurrent;
  return int(m_vItems.size());
}

void CSuperComboItems::ResetContent() {
  m_vItems.clear();
  m_strCurrent.clear();
  m_iCurrent = -1;
}

int CSuperComboItems::GetLBText(int index, std::string& out) const {
  if (!Valid(index)) {
    out.clear();
    return -1;
  }
  out = m_vItems[size_t(index)].strText;
  return int(out.size()) + 1;
}

int CSuperComboItems::GetLBTextLen(int index) const {
  return Valid(index) ? int(m_vItems[size_t(index)].strText.size()) + 1 : -1;
}

// A case-sensitive prefix match; an empty text matches the first item looked at, and a start past
// the end finds nothing.
int CSuperComboItems::FindString(int start, const std::string& text) const {
  for (int i = start < 0 ? 0 : start; i < int(m_vItems.size()); ++i)
    if (m_vItems[size_t(i)].strText.compare(0, text.size(), text) == 0) return i;
  return -1;
}

int CSuperComboItems::FindStringExact(int start, const std::string& text) const {
  for (int i = start < 0 ? 0 : start; i < int(m_vItems.size()); ++i)
    if (m_vItems[size_t(i)].strText == text) return i;
  return -1;
}

// Selects on the whole text only, so "ab" does not select "abc".
int CSuperComboItems::SelectString(int start, const std::string& text) {
  const int index = FindStringExact(start, text);
  return index < 0 ? -1 : SetCurSel(index);
}

int CSuperComboItems::SetCurSel(int index) {
  if (index == -1) {
    m_iCurrent = -1;
    m_strCurrent.clear();
    return -1;
  }
  // A bad index leaves the selection as it was, though the answer is the same -1 as for clearing
  // it.
  if (!Valid(index)) return -1;
  m_iCurrent = index;
  m_strCurrent = m_vItems[size_t(index)].strText;
  return index;
}

// Answers the first item with the text: with "x", "y", "x", after SetCurSel(2) and no edit, this
// gives 0 while GetCurrentIndex gives 2.
int CSuperComboItems::GetCurSel() const { return FindStringExact(-1, m_pEditText ? *m_pEditText : m_strCurrent); }

int CSuperComboItems::SetItemData(int index, intptr_t value) {
  if (!Valid(index)) return -1;
  m_vItems[size_t(index)].data = value;
  return 0;
}

// A stored value of -1 cannot be told from a bad index.
intptr_t CSuperComboItems::GetItemData(int index) const { return Valid(index) ? m_vItems[size_t(index)].data : -1; }

void CSuperComboItems::SetItemDisabled(int index, bool flag) {
  if (Valid(index)) m_vItems[size_t(index)].bDisabled = flag;
}
void CSuperComboItems::SetItemChecked(int index, bool flag) {
  if (Valid(index)) m_vItems[size_t(index)].bChecked = flag;
}
// The -1 for a bad index counts as true in a condition, so compare the answer with 1 or 0.
int CSuperComboItems::IsItemDisabled(int index) const { return Valid(index) ? m_vItems[size_t(index)].bDisabled : -1; }
int CSuperComboItems::IsItemChecked(int index) const { return Valid(index) ? m_vItems[size_t(index)].bChecked : -1; }

uint32_t CSuperComboItems::ModifyFlags(uint32_t flags, uint32_t remove, uint32_t add) {
  if (add & SCF_PLAINBUTTON)
    remove |= SCF_3DBORDER;
  else if (add & SCF_3DBORDER)
    remove |= SCF_PLAINBUTTON;
  // Added bits go in last, so a bit in both remove and add ends up set.
  return (flags & ~remove) | add;
}

DropDownRect PlaceDropDown(const DropDownGeometry& g) {
  const int32_t x = g.comboLeft;
  const int32_t y = std::min(g.comboBottom, g.workAreaBottom);
  const int32_t cx = g.comboRight - g.comboLeft;
  const int32_t h = std::max(1, g.rowHeight);
  const int32_t n = g.itemCount;
  const int32_t H = n * h + 2;
  const int32_t S = g.screenHeight, W = g.screenWidth;
  const bool limited = g.maxVisible != -1 && g.maxVisible <= n;
  int32_t top, height;
  // Counts whole rows below the combo: with screen height 768, y 700 and rows of 16, 68 / 16 is 4,
  // so a minBelow of 5 opens the list upwards.
  if ((S - y) / h < g.minBelow) {
    const int32_t A = y - (g.comboBottom - g.comboTop);
    if (limited) {
      // With the combo's top at 680 and 8 rows of 16, top is 680 - 128 - 2 = 550 and the height
      // 130. Near the screen's top the list is cut at 0 instead.
      top = std::max(0, A - g.maxVisible * h - 2);
      height = A - top;
    } else {
      top = std::max(0, A - H);
      height = top + H > A ? A - top : H;
    }
  } else {
    top = y;
    if (limited)
      height = std::min(g.maxVisible * h, S - y) + 2;
    else if (y + H > S)
      height = S - y;
    else if (H < g.cyVScroll)
      height = g.cyVScroll;
    else
      height = H;
  }
  // For cx 150 and a scroll bar of 17 the test is against 133: a width of 125 grows to 150, while
  // 135 stays 135.
  int32_t w = g.widestText + g.cxVScroll + 8;
  // The test is against the list's width (cx less the scroll bar), not cx.
  if (w < cx - g.cxVScroll) w = cx;
  // A list passing the right edge is moved left until it fits; one wider than the screen starts at
  // 0.
  int32_t left = x + w > W ? W - w : x;
  if (left < 0) left = 0;
  return DropDownRect{left, top, w, height};
}
