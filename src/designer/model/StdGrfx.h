#pragma once
// Program-wide pens and brushes in system colours, and the classic three-dimensional
// frames and edges of dialog controls, drawn on any CDC so the control items, the form
// paper and the report rulers paint without Qt.
//
// Each object is made on its first use from hx::Host().GetSysColor and kept: a later
// change of the system colours is not picked up (Reset, for tests, forgets them all).
#include "gdi/DC.h"

class StdGrfx {
 public:
  static CPen* GetShadowPen();
  static CPen* GetDarkShadowPen();
  static CPen* GetLightPen();
  static CPen* GetHighlightPen();
  static CPen* GetFacePen();
  static CPen* GetWindowPen();
  static CPen* GetScrollbarPen();
  static CBrush* GetFaceBrush();
  static CBrush* GetWindowBrush();
  static CBrush* GetScrollbarBrush();

  // Each routine leaves the stock black pen selected; the two frames also the stock
  // white brush.
  static void DrawRaisedEdge(CDC* dc, CRect rect);
  static void DrawSunkenEdge(CDC* dc, CRect rect);
  static void DrawDoubleSunkenEdge(CDC* dc, CRect rect);
  static void DrawRaisedFrame(CDC* dc, CRect rect);
  static void DrawSunkenWell(CDC* dc, CRect rect);

  // Forgets every object, so the next getter reads the host's colour again.
  static void Reset();
};
