/*
 * Paints the classic bevels of dialog controls with a small cache of system-coloured pens and
 * brushes. Each public getter names a slot, and Pen or Brush fills that slot when it is first
 * asked for. The edge routines shrink their own copy of the rectangle and hand it to DrawEdge with
 * two pens, while the frame and the well first fill a rectangle and then lay edges over it.
 */
#include "designer/model/StdGrfx.h"

#include <memory>

#include "engine/host/HostServices.h"
#include "gdi/SysColor.h"

namespace {

enum PenSlot { kShadow, kDarkShadow, kLight, kHighlight, kFace, kWindow, kScrollbar, kPenSlots };
enum BrushSlot { kFaceBrush, kWindowBrush, kScrollbarBrush, kBrushSlots };

// Indexed by PenSlot, so the order here must follow the enum.
constexpr int kPenColors[kPenSlots] = {COLOR_BTNSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_BTNHIGHLIGHT,
                                       COLOR_BTNFACE,   COLOR_WINDOW,     COLOR_SCROLLBAR};
constexpr int kBrushColors[kBrushSlots] = {COLOR_BTNFACE, COLOR_WINDOW, COLOR_SCROLLBAR};

std::unique_ptr<CPen> g_pens[kPenSlots];
std::unique_ptr<CBrush> g_brushes[kBrushSlots];

CPen* Pen(PenSlot slot) {
  if (!g_pens[slot]) g_pens[slot] = std::make_unique<CPen>(PS_SOLID, 0, hx::Host().GetSysColor(kPenColors[slot]));
  return g_pens[slot].get();
}

CBrush* Brush(BrushSlot slot) {
  if (!g_brushes[slot]) g_brushes[slot] = std::make_unique<CBrush>(hx::Host().GetSysColor(kBrushColors[slot]));
  return g_brushes[slot].get();
}

// The two strokes of an edge: first pen from bottom-left up and across the top, second
// pen down the right and back along the bottom.
void DrawEdge(CDC* dc, CRect rect, CPen* topLeft, CPen* bottomRight) {
  dc->SelectObject(*topLeft);
  // LineTo leaves out its end pixel. The second stroke therefore starts on the top-right corner,
  // and it stops short of the bottom-left pixel that the first stroke has painted.
  dc->MoveTo(rect.left, rect.bottom);
  dc->LineTo(rect.left, rect.top);
  dc->LineTo(rect.right, rect.top);
  dc->SelectObject(*bottomRight);
  dc->LineTo(rect.right, rect.bottom);
  dc->LineTo(rect.left, rect.bottom);
  dc->SelectStockObject(BLACK_PEN);
}

}  // namespace

CPen* StdGrfx::GetShadowPen() { return Pen(kShadow); }
CPen* StdGrfx::GetDarkShadowPen() { return Pen(kDarkShadow); }
CPen* StdGrfx::GetLightPen() { return Pen(kLight); }
CPen* StdGrfx::GetHighlightPen() { return Pen(kHighlight); }
CPen* StdGrfx::GetFacePen() { return Pen(kFace); }
CPen* StdGrfx::GetWindowPen() { return Pen(kWindow); }
CPen* StdGrfx::GetScrollbarPen() { return Pen(kScrollbar); }
CBrush* StdGrfx::GetFaceBrush() { return Brush(kFaceBrush); }
CBrush* StdGrfx::GetWindowBrush() { return Brush(kWindowBrush); }
CBrush* StdGrfx::GetScrollbarBrush() { return Brush(kScrollbarBrush); }

void StdGrfx::DrawRaisedEdge(CDC* dc, CRect rect) {
  // A CRect's right and bottom lie just outside it: for 0,0,10,10 the strokes run along pixels 0
  // and 9.
  rect.right -= 1;
  rect.bottom -= 1;
  DrawEdge(dc, rect, GetHighlightPen(), GetShadowPen());
}

void StdGrfx::DrawSunkenEdge(CDC* dc, CRect rect) {
  rect.right -= 1;
  rect.bottom -= 1;
  DrawEdge(dc, rect, GetShadowPen(), GetHighlightPen());
}

void StdGrfx::DrawDoubleSunkenEdge(CDC* dc, CRect rect) {
  DrawSunkenEdge(dc, rect);
  // The inner ring lies one pixel further in: 0,0,10,10 becomes 1,1,9,9 and then 1,1,8,8.
  rect.DeflateRect(1, 1);
  rect.right -= 1;
  rect.bottom -= 1;
  DrawEdge(dc, rect, GetDarkShadowPen(), GetLightPen());
}

void StdGrfx::DrawRaisedFrame(CDC* dc, CRect rect) {
  dc->SelectObject(*GetDarkShadowPen());
  dc->SelectObject(*GetFaceBrush());
  dc->Rectangle(rect);
  rect.DeflateRect(1, 1);
  DrawRaisedEdge(dc, rect);
  dc->SelectStockObject(WHITE_BRUSH);
}

void StdGrfx::DrawSunkenWell(CDC* dc, CRect rect) {
  dc->SelectObject(*GetWindowPen());
  dc->SelectObject(*GetWindowBrush());
  dc->Rectangle(rect);
  DrawDoubleSunkenEdge(dc, rect);
  dc->SelectStockObject(WHITE_BRUSH);
}

// Deletes the objects, so pointers from earlier getter calls dangle and must not be used again.
void StdGrfx::Reset() {
  for (auto& pen : g_pens) pen.reset();
  for (auto& brush : g_brushes) brush.reset();
}
