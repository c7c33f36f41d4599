#pragma once
// The colour row: a swatch and the colour as text. While the row is active a small window
// of its own lies over the value; a click on it opens the colour grid popup at the cursor,
// and the popup's choice becomes the row's colour.
#include <QPointer>

#include <string>

#include "proptree/ColorGridPopup.h"
#include "proptree/ItemWindow.h"

enum : uint32_t { OT_COLOR_LIVEUPDATE = 0x400, OT_COLOR_SHOWHEX = 0x40000 };

class COptionTreeItemColor : public COptionTreeWindowItem {
 public:
  COptionTreeItemColor();
  ~COptionTreeItemColor() override;

  bool CreateColorItem(uint32_t options, COLORREF color, COLORREF automatic);
  COLORREF GetColor() const { return m_crColor; }
  void SetColor(COLORREF color) { m_crColor = color; }
  COLORREF GetAutomaticColor() const { return m_crAutomatic; }
  void SetAutomaticColor(COLORREF color) { m_crAutomatic = color; }
  COLORREF GetColorBeforePopup() const { return m_crBeforePopup; }
  CColorGridPopup* GetPopup() const { return m_pPopup; }

  // The value text: "#%.6X" of the stored value with OT_COLOR_SHOWHEX (blue, green, red),
  // else "RGB (r, g, b)".
  std::string GetValueText() const override;
  void DrawColor(CDC& dc, const CRect& rect);

  // Opens the popup at a screen point (what a click on the row's window does).
  void OpenPopup(const CPoint& screen);

  void DrawValue(CDC* dc, const CRect& value) override;
  void OnMove() override;
  void OnCommit() override;
  void OnDeselect() override;
  void OnSelect() override;
  void DestroyEditor() override;

  void PaintWindow(CDC& dc, const CRect& client) override;
  void ClickAt(const CPoint& pt) override;
  void FocusLost(QWidget* next, Qt::FocusReason reason) override;

  // The popup's reports.
  void OnPopupPreview(COLORREF color);
  void OnPopupAccept(COLORREF color);
  void OnPopupCancel(COLORREF color);

 protected:
  bool NotifyOnFocusMove() const override { return GetChangeCount() > 0; }

 private:
  void ClosePopupSilently();
  void Relayout();

  COLORREF m_crColor = 0;
  COLORREF m_crBeforePopup = 0;
  COLORREF m_crAutomatic = 0;
  QPointer<CColorGridPopup> m_pPopup;
};
