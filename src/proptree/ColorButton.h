#pragma once
// A push button showing a colour swatch and a drop-down arrow; a click opens the colour
// grid popup under it. Every step of the popup (open, preview, close, accept, cancel) goes
// to the button's owner as one direct signal with the message, the colour and the button's
// control id. The painting runs on a device context (DrawItem), so other controls can draw
// the same button and a recording can read it.
#include <QPointer>
#include <QPushButton>

#include <cstdint>
#include <string>

#include "gdi/DC.h"
#include "proptree/ColorGridPopup.h"

class CColorButton : public QPushButton {
  Q_OBJECT
 public:
  enum : uint32_t { ODS_SELECTED = 0x1, ODS_DISABLED = 0x4, ODS_FOCUS = 0x10 };

  explicit CColorButton(QWidget* parent = nullptr, int id = 0);
  ~CColorButton() override;

  void SetCtrlID(int id) { m_nID = id; }
  int GetCtrlID() const { return m_nID; }

  COLORREF GetColor() const { return m_crColor; }
  void SetColor(COLORREF color);
  COLORREF GetAutoColor() const { return m_crAutomatic; }
  void SetAutoColor(COLORREF color);
  void SetAutoText(const std::string& text) { m_strAutoText = text; }
  void SetMoreText(const std::string& text) { m_strMoreText = text; }
  void SetLiveTrack(bool on) { m_bLiveTrack = on; }
  bool GetLiveTrack() const { return m_bLiveTrack; }
  void SetLabelColor(COLORREF color);
  bool IsPopupActive() const { return m_bPopupActive; }
  CColorGridPopup* GetPopup() const { return m_pPopup; }

  // The one-time set-up: sizes the button (FitSize) once.
  void EnsureSetup();
  // The button's size for its current size and the system's edge and thumb sizes.
  static CSize FitSize(const CSize& current, int cxEdge, int cyEdge, int cxHThumb, int cyVThumb);

  // Paints the button in rect in the owner-draw state (the ODS_ bits above); the colours
  // and metrics are the host's.
  void DrawItem(CDC& dc, const CRect& rect, uint32_t state);

  // Opens the popup (what a click does).
  void OpenPopup();

 signals:
  // WM_COLORPOPUP_OPEN, _PREVIEW, _CLOSE, _ACCEPT or _CANCEL, the colour, the control id.
  void colorMessage(quint32 message, quint32 color, int id);

 protected:
  // The popup's look and what its default box stands for: the picker's, with automatic
  // as the sentinel. A button that opens another popup says so here.
  virtual ColorPopupStyle PopupStyle() const;
  virtual COLORREF PopupAutomatic() const { return kAutomaticColor; }
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void OnPreview(COLORREF color);
  void OnAccept(COLORREF color);
  void OnCancel(COLORREF color);
  void Send(uint32_t message, COLORREF color) { emit colorMessage(message, color, m_nID); }
  void Redraw();

  int m_nID = 0;
  COLORREF m_crColor = kAutomaticColor;
  COLORREF m_crAutomatic;
  std::string m_strAutoText = "Automatic";
  std::string m_strMoreText = "More Colors...";
  bool m_bPopupActive = false;
  bool m_bLiveTrack = false;
  COLORREF m_crLabel;
  bool m_bSetupDone = false;
  QPointer<CColorGridPopup> m_pPopup;
};

// Moves a colour between a variable and the parent's colour button of that id: the
// variable receives the button's colour when saving, else the button gets the variable.
// false when the parent holds no such button.
bool DDX_ColorButton(QWidget* parent, int id, COLORREF& color, bool saving);
