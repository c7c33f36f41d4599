/*
 * Normalises, intersects and joins rectangles, and scales integers with rounding.
 */
#include "gdi/Geometry.h"

#include <algorithm>
#include <climits>
#include <utility>

void CRect::NormalizeRect() {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
}

bool CRect::IntersectRect(const CRect& a, const CRect& b) {
  // Built in a local, so a or b may be this very rectangle.
  CRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom));
  if (r.IsRectEmpty()) {
    SetRectEmpty();
    return false;
  }
  *this = r;
  return true;
}

bool CRect::UnionRect(const CRect& a, const CRect& b) {
  if (a.IsRectEmpty() && b.IsRectEmpty()) {
    SetRectEmpty();
    return false;
  }
  if (a.IsRectEmpty()) {
    *this = b;
  } else if (b.IsRectEmpty()) {
    *this = a;
  } else {
    SetRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom));
  }
  return true;
}

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  int64_t p = static_cast<int64_t>(a) * b;
  // Half the divisor is added to the magnitude and the sign put back later: -5 / 2 becomes (5 + 1)
  // / 2 = 3, then -3.
  int64_t half = (c < 0 ? -static_cast<int64_t>(c) : c) / 2;
  bool negative = (p < 0) != (c < 0);
  int64_t absP = p < 0 ? -p : p;
  int64_t absC = c < 0 ? -static_cast<int64_t>(c) : c;
  int64_t q = (absP + half) / absC;
  if (negative) q = -q;
  // A quotient beyond 32 bits also gives -1, which a caller cannot tell from a true result of -1.
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int32_t>(q);
}
