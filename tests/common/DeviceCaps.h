#pragma once
// The capabilities of a test device for the recording device context. Shared by the test
// folders: include it by its path.
#include "gdi/DC.h"

namespace hxtest {

// dpi dots per inch both ways; a drawable area (and paper) of width x height pixels.
inline CDeviceCaps Caps(int dpi, int width, int height, bool printing = false) {
  CDeviceCaps caps;
  caps.iLogPixelsX = caps.iLogPixelsY = dpi;
  caps.iHorzRes = caps.iPhysicalWidth = width;
  caps.iVertRes = caps.iPhysicalHeight = height;
  caps.bPrinting = printing;
  return caps;
}

}  // namespace hxtest
