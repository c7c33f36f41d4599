#pragma once
// Points, sizes and rectangles with the framework's semantics: integer coordinates, y
// growing downwards on the device, and rectangles whose right and bottom edges are
// exclusive (a rectangle from 10 to 20 covers the ten pixels 10..19).
#include <cstdint>

struct POINT {
  int32_t x;
  int32_t y;
};

struct SIZE {
  int32_t cx;
  int32_t cy;
};

struct RECT {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

class CSize : public SIZE {
 public:
  constexpr CSize() : SIZE{0, 0} {}
  constexpr CSize(int32_t x, int32_t y) : SIZE{x, y} {}
  constexpr CSize(const SIZE& s) : SIZE(s) {}  // NOLINT(google-explicit-constructor)

  constexpr bool operator==(const CSize& o) const { return cx == o.cx && cy == o.cy; }
  constexpr bool operator!=(const CSize& o) const { return !(*this == o); }
  constexpr CSize operator+(const CSize& o) const { return {cx + o.cx, cy + o.cy}; }
  constexpr CSize operator-(const CSize& o) const { return {cx - o.cx, cy - o.cy}; }
  constexpr CSize operator-() const { return {-cx, -cy}; }
};

class CPoint : public POINT {
 public:
  constexpr CPoint() : POINT{0, 0} {}
  constexpr CPoint(int32_t px, int32_t py) : POINT{px, py} {}
  constexpr CPoint(const POINT& p) : POINT(p) {}  // NOLINT(google-explicit-constructor)

  void Offset(int32_t dx, int32_t dy) { x += dx; y += dy; }
  void Offset(const CSize& s) { Offset(s.cx, s.cy); }
  constexpr bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
  constexpr bool operator!=(const CPoint& o) const { return !(*this == o); }
  constexpr CPoint operator+(const CSize& s) const { return {x + s.cx, y + s.cy}; }
  constexpr CPoint operator-(const CSize& s) const { return {x - s.cx, y - s.cy}; }
  constexpr CSize operator-(const CPoint& o) const { return {x - o.x, y - o.y}; }
  CPoint& operator+=(const CSize& s) { Offset(s); return *this; }
  CPoint& operator-=(const CSize& s) { Offset(-s.cx, -s.cy); return *this; }
};

class CRect : public RECT {
 public:
  constexpr CRect() : RECT{0, 0, 0, 0} {}
  constexpr CRect(int32_t l, int32_t t, int32_t r, int32_t b) : RECT{l, t, r, b} {}
  constexpr CRect(const RECT& r) : RECT(r) {}  // NOLINT(google-explicit-constructor)
  constexpr CRect(const CPoint& topLeft, const CSize& size)
      : RECT{topLeft.x, topLeft.y, topLeft.x + size.cx, topLeft.y + size.cy} {}
  constexpr CRect(const CPoint& topLeft, const CPoint& bottomRight)
      : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y} {}

  constexpr int32_t Width() const { return right - left; }
  constexpr int32_t Height() const { return bottom - top; }
  constexpr CSize Size() const { return {Width(), Height()}; }
  constexpr CPoint TopLeft() const { return {left, top}; }
  constexpr CPoint BottomRight() const { return {right, bottom}; }
  constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }

  // Empty: no area (right <= left or bottom <= top). Null: all four edges 0.
  constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
  constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  // Left and top edges inside, right and bottom edges outside.
  constexpr bool PtInRect(const CPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

  void SetRect(int32_t l, int32_t t, int32_t r, int32_t b) { left = l; top = t; right = r; bottom = b; }
  void SetRectEmpty() { SetRect(0, 0, 0, 0); }
  void OffsetRect(int32_t dx, int32_t dy) { left += dx; right += dx; top += dy; bottom += dy; }
  void OffsetRect(const CSize& s) { OffsetRect(s.cx, s.cy); }
  void InflateRect(int32_t dx, int32_t dy) { left -= dx; right += dx; top -= dy; bottom += dy; }
  void InflateRect(int32_t l, int32_t t, int32_t r, int32_t b) { left -= l; top -= t; right += r; bottom += b; }
  void DeflateRect(int32_t dx, int32_t dy) { InflateRect(-dx, -dy); }
  // Swaps edges so that left <= right and top <= bottom.
  void NormalizeRect();
  // The common part of a and b; an empty result is set to (0, 0, 0, 0). Returns whether
  // the result has an area.
  bool IntersectRect(const CRect& a, const CRect& b);
  // The smallest rectangle holding both (empty rectangles are ignored).
  bool UnionRect(const CRect& a, const CRect& b);
  constexpr bool EqualRect(const CRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }

  constexpr bool operator==(const CRect& o) const { return EqualRect(o); }
  constexpr bool operator!=(const CRect& o) const { return !EqualRect(o); }
  CRect& operator+=(const CPoint& p) { OffsetRect(p.x, p.y); return *this; }
  CRect& operator-=(const CPoint& p) { OffsetRect(-p.x, -p.y); return *this; }
  CRect operator&(const CRect& o) const { CRect r; r.IntersectRect(*this, o); return r; }
  CRect operator|(const CRect& o) const { CRect r; r.UnionRect(*this, o); return r; }
};

// a * b / c with a 64-bit intermediate, rounded half away from zero; -1 when c is 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
