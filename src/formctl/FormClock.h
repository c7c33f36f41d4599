#pragma once
// The millisecond tick the form controls time key presses with (the card reader's bursts,
// double presses). Tests replace the source; GUI thread only, like the controls.
#include <cstdint>
#include <functional>

class CFormClock {
 public:
  // Milliseconds since an arbitrary start, wrapping at 32 bits.
  static uint32_t GetTickCount();
  // Replaces the source (null restores the steady clock).
  static void SetTickSource(std::function<uint32_t()> source);
};
