#pragma once
// The conversions every design coordinate goes through. Design units are doubles; pixels,
// rectangles and stored counts are 32-bit integers. A double that is not finite counts as
// 0, and a conversion to an integer saturates at the 32-bit range instead of being
// undefined, so a hostile design line can never turn into a wild rectangle.
#include <cstdint>

namespace hx {

// 0 for infinities and NaN, the value otherwise.
double FiniteOrZero(double value);
// Truncation toward zero, saturated at the 32-bit range; NaN gives 0.
int32_t TruncateToInt(double value);
// The designers' rounding: 0.5 added, then truncated toward zero (also below 0, so -10.5
// becomes -10), saturated like TruncateToInt.
int32_t RoundToInt(double value);

}  // namespace hx
