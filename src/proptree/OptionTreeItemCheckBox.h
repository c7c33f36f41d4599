#pragma once
// The check-box row: a check box and an optional state text in the value column. While
// the row is active a check window of its own lies over the value; a click on its check
// (or on the text) toggles and commits at once.
#include <QWidget>

#include <string>

#include "proptree/OptionTreeItem.h"

enum : uint32_t { OT_CHECKBOX_SHOWCHECK = 0x400, OT_CHECKBOX_SHOWTEXT = 0x40000 };

class COptionTreeItemCheckBox;

// The check window over the value while the row is active.
class COptionTreeCheckButton : public QWidget {
  Q_OBJECT
 public:
  COptionTreeCheckButton(COptionTreeItemCheckBox* item, QWidget* parent);
  const CRect& GetCheckRect() const { return m_rcCheck; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  COptionTreeItemCheckBox* m_pItem;
  CRect m_rcCheck;
};

class COptionTreeItemCheckBox : public COptionTreeItem {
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
  bool HasFocus() const { return m_bFocus; }
  COptionTreeCheckButton* GetCheckWindow() const;

  // The check options live in a word of their own.
  bool GetOption(uint32_t mask) const override { return (m_dwCheckOptions & mask) != 0; }
  void SetOption(uint32_t mask, int set) override;

  void DrawValue(CDC* dc, const CRect& value) override;
  void OnActivate() override;
  void OnMove() override;
  void OnRefresh() override;
  void OnCommit() override;
  void OnDeselect() override;
  void OnSelect() override;

  // The check window's focus: gained, or lost to a widget (inside the tree or not).
  void FocusGained() { m_bFocus = true; }
  void FocusLost(QWidget* next, Qt::FocusReason reason);
  // Paints the check window's client area.
  void PaintWindow(CDC& dc, const CRect& client, CRect* checkRect);

 private:
  void PlaceWindow();

  std::string m_strUnCheckedText = "UnChecked";
  std::string m_strCheckedText = "Checked";
  bool m_bCheck = false;
  uint32_t m_dwCheckOptions = 0;
  bool m_bFocus = false;
};
