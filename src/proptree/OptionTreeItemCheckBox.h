#pragma once
// The check-box row: a check box and an optional state text in the value column. While
// the row is active a check window of its own lies over the value; a click on its check
// (or on the text) toggles and commits at once.

#include <string>

#include "proptree/ItemWindow.h"
#include "proptree/OptionTreeItem.h"

enum : uint32_t { OT_CHECKBOX_SHOWCHECK = 0x400, OT_CHECKBOX_SHOWTEXT = 0x40000 };

// The check window over the value while the row is active.
using COptionTreeCheckButton = COptionTreeItemWindow;

class COptionTreeItemCheckBox : public COptionTreeWindowItem {
 public:
  COptionTreeItemCheckBox();

  bool CreateCheckBoxItem(bool check, uint32_t checkOptions);
  void SetCheckText(const std::string& checked, const std::string& unchecked) {
    m_strCheckedText = checked;
    m_strUnCheckedText = unchecked;
  }
  const std::string& GetCheckedText() const { return m_strCheckedText; }
  const std::string& GetUnCheckedText() const { return m_strUnCheckedText; }
  virtual void SetCheck(bool check, bool notify);
  bool GetCheck() const { return m_bCheck; }
  void SetOwnerTree(COptionTree* tree) { SetTree(tree); }
  COptionTreeCheckButton* GetCheckWindow() const;

  // The check options live in a word of their own.
  bool GetOption(uint32_t mask) const override { return (m_dwCheckOptions & mask) != 0; }
  void SetOption(uint32_t mask, int set) override;

  void DrawValue(CDC* dc, const CRect& value) override;
  void OnMove() override;

  // The check window's side.
  void PaintWindow(CDC& dc, const CRect& client) override;
  void ClickAt(const CPoint& pt) override;
  const CRect& GetCheckRect() const { return m_rcCheck; }

 protected:
  bool NotifyOnFocusMove() const override { return true; }

 private:

  std::string m_strUnCheckedText = "UnChecked";
  std::string m_strCheckedText = "Checked";
  bool m_bCheck = false;
  uint32_t m_dwCheckOptions = 0;
  CRect m_rcCheck;  // the hit rectangle of the window's last paint
};
