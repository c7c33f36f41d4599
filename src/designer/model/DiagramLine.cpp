/*
 * Describes a line's pixels as a numbered walk along its longer axis, and answers hit and overlap
 * questions from it without visiting each pixel. The position of a point is computed directly from
 * its number, and a binary search finds where the walk enters a rectangle. The line item passes
 * its end points to such a walk for body hits and rectangle tests, and leaves the drawing to the
 * device context.
 */
#include "designer/model/DiagramLine.h"

#include <algorithm>

CLineWalk::CLineWalk(const CPoint& from, const CPoint& to) {
  // Widened before subtracting, since the distance between two 32-bit coordinates can need 33
  // bits.
  int64_t dx = int64_t(to.x) - from.x;
  int64_t dy = int64_t(to.y) - from.y;
  // A tie goes to x. The minor distance never exceeds the major one, so the minor coordinate
  // changes by at most one per point.
  m_bXMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  int64_t dMajor = m_bXMajor ? dx : dy;
  int64_t dMinor = m_bXMajor ? dy : dx;
  m_iMajor0 = m_bXMajor ? from.x : from.y;
  m_iMinor0 = m_bXMajor ? from.y : from.x;
  m_iMajorStep = dMajor < 0 ? -1 : 1;
  m_iMinorStep = dMinor < 0 ? -1 : 1;
  m_iDMajor = dMajor < 0 ? -dMajor : dMajor;
  m_iDMinor = dMinor < 0 ? -dMinor : dMinor;
  // The end point is left out: a walk from 0 to 5 has points 0 to 4, and a line of no length has
  // none.
  m_iCount = m_iDMajor;
}

int64_t CLineWalk::MinorAt(int64_t i) const {
  if (m_iDMajor == 0) return m_iMinor0;
  // round(i * dMinor / dMajor) with halves down; both below 2^33, the product below 2^66
  // would overflow, so it is split.
  __int128 num = (__int128)i * m_iDMinor * 2 + m_iDMajor - 1;
  // From (0,0) to (4,2), point 1 lies at 0.5: (1*2*2 + 4 - 1) / 8 = 7 / 8 = 0, so the half goes
  // back towards the start. Both operands are non-negative, so the division rounds down.
  int64_t offset = static_cast<int64_t>(num / ((__int128)m_iDMajor * 2));
  return m_iMinor0 + m_iMinorStep * offset;
}

void CLineWalk::PointAt(int64_t i, int64_t& x, int64_t& y) const {
  int64_t major = m_iMajor0 + m_iMajorStep * i;
  int64_t minor = MinorAt(i);
  x = m_bXMajor ? major : minor;
  y = m_bXMajor ? minor : major;
}

int64_t CLineWalk::FirstReaching(int64_t value, int64_t lo, int64_t hi) const {
  // Minor offsets grow with i; "reaching" is offset-wise, so compare along the step.
  while (lo < hi) {
    int64_t mid = lo + (hi - lo) / 2;
    // Multiplying by the step lets one test serve both directions. Moving down towards 7, a
    // coordinate of 8 gives -1 (not there yet) and 7 gives 0 (reached).
    if ((MinorAt(mid) - value) * m_iMinorStep >= 0) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

bool CLineWalk::AnyPointIn(int64_t left, int64_t top, int64_t right, int64_t bottom) const {
  if (m_iCount == 0) return false;
  int64_t majorLo = m_bXMajor ? left : top;
  int64_t majorHi = m_bXMajor ? right : bottom;  // exclusive
  int64_t minorLo = m_bXMajor ? top : left;
  int64_t minorHi = m_bXMajor ? bottom : right;  // exclusive
  if (majorLo >= majorHi || minorLo >= minorHi) return false;
  // Indexes whose major coordinate lies in [majorLo, majorHi).
  int64_t iLo, iHi;
  if (m_iMajorStep > 0) {
    iLo = majorLo - m_iMajor0;
    iHi = majorHi - m_iMajor0;  // exclusive
  } else {
    // Walking left from 10, the range [3, 6) covers x = 5, 4, 3, which are points 5 to 7: iLo = 10
    // - 5 = 5 and iHi = 10 - 3 + 1 = 8.
    iLo = m_iMajor0 - (majorHi - 1);
    iHi = m_iMajor0 - majorLo + 1;
  }
  iLo = std::max<int64_t>(iLo, 0);
  iHi = std::min<int64_t>(iHi, m_iCount);
  if (iLo >= iHi) return false;
  // The minor coordinate is monotonic: the first index of the range inside [minorLo,
  // minorHi) along the step decides.
  int64_t entering = m_iMinorStep > 0 ? minorLo : minorHi - 1;
  int64_t first = FirstReaching(entering, iLo, iHi);
  if (first >= iHi) return false;
  int64_t minor = MinorAt(first);
  // The walk may already be past the range at its first index; as it never turns back, no later
  // point can enter it.
  return minor >= minorLo && minor < minorHi;
}

bool CLineWalk::AnyPointNear(int64_t x, int64_t y) const {
  // The upper bounds are exclusive, so + 2 covers x + 1 and y + 1.
  return AnyPointIn(x - 1, y - 1, x + 2, y + 2);
}

CDiagramLine::CDiagramLine() : CDiagramEntity(kFormMode) {
  SetType("line");
  SetMinSize(CSize(-1, -1));
}

CDiagramLine::~CDiagramLine() = default;

CDiagramEntity* CDiagramLine::Clone() const {
  auto* clone = new CDiagramLine();
  clone->Copy(this);
  return clone;
}

CDiagramEntity* CDiagramLine::CreateLineFromString(const std::string& line) {
  auto* item = new CDiagramLine();
  if (item->ParseLine(line)) return item;
  delete item;
  return nullptr;
}

// Swapping the edges would turn a line from (0,10) to (10,0) into the other diagonal.
void CDiagramLine::SetRectNormalized(CRect rect) {
  SetLeft(rect.left);
  SetTop(rect.top);
  SetRight(rect.right);
  SetBottom(rect.bottom);
}

bool CDiagramLine::IntersectsRect(const CRect& rect) const {
  CRect mine = GetRect();
  return CLineWalk(mine.TopLeft(), mine.BottomRight()).AnyPointIn(rect.left, rect.top, rect.right, rect.bottom);
}

int32_t CDiagramLine::HitLine(const CPoint& point, const CPoint& from, const CPoint& to, const CRect& handles) const {
  // Handles come before the body because they lie over the ends of the line. Where both handles
  // overlap on a short line, the end point wins.
  if (GetHandleRect(DEHT_BOTTOMRIGHT, handles).PtInRect(point)) return DEHT_BOTTOMRIGHT;
  if (GetHandleRect(DEHT_TOPLEFT, handles).PtInRect(point)) return DEHT_TOPLEFT;
  if (CLineWalk(from, to).AnyPointNear(point.x, point.y)) return DEHT_BODY;
  return DEHT_NONE;
}

int32_t CDiagramLine::HitTest(const CPoint& point) const {
  CRect mine = GetRect();
  return HitLine(point, mine.TopLeft(), mine.BottomRight(), mine);
}

int32_t CDiagramLine::HitTestInRect(const CPoint& point, const CRect& rect) const {
  // The canvas passes the rectangle normalised: give it back the line's direction.
  CRect r = rect;
  if (GetBottom() < GetTop()) std::swap(r.top, r.bottom);
  if (GetRight() < GetLeft()) std::swap(r.left, r.right);
  return HitLine(point, r.TopLeft(), r.BottomRight(), r);
}

void CDiagramLine::Draw(CDC& dc, const CRect& rect) {
  dc.SelectStockObject(BLACK_PEN);
  dc.MoveTo(rect.left, rect.top);
  // LineTo leaves out the last pixel, which matches the walk used for hits.
  dc.LineTo(rect.right, rect.bottom);
}

uint32_t CDiagramLine::GetCursor(int32_t hitCode) const {
  return (hitCode == DEHT_BODY || hitCode == DEHT_TOPLEFT || hitCode == DEHT_BOTTOMRIGHT) ? IDC_SIZEALL : kNoCursor;
}

void CDiagramLine::DrawHandles(CDC& dc, const CRect& rect) {
  dc.SelectStockObject(BLACK_BRUSH);
  dc.Rectangle(GetHandleRect(DEHT_TOPLEFT, rect));
  dc.Rectangle(GetHandleRect(DEHT_BOTTOMRIGHT, rect));
}
