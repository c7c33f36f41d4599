#pragma once
// Where the hover timers of the tree's controls read the mouse: the screen position of the
// cursor, QCursor::pos() unless a test puts a source of its own in its place (an empty
// function puts the real one back). Hover ends on a timer tick, so a test that sets the
// position and fires the tick sees it end without any mouse event. GUI thread.
#include <QPoint>

#include <functional>

namespace hx::proptree {

QPoint CursorScreenPos();
void SetCursorSource(std::function<QPoint()> source);

}  // namespace hx::proptree
