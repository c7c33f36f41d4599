/*
 * Places a ruler's ticks by walking it in whole-pixel major steps. RulerStep gives the step and
 * its subdivisions; RulerTicks scales and rounds the step, skips what is scrolled away, and adds
 * each step's minor ticks before its major one.
 */
#include "report/model/RulerScale.h"

#include <cmath>

namespace hx::report {

void RulerStep(int32_t units, int32_t ppi, double& step, int32_t& subdivisions) {
  if (units == 1) {
    step = ppi;
    subdivisions = 8;
  } else if (units == 2) {
    step = ppi * 0.39370078740157477;
    subdivisions = 2;
  } else {
    step = 100;
    subdivisions = 10;
  }
}

std::vector<RulerTick> RulerTicks(int32_t units, int32_t ppi, double zoom, int32_t startOffset, int32_t length) {
  std::vector<RulerTick> ticks;
  double step = 0;
  int32_t subdivisions = 1;
  RulerStep(units, ppi, step, subdivisions);
  const double wanted = step * zoom + 0.5;
  if (!std::isfinite(wanted) || wanted < 1 || wanted > 1e9) return ticks;
  const int64_t major = static_cast<int64_t>(wanted);
  // The minor step stays fractional and is rounded per tick, so errors do not add up: a major step
  // of 100 with 8 parts gives 12.5.
  const double minor = static_cast<double>(major) / subdivisions;
  int64_t p = -static_cast<int64_t>(startOffset);
  int32_t label = 0;
  if (p >= length) return ticks;
  // Whole steps left of the ruler draw nothing: start at the last one before it.
  if (p < -major) {
    // With a step of 100 and an offset of 250, one step is skipped: p goes from -250 to -150 with
    // label 1, and the first major tick falls at 50 with label 3.
    const int64_t skip = (-p) / major - 1;
    p += skip * major;
    label += static_cast<int32_t>(skip);
  }
  for (; p < length; p += major, ++label) {
    for (int32_t i = 0; i < subdivisions; ++i) {
      const int64_t at = static_cast<int64_t>(p + i * minor + 0.5);
      if (at >= 0 && at < length) ticks.push_back({static_cast<int32_t>(at), false, 0});
    }
    if (p >= 0) ticks.push_back({static_cast<int32_t>(p), true, label});
  }
  return ticks;
}

}  // namespace hx::report
