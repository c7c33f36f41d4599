#pragma once
// The item list of the super combo box, as plain C++: items with their disabled and
// checked flags and data, the current index and text, the sort and the searches, and the
// option flags. The widget holds one and answers its item operations and CB_ messages
// from it. Qt-free; one thread.
//
// Easy to get wrong: GetCurSel follows the text (the edit part's, when there is one), not
// the stored index; SetCurSel never touches the edit part; FindString and FindStringExact
// search from start itself (-1 means 0) and never wrap; GetLBText and GetLBTextLen answer
// the length plus one; a sorted AddString answers FindString, a prefix match that may name
// an equal earlier item; InsertString never sorts; only CB_RESETCONTENT empties the edit.
#include <cstdint>
#include <string>
#include <vector>

#include "formctl/FormMessages.h"

struct ComboItem {
  std::string strText;
  int bDisabled = 0;
  int bChecked = 0;
  intptr_t data = 0;
};

class CSuperComboItems {
 public:
  explicit CSuperComboItems(bool sorted = false) : m_bSorted(sorted) {}

  void SetSorted(bool sorted) { m_bSorted = sorted; }
  // The edit part's text takes the place of the stored text in GetCurSel (null: no edit).
  void SetEditText(const std::string* text) { m_pEditText = text; }

  int AddString(const std::string& text);
  int InsertString(int index, const std::string& text);
  int DeleteString(int index);
  void ResetContent();
  int GetCount() const { return int(m_vItems.size()); }
  int GetLBText(int index, std::string& out) const;
  int GetLBTextLen(int index) const;
  int FindString(int start, const std::string& text) const;
  int FindStringExact(int start, const std::string& text) const;
  int SelectString(int start, const std::string& text);
  int SetCurSel(int index);
  int GetCurSel() const;
  int GetCurrentIndex() const { return m_iCurrent; }
  const std::string& GetCurrentText() const { return m_strCurrent; }
  void SetCurrentText(const std::string& text) { m_strCurrent = text; }
  int SetItemData(int index, intptr_t value);
  intptr_t GetItemData(int index) const;
  void SetItemDisabled(int index, bool flag);
  void SetItemChecked(int index, bool flag);
  int IsItemDisabled(int index) const;
  int IsItemChecked(int index) const;
  const ComboItem* Item(int index) const { return Valid(index) ? &m_vItems[size_t(index)] : nullptr; }
  int InitStorage(int count, int) const { return count; }

  // The flags after removing and adding (plain button and 3-D border exclude each other).
  static uint32_t ModifyFlags(uint32_t flags, uint32_t remove, uint32_t add);

 private:
  bool Valid(int index) const { return index >= 0 && index < int(m_vItems.size()); }
  std::vector<ComboItem> m_vItems;
  int m_iCurrent = -1;
  std::string m_strCurrent;
  bool m_bSorted;
  const std::string* m_pEditText = nullptr;
};

// Where the drop-down of a combo goes on the screen: a pure function of the combo's screen
// rectangle, the screen size, the work area's bottom, the row height, the rows shown, the
// minimum rows below (else it opens upwards), the maximum visible rows (-1: no limit), the
// widest row text and the scroll-bar metrics. Integer division as the system's.
struct DropDownGeometry {
  int32_t comboLeft, comboTop, comboRight, comboBottom;
  int32_t screenWidth, screenHeight, workAreaBottom;
  int32_t rowHeight, itemCount, minBelow, maxVisible, widestText;
  int32_t cxVScroll, cyVScroll;
};
struct DropDownRect {
  int32_t left, top, width, height;
  bool operator==(const DropDownRect& o) const {
    return left == o.left && top == o.top && width == o.width && height == o.height;
  }
};
DropDownRect PlaceDropDown(const DropDownGeometry& g);
