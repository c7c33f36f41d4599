#pragma once
// The small light-red popup a form control shows beside itself, mostly to say why its
// value failed validation. A frameless tool-tip window that never takes the activation,
// painted by us: the process-wide tip colour, a 1-pixel COLOR_WINDOWFRAME border, and the
// text " " + text + " " in the parent's font at (3, 1) of the window.
//
// The owning control creates it once (Create, with the control's parent), shows it with
// ShowTip and hides it with HideTip. A visible tip keeps its text and place until hidden:
// to change the text the caller hides it first. No tip is shown while no window of the
// application has the focus.
//
// The tip colour is made once per process, from the colour the first tip was constructed
// with, and kept. GUI thread only.
#include <QPointer>
#include <QWidget>

#include <string>

#include "gdi/Color.h"
#include "gdi/Geometry.h"

class CXMLFormCtrlToolTip : public QWidget {
 public:
  // Placement flags: exactly kBelow, else bit kRight, else bit kLeft, else above.
  enum : int { kBelow = 1, kLeft = 2, kRight = 8 };

  explicit CXMLFormCtrlToolTip(COLORREF background);
  ~CXMLFormCtrlToolTip() override;

  // Remembers the parent, whose font measures and draws the text. Answers true.
  virtual bool Create(QWidget* parent);
  bool IsCreated() const { return m_bCreated; }

  void ShowTip(QWidget* control, const std::string& text);
  void HideTip();

  int m_iPlacement = 0;
  int m_iHorzGap = 2;
  int m_iVertGap = 2;

  // The tip rectangle (screen coordinates) of the latest ShowTip, and its text.
  const CRect& GetTipRect() const { return m_rcTip; }
  const std::string& GetText() const { return m_strText; }

  // The rectangle and window geometry for a control rectangle (screen coordinates), a
  // text extent and a placement: pure, so placement can be checked without windows.
  static CRect PlaceTip(const CRect& control, const CSize& size, int placement, int horzGap, int vertGap);
  static CRect WindowFor(const CRect& tip) { return CRect(tip.left - 3, tip.top - 1, tip.right, tip.bottom - 1); }

  // The process-wide tip colour (the first construction's).
  static COLORREF TipColor();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<QWidget> m_pParent;
  bool m_bCreated = false;
  CRect m_rcTip;
  std::string m_strText;
};
