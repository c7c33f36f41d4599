#pragma once
// The printer primitives under page printing: each turns one drawing state into calls on
// the state's device context - measure text, draw text, draw a line, a box, fill a box.
// Every pen, brush and font it makes lives only for the call.
#include <cstdint>

#include "gdi/GdiObjects.h"
#include "runtime/print/PageDrawState.h"

class VMPrinter {
 public:
  VMPrinter() = default;
  virtual ~VMPrinter() = default;

  // Measures the state's text in the state's rectangle without drawing it; stores the
  // text's right edge, height and rectangle in the state. Returns the point size times the
  // spacing, truncated.
  int MeasureText(PageDrawState& state, double spacing);
  // Draws the state's text with its font, style and fill, then stores where it went and the
  // metrics of the font it drew with. An empty text draws nothing and returns twice the
  // point size; otherwise the point size times the spacing, truncated.
  int DrawText(PageDrawState& state, double spacing);
  // A line from (left, top) to (right, bottom) in the text colour.
  void DrawLine(PageDrawState& state, int width);
  // The rectangle's outline in the text colour, filled with the fill brush.
  void DrawBox(PageDrawState& state, int width);
  // The rectangle filled with the fill brush, no outline.
  void FillBox(PageDrawState& state);

  // The escapement (tenths of a degree) of the next text; every text drawn resets it to 0.
  void SetEscapement(int tenths) { m_iEscapement = tenths; }
  int GetEscapement() const { return m_iEscapement; }

  // The font of a state for a device of logPixelsY pixels per inch.
  static CFont MakeFont(const PageDrawState& state, int logPixelsY, int escapement);
  // The DrawText format of a style.
  static uint32_t TextFormat(uint32_t style);
  // The stock brush a fill chooses (hollow for none).
  static CBrush FillBrush(uint32_t fill);
  // The pen style of a line style, for lines and for box outlines.
  static int32_t LinePenStyle(uint32_t lineStyle);
  static int32_t BoxPenStyle(uint32_t lineStyle);

 private:
  int m_iEscapement = 0;
};
