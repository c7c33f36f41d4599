/*
 * Brings doubles into the finite or 32-bit range, testing NaN and both limits before the cast,
 * which would be undefined beyond them.
 */
#include "designer/model/DesignMath.h"

#include <cmath>

namespace hx {

double FiniteOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

int32_t TruncateToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}

int32_t RoundToInt(double value) { return TruncateToInt(value + 0.5); }

}  // namespace hx
