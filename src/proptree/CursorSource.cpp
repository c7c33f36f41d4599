/*
 * Keeps the replaceable position function in a function-local static, built on first use, and
 * tests it at each read.
 */
#include "proptree/CursorSource.h"

#include <QCursor>

namespace hx::proptree {

namespace {
std::function<QPoint()>& Source() {
  static std::function<QPoint()> source;
  return source;
}
}  // namespace

QPoint CursorScreenPos() { return Source() ? Source()() : QCursor::pos(); }
void SetCursorSource(std::function<QPoint()> source) { Source() = std::move(source); }

}  // namespace hx::proptree
