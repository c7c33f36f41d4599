#pragma once
// Position fix-up passed with a change notification: each view moves its own stored
// positions (cursor, selection, anchor) across the change through AdjustPoint.
#include "editor/TextBufferTypes.h"

class CUpdateContext {
 public:
  virtual ~CUpdateContext() = default;
  // Moves a position in place from where it was before the change to where the same text
  // is after it.
  virtual void AdjustPoint(CTextPosition& point) = 0;
};
