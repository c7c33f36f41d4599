#pragma once
// The focus frame of the form controls: a focused control wears the raised modal-dialog
// border (WS_EX_DLGMODALFRAME) and grows outwards by the border's width, so its contents
// stay where they were; losing the focus takes the growth and the border back.
//
// Three variants:
//  - plain (the edits): 4 pixels on every side, the new rectangle invalidated on the parent;
//  - with a companion (an edit with a spin button as its buddy): the right edge becomes the
//    companion's left edge, nothing invalidated, and the companion is moved to its own
//    rectangle so that it repaints;
//  - lists and combo boxes: 4 pixels left, top and bottom and -2 on the right.
// Each control keeps one CFormFocusFrame, which remembers whether the growth is its own:
// a control created with the border already on never shrinks below its created size.
//
// The border is painted by the control in its own rectangle (PaintBorders), through a CDC:
// a raised edge (COLOR_3DLIGHT / COLOR_3DDKSHADOW outside, COLOR_BTNHIGHLIGHT /
// COLOR_BTNSHADOW inside), then two rings of COLOR_BTNFACE; inside it the sunken client
// edge when the control has WS_EX_CLIENTEDGE. GUI thread only.
#include <cstdint>

#include "gdi/Geometry.h"

class CDC;
class CFormChild;
class QWidget;

class CFormFocusFrame {
 public:
  enum Variant { kPlain, kCompanion, kList };
  // The border's width on each side.
  static constexpr int32_t kWidth = 4;

  // The rectangle after a gain (grow) or a loss of the focus. companionLeft is the
  // companion's left edge in the same coordinates (kCompanion only).
  static CRect Adjust(const CRect& rect, Variant variant, bool grow, int32_t companionLeft = 0);

  // Focus gained / lost: moves the control and sets or clears the border style.
  void Gain(CFormChild& control, Variant variant, QWidget* companion = nullptr);
  void Lose(CFormChild& control, Variant variant, QWidget* companion = nullptr);
  bool IsGrown() const { return m_bGrown; }

  // Paints the border and the client edge that exStyle holds inside window; answers the
  // client rectangle left inside them.
  static CRect PaintBorders(CDC& dc, const CRect& window, uint32_t exStyle);
  // The widths PaintBorders takes on each side (the same on all four).
  static int32_t BorderWidth(uint32_t exStyle);

 private:
  static void Move(CFormChild& control, Variant variant, QWidget* companion, bool grow);
  bool m_bGrown = false;
  bool m_bAddedStyle = false;
};
