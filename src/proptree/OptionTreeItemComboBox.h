#pragma once
// The combo-box row: the value is one text out of a list. The row draws the value as text;
// while active a drop-down list combo box lies over the value column, and each pick that
// changes the text commits at once.
#include <QComboBox>

#include <cstdint>
#include <string>

#include "proptree/OptionTreeOverlayItem.h"

class COptionTreeItemComboBox : public COptionTreeOverlayItem {
 public:
  COptionTreeItemComboBox();
  ~COptionTreeItemComboBox() override;

  // Makes the hidden combo on the value column; false without a tree or when it exists.
  bool CreateComboWindow(uint32_t extraStyles);
  // A new style while the combo exists drops it (and its entries); the next activation
  // makes it again.
  bool SetValueText(const std::string& text, uint32_t extraStyles);
  void SetDropDownHeight(int height) { m_nDropDownHeight = height; }
  int GetDropDownHeight() const { return m_nDropDownHeight; }
  std::string GetValueText() const override { return m_strValueText; }

  // ---- the combo's own operations for the host (indexes from 0, -1 for none)
  QComboBox* GetComboWidget() const { return static_cast<QComboBox*>(GetEditor()); }
  int AddString(const std::string& text);
  // Selects the first entry from after start (-1: from the top) that begins with the
  // text, case-insensitively; the program's pick does not count as the user's change.
  int SelectString(int start, const std::string& text);
  int FindStringExact(int start, const std::string& text) const;
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  // The window text: the current entry's, else a text of our own shown over the list.
  std::string GetWindowText() const;
  void SetWindowText(const std::string& text);
  const std::string& GetLastSelection() const { return m_strLastSelection; }

  void DrawValue(CDC* dc, const CRect& value) override;
  void OnActivate() override;

  // From the combo's signals and filter.
  void OnSelChange();
  void FocusLost(QWidget* next, Qt::FocusReason reason);

 private:
  int FindFrom(int start, const std::string& text, bool exact) const;

  int m_nDropDownHeight = 100;
  uint32_t m_dwComboStyle = 0;
  std::string m_strValueText;
  std::string m_strLastSelection;
  std::string m_strWindowText;  // shown while no entry is current
};
