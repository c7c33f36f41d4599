#pragma once
// Arithmetic of page units shared by the page, its tables and the printer primitives.
#include <limits>

namespace hx {

constexpr double kPointInch = 0.013888888888888888;  // 1/72: one point in inches

// Truncation toward zero, with values beyond int (or not numbers) held to its range.
inline int Truncate(double v) {
  if (!(v == v)) return 0;
  if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(v);
}

}  // namespace hx
