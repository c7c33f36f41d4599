/*
 * Turns a PageDrawState into GDI calls and writes text measurements back into it. Text is handled
 * in device pixels: the rectangle is converted under the caller's mapping, the context is switched
 * to MM_TEXT between SaveDC and RestoreDC, and the result is converted back once the mapping is
 * restored. Lines and boxes are drawn directly in page units. The state's iHorzOffset is added to
 * horizontal positions here, so callers pass them without it.
 */
#include "runtime/print/VMPrinter.h"

#include <algorithm>
#include <cmath>

#include "gdi/DC.h"
#include "runtime/print/PageUnits.h"

namespace {

using hx::Truncate;

// Stores the rectangle a text took (device pixels, converted back to page units) in the
// state. The page offset the printer added is taken off again, so that the next column is
// in the same units callers give positions in.
void StoreTextRect(PageDrawState& state, CDC* dc, CRect measured) {
  // This needs the caller's mapping, so it has to run after RestoreDC; under the MM_TEXT set for
  // drawing the pixels would stay pixels.
  dc->DPtoLP(&measured);
  state.iTextHeight = measured.bottom - measured.top;
  state.iTextLeft = measured.left - state.iHorzOffset;
  state.iTextTop = measured.top;
  state.iTextRectRight = measured.right - state.iHorzOffset;
  state.iTextBottom = measured.bottom;
  state.iTextRight = state.iTextRectRight;
}

}  // namespace

CFont VMPrinter::MakeFont(const PageDrawState& state, int logPixelsY, int escapement) {
  CFont font;
  // The negative height asks GDI for a character height without internal leading. It is in pixels,
  // which is why callers select the font under MM_TEXT: 10 points at 600 pixels per inch give -83.
  font.CreateFont(-MulDiv(state.iPointSize, logPixelsY, 72), 0, escapement, 0,
                  (state.uStyle & kPageStyleBold) ? FW_BOLD : FW_NORMAL, (state.uStyle & kPageStyleItalic) ? 1 : 0,
                  (state.uStyle & kPageStyleUnderline) ? 1 : 0, (state.uStyle & kPageStyleStrikeOut) ? 1 : 0,
                  ANSI_CHARSET, OUT_STROKE_PRECIS, CLIP_STROKE_PRECIS, PROOF_QUALITY, VARIABLE_PITCH | FF_SWISS,
                  state.sFace.c_str());
  return font;
}

// DT_NOPREFIX keeps an ampersand in the text as a plain character. Centred wins when right is set
// too. GDI honours DT_VCENTER only together with DT_SINGLELINE, so a vertically centred style
// needs the single-line flag as well.
uint32_t VMPrinter::TextFormat(uint32_t style) {
  uint32_t format = DT_NOPREFIX;
  if (style & kPageStyleCentred) format |= DT_CENTER;
  else if (style & kPageStyleRight) format |= DT_RIGHT;
  if (style & kPageStyleVCentred) format |= DT_VCENTER;
  if (style & kPageStyleTabs) format |= DT_EXPANDTABS;
  if (style & kPageStyleNoClip) format |= DT_NOCLIP;
  format |= (style & kPageStyleSingleLine) ? DT_SINGLELINE : DT_WORDBREAK;
  return format;
}

// The flags are tested in this order and the first match wins. The hollow brush leaves whatever is
// already on the page visible.
CBrush VMPrinter::FillBrush(uint32_t fill) {
  if (fill & kPageFillGray) return CBrush::Stock(GRAY_BRUSH);
  if (fill & kPageFillLightGray) return CBrush::Stock(LTGRAY_BRUSH);
  if (fill & kPageFillDarkGray) return CBrush::Stock(DKGRAY_BRUSH);
  if (fill & kPageFillBlack) return CBrush::Stock(BLACK_BRUSH);
  return CBrush::Hollow();
}

int32_t VMPrinter::LinePenStyle(uint32_t lineStyle) {
  if (lineStyle & kPageLineDash) return PS_DASH;
  if (lineStyle & kPageLineDot) return PS_DOT;
  if (lineStyle & kPageLineDashDot) return PS_DASHDOT;
  if (lineStyle & kPageLineDashDotDot) return PS_DASHDOTDOT;
  return PS_SOLID;
}

// Boxes have no test for the dash-dot flags, unlike lines; a style that matches neither dash nor
// dot gives a solid outline.
int32_t VMPrinter::BoxPenStyle(uint32_t lineStyle) {
  if (lineStyle & kPageLineDash) return PS_DASH;
  if (lineStyle & kPageLineDot) return PS_DOT;
  return PS_SOLID;
}

int VMPrinter::MeasureText(PageDrawState& state, double spacing) {
  CDC* dc = state.pDC;
  // Without a device context only the line advance is returned, and the text fields of the state
  // keep their old values.
  if (!dc) return Truncate(state.iPointSize * spacing);
  CRect rect(state.iLeft + state.iHorzOffset, state.iTop, state.iRight + state.iHorzOffset, state.iBottom);
  dc->LPtoDP(&rect);
  int saved = dc->SaveDC();
  dc->SetMapMode(MM_TEXT);
  dc->SetViewportOrg(0, 0);
  dc->SetWindowOrg(0, 0);
  dc->SelectObject(MakeFont(state, dc->GetDeviceCaps(LOGPIXELSY), 0));
  // DT_CALCRECT makes GDI resize the rectangle to the text instead of drawing it.
  dc->DrawText(state.sText, &rect, TextFormat(state.uStyle) | DT_CALCRECT);
  dc->RestoreDC(saved);
  StoreTextRect(state, dc, rect);
  return Truncate(state.iPointSize * spacing);
}

int VMPrinter::DrawText(PageDrawState& state, double spacing) {
  CDC* dc = state.pDC;
  if (state.sText.empty() || !dc) {
    m_iEscapement = 0;  // an empty text must not leave the next one turned
    return state.sText.empty() ? 2 * state.iPointSize : Truncate(state.iPointSize * spacing);
  }
  const int offset = state.iHorzOffset;
  // The right edge stops one offset short of the page width: with width 600, offset 20 and right
  // 590, the smaller of 610 and 580 is taken.
  CRect rect(state.iLeft + offset, state.iTop, std::min(state.iRight + offset, state.iPageWidth - offset), state.iBottom);
  dc->LPtoDP(&rect);

  // Font and rectangle in device pixels.
  int saved = dc->SaveDC();
  dc->SetMapMode(MM_TEXT);
  dc->SetViewportOrg(0, 0);
  dc->SetWindowOrg(0, 0);
  CFont font = MakeFont(state, dc->GetDeviceCaps(LOGPIXELSY), m_iEscapement);
  dc->SelectObject(font);
  const uint32_t format = TextFormat(state.uStyle);
  // Right and bottom both 0 mean the caller gave only a position, so the rectangle is first sized
  // to the text; otherwise it would have no room to draw in.
  if (state.iRight == 0 && state.iBottom == 0) dc->DrawText(state.sText, &rect, format | DT_CALCRECT);
  // The measuring call further down resizes its rectangle, so it works on a copy taken before
  // drawing.
  CRect measure = rect;

  if (state.uStyle & kPageStyleBoxed) {
    // Any fill makes the text background transparent (so a grey box shows no white strips
    // behind the text); dark grey and black fills take white text.
    if (state.uFill & (kPageFillGray | kPageFillLightGray | kPageFillDarkGray | kPageFillBlack))
      dc->SetBkMode(TRANSPARENT);
    if (state.uFill & (kPageFillDarkGray | kPageFillBlack)) dc->SetTextColor(RGB(255, 255, 255));
    dc->SelectObject(FillBrush(state.uFill));
    // The box has to be painted before the text, because its fill would cover it.
    dc->Rectangle(rect);
  }
  dc->DrawText(state.sText, &rect, format);
  // The measure, and the metrics, of the font the text was drawn with.
  dc->DrawText(state.sText, &measure, format | DT_CALCRECT);
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  const int result = Truncate(state.iPointSize * spacing);
  dc->RestoreDC(saved);  // brush, font, colours and mapping as they were

  StoreTextRect(state, dc, measure);
  if (state.pTextMetrics) {
    // Device pixels to page units.
    CSize h(0, tm.tmHeight), a(0, tm.tmAscent), d(0, tm.tmDescent), il(0, tm.tmInternalLeading),
        el(0, tm.tmExternalLeading), ave(tm.tmAveCharWidth, 0), max(tm.tmMaxCharWidth, 0), over(tm.tmOverhang, 0);
    // Heights travel in cy and widths in cx, since the mapping may scale the two axes differently.
    for (CSize* s : {&h, &a, &d, &il, &el, &ave, &max, &over}) dc->DPtoLP(s);
    tm.tmHeight = h.cy;
    tm.tmAscent = a.cy;
    tm.tmDescent = d.cy;
    tm.tmInternalLeading = il.cy;
    tm.tmExternalLeading = el.cy;
    tm.tmAveCharWidth = ave.cx;
    tm.tmMaxCharWidth = max.cx;
    tm.tmOverhang = over.cx;
    *state.pTextMetrics = tm;
  }
  m_iEscapement = 0;
  return result;
}

void VMPrinter::DrawLine(PageDrawState& state, int width) {
  CDC* dc = state.pDC;
  if (!dc) return;
  CPen previous = dc->SelectObject(CPen(LinePenStyle(state.uLineStyle), width, dc->GetTextColor()));
  CPoint points[2] = {CPoint(state.iLeft + state.iHorzOffset, state.iTop),
                      CPoint(state.iRight + state.iHorzOffset, state.iBottom)};
  // Polyline takes both ends itself and leaves the context's current position unchanged.
  dc->Polyline(points, 2);
  dc->SelectObject(previous);
}

void VMPrinter::DrawBox(PageDrawState& state, int width) {
  CDC* dc = state.pDC;
  if (!dc) return;
  CBrush previousBrush = dc->SelectObject(FillBrush(state.uFill));
  CPen previousPen = dc->SelectObject(CPen(BoxPenStyle(state.uLineStyle), width, dc->GetTextColor()));
  const int l = state.iLeft + state.iHorzOffset, r = state.iRight + state.iHorzOffset;
  CPoint corners[4] = {CPoint(l, state.iTop), CPoint(r, state.iTop), CPoint(r, state.iBottom), CPoint(l, state.iBottom)};
  // Polygon closes the outline from the last corner to the first and fills it with the selected
  // brush; with the hollow brush only the outline appears.
  dc->Polygon(corners, 4);
  dc->SelectObject(previousPen);
  dc->SelectObject(previousBrush);
}

void VMPrinter::FillBox(PageDrawState& state) {
  CDC* dc = state.pDC;
  if (!dc) return;
  // FillRect takes its brush as an argument, so nothing is selected and nothing has to be put
  // back.
  dc->FillRect(CRect(state.iLeft + state.iHorzOffset, state.iTop, state.iRight + state.iHorzOffset, state.iBottom),
               FillBrush(state.uFill));
}
