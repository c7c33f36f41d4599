#pragma once
// The edit row with a "..." button at the right end of the value column while open. The
// button carries the row's running number: its click reaches the tree's host as the
// item's command.
#include <QPointer>
#include <QPushButton>

#include "proptree/OptionTreeItemEdit.h"

class COptionTreeItemEditButton : public COptionTreeItemEdit {
 public:
  COptionTreeItemEditButton();
  ~COptionTreeItemEditButton() override;

  bool CreateEditItem(uint32_t options, uint32_t extraStyles, const std::string& mask) override;
  QPushButton* GetButton() const { return m_wndButton; }
  bool HasFocus() const { return m_bFocus; }

  void DrawValue(CDC* dc, const CRect& value) override;
  void OnActivate() override;
  void OnMove() override;
  void OnRefresh() override;
  void OnCommit() override;
  void DestroyEditor() override;
  void OnDeselect() override;
  void ShowEditor(bool show) override;

 protected:
  void PlaceEditor() override;
  void OnEditFocusMovedInTree(QWidget* next) override;
  void OnEditFocusLost(QWidget*) override {}

 private:
  void HideBoth();
  // The button's focus went elsewhere in the tree: the edit ends as on its own loss.
  void ButtonFocusLost();

  bool m_bFocus = false;
  QPointer<QPushButton> m_wndButton;
  QObject* m_pButtonFilter = nullptr;
};
