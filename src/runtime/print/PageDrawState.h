#pragma once
// The drawing state of a page: the one record every page operation fills in before the
// printer primitives turn it into drawing calls. Copied whole when the page saves and
// restores its state. Coordinates are page units (the logical units of the device
// context); the horizontal page offset is added by the printer, never by callers.
#include <cstdint>
#include <string>

#include "gdi/GdiObjects.h"

class CDC;

// Text style bits.
enum : uint32_t {
  kPageStyleBold = 0x1,
  kPageStyleItalic = 0x2,
  kPageStyleUnderline = 0x4,
  kPageStyleStrikeOut = 0x8,
  kPageStyleBoxed = 0x10,
  kPageStyleRight = 0x40,
  kPageStyleCentred = 0x80,
  kPageStyleTabs = 0x100,
  kPageStyleSingleLine = 0x200,
  kPageStyleNoClip = 0x400,
  kPageStyleVCentred = 0x800,
  kPageKeep = 0xFFFF,  // a style, fill or line style argument that keeps the current one
};

// Fill bits: the first set one (in this order) chooses the stock brush; none is hollow.
enum : uint32_t { kPageFillGray = 0x1, kPageFillLightGray = 0x2, kPageFillDarkGray = 0x4, kPageFillBlack = 0x8 };

// Line style bits (boxes use only dash and dot).
enum : uint32_t { kPageLineDot = 0x1, kPageLineDash = 0x2, kPageLineDashDot = 0x10, kPageLineDashDotDot = 0x20 };

struct PageDrawState {
  CDC* pDC = nullptr;
  int32_t iLeft = 0;  // the rectangle to draw in; at rest: the page origin ...
  int32_t iTop = 0;
  int32_t iRight = 0;  // ... and the right and bottom margins
  int32_t iBottom = 0;
  int32_t iPointSize = 8;
  std::string sText;  // the text to draw, or the bitmap file to print
  uint32_t uStyle = 0x420;
  uint32_t uFill = 0;
  uint32_t uLineStyle = 0;
  std::string sFace = "Times New Roman";
  int32_t iPageWidth = 0;
  int32_t iPageHeight = 0;
  int32_t iTextRight = 0;  // right edge of the last text drawn: the next logical column
  int32_t iTextHeight = 10;
  int32_t iTextLeft = 0;  // the rectangle of the last text drawn
  int32_t iTextTop = 0;
  int32_t iTextRectRight = 0;
  int32_t iTextBottom = 0;
  int32_t iHorzOffset = 0;  // added to every left and right edge when drawing
  TEXTMETRIC* pTextMetrics = nullptr;  // receives the metrics of the last font drawn with

  // The rectangle to draw in.
  void SetRect(int32_t top, int32_t left, int32_t bottom, int32_t right) {
    iTop = top;
    iLeft = left;
    iBottom = bottom;
    iRight = right;
  }
};
