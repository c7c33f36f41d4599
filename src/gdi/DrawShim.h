#pragma once
// The system's drawing helpers that custom controls share, on any CDC (so the recording
// context can check them): one place for each look, never a private copy in a control.
#include "gdi/DC.h"

// The focus rectangle: a dotted 1-pixel frame inside rect (every other pixel, starting at
// the top-left corner), in the context's text colour. Screen contexts of the system invert
// the pixels; ours draw the dots, which reads the same on the controls' plain fills.
void DrawFocusRect(CDC& dc, const CRect& rect);
