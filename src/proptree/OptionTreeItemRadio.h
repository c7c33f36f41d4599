#pragma once
// The radio row: a short list of exclusive text choices, one 16-pixel line each. While
// active a window of its own shows the choices over the value; a click picks and commits.
#include <list>
#include <string>

#include "proptree/ItemWindow.h"
#include "proptree/OptionTreeItem.h"

// One choice; nodes keep their address for their whole life.
struct RadioChoice {
  std::string text;
  bool checked = false;
  CRect hit;  // set by each paint of the window
};

// The window showing the choices while the row is active.
using COptionTreeRadioButton = COptionTreeItemWindow;

class COptionTreeItemRadio : public COptionTreeWindowItem {
 public:
  COptionTreeItemRadio();

  // ---- the choices
  void AppendRadio(const std::string& text, bool checked);
  void RemoveAllRadios() { m_lChoices.clear(); }
  RadioChoice* GetRadioAt(int index);
  void GetCheckedRadio(std::string& text) const;
  bool QueryCheckedRadio(int& index) const;
  int GetCheckedRadioIndex() const;
  RadioChoice* FindRadio(const std::string& text);
  void UncheckAllRadios();
  int GetRadioCount() const { return int(m_lChoices.size()); }
  virtual void OnRadioChanged() { CommitChanges(true); }

  bool CreateRadioItem();
  void InsertNewRadio(const std::string& text, bool checked);
  void UpdateRadioHeight();
  QWidget* GetRadioWindow() const { return GetEditor(); }

  void DrawValue(CDC* dc, const CRect& value) override;
  void OnMove() override;

  // The window's side.
  void PaintWindow(CDC& dc, const CRect& client) override;
  void ClickAt(const CPoint& pt) override;

 protected:
  bool NotifyOnFocusMove() const override { return false; }

 private:
  // Draws the choices in a rectangle; with hits, stores each choice's hit rectangle.
  void DrawChoices(CDC& dc, const CRect& r, bool flat, bool storeHits);

  std::list<RadioChoice> m_lChoices;
};
