#pragma once
// What the text buffer asks of the views attached to it. The text views implement it;
// the buffer holds the pointers without owning them.
#include <cstdint>
#include <string_view>

#include "editor/TextBufferTypes.h"

class CUpdateContext;

class BufferView {
 public:
  virtual ~BufferView() = default;

  // A change notification: the view that caused the change (or null), the position
  // fix-up (or null), TextUpdateHint bits and the line concerned (or -1).
  virtual void OnBufferUpdate(BufferView* source, CUpdateContext* context, uint32_t hints,
                              int line) = 0;

  // Called on the source view when an undo group is closed, with the action and the text
  // of the last applied undo record. The edit view adds automatic indentation here.
  virtual void AfterEditOperation(int action, std::string_view text) {}
};
