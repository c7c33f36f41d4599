#pragma once
// A straight line on a design surface. Its rectangle is the two end points: the start is
// (left, top), the end (right, bottom), in any direction, so it is never normalised and
// has no minimum size. It is hit near the line, not inside its box, and has handles at its
// two ends only.
//
// The pixels of the line are those of a line walk from start to end with the end point
// left out. Tests and hits evaluate the walk per column or row in constant time, so a line
// across the whole 32-bit range costs no more than a short one.
#include "designer/model/DiagramEntity.h"

class CDiagramLine : public CDiagramEntity {
 public:
  CDiagramLine();
  ~CDiagramLine() override;

  CDiagramEntity* Clone() const override;
  void SetRectNormalized(CRect rect) override;
  bool IntersectsRect(const CRect& rect) const override;
  int32_t HitTestInRect(const CPoint& point, const CRect& rect) const override;
  int32_t HitTest(const CPoint& point) const override;
  void Draw(CDC& dc, const CRect& rect) override;
  uint32_t GetCursor(int32_t hitCode) const override;
  void DrawHandles(CDC& dc, const CRect& rect) override;

  // A line read from the design line, or null.
  static CDiagramEntity* CreateLineFromString(const std::string& line);

 private:
  // The hit code of a point against a line from (from) to (to) whose handles are taken from
  // handles (start at its top-left, end at its bottom-right).
  int32_t HitLine(const CPoint& point, const CPoint& from, const CPoint& to, const CRect& handles) const;
};

// The walk of a line: point i of n, from start toward end, end point excluded. The major
// axis moves one unit per point; the minor one is the exact position rounded.
class CLineWalk {
 public:
  CLineWalk(const CPoint& from, const CPoint& to);
  int64_t Count() const { return m_iCount; }
  // x and y of point i (0 <= i < Count()).
  void PointAt(int64_t i, int64_t& x, int64_t& y) const;
  // Whether some point lies in [left, right) x [top, bottom).
  bool AnyPointIn(int64_t left, int64_t top, int64_t right, int64_t bottom) const;
  // Whether some point lies within one unit of (x, y) on both axes.
  bool AnyPointNear(int64_t x, int64_t y) const;

 private:
  int64_t MinorAt(int64_t i) const;
  // The first i in [lo, hi) where the minor coordinate, moving monotonically, has reached
  // the value (moving in its direction); hi when none.
  int64_t FirstReaching(int64_t value, int64_t lo, int64_t hi) const;

  bool m_bXMajor = true;
  int64_t m_iMajor0 = 0, m_iMinor0 = 0;
  int64_t m_iMajorStep = 1, m_iMinorStep = 1;
  int64_t m_iDMajor = 0, m_iDMinor = 0;  // magnitudes
  int64_t m_iCount = 0;
};
