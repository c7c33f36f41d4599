#pragma once
// The check-list and list-box rows: a tall row whose list stays shown in the value column
// whenever the row is visible; the user ticks (check list) or selects entries directly.
#include <QListWidget>
#include <QPointer>

#include <string>

#include "proptree/OptionTreeItem.h"

class COptionTreeItemListBoxBase : public COptionTreeItem {
 public:
  // Entries, from 0.
  int AddString(const std::string& text);
  void SetCheck(int index, bool check);
  bool GetCheck(int index) const;
  int GetCount() const;
  QListWidget* GetListWidget() const { return static_cast<QListWidget*>(GetEditor()); }
  bool HasFocus() const { return m_bFocus; }

  void DrawValue(CDC* dc, const CRect& value) override;
  void OnActivate() override;
  void OnMove() override;
  void OnRefresh() override;
  void DestroyEditor() override;
  void OnExpand(bool expanded) override;
  void ShowEditor(bool show) override;

  // From the list's filter.
  void FocusGained() { m_bFocus = true; }
  void FocusLost(QWidget* next, Qt::FocusReason reason);

 protected:
  explicit COptionTreeItemListBoxBase(bool checkable);
  bool CreateList(uint32_t extraStyles, int height);

 private:
  void PlaceWindow();

  bool m_bCheckable;
  bool m_bFocus = false;
  uint8_t m_bExpandShown = 0;
};

class COptionTreeItemCheckListBox : public COptionTreeItemListBoxBase {
 public:
  COptionTreeItemCheckListBox() : COptionTreeItemListBoxBase(true) {}
  bool CreateCheckListBoxItem(uint32_t extraStyles, int height) { return CreateList(extraStyles, height); }
};

class COptionTreeItemListBox : public COptionTreeItemListBoxBase {
 public:
  COptionTreeItemListBox() : COptionTreeItemListBoxBase(false) {}
  bool CreateListBoxItem(uint32_t extraStyles, int height) { return CreateList(extraStyles, height); }
};
