#pragma once
// The system's frame controls, drawn on any CDC with the host's system colours: the one
// place for these looks (combo buttons, size grips, menu check marks), shared by the form
// controls, the property tree and the designers. The looks are ours, in the system's
// colours; glyphs are simple shapes.
#include <cstdint>

#include "gdi/DC.h"

enum : uint32_t { DFC_MENU = 2, DFC_SCROLL = 3, DFC_BUTTON = 4 };
enum : uint32_t {
  DFCS_MENUCHECK = 0x0001,
  DFCS_SCROLLCOMBOBOX = 0x0005,
  DFCS_SCROLLSIZEGRIP = 0x0008,
  DFCS_INACTIVE = 0x0100,
  DFCS_PUSHED = 0x0200,
  DFCS_FLAT = 0x4000,
};

// False for a kind this system does not draw.
bool DrawFrameControl(CDC& dc, const CRect& rect, uint32_t type, uint32_t state);
