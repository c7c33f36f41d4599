#pragma once
// System metrics of the screen and of the standard controls, the one source every custom
// control reads its scroll-bar, edge and screen sizes from (the form controls, the
// property tree and the designers). GUI thread only; needs a QApplication.
#include <cstdint>

// The indexes, with the system's values.
enum : int32_t {
  SM_CXSCREEN = 0,
  SM_CYSCREEN = 1,
  SM_CXVSCROLL = 2,
  SM_CYHSCROLL = 3,
  SM_CYCAPTION = 4,
  SM_CXBORDER = 5,
  SM_CYBORDER = 6,
  SM_CXDLGFRAME = 7,
  SM_CYDLGFRAME = 8,
  SM_CYVTHUMB = 9,
  SM_CXHTHUMB = 10,
  SM_CYVSCROLL = 20,
  SM_CXHSCROLL = 21,
  SM_CXEDGE = 45,
  SM_CYEDGE = 46,
  // The caption bar and frame of the form windows, which draw their own.
  SM_CXSIZE = 30,
  SM_CYSIZE = 31,
  SM_CXFRAME = 32,
  SM_CYFRAME = 33,
  SM_CYSMCAPTION = 51,
  SM_CXSMSIZE = 52,
  SM_CYSMSIZE = 53,
  // The largest window: the whole desktop (every screen).
  SM_CXMAXTRACK = 59,
  SM_CYMAXTRACK = 60,
};

// The metric's value in pixels; 0 for an index this system does not know.
int32_t GetFormSystemMetrics(int32_t index);
