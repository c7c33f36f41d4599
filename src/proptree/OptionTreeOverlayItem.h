#pragma once
// What the rows share whose one editor lies over the value column only while the row is
// active (combo box, date picker): the editor follows the value rectangle, hides on
// commit, deselection and moves it does not hold the focus through, and the value is
// drawn as text in the row's colours.
#include <string>

#include "proptree/OptionTreeItem.h"

// Saves the context and selects what a row's value text is drawn with: the tree's normal
// font, grey when read-only or the tree is disabled, else the row's value colours, on a
// transparent background. The caller restores.
void BeginValueText(CDC* dc, const COptionTreeItem& item);

class COptionTreeOverlayItem : public COptionTreeItem {
 public:
  bool HasFocus() const { return m_bFocus; }
  void FocusGained() { m_bFocus = true; }

  void OnMove() override;
  void OnRefresh() override;
  void OnCommit() override;
  void DestroyEditor() override;
  void OnDeselect() override;
  void OnSelect() override;
  void ShowEditor(bool show) override;

 protected:
  // The kind code; the change count starts at 0.
  explicit COptionTreeOverlayItem(int kind);
  void PlaceWindow();
  void HideOverlay();
  // Shows the editor on the value rectangle, marks the row activated, focuses it.
  void ShowOverlay();
  // The value text in the tree's normal font, grey when read-only or disabled.
  void DrawOverlayText(CDC* dc, const CRect& r, const std::string& text);

  bool m_bFocus = false;
};
