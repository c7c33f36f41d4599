#pragma once
// The rows of the Variables tree-list as plain data: a row's column texts, kept apart
// (never joined with a separator character, which could be part of a UTF-8 text), and
// the order of two rows in a column. No Qt here; the tree-list widget builds on it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CTLItem {
 public:
  explicit CTLItem(std::string_view sText = {}) { SetSubstring(0, sText); }

  // Column i's text; empty for a column the row does not have.
  std::string GetSubstring(size_t i) const { return i < m_columns.size() ? m_columns[i] : std::string(); }
  // Sets column i's text, adding empty columns before it when the row has fewer.
  void SetSubstring(size_t i, std::string_view sText);
  size_t GetColumnCount() const { return m_columns.size(); }

  uintptr_t m_itemData = 0;
  bool m_bBold = false;

 private:
  std::vector<std::string> m_columns;
};

// The order of two cell texts: when either holds a decimal digit and the texts before
// their first digits are equal (ASCII case ignored), the runs of digits from there
// compare as numbers of any length (an empty run is 0); otherwise, and for equal
// numbers, the whole texts compare with ASCII case ignored. Negative, 0 or positive;
// descending reverses it.
int CompareRows(std::string_view a, std::string_view b, bool bAscending = true);
